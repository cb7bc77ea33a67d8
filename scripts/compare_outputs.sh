#!/usr/bin/env bash
# Checks that two builds of vxtool code bit for bit alike: encodes the bundled sample, the
# 11025 Hz fixture and a few corpus prompts (scripts/setup.sh --corpus) with each build in four
# modes (default, --half, --fixed, --half --fixed), decodes every stream at 8000 and 11000 Hz,
# and compares the files with cmp. Exits 1 when any file differs.
# Usage: scripts/compare_outputs.sh REFERENCE_VXTOOL NEW_VXTOOL
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# != 2)); then
  echo "usage: scripts/compare_outputs.sh REFERENCE_VXTOOL NEW_VXTOOL" >&2
  exit 2
fi
sounds=/usr/share/asterisk/sounds
inputs=(samples/vm-intro.wav codec/tests/data/speech_11025.wav)
for prompt in en_US_f_Allison/vm-intro en_US_f_Allison/conf-adminmenu \
  en_US_f_Allison/queue-periodic-announce es_MX_f_Allison/vm-intro es_MX_f_Allison/conf-adminmenu \
  fr_CA_f_June/vm-intro fr_CA_f_June/conf-adminmenu; do
  [[ -f $sounds/$prompt.wav ]] && inputs+=("$sounds/$prompt.wav")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes every output of one build into its directory.
outputs() {
  local tool=$1 dir=$2 i=0
  mkdir -p "$dir"
  for input in "${inputs[@]}"; do
    i=$((i + 1))
    for mode in default half fixed half-fixed; do
      case $mode in
        default) options=() ;;
        half) options=(--half) ;;
        fixed) options=(--fixed) ;;
        half-fixed) options=(--half --fixed) ;;
      esac
      "$tool" encode "${options[@]}" --overwrite -o "$dir/$i-$mode.vxs" "$input" >/dev/null 2>&1 ||
        echo "$tool: encode ${options[*]} $input failed" >&2
      for rate in 8000 11000; do
        "$tool" decode "$dir/$i-$mode.vxs" "$dir/$i-$mode-$rate.wav" --rate "$rate" >/dev/null 2>&1 ||
          echo "$tool: decode of $i-$mode.vxs at $rate Hz failed" >&2
      done
    done
  done
}

outputs "$1" "$work/reference"
outputs "$2" "$work/new"
compared=0 differing=0
for file in "$work"/reference/*; do  # a file the new build did not write differs too
  compared=$((compared + 1))
  if ! cmp -s "$file" "$work/new/$(basename "$file")"; then
    differing=$((differing + 1))
    echo "differs: $(basename "$file")"
  fi
done
echo "${#inputs[@]} inputs, $compared files compared, $differing differ"
((differing == 0))
