#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the show.
# Options are passed to varn (./run.sh -h lists them).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARN_TESTS=OFF -DVARN_BENCH=OFF >/dev/null
cmake --build build/release --target varn
cd build/release/bin
exec ./varn "$@"
