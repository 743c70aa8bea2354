#!/bin/sh
# Makes the Debian packages of a build (norvo, libnorvo0.1, libnorvo-dev),
# checks their control fields and contents and runs lintian on them, unpacks
# them into an empty root, runs the programs from there, compiles every
# header on its own against it, builds the consumer against the unpacked
# engine and the drawing example.
# Usage: check-package.sh <cpack> <build dir> <source dir> <cmake> <c++ compiler>
# Exit status 77 (skipped) when all else passed but the drawing example found
# no display.
set -u
cpack=$1 build=$2 source=$3 cmake=$4 cxx=$5
here=$(cd "$(dirname "$0")" && pwd)
. "$source/tests/integration/report-url.sh"
failures=0
version=0.1.0
arch=$(dpkg --print-architecture)

work=$(mktemp -d "${TMPDIR:-/tmp}/norvo-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" "$work"/out/_CPack_Packages/*/*/*.log >&2; echo "FAIL: cpack failed" >&2; exit 1; }
expect_equal "package files" "libnorvo-dev_${version}_$arch.deb libnorvo0.1_${version}_$arch.deb norvo_${version}_$arch.deb" \
  "$(cd "$work/out" && ls *.deb | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
programs=$work/out/norvo_${version}_$arch.deb
library=$work/out/libnorvo0.1_${version}_$arch.deb
development=$work/out/libnorvo-dev_${version}_$arch.deb
for deb in "$programs" "$library" "$development"; do
  [ -f "$deb" ] || { cat "$work/cpack.log" >&2; echo "FAIL: no $(basename "$deb") made" >&2; exit 1; }
done

# deb field expected
expect_field() {
  expect_equal "$(basename "$1") $2" "$3" "$(dpkg-deb -f "$1" "$2")"
}
# label depends library...: each library is among the packages depended on.
expect_depends() {
  label=$1 depends=$2
  shift 2
  for wanted in "$@"; do
    printf '%s\n' "$depends" | tr ',' '\n' | awk '{ print $1 }' | grep -qxF "$wanted" \
      || fail "$label: Depends lacks $wanted: $depends"
  done
}
expect_field "$programs" Package norvo
expect_field "$library" Package libnorvo0.1
expect_field "$development" Package libnorvo-dev
for deb in "$programs" "$library" "$development"; do
  expect_field "$deb" Version "$version"
done
expect_field "$programs" Section utils
expect_field "$library" Section libs
expect_field "$development" Section libdevel
expect_depends norvo "$(dpkg-deb -f "$programs" Depends)" libc6 libstdc++6 libx11-6 libxrandr2 libglx0 libgl1
expect_depends libnorvo0.1 "$(dpkg-deb -f "$library" Depends)" libc6 libstdc++6 libx11-6 libxrandr2 libglx0 libgl1 libpng16-16
expect_field "$development" Depends "libnorvo0.1 (= $version), libgl-dev"

# The library's users get a dependency on it from its shlibs file, and
# ldconfig runs from the trigger: no maintainer scripts.
dpkg-deb -e "$library" "$work/control"
expect_equal shlibs "libnorvo 0.1 libnorvo0.1 (>= $version)" "$(cat "$work/control/shlibs" 2>/dev/null)"
expect_equal triggers "activate-noawait ldconfig" "$(cat "$work/control/triggers" 2>/dev/null)"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "libnorvo0.1 has a $script script"
done
# The soname the package is named after.
expect_equal "libnorvo's soname" libnorvo.so.0.1 \
  "$(dpkg-deb --fsys-tarfile "$library" | tar -xO ./usr/lib/libnorvo.so.0.1.0 > "$work/libnorvo.so" &&
     objdump -p "$work/libnorvo.so" | sed -n 's/^ *SONAME *//p')"

# Every file under /usr, each in the package it belongs to, none in two.
for deb in "$programs" "$library" "$development"; do
  dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | sort > "$work/contents.$(dpkg-deb -f "$deb" Package)"
done
cat "$work"/contents.* | sort > "$work/contents"
outside=$(grep -v -e '^/$' -e '^/usr$' -e '^/usr/' "$work/contents")
[ -z "$outside" ] || fail "files outside /usr: $outside"
twice=$(dpkg-deb -c "$programs"; dpkg-deb -c "$library"; dpkg-deb -c "$development")
twice=$(printf '%s\n' "$twice" | grep -v '^d' | awk '{ print $6 }' | sort | uniq -d)
[ -z "$twice" ] || fail "files in more than one package: $twice"
# package file...
expect_files() {
  package=$1
  shift
  for file in "$@"; do
    grep -qxF "$file" "$work/contents.$package" || fail "$package lacks $file"
  done
}
expect_files norvo /usr/bin/norvo-checker /usr/bin/norvo-stream /usr/bin/norvo-view \
  /usr/share/man/man1/norvo-checker.1.gz /usr/share/man/man1/norvo-stream.1.gz /usr/share/man/man1/norvo-view.1.gz \
  /usr/share/doc/norvo/copyright /usr/share/doc/norvo/changelog.gz
expect_files libnorvo0.1 /usr/lib/libnorvo.so.0.1.0 /usr/lib/libnorvo.so.0.1 \
  /usr/share/doc/libnorvo0.1/copyright /usr/share/doc/libnorvo0.1/changelog.gz
expect_files libnorvo-dev /usr/lib/libnorvo.so /usr/lib/cmake/norvo/norvoConfig.cmake \
  /usr/lib/cmake/norvo/norvoTargets.cmake /usr/include/norvo/object/Serializer.h \
  /usr/include/norvo/scene/properties/PropertySet.h \
  /usr/share/doc/libnorvo-dev/copyright /usr/share/doc/libnorvo-dev/changelog.gz
# Programs in the programs' package only, each with its manual page.
for file in $(grep '^/usr/bin/' "$work/contents.norvo"); do
  expect_files norvo "/usr/share/man/man1/$(basename "$file").1.gz"
done
[ -z "$(grep -e '^/usr/bin/' -e '^/usr/include/' "$work/contents.libnorvo0.1")" ] \
  || fail "libnorvo0.1 holds programs or headers: $(grep -e '^/usr/bin/' -e '^/usr/include/' "$work/contents.libnorvo0.1")"
# The changelog is of the packaged version.
expect_equal "changelog's latest entry" "norvo ($version) unstable; urgency=medium" \
  "$(dpkg-deb --fsys-tarfile "$library" | tar -xO ./usr/share/doc/libnorvo0.1/changelog.gz | gzip -dc | head -n 1)"

# Debian's own checks: no error, no warning (information tags are shown).
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "$programs" "$library" "$development" > "$work/lintian.log" 2>&1
  lintian_status=$?
  grep -v '^running with root privileges' "$work/lintian.log" | grep -E '^[EW]: ' > "$work/lintian.problems"
  if [ "$lintian_status" -ne 0 ] || [ -s "$work/lintian.problems" ]; then
    fail "lintian (exit status $lintian_status): $(grep -v '^running with root privileges' "$work/lintian.log")"
  fi
  echo "lintian: no error or warning"
else
  fail "lintian not found: run tools/install-deps.sh"
fi

# An empty root: nothing but what the packages bring.
root=$work/root
for deb in "$programs" "$library" "$development"; do
  dpkg-deb -x "$deb" "$root"
done
for page in "$root"/usr/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  MANWIDTH=80 man --warnings -l "$page" > "$work/man.$name.txt" 2>"$work/man.err" \
    || fail "the manual page of $name does not format: $(cat "$work/man.err")"
  [ ! -s "$work/man.err" ] || fail "the manual page of $name: $(cat "$work/man.err")"
  grep -q "^NAME" "$work/man.$name.txt" && grep -q "^ *$name " "$work/man.$name.txt" \
    || fail "the manual page of $name does not name it"
done
grep -q -- "--print" "$work/man.norvo-checker.txt" || fail "the checker's manual page does not describe --print"
grep -q -- "--out" "$work/man.norvo-view.txt" || fail "norvo-view's manual page does not describe --out"
grep -q -- "copy" "$work/man.norvo-stream.txt" || fail "norvo-stream's manual page does not describe copy"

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

with_display "$root/usr/bin/norvo-view" "$source/examples/cube.norvo" --out "$work/cube.png" --size 32x24 \
  > "$work/view.log" 2>&1 || fail "the packaged norvo-view failed: $(cat "$work/view.log")"
[ -s "$work/cube.png" ] || fail "the packaged norvo-view wrote no image"

"$root/usr/bin/norvo-stream" list "$source/fuzz/corpus/object_stream/named_shared_ref.bin" > "$work/list" \
  || fail "the packaged norvo-stream failed"
expect_equal "packaged norvo-stream list" "00000000  OCNT id=0 suid=2 length=43 'NamedObject'
0000003B  OREF id=0 length=0 -> 'NamedObject'" "$(cat "$work/list")"

sh "$here/check-headers.sh" "$root/usr" "$cxx" "$work/headers" || failures=$((failures + 1))
sh "$here/check-consumer.sh" "$cmake" "$root/usr" "$source" "$cxx" "$work/consumer" \
  || failures=$((failures + 1))
. "$here/draw-example.sh"
draw_example "$cmake" "$root/usr" "$source" "$cxx"

if [ "$failures" -ne 0 ]; then
  echo "--- checker stderr:" >&2
  cat "$work/stderr" >&2
  echo "$failures failure(s)" >&2
  exit 1
fi
summary="packages: ok (norvo, libnorvo0.1, libnorvo-dev: $(wc -l < "$work/contents") entries)"
if [ -n "$draw_skipped" ]; then
  echo "$summary; drawing example skipped: $draw_skipped"
  exit 77
fi
echo "$summary${draw_ran:+, drawing example drawn}"
