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
status=$?

# A build for another prefix than /usr: lintian looks at the same packages
# laid out under /usr, as make package makes them.
if [[ $(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt") != /usr ]]; then
  mkdir "$work/usr"
  if ! cpack --config "$build/CPackConfig.cmake" -B "$work/usr" -D CPACK_PACKAGING_INSTALL_PREFIX=/usr \
      >"$work/cpack-usr.log" 2>&1; then
    cat "$work/cpack-usr.log"
    echo "deb-package: cpack for /usr failed"
    exit 1
  fi
  "$here/run-lintian" --unhardened "$work"/usr/*.deb || status=1
fi
exit $status
