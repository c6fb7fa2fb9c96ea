#!/usr/bin/env bash
# The new voice in the running program on the test desktop (Xvfb + jwm, the session bus with
# AT-SPI, PulseAudio), against the fake voice service program on 127.0.0.1: a project with a
# narration opens; in the inspector's Audio category "New voice…" opens the sheet; a stock voice is
# picked, the script prepared, its first line edited, the voice made; the package gains the voice
# file (AAC, mono, 48 kHz, the recording's length within one AAC frame); "Narration" shows "New
# voice"; Ctrl+Z removes the voice-over and the file stays.
# Usage: new-voice-checks.sh <vorlane> <vorlane-voice-sample> <vorlane-fake-voice-service> <folder for screenshots>
set -euo pipefail
program=$1
sample=$2
service=$3
shots=$4
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"
[ -n "${DISPLAY:-}" ] || { echo "needs the test desktop (scripts/test-services.sh)"; exit 77; }
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || { echo "no AT-SPI bindings"; exit 77; }

# shellcheck source=../../support/program-session.sh
source "$here/../../support/program-session.sh"
# shellcheck source=atspi-helpers.sh
source "$here/atspi-helpers.sh"
clickAt() { pointer_to "$1" "$2"; xdotool click 1; }
shot() {  # shot <file>: the whole screen (the sheet is a window of its own)
    ffmpeg -loglevel error -y -f x11grab -i "$DISPLAY" -frames:v 1 "$1"
}

# The program asks with this credential (no secret store runs here); the fake answers only to it.
export VORLANE_VOICE_SERVICE_TOKEN=running-program-check-$$
export VORLANE_FAKE_VOICE_SERVICE_TOKEN=$VORLANE_VOICE_SERVICE_TOKEN
"$service" >"$home/service.out" 2>"$home/service.err" &
pids+=($!)
for _ in $(seq 50); do [ -s "$home/service.out" ] && break; sleep 0.1; done
address=$(head -1 "$home/service.out")
[ -n "$address" ] || fail "the fake voice service did not start: $(cat "$home/service.err")"
export VORLANE_VOICE_SERVICE_URL=$address
echo "voice service at $address"

made=$("$sample" "$home/projects") || fail "no sample package"
package=$(echo "$made" | sed -n 1p)
echo "package $package"

"$program" "$package" >"$home/out.log" 2>&1 &
pid=$!
pids+=($pid)
atspi wait "Audio" 40 >/dev/null || fail "the editor did not open: $(cat "$home/out.log")"
wid=$(xdotool search --pid "$pid" --onlyvisible --name . | tail -1)
xdotool windowsize --sync "$wid" 1280 820 || true
xdotool windowactivate --sync "$wid" || true
sleep 1
click "Audio"
atspi wait "New voice…" 10 >/dev/null || fail "no New voice… in the Audio category: $(atspi names | tail -40)"
shot "$shots/new-voice-inspector.png"

# The sheet: a stock voice, then the script.
click "New voice…"
atspi wait "Prepare script" 10 >/dev/null || fail "no sheet"
sleep 1
shot "$shots/new-voice-sheet.png"
# The sheet's own voice picker (the window behind has one too); a stock voice needs no consent.
clickin "New voice" "*" "combo box"
sleep 0.5
xdotool key Down Return
atspi gone "This is my voice and I agree to Tessary cloning it for this video" 5 ||
    fail "no stock voice picked: $(atspi names | grep -i -e voice -e aria | head)"
click "Prepare script"
header=$(atspi wait "Hindi → English · " 120) || fail "no script: $(atspi names | grep -i -e fail -e speech -e couldn | head)"
echo "script: $header"
sleep 0.5
shot "$shots/new-voice-script.png"
at=$(atspi findin "New voice" "*" text) || fail "no line to edit"
clickAt $at
xdotool key ctrl+a
xdotool type --delay 20 "Hello from the new voice."
sleep 0.5
shot "$shots/new-voice-edited.png"
click "Make voice"
result=$(atspi wait "Your new voice is ready." 180) ||
    result=$(atspi wait "1 line" 1) || fail "no voice: $(atspi names | grep -i -e line -e voice | head)"
echo "made: $result"
sleep 0.5
shot "$shots/new-voice-made.png"
click "Done"
sleep 1

# The file in the package.
voice=$(find "$package" -path '*/voice/*.new-*.m4a' | head -1)
[ -n "$voice" ] || fail "no voice file in the package: $(find "$package")"
stream=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,channels,sample_rate \
    -of default=noprint_wrappers=1:nokey=1 "$voice" | tr '\n' ' ')
read -r codec rate channels <<<"$stream"
echo "voice file $voice: $codec $channels $rate"
[ "$codec" = aac ] && [ "$channels" = 1 ] && [ "$rate" = 48000 ] || fail "the voice file is $codec/$channels/$rate"
# Spoken lines, not silence.
loudest=$(ffmpeg -hide_banner -nostats -i "$voice" -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: *\([-0-9.]*\) dB.*/\1/p')
echo "voice file's loudest sample: $loudest dB"
python3 -c "import sys; sys.exit(0 if float('$loudest') > -30 else 1)" || fail "the voice file is silent ($loudest dB)"
video=$(find "$package" -name '*.mov' -o -name '*.mp4' | grep -v voice | head -1)
d1=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$voice")
d2=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
python3 -c "import sys; d=abs($d1-$d2); print('durations', $d1, $d2); sys.exit(0 if d <= 1024/48000 + 1e-3 else 1)" ||
    fail "the voice file's length differs from the recording's"

# "Narration" shows the new voice; one undo removes the voice-over and leaves the file.
atspi wait "Narration" 10 >/dev/null || fail "no Narration picker"
atspi checked "New voice" || fail "Narration does not show New voice"
shot "$shots/new-voice-narration.png"
xdotool windowactivate --sync "$wid" || true
xdotool key --window "$wid" ctrl+z
sleep 1.5
atspi names >"$shots/after-undo.txt"
grep -q '"Narration"' "$shots/after-undo.txt" && fail "the voice-over is still there after Ctrl+Z"
[ -f "$voice" ] || fail "undo removed the voice file"
shot "$shots/new-voice-undone.png"
echo "new voice checks passed"
