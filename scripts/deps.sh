#!/usr/bin/env bash
# Installs the Debian packages that are missing: "run" what building and
# running varn needs, "test" that and what the tests, the benchmarks and the
# fuzz target need.
set -euo pipefail
run=(build-essential cmake ninja-build pkg-config libsdl2-dev libxmp-dev libpng-dev)
test=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb)
case "${1:-}" in
  run) pkgs=("${run[@]}") ;;
  test) pkgs=("${run[@]}" "${test[@]}") ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
# One query for all: the installed ones, by name.
installed=" $(dpkg-query -W -f='${db:Status-Abbrev}${Package}\n' "${pkgs[@]}" 2>/dev/null |
  sed -n 's/^ii *//p' | tr '\n' ' ') " || true
missing=()
for p in "${pkgs[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
