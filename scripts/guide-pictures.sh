#!/usr/bin/env bash
# Draws the pictures of docs/: the editor after the demo's analysis (docs/editor.png,
# docs/editor-advanced.png) and, for the guide, the editor in each status (docs/guide/*.png), each
# from a small pair of layers (tools/guide_layers) run through Tessel's own engine and analysis by
# render_editor. Prints each picture's status line as render_editor drew it.
#   scripts/guide-pictures.sh [OUTDIR [TOOLDIR]]   (defaults: docs, build/linux/tools)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
tools=${2:-build/linux/tools}
if [ "$#" -lt 2 ]; then
  cmake --build --preset linux -j"$(nproc)" --target render_editor guide_layers >/dev/null
fi
pairs=$(mktemp -d)
trap 'rm -rf "$pairs"' EXIT
"$tools/guide_layers" "$pairs" >/dev/null
mkdir -p "$out/guide"

# picture   pair              render_editor options
pictures="
no-sidechain     no-sidechain
sidechain-silent sidechain-silent
under-gate       under-gate
unrelated        unrelated
late             late
other-layer      other-layer
following        demo              --mode follow
learning         demo              --mode learn
holding          demo              --mode learn --hold-after 6
"
while read -r picture pair options; do
  [ -n "$picture" ] || continue
  # shellcheck disable=SC2086 # the options are words
  status=$("$tools/render_editor" "$out/guide/$picture.png" --layers "$pairs/$pair-main.wav" "$pairs/$pair-side.wav" \
    $options | sed -n 's/^status: //p')
  echo "$picture: $status"
done <<<"$pictures"

"$tools/render_editor" "$out/editor.png" --demo --view main >/dev/null
"$tools/render_editor" "$out/editor-advanced.png" --demo --view advanced >/dev/null
echo "editor: $out/editor.png, $out/editor-advanced.png"
