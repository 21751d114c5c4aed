#!/usr/bin/env bash
# Runs a test program of windows on a private X server with a session bus of its own:
#   gui-test.sh <program> [arguments...]
# Exits 77 (skipped) when no X server can start.
# The program and everything it starts (the X server, the buses, the accessibility services and the web views'
# processes) run in a session of their own whose output goes to a file. When the program has ended, whatever of
# that session still runs is ended too, so that no service left behind holds the caller's output open (CTest waits
# for that until its time limit).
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
export XDG_RUNTIME_DIR=$runtime NO_AT_BRIDGE=1
bus=()
command -v dbus-run-session >/dev/null && bus=(dbus-run-session --)
# A background job of this script is no process-group leader, so setsid makes it the leader of a new session
# without forking: its process id is the session's.
setsid -w xvfb-run -a -s "-screen 0 1280x1024x24" "${bus[@]}" "$@" >"$runtime/output" 2>&1 </dev/null &
job=$!
session=$(ps -o sid= -p "$job" | tr -d ' ')
end_session() {
  [ "$session" = "$job" ] && pkill -KILL -s "$session" 2>/dev/null
  cat "$runtime/output"
  rm -rf "$runtime"
}
# A caller that stops this script (CTest at its time limit) stops the session too.
trap 'end_session; exit 124' TERM INT HUP
wait "$job"
status=$?
trap - TERM INT HUP
end_session
exit $status
