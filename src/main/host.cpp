// Host: filled by the host work.
