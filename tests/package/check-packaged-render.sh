#!/usr/bin/env bash
# check-packaged-render.sh PACKAGE_DIR BUILD_DIR WORK_DIR: the packaged
# halvorin-render, run from the unpacked files, finds the packaged plug-in
# by itself (usr/bin/../lib/vst/, as /usr/bin/halvorin-render finds
# /usr/lib/vst/Halvorin2.so once installed) and renders exactly the bits
# that the build tree's tool renders with the build tree's plug-in.
PACKAGE_DIR=$1
BUILD_DIR=$2
WORK_DIR=$3
source "$(dirname "$0")/common.sh"

root=$PACKAGE_DIR/root
rm -rf "$WORK_DIR"
mkdir -p "$WORK_DIR/home"
# No folder of the search path but the tool's own may offer a plug-in.
export HOME=$WORK_DIR/home
unset VST_PATH

"$BUILD_DIR/tools/halvorin-example-sound" "$WORK_DIR/phrase.wav" 60,15 >/dev/null
# A preset with one parameter set by its display, and an impulse response
# from a direction at another rate: the plug-in's parameters and audio both.
# NAME ARGUMENTS..., the underscores standing for spaces; INPUT for the
# phrase.
render_cases=(
  "phrase --preset=Large_Hall --set=Dry_level=0_dB --tail=1 INPUT"
  "impulse --impulse-direction=90,20 --rate=48000 --tail=2"
)
for render_case in "${render_cases[@]}"; do
  read -r -a words <<<"$render_case"
  name=${words[0]}
  arguments=("${words[@]:1}")
  arguments=("${arguments[@]//_/ }")
  arguments=("${arguments[@]/#INPUT/$WORK_DIR/phrase.wav}")
  "$BUILD_DIR/tools/halvorin-render" --quiet --plugin "$BUILD_DIR/plugin/Halvorin2.so" \
    "${arguments[@]}" "$WORK_DIR/$name-build.wav"
  # glibc's loader names every library it loads, the plug-in among them.
  LD_DEBUG=files LD_DEBUG_OUTPUT=$WORK_DIR/$name-loader "$root/usr/bin/halvorin-render" --quiet \
    "${arguments[@]}" "$WORK_DIR/$name-package.wav"
  loaded=$(cat "$WORK_DIR/$name-loader".* | sed -n 's/.*file=\([^ ]*Halvorin2\.so\) .*dynamically loaded by.*/\1/p' | sort -u)
  [ "$(realpath "$loaded")" = "$(realpath "$root/usr/lib/vst/Halvorin2.so")" ] ||
    fail "$name: the packaged tool loaded '$loaded', not the packaged plug-in"
  cmp "$WORK_DIR/$name-build.wav" "$WORK_DIR/$name-package.wav" ||
    fail "$name: the packaged tool and plug-in render other bits than the build tree's"
  echo "$name: the packaged tool and plug-in render the build tree's bits ($(stat -c %s "$WORK_DIR/$name-package.wav") bytes)"
done
