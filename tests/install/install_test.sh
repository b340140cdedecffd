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
  # kavo.pc names the prefix it was installed to; a moved tree is given its
  # new place, as a user of a moved tree would.
  pkgconf() { pkg-config --define-variable=prefix="$prefix" "$@"; }
  local libdir plugindir flags
  libdir=$(pkgconf --variable=libdir kavo)
  plugindir=$(pkgconf --variable=plugindir kavo)
  flags=$(pkgconf --cflags --libs kavo | sed "s/ *$//")
  [ "$flags" = "-I$prefix/include -L$libdir -lkavolib" ] || fail "pkg-config --cflags --libs kavo gives '$flags'"
  case "$libdir $plugindir $flags" in
    */../* | */./* | *//*) fail "pkg-config paths are not normalised: $libdir $plugindir $flags" ;;
  esac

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
  # The allocator library exports the allocator and nothing else: the test
  # controls belong to the test programs, and so does their header.
  local exports
  exports=$(nm -D --defined-only "$libdir/libkavolib.so.1" | awk '{print $3}' | sort | tr '\n' ' ')
  [ "$exports" = "KAVO_Alloc KAVO_Free " ] || fail "libkavolib.so.1 exports: $exports"
  if nm -D "$libdir/libkavolib.so.1" | grep -q 'KAVO_Test'; then fail "libkavolib.so.1 exports a KAVO_Test symbol"; fi
  [ -z "$(find "$prefix" -name 'kavolib_test.h')" ] || fail "kavolib_test.h is installed"
  # The plug-in reaches the allocator library through its own rpath.
  local found
  found=$(ldd "$plugindir/libkavolib_wincal.so" | sed -n 's/^\s*libkavolib\.so\.1 => \(\S*\).*/\1/p')
  [ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$libdir/libkavolib.so.1")" ] ||
    fail "the plug-in does not find libkavolib.so.1 in $libdir (found: ${found:-nothing})"

  # A C host built with pkg-config only, loading the plug-in from plugindir.
  # shellcheck disable=SC2046
  "$cc" -Wall -Wextra -Werror -o "$work/tiny_host" "$here/tiny_host.c" $flags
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
