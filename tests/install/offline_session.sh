#!/usr/bin/env bash
# offline_session.sh TEST_PROGRAM TEST_FUNCTION
#
# Runs a window test (the real main window with the real types) under
# strace with the update check switched off, and fails when any process of
# it connected to an internet address. Connections to local sockets (the X
# server, D-Bus) are not looked at.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export IMG2TEXT_NO_UPDATE_CHECK=1
strace -f -qq -e trace=connect -o "$work/trace" "$1" "$2"
inet="$(grep -E 'connect\(.*sa_family=AF_INET6?[,}]' "$work/trace" || true)"
if [ -n "$inet" ]; then
  echo "FAIL: connections with the update check off:" >&2
  echo "$inet" >&2
  exit 1
fi
echo "no connection to an internet address ($(grep -c 'connect(' "$work/trace" || true) local ones)"
