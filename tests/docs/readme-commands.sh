#!/usr/bin/env bash
# usage: readme-commands.sh README BIN_DIR SAMPLES_DIR
#
# Runs each ```sh block of README with bash (errexit, pipefail) in a fresh folder that holds
# the bundled sample's shapefiles, beside and in samples/, with BIN_DIR first on PATH. A block
# whose first line is a comment starting "# not run by the documentation test" is skipped:
# the README shows the reader why. Fails when a block fails or when README has none to run.
set -euo pipefail
readme=$1
bin=$(cd "$2" && pwd)
samples=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes the blocks to block-1.sh, block-2.sh, ... with the line each starts at in its name.
awk -v out="$work" '
    /^```sh[[:space:]]*$/ { inside = 1; count++; file = sprintf("%s/block-%03d-line-%d.sh", out, count, NR + 1); printf "" > file; next }
    /^```/ && inside { inside = 0; close(file); next }
    inside { print >> file }
' "$readme"

ran=0
failed=0
for block in "$work"/block-*.sh; do
    [[ -e $block ]] || break
    name=$(basename "$block" .sh)
    if head -1 "$block" | grep -q '^# not run by the documentation test'; then
        echo "skipped: README ${name#*-line-} (marked)"
        continue
    fi
    folder=$work/run-$name
    mkdir -p "$folder/samples"
    for file in "$samples"/*.shp "$samples"/*.shx "$samples"/*.dbf "$samples"/*.prj; do
        cp "$file" "$folder/"
        cp "$file" "$folder/samples/"
    done
    if (cd "$folder" && PATH="$bin:$PATH" bash -euo pipefail "$block") >"$folder.log" 2>&1; then
        ran=$((ran + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: the block at line ${name#*-line-} of README:"
        sed 's/^/    /' "$block"
        echo "  printed:"
        sed 's/^/    /' "$folder.log"
    fi
done
echo "$ran blocks of README ran, $failed failed"
[[ $ran -gt 0 && $failed -eq 0 ]]
