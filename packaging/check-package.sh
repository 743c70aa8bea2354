#!/bin/sh
# Makes the Debian package of a build, checks its control fields and
# contents, unpacks it into an empty root, runs the checker from there and
# builds the consumer against the unpacked engine.
# Usage: check-package.sh <cpack> <build dir> <source dir> <cmake> <c++ compiler>
set -u
cpack=$1 build=$2 source=$3 cmake=$4 cxx=$5
here=$(cd "$(dirname "$0")" && pwd)
. "$source/tests/integration/report-url.sh"
failures=0

work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" "$work"/out/_CPack_Packages/*/*/*.log >&2; echo "FAIL: cpack failed" >&2; exit 1; }
deb=$(ls "$work"/out/norvo_*.deb 2>/dev/null)
[ -n "$deb" ] || { cat "$work/cpack.log" >&2; echo "FAIL: no norvo_*.deb made" >&2; exit 1; }
expect_equal "package file" "norvo_0.1.0_$(dpkg --print-architecture).deb" "$(basename "$deb")"

expect_equal Package norvo "$(dpkg-deb -f "$deb" Package)"
expect_equal Version 0.1.0 "$(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libx11-6 libxrandr2 libglx0 libgl1; do
  printf '%s\n' "$depends" | tr ',' '\n' | awk '{ print $1 }' | grep -qxF "$library" || fail "Depends lacks $library: $depends"
done

# libnorvo's users get a dependency on this version from the shlibs file.
dpkg-deb -e "$deb" "$work/control"
expect_equal shlibs "libnorvo 0.1 norvo (= 0.1.0)" "$(cat "$work/control/shlibs" 2>/dev/null)"

# Every file under /usr, the programs and the manual page at their places.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | sort > "$work/contents"
outside=$(grep -v -e '^/$' -e '^/usr$' -e '^/usr/' "$work/contents")
[ -z "$outside" ] || fail "files outside /usr: $outside"
for file in /usr/bin/norvo-checker /usr/bin/norvo-stream /usr/share/man/man1/norvo-checker.1.gz \
            /usr/lib/libnorvo.so.0.1.0 /usr/lib/libnorvo.so.0.1 /usr/lib/libnorvo.so \
            /usr/lib/cmake/norvo/norvoConfig.cmake /usr/lib/cmake/norvo/norvoTargets.cmake \
            /usr/include/norvo/object/Serializer.h; do
  grep -qxF "$file" "$work/contents" || fail "the package lacks $file"
done

# An empty root: nothing but what the package brings.
root=$work/root
dpkg-deb -x "$deb" "$root"
man -l "$root/usr/share/man/man1/norvo-checker.1.gz" > "$work/man.txt" 2>"$work/man.err" \
  || fail "the manual page does not format: $(cat "$work/man.err")"
grep -q -- "--print" "$work/man.txt" || fail "the manual page does not describe --print"

cat > "$work/recorder" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >> "$work/opened"
SCRIPT
chmod +x "$work/recorder"
# --print: the facts and the URL, nothing opened.
BROWSER="$work/recorder" with_display "$root/usr/bin/norvo-checker" --print > "$work/print" 2> "$work/stderr"
expect_equal "packaged checker --print exit status" 0 "$?"
[ ! -e "$work/opened" ] || fail "--print opened $(cat "$work/opened")"
grep -q '^OpenGL renderer  *.*(OpenGL)$' "$work/print" || fail "--print shows no OpenGL renderer: $(cat "$work/print")"
check_keys "$(tail -n 1 "$work/print")"
expect_equal "line before the URL" "Report URL (not opened):" "$(tail -n 2 "$work/print" | head -n 1)"
# Without options: the URL goes to the opener.
BROWSER="$work/recorder" with_display "$root/usr/bin/norvo-checker" > "$work/stdout" 2>> "$work/stderr"
expect_equal "packaged checker's exit status" 0 "$?"
url=$(cat "$work/opened" 2>/dev/null)
check_keys "$url"
check_renderer_fields "$url"
# The same run but for the clock, which cpufreq may change between runs.
expect_equal "the URL of --print and of the opener, clock aside" \
  "$(tail -n 1 "$work/print" | sed 's/cpuSpeed=[0-9]*//')" "$(printf '%s\n' "$url" | sed 's/cpuSpeed=[0-9]*//')"

"$root/usr/bin/norvo-stream" list "$source/fuzz/corpus/object_stream/named_shared_ref.bin" > "$work/list" \
  || fail "the packaged norvo-stream failed"
expect_equal "packaged norvo-stream list" "00000000  OCNT id=0 suid=2 length=43 'NamedObject'
0000003B  OREF id=0 length=0 -> 'NamedObject'" "$(cat "$work/list")"

sh "$here/check-consumer.sh" "$cmake" "$root/usr" "$source" "$cxx" "$work/consumer" \
  || failures=$((failures + 1))

if [ "$failures" -ne 0 ]; then
  echo "--- checker stderr:" >&2
  cat "$work/stderr" >&2
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "package: ok ($(basename "$deb"), $(wc -l < "$work/contents") entries)"
