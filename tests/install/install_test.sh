#!/usr/bin/env bash
# install_test.sh BUILD_DIR TEST_SOURCE_DIR
# Installs the build into a temporary prefix and checks it as an integrator
# would use it, then moves the prefix and checks again.
set -euo pipefail
build=$1 here=$2
cmake=${CMAKE_COMMAND:-cmake}
cc=${CC:-cc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "install test: $*" >&2; exit 1; }

# A sandboxed calendar, registry and no plug-in chosen by the environment.
export LOCALAPPDATA="$work/appdata" KAVO_REGISTRY="$work/registry.reg" TZ=UTC
unset KAVO_PLUGIN
mkdir -p "$LOCALAPPDATA"

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null

check() {
  local prefix=$1
  local pc
  pc=$(find "$prefix" -name kavo.pc -path '*/pkgconfig/*')
  [ -n "$pc" ] || fail "no kavo.pc under $prefix"
  export PKG_CONFIG_PATH
  PKG_CONFIG_PATH=$(dirname "$pc")
  local libdir plugindir
  libdir=$(pkg-config --variable=libdir kavo)
  plugindir=$(pkg-config --variable=plugindir kavo)

  # What the install lists.
  for f in include/kavo/kavo.h bin/kavo-host bin/kavo-trace share/man/man1/kavo-host.1.gz \
           share/man/man1/kavo-trace.1.gz share/doc/kavo-wincal/README.md share/doc/kavo-wincal/LICENSE; do
    [ -e "$prefix/$f" ] || fail "$prefix/$f is missing"
  done
  [ -e "$plugindir/libkavolib_wincal.so" ] || fail "no plug-in in plugindir $plugindir"
  [ "$(dirname "$(realpath "$plugindir")")" = "$(realpath "$libdir")" ] || fail "plugindir is not below libdir"
  readelf -d "$libdir/libkavolib.so.1" | grep -q 'SONAME.*\[libkavolib\.so\.1\]' ||
    fail "libkavolib.so.1 lacks its SONAME"
  [ -e "$libdir/libkavolib.so" ] || fail "no libkavolib.so link for -lkavolib"
  # The plug-in reaches the allocator library through its own rpath.
  local found
  found=$(ldd "$plugindir/libkavolib_wincal.so" | sed -n 's/^\s*libkavolib\.so\.1 => \(\S*\).*/\1/p')
  [ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$libdir/libkavolib.so.1")" ] ||
    fail "the plug-in does not find libkavolib.so.1 in $libdir (found: ${found:-nothing})"

  # A C host built with pkg-config only, loading the plug-in from plugindir.
  # shellcheck disable=SC2046
  "$cc" -Wall -Wextra -Werror -o "$work/tiny_host" "$here/tiny_host.c" $(pkg-config --cflags --libs kavo)
  LD_LIBRARY_PATH="$libdir" "$work/tiny_host" "$plugindir" >/dev/null || fail "the pkg-config host failed in $prefix"

  # The same through find_package(Kavo).
  rm -rf "$work/cmake-host"
  "$cmake" -S "$here/cmake-host" -B "$work/cmake-host" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$cc" >/dev/null || fail "find_package(Kavo) failed in $prefix"
  "$cmake" --build "$work/cmake-host" >/dev/null
  "$work/cmake-host/tiny_host" >/dev/null || fail "the CMake host failed in $prefix"

  # The installed kavo-host finds the installed plug-in by itself; the
  # environment and --plugin override it, in that order.
  "$prefix/bin/kavo-host" info | grep -q '^supported: yes' || fail "kavo-host info failed in $prefix"
  "$prefix/bin/kavo-host" --version | grep -q '^kavo-host [0-9]' || fail "kavo-host --version"
  if KAVO_PLUGIN="$work/none.so" "$prefix/bin/kavo-host" info >/dev/null 2>&1; then
    fail "KAVO_PLUGIN is not used"
  fi
  KAVO_PLUGIN="$work/none.so" "$prefix/bin/kavo-host" --plugin "$plugindir/libkavolib_wincal.so" info >/dev/null ||
    fail "--plugin does not win over KAVO_PLUGIN"
}

check "$work/prefix"
mv "$work/prefix" "$work/moved"
check "$work/moved"
echo "install test: installed and moved trees both work"
