#!/bin/sh
# Installs the build into a scratch prefix and uses it as an outside user
# would: every installed header compiles on its own; a program for each
# installed library builds through its pkg-config file and through
# find_package(zvx), and runs; an installed program finds its libraries and
# messages beside itself; the manual pages are installed.
# Arguments: the build folder, the C++ compiler, extra compiler flags.
set -eu
build=$1 compiler=$2 flags=${3:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
work=$prefix/example
mkdir -p "$work"

fail() { echo "install test: $*"; exit 1; }

# Each header on its own, with only the flags its library's file gives.
cflags=$(pkg-config --cflags zvx-rtl)
for header in $(cd "$prefix/include" && find zvx -name '*.h' | sort); do
  # shellcheck disable=SC2086
  printf '#include <%s>\n' "$header" | "$compiler" -std=c++20 $cflags -fsyntax-only -x c++ - \
    || fail "$header does not compile on its own"
done

# One program per library: its source, and the line it must print.
cat > "$work/rtl.cpp" <<'CPP'
#include <zvx/rtl/fnmatch.h>
#include <zvx/rtl/strings.h>
#include <cstdio>
int main() {
  char text[] = "Mixed Case";
  std::printf("%d %s\n", zvx::fnmatch("*.{txt,doc}", "READ.ME.TXT", 0), zvx::strupr(text));
}
CPP
rtl_expected="0 MIXED CASE"
cat > "$work/aid.cpp" <<'CPP'
#include <zvx/aid/crc.h>
#include <zvx/aid/md5.h>
#include <zvx/aid/regexp.h>
#include <cstdio>
#include <vector>
int main() {
  const char text[] = "123456789";
  zvx::CRC32 crc;
  crc.update(text, 9);
  zvx::MD5 md5;
  md5.update(text, 9);
  md5.finalise();
  zvx::regexp re;
  if (re.compile("4(5+)6", 6, 0)) return 2;
  std::vector<zvx::subexp> groups;
  const int found = re.compare(text, 9, 0, groups);
  std::printf("%08x %s %d\n", crc.value(), md5.hex().c_str(), found);
}
CPP
aid_expected="cbf43926 25f9e794323b453885f5181f1b624d0b 1"
cat > "$work/con.cpp" <<'CPP'
#include <zvx/con/summary.h>
#include <cstdio>
int main() { std::printf("[%s]\n", zvx::summary_field(std::uint32_t{1234567}).c_str()); }
CPP
con_expected="[1,234,567]"
cat > "$work/win.cpp" <<'CPP'
#include <zvx/win/som.h>
#include <cstdio>
int main() {
  zvx::SOMVector vector;
  zvx::SOMObject object;
  vector.Append(&object);
  std::printf("%s %lu\n", vector.somGetClassName(), static_cast<unsigned long>(vector._get_Count()));
}
CPP
win_expected="SOMVector 1"

libraries=$(cd "$PKG_CONFIG_PATH" && ls zvx-*.pc | sed 's/^zvx-//; s/\.pc$//')
for library in rtl con aid; do
  echo "$libraries" | grep -qx "$library" || fail "no zvx-$library.pc installed"
done

check_output() {  # program library
  out=$("$1" | tr -s ' ' | sed 's/^ //')
  eval expected=\$${2}_expected
  [ "$out" = "$expected" ] || fail "$1 printed '$out', expected '$expected'"
}

cmake_targets=
for library in $libraries; do
  [ -f "$work/$library.cpp" ] || fail "no example program for the installed library $library"
  # shellcheck disable=SC2046,SC2086
  "$compiler" -std=c++20 $flags "$work/$library.cpp" $(pkg-config --cflags --libs "zvx-$library") \
    -Wl,-rpath,"$prefix/lib" -o "$work/$library-pc" || fail "zvx-$library.pc does not build a program"
  check_output "$work/$library-pc" "$library"
  cmake_targets="$cmake_targets $library"
done

# The same programs through the CMake package.
{
  echo "cmake_minimum_required(VERSION 3.25)"
  echo "project(outside CXX)"
  echo "set(CMAKE_CXX_STANDARD 20)"
  echo "find_package(zvx 1.0 REQUIRED)"
  for library in $cmake_targets; do
    echo "add_executable($library-cmake $library.cpp)"
    echo "target_link_libraries($library-cmake PRIVATE zvx::$library)"
  done
} > "$work/CMakeLists.txt"
cmake -S "$work" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > "$work/cmake.log" 2>&1 \
  || { cat "$work/cmake.log"; fail "find_package(zvx) failed"; }
cmake --build "$work/build" > "$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the CMake build failed"; }
for library in $cmake_targets; do check_output "$work/build/$library-cmake" "$library"; done

help=$(cd / && "$prefix/bin/bytediff" -?)
case $help in
  *"BYTEDIFF [/?] [/M[n]]"*) ;;
  *) fail "installed bytediff did not find its help text: $help" ;;
esac

# A manual page for every installed program, and one per library.
for program in "$prefix"/bin/*; do
  name=$(basename "$program")
  [ -f "$prefix/share/man/man1/$name.1" ] || fail "no manual page for $name"
done
for library in rtl con aid; do
  [ -f "$prefix/share/man/man3/zvx-$library.3" ] || fail "no manual page for zvx-$library"
done
echo "install test passed"
