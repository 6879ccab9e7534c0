#!/usr/bin/env bash
# Builds the Debian package into build-package/: an optimised build for
# /usr, packed by CPack. Prints the package's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
# The compiler and linker flags Debian builds its packages with (stack
# protector, fortified calls, read-only relocations, immediate binding),
# from dpkg-buildflags as debhelper would take them; the build type's -O3
# comes after their -O2 and wins.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_INSTALL_PREFIX=/usr -DCW_PACKAGE=ON -DCW_WITH_SDL=ON -DCW_WITH_TESTS=OFF \
  -DCW_WITH_BENCH=OFF -DCW_SANITIZE=OFF -DCW_FUZZ=OFF >/dev/null
ninja -C build-package -j"${CW_JOBS:-$(nproc)}"
rm -f build-package/*.deb
# Files keep the modes the build gave them; make those Debian's.
(umask 022 && cd build-package && cpack -G DEB >/dev/null)
ls build-package/*.deb
