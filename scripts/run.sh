#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the main job: registers the control module, hosts the
# sample page's control, lets it run for a moment and saves its picture and a movie of it turning (through
# the control's GetData), then saves the picture of the protein page (samples/protein.html); prints the
# files' paths. Steps given to this script run before the first picture is taken (see veranthhost --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
mkdir -p "$root/build/samples"
# The registration and the control's settings go to a registry folder of the build, not the user's own.
export VERANTH_REGISTRY_DIR=${VERANTH_REGISTRY_DIR:-$root/build/registry}
"$root/build/host/veranthhost" --register "$root/build/control/libveranthctl.so" "$root/samples/index.html" \
  "$@" --wait 100 --snapshot "$root/build/samples/index.png" --save "$root/build/samples/index.avi" video/x-msvideo
exec "$root/build/host/veranthhost" "$root/samples/protein.html" --wait 100 --snapshot "$root/build/samples/protein.png"
