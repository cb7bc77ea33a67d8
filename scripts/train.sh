#!/usr/bin/env bash
# Installs the speech corpus (Debian's recorded telephone prompts and game dialogue, see
# tools/trainer/CORPUS.md), gathers it into one folder (scripts/corpus.sh) and regenerates
# codec/trained_tables.cpp with vxtrainer, every voice limited to the same length.
# Deterministic; about ten minutes on two cores. Usage: scripts/train.sh [build-dir] [corpus-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-train}
corpus=${2:-build-corpus}
prompts=(asterisk-core-sounds-en-wav asterisk-core-sounds-es-wav asterisk-core-sounds-fr-wav)

scripts/corpus.sh "$corpus"
cmake -S . -B "$dir" -G Ninja -DVX_WERROR=ON >/dev/null
cmake --build "$dir" --target vxtrainer -j2

note=$(dpkg-query -W -f='${Package} ${Version}, ' "${prompts[@]}")
note="${note%, } (CC-BY-SA-3.0), $(dpkg-query -W -f='${Package} ${Version}' fillets-ng-data-nl) (GPL-2)"
"$dir/tools/trainer/vxtrainer" --voice-seconds 1200 --corpus-note "Debian packages $note" \
  --out codec/trained_tables.cpp "$corpus"
