#!/usr/bin/env bash
# Instructions per frame of each codec stage, counted by valgrind's callgrind: a stable figure
# for judging a speed change on a shared machine, where timings wander.
# Usage: scripts/instructions_per_frame.sh [build-dir] [file.wav]
#   (defaults: build, samples/vm-intro.wav). Counts four runs of build-dir's vxtool: encoding
#   at full and at half rate (--fixed: every frame searched as speech), and decoding the
#   full-rate stream at 8000 and at 11000 Hz. Only the time inside EncodeFrame / DecodeFrame
#   is counted; each function's own instructions (its inlined helpers included) are listed
#   per frame down to 0.5 % of the total.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
wav=${2:-samples/vm-intro.wav}
vxtool=$build/tools/vxtool/vxtool
for tool in valgrind callgrind_annotate; do
  command -v "$tool" >/dev/null || { echo "instructions_per_frame.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[[ -x $vxtool ]] || { echo "instructions_per_frame.sh: build $vxtool first" >&2; exit 1; }
[[ -f $wav ]] || { echo "instructions_per_frame.sh: no such file: $wav" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs vxtool under callgrind, counting inside `function` only, and prints the table.
count() {
  local title=$1 function=$2 frames=$3
  shift 3
  valgrind --tool=callgrind --callgrind-out-file="$work/out" --toggle-collect="$function" \
    "$vxtool" "$@" >/dev/null 2>&1
  echo "== $title: $frames frames"
  callgrind_annotate --auto=no --threshold=100 "$work/out" 2>/dev/null | awk -v frames="$frames" '
    /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1; next }
    total && /^ *[0-9,]+ \(/ {
      count = $1; gsub(",", "", count)
      name = $0; sub(/^ *[0-9,]+ \( *[0-9.]+%\) +/, "", name)
      sub(/ \[[^]]*\]$/, "", name)               # the object file
      sub(/^[^:]*:/, "", name)                   # the source file
      gsub(/\(anonymous namespace\)::/, "", name)
      sub(/\(.*$/, "", name)                     # the parameters
      sub(/^vx::/, "", name)
      own[name] += count }
    END {
      printf "%12.0f  100.0 %%  total\n", total / frames
      for (name in own)
        if (own[name] >= 0.005 * total)
          printf "%12.0f  %5.1f %%  %s\n", own[name] / frames, 100 * own[name] / total, name
    }' | sort -k1,1nr
}

"$vxtool" encode --fixed --overwrite -o "$work/full.vxs" "$wav" >/dev/null 2>&1
frames=$("$vxtool" info "$work/full.vxs" | awk '/^frames:/ { print $2 }')
echo "vxtool of $build ($(awk -F= '/^CMAKE_BUILD_TYPE:/ { print $2 }' "$build/CMakeCache.txt") build), $wav"
count "encode full rate" 'vx::EncoderSession::EncodeFrame*' "$frames" \
  encode --fixed --overwrite -o "$work/full.vxs" "$wav"
count "encode half rate" 'vx::EncoderSession::EncodeFrame*' "$frames" \
  encode --fixed --half --overwrite -o "$work/half.vxs" "$wav"
count "decode full rate at 8000 Hz" 'vx::DecoderSession::DecodeFrame*' "$frames" \
  decode "$work/full.vxs" "$work/out8000.wav" --rate 8000
count "decode full rate at 11000 Hz" 'vx::DecoderSession::DecodeFrame*' "$frames" \
  decode "$work/full.vxs" "$work/out11000.wav" --rate 11000
