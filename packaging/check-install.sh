#!/bin/sh
# Installs a norvo build under a fresh prefix with `cmake --install`, then
# builds examples/consumer against it with find_package(norvo CONFIG) and
# reads streams whose classes the consumer never names.
# Usage: check-install.sh <cmake> <build dir> <source dir> <c++ compiler>
set -u
cmake=$1 build=$2 source=$3 cxx=$4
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
for file in bin/norvo-checker bin/norvo-stream share/man/man1/norvo-checker.1.gz \
            lib/cmake/norvo/norvoConfig.cmake lib/cmake/norvo/norvoConfigVersion.cmake \
            lib/cmake/norvo/norvoTargets.cmake include/norvo/object/Serializer.h \
            include/norvo/core/Exception.h include/norvo/renderer/gl/GLRenderer.h; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
libs=$(cd "$prefix" && ls lib/libnorvo.so* 2>/dev/null | tr '\n' ' ')
[ "$libs" = "lib/libnorvo.so lib/libnorvo.so.0.1 lib/libnorvo.so.0.1.0 " ] \
  || fail "engine library files: '$libs'"
[ -z "$(find "$prefix/include" -path '*/os/linux/*' -o -path '*/os/win32/*')" ] \
  || fail "backend headers were installed"

sh "$(dirname "$0")/check-consumer.sh" "$cmake" "$prefix" "$source" "$cxx" "$work/consumer" \
  || failures=$((failures + 1))

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "install and consumer: ok"
