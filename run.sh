#!/usr/bin/env bash
# Installs what running needs, builds the release build and starts the show
# in the working directory, so that a music file is named from there.
# Options are passed to varn (./run.sh -h lists them).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh" run
build=$root/build/release
# Configured once; ninja re-runs cmake itself when a CMake file changes.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARN_TESTS=OFF -DVARN_BENCH=OFF >/dev/null
fi
# Silent when nothing needs building.
"$root/scripts/build.sh" "$build" varn
exec "$build/bin/varn" "$@"
