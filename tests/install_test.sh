#!/bin/sh
# Installs the build into a scratch prefix and uses it as an outside user
# would: a program compiled against the installed headers and library, and an
# installed program that finds its libraries and messages beside itself.
# Arguments: the build folder, the C++ compiler, extra compiler flags.
set -eu
build=$1 compiler=$2 flags=${3:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null

cat > "$prefix/example.cpp" <<'CPP'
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
  return 0;
}
CPP
# shellcheck disable=SC2086
"$compiler" -std=c++20 $flags -I"$prefix/include" "$prefix/example.cpp" -L"$prefix/lib" -lzvxaid \
  -Wl,-rpath,"$prefix/lib" -o "$prefix/example"
out=$("$prefix/example")
expected="cbf43926 25f9e794323b453885f5181f1b624d0b 1"
[ "$out" = "$expected" ] || { echo "example printed '$out', expected '$expected'"; exit 1; }

help=$(cd / && "$prefix/bin/bytediff" -?)
case $help in
  *"BYTEDIFF [/?] [/M[n]]"*) ;;
  *) echo "installed bytediff did not find its help text: $help"; exit 1 ;;
esac
echo "install test passed"
