#!/usr/bin/env bash
# check-packaged-lv2.sh PACKAGE_DIR BUILD_DIR WORK_DIR CORE_BUNDLE: lv2apply
# loads the packaged LV2 bundle, found through LV2_PATH as a host finds it,
# and renders exactly the bits that the build tree's bundle renders.
PACKAGE_DIR=$1
BUILD_DIR=$2
WORK_DIR=$3
CORE_BUNDLE=$4
source "$(dirname "$0")/common.sh"
needs lv2apply lilv-utils

root=$PACKAGE_DIR/root
rm -rf "$WORK_DIR"
# The LV2 core vocabulary alone beside each bundle folder, so that no other
# Halvorin2.lv2 on this machine (an installed package) can be found.
mkdir -p "$WORK_DIR/system"
ln -s "$CORE_BUNDLE" "$WORK_DIR/system/"

"$BUILD_DIR/tools/halvorin-example-sound" "$WORK_DIR/phrase.wav" 60,15 >/dev/null
apply() {
  LV2_PATH=$1:$WORK_DIR/system LD_DEBUG=files LD_DEBUG_OUTPUT=$WORK_DIR/$2-loader \
    lv2apply -i "$WORK_DIR/phrase.wav" -o "$WORK_DIR/$2.wav" -c room_size 0.9 -c dry_level 0 urn:quorlin:halvorin2
  loaded=$(cat "$WORK_DIR/$2-loader".* | sed -n 's/.*file=\([^ ]*Halvorin2\.so\) .*dynamically loaded by.*/\1/p' | sort -u)
  [ "$(realpath "$loaded")" = "$(realpath "$1/Halvorin2.lv2/Halvorin2.so")" ] ||
    fail "lv2apply with LV2_PATH=$1 loaded '$loaded'"
}
apply "$BUILD_DIR/lv2/bundles" build
apply "$root/usr/lib/lv2" package

# Where a WAV file's samples start, found by walking its chunks. lv2apply's
# files carry a PEAK chunk with the time they were written, so two renders'
# headers differ even when every sample is the same; the samples are what
# is compared.
samples_offset() {
  local file=$1 offset=12 id size
  while :; do
    id=$(dd if="$file" bs=1 skip="$offset" count=4 2>/dev/null)
    size=$(od -An --endian=little -t u4 -j $((offset + 4)) -N 4 "$file" | tr -d ' ')
    [ -n "$size" ] || fail "$file has no data chunk"
    if [ "$id" = data ]; then
      [ "$size" -gt 0 ] || fail "$file holds no samples"
      echo $((offset + 8))
      return
    fi
    offset=$((offset + 8 + size + size % 2))
  done
}
samples() { tail -c +$(($(samples_offset "$1") + 1)) "$1"; }
cmp <(samples "$WORK_DIR/build.wav") <(samples "$WORK_DIR/package.wav") ||
  fail "the packaged bundle renders other samples than the build tree's"
echo "lv2apply renders the build tree's samples with the packaged bundle, bit for bit" \
  "($(samples "$WORK_DIR/package.wav" | wc -c) bytes of samples)"
