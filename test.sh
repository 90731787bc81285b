#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite: the release
# build, then the AddressSanitizer+UBSan build and the ThreadSanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
jobs=$(nproc)
status=0
for type in Release Asan Tsan; do
  dir=build/$(echo "$type" | tr '[:upper:]' '[:lower:]')
  echo "=== $type build"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=$type -DVARN_BENCH=$([ $type = Release ] && echo ON || echo OFF) >/dev/null
  cmake --build "$dir" -j "$jobs"
  labels=()
  # The ThreadSanitizer build runs the tests of what runs on more than one thread.
  [ "$type" = Tsan ] && labels=(-L threads)
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "${labels[@]}") || status=1
done
exit $status
