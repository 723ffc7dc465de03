#!/bin/sh
# Runs the program under test and records its exit status, for tests in which WebDriver starts it.
"$VP_E2E_PROGRAM" "$@"
status=$?
echo "$status" > "$VP_E2E_EXIT_FILE.part" && mv "$VP_E2E_EXIT_FILE.part" "$VP_E2E_EXIT_FILE"
exit "$status"
