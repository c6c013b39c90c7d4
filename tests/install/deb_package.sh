#!/usr/bin/env bash
# Builds the Debian packages of this build with cpack into a temporary folder
# and checks them (see check-deb).
set -uo pipefail
build=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "deb-package: cpack failed"
  exit 1
fi
debs=("$work"/*.deb)
[[ -f ${debs[0]} ]] || { cat "$work/cpack.log"; echo "deb-package: no .deb made"; exit 1; }
"$here/check-deb" --build "$build" "${debs[@]}"
