#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the show in
# the working directory, so that a music file is named from there.
# Options are passed to varn (./run.sh -h lists them).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARN_TESTS=OFF -DVARN_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target varn
exec "$root/build/release/bin/varn" "$@"
