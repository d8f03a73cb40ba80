#!/usr/bin/env bash
# tools/demo runs the board in the caller's folder: a relative EDID path is
# found there and the pictures land there. The demo runs from a copy of the
# tree whose build and dependency steps are stubs and whose board is the one
# built; the caller's folder is elsewhere.
#   demo_in_callers_folder.sh DEMO BOARD EDID
set -euo pipefail
demo=$1 board=$2 edid=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/root/tools" "$tmp/root/build/release/bin" "$tmp/stubs" "$tmp/caller/edid"
cp "$demo" "$tmp/root/tools/demo"
printf '#!/bin/sh\nexit 0\n' > "$tmp/root/tools/install-deps"
printf '#!/bin/sh\nexit 0\n' > "$tmp/stubs/cmake"
chmod +x "$tmp/root/tools/demo" "$tmp/root/tools/install-deps" "$tmp/stubs/cmake"
ln -s "$board" "$tmp/root/build/release/bin/board"
cp "$edid" "$tmp/caller/edid/monitor.bin"

cd "$tmp/caller"
output=$(PATH="$tmp/stubs:$PATH" ../root/tools/demo --monitor crt=edid/monitor.bin --out pictures 2>&1)
echo "$output"
grep -q 'crt1: CRT 1, monitor "SyncMaster", lit' <<<"$output" || { echo "the EDID file was not the monitor's"; exit 1; }
[ -s "$tmp/caller/pictures/crt1.png" ] || { echo "no picture in the caller's folder"; exit 1; }
[ ! -e "$tmp/root/pictures" ] || { echo "the picture went to the tree"; exit 1; }
