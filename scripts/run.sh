#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -x "$root/build/host/veranthhost" ]; then
  exec "$root/build/host/veranthhost" "$root/samples/index.html" "$@"
fi
echo "run: everything is built; the control host veranthhost is not built yet, so there is no main job to run."
