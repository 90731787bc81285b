#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite: the release
# build, then the AddressSanitizer+UBSan build and the ThreadSanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test
jobs=$(nproc)
status=0
for type in Release Asan Tsan; do
  dir=build/$(echo "$type" | tr '[:upper:]' '[:lower:]')
  echo "=== $type build"
  # The tests explicitly: ./run.sh leaves VARN_TESTS=OFF in build/release's cache.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=$type -DVARN_TESTS=ON \
    -DVARN_BENCH=$([ $type = Release ] && echo ON || echo OFF) >/dev/null
  labels=()
  if [ "$type" = Tsan ]; then
    # The ThreadSanitizer build runs the tests of what runs on more than one
    # thread: the machines, the sound library and the real program.
    cmake --build "$dir" -j "$jobs" --target varn test_e2e test_platform_sdl test_platform_terminal \
      test_sound_threads test_sound_sdl
    labels=(-L threads)
  else
    cmake --build "$dir" -j "$jobs"
  fi
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs" "${labels[@]}") || status=1
done
exit $status
