#!/bin/sh
# Builds examples/consumer against an installed engine and runs it on streams
# of registered classes it never names: the engine's registrars must have
# come with libnorvo.
# Usage: check-consumer.sh <cmake> <norvo prefix> <source dir> <c++ compiler> <work dir>
set -u
cmake=$1 prefix=$2 source=$3 cxx=$4 work=$5
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Nothing from the build tree: only the prefix is searched.
"$cmake" -S "$source/examples/consumer" -B "$work" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF > "$work.configure.log" 2>&1 \
  || { cat "$work.configure.log" >&2; echo "FAIL: configuring the consumer failed" >&2; exit 1; }
"$cmake" --build "$work" > "$work.build.log" 2>&1 \
  || { cat "$work.build.log" >&2; echo "FAIL: building the consumer failed" >&2; exit 1; }

corpus=$source/fuzz/corpus/object_stream
run() { # file expected-output
  output=$("$work/norvo-consumer" "$corpus/$1" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "consumer on $1: exit status $status"
  [ "$output" = "$2" ] || fail "consumer on $1 printed:
$output
expected:
$2"
}
run named_shared_ref.bin "0: NamedObject
1: NamedObject, object 0 again
2 object(s)"
run extradata.bin "0: ExtraData
1 object(s)"
run object_v2.bin "0: Object
1 object(s)"

# The program links the engine's one shared library from the prefix.
ldd "$work/norvo-consumer" | grep -q "libnorvo.so.0.1 => $prefix/lib" \
  || fail "the consumer does not load libnorvo from $prefix/lib: $(ldd "$work/norvo-consumer" | grep norvo)"

[ "$failures" -eq 0 ] || exit 1
