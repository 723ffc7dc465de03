// Updates: filled by the update work.
