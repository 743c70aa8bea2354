#!/bin/sh
# Installs a norvo build under a fresh prefix with `cmake --install`, then
# compiles every installed header on its own against the prefix, builds
# examples/consumer against it with find_package(norvo CONFIG) and reads
# streams whose classes the consumer never names, and builds
# and runs the drawing example against it.
# Usage: check-install.sh <cmake> <build dir> <source dir> <c++ compiler>
# Exit status 77 (skipped) when all else passed but the drawing example found
# no display.
set -u
cmake=$1 build=$2 source=$3 cxx=$4
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }
for file in bin/norvo-checker bin/norvo-stream bin/norvo-view \
            share/doc/norvo/copyright share/doc/libnorvo0.1/copyright share/doc/libnorvo-dev/changelog.gz \
            include/norvo/scene/properties/PropertySet.h lib/cmake/norvo/norvoConfig.cmake lib/cmake/norvo/norvoConfigVersion.cmake \
            lib/cmake/norvo/norvoTargets.cmake include/norvo/object/Serializer.h \
            include/norvo/core/Exception.h include/norvo/renderer/gl/GLRenderer.h; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
libs=$(cd "$prefix" && ls lib/libnorvo.so* 2>/dev/null | tr '\n' ' ')
[ "$libs" = "lib/libnorvo.so lib/libnorvo.so.0.1 lib/libnorvo.so.0.1.0 " ] \
  || fail "engine library files: '$libs'"
# Every installed program has its manual page.
for program in "$prefix"/bin/*; do
  [ -e "$prefix/share/man/man1/$(basename "$program").1.gz" ] || fail "no manual page for bin/$(basename "$program")"
done
[ -z "$(find "$prefix/include" -path '*/os/linux/*' -o -path '*/os/win32/*')" ] \
  || fail "backend headers were installed"

sh "$here/check-headers.sh" "$prefix" "$cxx" "$work/headers" || failures=$((failures + 1))
sh "$here/check-consumer.sh" "$cmake" "$prefix" "$source" "$cxx" "$work/consumer" \
  || failures=$((failures + 1))
. "$here/draw-example.sh"
draw_example "$cmake" "$prefix" "$source" "$cxx"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
if [ -n "$draw_skipped" ]; then
  echo "install, headers and consumer: ok; drawing example skipped: $draw_skipped"
  exit 77
fi
echo "install, headers, consumer${draw_ran:+ and drawing example}: ok"
