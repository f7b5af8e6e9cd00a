#!/usr/bin/env bash
# check-contents.sh PACKAGE_DIR BUILD_DIR EXPECTED VERSION: the package holds
# exactly the files listed in EXPECTED, with their modes and owners; its
# control fields carry the project's version, dependencies computed from its
# binaries and gnuplot as a suggestion only; and its other files are the
# build tree's, byte for byte.
PACKAGE_DIR=$1
BUILD_DIR=$2
EXPECTED=$3
VERSION=$4
source "$(dirname "$0")/common.sh"
needs dpkg-deb dpkg

deb=$(package_file)
root=$PACKAGE_DIR/root

# The listing as "MODE OWNER PATH", dates and sizes left out.
listing=$(dpkg-deb --contents "$deb" | awk '{ print $1, $2, $6 }')
if ! diff -u "$EXPECTED" - <<<"$listing"; then
  fail "the package's files differ from $EXPECTED (above: - expected, + in the package)"
fi

field() { dpkg-deb --field "$deb" "$1"; }
echo "Package: $(field Package)"
echo "Version: $(field Version)"
echo "Depends: $(field Depends)"
echo "Suggests: $(field Suggests)"
[ "$(field Package)" = halvorin2 ] || fail "the package is named $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"

# One version: the package's, the packaged tool's and the packaged bundle's.
[ "$(field Version)" = "$VERSION" ] || fail "the package's version $(field Version) is not $VERSION"
tool_version=$("$root/usr/bin/halvorin-render" --version)
[ "$tool_version" = "halvorin-render $VERSION" ] || fail "the packaged tool says '$tool_version'"
IFS=. read -r _ minor micro <<<"$VERSION"
ttl=$root/usr/lib/lv2/Halvorin2.lv2/Halvorin2.ttl
grep -q "lv2:minorVersion $minor ;" "$ttl" || fail "the bundle does not declare lv2:minorVersion $minor"
grep -q "lv2:microVersion $micro ;" "$ttl" || fail "the bundle does not declare lv2:microVersion $micro"

# What dpkg-shlibdeps computes from the three binaries: the C and C++
# runtimes, libsndfile and libsoxr, each with a lowest version. gnuplot is
# only suggested.
depends=$(field Depends)
for library in libc6 libstdc++6 libgcc-s1 libsndfile1 libsoxr0; do
  grep -Fq ", $library (>= " <<<", $depends" || fail "Depends lacks $library with a lowest version: $depends"
done
! grep -q gnuplot <<<"$depends" || fail "gnuplot is a dependency: $depends"
grep -q gnuplot <<<"$(field Suggests)" || fail "gnuplot is not suggested"
[ -z "$(field Recommends)" ] || fail "the package recommends $(field Recommends)"

# The build tree's files byte for byte: the manual page, the bundle's
# description and the documentation. The binaries are stripped copies;
# rendering through them checks them (check-packaged-render.sh,
# check-packaged-lv2.sh).
same() { cmp "$1" "$2" || fail "$2 is not the build tree's $1"; }
same "$BUILD_DIR/tools/halvorin-render.1.gz" "$root/usr/share/man/man1/halvorin-render.1.gz"
for file in manifest.ttl Halvorin2.ttl presets.ttl; do
  same "$BUILD_DIR/lv2/bundles/Halvorin2.lv2/$file" "$root/usr/lib/lv2/Halvorin2.lv2/$file"
done
same "$(dirname "$0")/../../README.md" "$root/usr/share/doc/halvorin2/README.md"
same "$(dirname "$0")/../../packaging/copyright" "$root/usr/share/doc/halvorin2/copyright"
zcat "$root/usr/share/doc/halvorin2/changelog.gz" | head -n 1 | grep -q "^halvorin2 ($VERSION) " ||
  fail "the changelog's latest entry is not version $VERSION"
echo "The package's contents are as expected."
