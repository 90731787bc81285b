#!/usr/bin/env bash
# build.sh BUILD_DIR TARGET: builds a target of a configured build and says
# nothing when nothing needs building (ninja's notes of its check of the
# source folders and of having no work are left out); a build that does work
# shows it as it goes.
set -euo pipefail
cmake --build "$1" --target "$2" |
  sed -u -e '/^\[[0-9]*\/[0-9]*\] Re-checking globbed directories\.\.\.$/d' -e '/^ninja: no work to do\.$/d'
