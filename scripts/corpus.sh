#!/usr/bin/env bash
# Builds the speech corpus that the trainer and bench/quality_report read (see
# tools/trainer/CORPUS.md), one folder per voice: the three telephone prompt voices, linked to
# their package folders, and the Dutch dialogue of the game Fish Fillets, converted to 16-bit
# mono WAV at 8000 Hz. The game names each speech file LEVEL-SPEAKER-LINE.ogg; the two fish
# ("m" small, "v" big) are one actor each, the level characters (numbered speakers, unnamed
# lines) share a folder.
# The prompt voices are linked one by one rather than the whole prompt folder read, since other
# packages install their prompts beside them and those must not reach the corpus.
# Idempotent: files already converted are kept. Usage: scripts/corpus.sh [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-corpus}
sound=/usr/share/games/fillets-ng/sound

scripts/setup.sh --corpus

mkdir -p "$out"
for voice in en_US_f_Allison es_MX_f_Allison fr_CA_f_June; do
  ln -sfn "/usr/share/asterisk/sounds/$voice" "$out/$voice"
done

converted=0
while IFS= read -r -d '' ogg; do
  relative=${ogg#"$sound"/}
  level=${relative%%/*}
  name=$(basename "$ogg" .ogg)
  IFS=- read -r _ speaker _ <<<"$name"
  case $speaker in
    m) voice=nl_fillets_small_fish ;;
    v) voice=nl_fillets_big_fish ;;
    *) voice=nl_fillets_other_roles ;;
  esac
  wav="$out/$voice/$level-$name.wav"
  [[ -e $wav ]] && continue
  mkdir -p "$out/$voice"
  # No dither (-D): the conversion adds no noise of its own. Written under a temporary name
  # and renamed, so an interrupted run leaves no partial file behind.
  sox -V1 -D "$ogg" -t wav -r 8000 -b 16 -c 1 -e signed-integer "$wav.part"
  mv "$wav.part" "$wav"
  converted=$((converted + 1))
done < <(find "$sound" -path '*/nl/*.ogg' -print0 | sort -z)
echo "corpus.sh: $converted files converted into $out" >&2
