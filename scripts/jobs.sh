# shellcheck shell=bash
# How many jobs the scripts run at once: VP_JOBS, or the number of cores. Sourced by the scripts.
jobs=${VP_JOBS:-$(nproc)}
if [[ ! $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "VP_JOBS must be a positive whole number, not \"$jobs\"" >&2
  exit 2
fi
