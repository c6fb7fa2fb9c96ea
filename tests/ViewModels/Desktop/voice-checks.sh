#!/usr/bin/env bash
# The voice features in the running program on the test desktop (Xvfb + jwm, the session bus with
# AT-SPI, PulseAudio), as a user meets them: a project with a narration (a sentence, 2 s of silence,
# a sentence) opens; in the inspector's Audio category "Remove filler sounds" cuts the silence (the
# result line read over AT-SPI, "Restore all cuts" appears); one undo takes the cuts away again;
# the voice clean-up (Noise reduction, a new project's mode) ends in "Voice cleaned on this computer." with the cleaned file in the
# package's "voice" folder (AAC, the recording's length within 0.025 s).
# Usage: voice-checks.sh <editor program> <vorlane-voice-sample program> <folder for screenshots>, the
# editor program being vorlane-editor-window until the program opens projects itself.
set -euo pipefail
program=$1
sample=$2
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"
[ -n "${DISPLAY:-}" ] || { echo "needs the test desktop (scripts/test-services.sh)"; exit 77; }
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || { echo "no AT-SPI bindings"; exit 77; }

# shellcheck source=../../support/program-session.sh
source "$here/../../support/program-session.sh"
# shellcheck source=atspi-helpers.sh
source "$here/atspi-helpers.sh"
shot() {  # shot <file>
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    ffmpeg -loglevel error -y -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" -frames:v 1 "$1"
}

made=$("$sample" "$home/projects") || fail "no sample package"
package=$(echo "$made" | sed -n 1p)
echo "package $package, silence $(echo "$made" | sed -n 2p) s"

"$program" "$package" >"$home/out.log" 2>&1 &
pids+=($!)
wid=$(timeout 30 xdotool search --sync --name '^Tessary$' | head -1) || fail "no window Tessary"
xdotool windowsize --sync "$wid" 1280 820 || true
xdotool windowactivate --sync "$wid" || true
atspi wait "Audio" 30 >/dev/null || fail "the editor did not open: $(cat "$home/out.log")"
settle "$wid"
click "Audio"
atspi wait "Remove filler sounds" 10 >/dev/null || fail "no filler-removal row in the Audio category"
shot "$shots/voice-before.png"

# 1. Remove filler sounds: the result line, and the cut the restore link stands for.
click "Remove filler sounds"
line=$(atspi wait "Shortened" 120) || fail "no result line: $(atspi names | grep -i -e filler -e pause -e speech)"
echo "result: $line"
atspi wait "Restore all cuts" 5 >/dev/null || fail "no Restore all cuts after the run"
settle "$wid"
shot "$shots/voice-cut.png"

# 2. One undo (the toolbar's) removes the cuts again.
click "Undo"
atspi gone "Restore all cuts" 10 || true   # judged below
atspi names >"$shots/after-undo.txt"
grep -q '"Restore all cuts"' "$shots/after-undo.txt" && fail "the cuts are still there after one undo"
shot "$shots/voice-undone.png"

# 3. Noise reduction, a new project's mode: the clean-up started when the editor opened ends in
# "Voice cleaned on this computer." and its file lands in the package.
status=$(atspi wait "Voice cleaned on this computer." 120) || fail "no clean-up: $(atspi names | grep -i -e voice -e clean)"
echo "voice: $status"
shot "$shots/voice-cleaned.png"
cleaned=$(ls "$package"/recording/voice/*.noiseReduction.v1.m4a 2>/dev/null | head -1)
[ -n "$cleaned" ] || cleaned=$(find "$package" -name '*.noiseReduction.v1.m4a' | head -1)
[ -n "$cleaned" ] || fail "no cleaned file in the package: $(find "$package")"
codec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$cleaned")
[ "$codec" = aac ] || fail "the cleaned file is $codec, not AAC"
source=$(find "$package" -path '*voice*' -prune -o -name '*.m4a' -print | head -1)
d1=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$cleaned")
d2=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$source")
python3 -c "import sys; d=abs($d1-$d2); print('durations', $d1, $d2); sys.exit(0 if d <= 0.025 else 1)" ||
    fail "the cleaned file's length differs"
echo "voice checks passed"
