#!/usr/bin/env bash
# Runs a command with a journal of its own: in a private mount namespace an empty tmpfs lies over
# /run/systemd/journal (or the nearest folder above it that exists), so that what libsystemd
# sends to the journal's socket reaches the command's own socket there and never the machine's
# journal. As root, or in a user namespace of its own; exit code 77 (skipped) when neither works.
#   private-journal.sh COMMAND [ARGUMENT...]
set -euo pipefail
if [[ ${1:-} == --inside ]]; then
  shift
  target=/run/systemd/journal
  while [[ ! -d $target ]]; do target=$(dirname "$target"); done
  mount -t tmpfs -o mode=0755,size=1m quessel-journal "$target"
  mkdir -p /run/systemd/journal
  export QUESSEL_PRIVATE_JOURNAL=1
  exec "$@"
fi
namespace=(--mount --propagation private)
((EUID == 0)) || namespace=(--user --map-root-user "${namespace[@]}")
if ! unshare "${namespace[@]}" true 2>/dev/null; then
  echo "no private mount namespace here (unshare ${namespace[*]} failed): skipped" >&2
  exit 77
fi
exec unshare "${namespace[@]}" -- "$0" --inside "$@"
