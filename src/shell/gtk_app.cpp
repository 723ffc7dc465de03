// GTK shell: filled by the shell work.
