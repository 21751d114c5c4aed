#!/usr/bin/env bash
# Runs a test program of windows on a private X server with a session bus of its own:
#   gui-test.sh <program> [arguments...]
# Exits 77 (skipped) when no X server can start.
set -uo pipefail
if ! command -v xvfb-run >/dev/null; then
  echo "gui: xvfb-run is not installed; skipping the window tests"
  exit 77
fi
if ! xvfb-run -a true >/dev/null 2>&1; then
  echo "gui: no X server could start; skipping the window tests"
  exit 77
fi
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime NO_AT_BRIDGE=1
bus=()
command -v dbus-run-session >/dev/null && bus=(dbus-run-session --)
xvfb-run -a -s "-screen 0 1280x1024x24" "${bus[@]}" "$@"
