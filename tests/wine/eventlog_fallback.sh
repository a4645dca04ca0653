#!/usr/bin/env bash
# When the debug file cannot be written, the line goes to the event log as
# "Exception in DebugFile: " + text. Wine's event log is a stub that prints
# reported strings on its eventlog debug channel, which is read here.
# Usage: eventlog_fallback.sh <kivo.exe>
set -euo pipefail
source "$(dirname "$0")/../../scripts/wine-env"
kivo=$1
dir=$(mktemp -d "$KIVO_ROOT/build/eventlog.XXXXXX")
# Each start points the kivo:// registration at the program that started;
# give it back to the build's own program when done.
trap 'rm -rf "$dir"; "$KIVO_WINE" "$kivo" i=1 >/dev/null 2>&1 || true' EXIT
cp "$kivo" "$dir/kivo.exe"

# A first run shows which file the program writes (the computer's name is in it).
"$KIVO_WINE" "$dir/kivo.exe" l=1 i=1
log=$(ls "$dir"/debug-kivo-*.log)
grep -q 'Installerar' "$log"
# A folder in the file's place: every open fails, as in a read-only folder.
rm "$log"
mkdir "$log"
out=$(WINEDEBUG=err+eventlog "$KIVO_WINE" "$dir/kivo.exe" l=1 i=1 2>&1 || true)
echo "$out" | grep -q 'Exception in DebugFile: Installerar\.\.\.' || { echo "no fallback event in: $out"; exit 1; }
echo "fallback event seen"
