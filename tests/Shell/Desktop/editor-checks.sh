#!/usr/bin/env bash
# The editor in the running program on the test desktop (Xvfb + jwm, the session bus with AT-SPI,
# PulseAudio), as a user meets it, with a sample project given on the command line:
#  1. the screen at 1280×820: toolbar 56 px, timeline 204 px, inspector 312 px (probed divider lines);
#  2. a click on the time ruler moves the playhead and its marker to that column;
#  3. Space starts playback (the picture changes between two screenshots) and Space stops it;
#  4. a typed title (markup and an ampersand, kept as typed) reaches project.json by autosave;
#  5. Ctrl+Shift+S to a bare name writes "<name>.vorlane";
#  6. Auto zoom → Generate: the result line read over AT-SPI, zoom blocks in the timeline;
#  7. captions from a narration spoken by espeak-ng, through the fake voice service on 127.0.0.1:
#     "Listening…", then the count note; the caption band of the preview differs from the frame
#     without captions; Ctrl+Z removes the track.
# Waits for windows, names and files, never for a fixed time, except where a thing must not happen.
# Usage: editor-checks.sh <vorlane> <vorlane-editor-window> <vorlane-voice-sample> <vorlane-fake-voice-service> <shots>
set -euo pipefail
program=$1
editor_window=$2
voice_sample=$3
fake_service=$4
shots=$5
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"
[ -n "${DISPLAY:-}" ] || { echo "needs the test desktop (scripts/test-services.sh)"; exit 77; }
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || { echo "no AT-SPI bindings"; exit 77; }

# shellcheck source=../../support/program-session.sh
source "$here/../../support/program-session.sh"
atspi() { /usr/bin/python3 "$here/../../support/desktop_atspi.py" "$@"; }
probe() { python3 "$here/editor_probe.py" "$@"; }
click() {  # click <accessible name>
    local at
    at=$(atspi find "$1") || fail "no \"$1\" on screen"
    # shellcheck disable=SC2086
    pointer_to $at
    xdotool click 1
}
shot() {  # shot <file>: the window's client area
    geometry "$wid"
    ffmpeg -loglevel error -y -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" -frames:v 1 "$1"
}
wait_file() {  # wait_file <seconds> <command…>: until the command succeeds
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        if "$@" 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    return 1
}
open_editor() {  # open_editor <package>: the program on it, its window 1280×820 and active
    log="$shots/program-$(basename "$1" .vorlane).log"
    launch "$log" "$program" "$1"
    wid=$(timeout 60 xdotool search --sync --name '^Tessary$' | head -1) || fail "no window Tessary"
    xdotool windowsize --sync "$wid" 1280 820 || true
    xdotool windowactivate --sync "$wid" || true
    atspi wait "Auto zoom" 60 >/dev/null || fail "the editor did not open: $(cat "$log")"
    geometry "$wid"
    [ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 820 ] || fail "the window is ${WIDTH}×${HEIGHT}, not 1280×820"
}
close_editor() {  # SIGTERM: the program finishes its edits and ends with status 0
    kill -TERM "$pid"
    local status=0
    wait "$pid" || status=$?
    [ "$status" = 0 ] || fail "the program ended with status $status on SIGTERM: $(tail -5 "$log")"
}
named() {  # named <project.json> <name>: the project's name is exactly that
    python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))["name"] != sys.argv[2])' "$1" "$2"
}

# A minute's movie: playback must outlast the checks' own steps on a busy machine.
package=$("$editor_window" --make-sample "$home/projects" --seconds 60) || fail "no sample package"
echo "package $package"
open_editor "$package"

# 1. The screen's parts at their sizes.
settle "$wid"   # the first layout pass after the resize
shot "$shots/editor.png"
read -r _ toolbar _ timeline _ inspector <<<"$(probe edges "$shots/editor.png")"
echo "toolbar ${toolbar} px, timeline ${timeline} px, inspector ${inspector} px"
[ "$toolbar" = 56 ] && [ "$timeline" = 204 ] && [ "$inspector" = 312 ] || fail "the editor's parts are not 56/204/312 px"

# 2. The ruler: a click 150 px right of the playhead moves the playhead line and the marker there.
geometry "$wid"
right=$((WIDTH - inspector - 1))
read -r ruler_top ruler_bottom <<<"$(probe ruler "$shots/editor.png" $((right - 40)))"
track_row=$((ruler_bottom + 20))
start_x=$(probe playhead "$shots/editor.png" "$track_row" 300 "$right" | awk '{print $1}')
[ -n "$start_x" ] || fail "no playhead line in the timeline"
target=$((start_x + 150))
xdotool mousemove --sync $((X + target)) $((Y + (ruler_top + ruler_bottom) / 2)) click 1
atspi gone "0:00" 10 || fail "the time did not move after the ruler click"
xdotool mousemove --sync $((X + 10)) $((Y + HEIGHT - 10))   # the pointer off the timeline
settle "$wid"
shot "$shots/ruler-click.png"
moved=$(probe playhead "$shots/ruler-click.png" "$track_row" 300 "$right")
echo "ruler click at x=$target (playhead was at $start_x): accent columns now $moved"
line_rows=$(probe accent "$shots/ruler-click.png" "$target" "$track_row" $((HEIGHT - 4)))
marker_rows=$(probe accent "$shots/ruler-click.png" "$target" "$ruler_top" $((ruler_bottom + 1)))
old_rows=$(probe accent "$shots/ruler-click.png" "$start_x" "$track_row" $((HEIGHT - 4)))
echo "playhead rows at the click: $line_rows, marker rows: $marker_rows, rows left at the start: $old_rows"
[ "$line_rows" -ge 60 ] || fail "no playhead line at the clicked column"
[ "$marker_rows" -ge 6 ] || fail "no playhead marker in the ruler at the clicked column"
[ "$old_rows" -le 2 ] || fail "the playhead line stayed at its old place"

# 3. Space plays and pauses, from near the start (a click on the ruler right of the trim handle at
# 0). The preview's picture is compared in the area over the transport; the first shot is taken as
# Space goes down, the next ones, once the button reads "Pause", until the picture changes; then
# Space again.
xdotool mousemove --sync $((X + start_x + 30)) $((Y + (ruler_top + ruler_bottom) / 2)) click 1
xdotool mousemove --sync $((X + 10)) $((Y + HEIGHT - 10))
xdotool windowactivate --sync "$wid" || true
xdotool key --clearmodifiers space
shot "$shots/playing-1.png"
atspi match '^Pause$' 10 >/dev/null || fail "Space did not start playback"
preview_box="$((WIDTH / 5)) 120 $((WIDTH / 3)) 200"
for _ in $(seq 40); do
    shot "$shots/playing-2.png"
    # shellcheck disable=SC2086
    change=$(probe differ "$shots/playing-1.png" "$shots/playing-2.png" $preview_box)
    python3 -c "import sys; sys.exit(0 if $change > 1 else 1)" && break
done
echo "playing: the picture changed by $change (mean of 255)"
python3 -c "import sys; sys.exit(0 if $change > 1 else 1)" || fail "the picture did not change after Space"
xdotool key --clearmodifiers space
atspi match '^Play$' 10 >/dev/null || fail "Space did not stop playback"
read -r now total <<<"$(atspi names | grep -o '"[0-9]*:[0-9][0-9]"' | tr '\n' ' ')"
echo "stopped at $now of $total"
[ "$now" != "$total" ] || fail "playback ran to the end: Space did not stop it"
shot "$shots/stopped-1.png"
sleep 1   # nothing may move now
shot "$shots/stopped-2.png"
# shellcheck disable=SC2086
still=$(probe differ "$shots/stopped-1.png" "$shots/stopped-2.png" $preview_box)
echo "stopped: the picture changed by $still"
python3 -c "import sys; sys.exit(0 if $still < 0.5 else 1)" || fail "the picture still moves after Space"

# 4. A typed title, markup and all, reaches project.json by autosave (no Ctrl+S).
title='Demo <b>x</b> & y'
click "Project name"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$title"
wait_file 20 named "$package/project.json" "$title" || fail "the typed title did not reach project.json: $(grep -o '"name"[^,]*' "$package/project.json" | head -1)"
echo "autosaved title: $title"
xdotool key --clearmodifiers Return
shot "$shots/title.png"

# 5. Save a copy to a bare name: "<name>.vorlane" beside the project.
xdotool key --clearmodifiers ctrl+shift+s
dialog=$(timeout 15 xdotool search --sync --name '^Save a copy of your project$' | head -1) || fail "Ctrl+Shift+S opened no dialog"
xdotool windowactivate --sync "$dialog" || true
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "Copy Of Demo"
xdotool key --clearmodifiers Return
copy="$(dirname "$package")/Copy Of Demo.vorlane"
wait_file 30 test -s "$copy/project.json" || fail "no \"$copy\": $(ls "$(dirname "$package")")"
[ ! -e "$(dirname "$package")/Copy Of Demo" ] || fail "a package without the extension was written"
echo "saved a copy: $copy"

# 6. Auto zoom: generate every kind; the result line names the counts (read over AT-SPI), zoom blocks
# show in the timeline's first track.
result=$(atspi popup "Auto zoom" '^Generate (All Segments|Selected)' '^[0-9]+ [a-z ]+(, [0-9]+ [a-z ]+)*$|^Failed' 180) ||
    fail "no result line: $result"
echo "generation: $result"
shot "$shots/generated.png"
[[ $result =~ ^[1-9][0-9]*\ smart\ zoom ]] || fail "the generation made no zoom segment: $result"
# The zoom track's band (under the ruler) against the first screenshot, where it was empty.
zoom_band="$((start_x + 4)) $((ruler_bottom + 12)) $((right - start_x - 8)) 16"
# shellcheck disable=SC2086
blocks=$(probe differ "$shots/editor.png" "$shots/generated.png" $zoom_band)
echo "zoom track changed by $blocks (mean of 255)"
python3 -c "import sys; sys.exit(0 if $blocks > 5 else 1)" || fail "no zoom blocks in the timeline"
xdotool key --clearmodifiers Escape
close_editor

# 7. Captions from a narration, through the fake voice service.
launch "$home/service.log" "$fake_service"
wait_file 30 grep -q '^http://127.0.0.1:' "$home/service.log" || fail "the fake voice service did not start: $(cat "$home/service.log")"
export VORLANE_VOICE_SERVICE_URL VORLANE_VOICE_SERVICE_TOKEN=test-credential
VORLANE_VOICE_SERVICE_URL=$(head -1 "$home/service.log")
made=$("$voice_sample" "$home/voice") || fail "no narration sample"
narration=$(echo "$made" | sed -n 1p)
open_editor "$narration"
settle "$wid"
shot "$shots/narration.png"
# The playhead into the first sentence (a caption's time), the frame without captions.
read -r ruler_top ruler_bottom <<<"$(probe ruler "$shots/narration.png" $((right - 40)))"
start_x=$(probe playhead "$shots/narration.png" $((ruler_bottom + 20)) 300 "$right" | awk '{print $1}')
xdotool mousemove --sync $((X + start_x + 80)) $((Y + (ruler_top + ruler_bottom) / 2)) click 1
atspi gone "0:00" 10 || fail "the time did not move after the ruler click"
xdotool mousemove --sync $((X + 10)) $((Y + HEIGHT - 10))
click "Captions"
atspi wait "Make captions" 10 >/dev/null || fail "no Make captions in the captions category"
settle "$wid"
shot "$shots/captions-off.png"
click "Make captions"
atspi wait "Listening…" 30 >/dev/null || fail "no Listening… while transcribing"
note=$(atspi match '^[0-9]+ captions?\. ' 180) || fail "no count note: $(tail -5 "$log")"
echo "captions: $note"
band="$((WIDTH / 5)) 380 $((WIDTH / 2)) 120"
for _ in $(seq 50); do   # the preview's next frame carries the captions
    shot "$shots/captions-on.png"
    # shellcheck disable=SC2086
    difference=$(probe differ "$shots/captions-off.png" "$shots/captions-on.png" $band)
    python3 -c "import sys; sys.exit(0 if $difference > 1 else 1)" && break
    sleep 0.2
done
echo "caption band changed by $difference"
python3 -c "import sys; sys.exit(0 if $difference > 1 else 1)" || fail "the preview shows no caption at the playhead"
xdotool windowactivate --sync "$wid" || true
xdotool mousemove --sync $((X + 10)) $((Y + HEIGHT - 10)) click 1
xdotool key --clearmodifiers ctrl+z
atspi wait "Make captions" 10 >/dev/null || fail "Ctrl+Z did not remove the captions track"
shot "$shots/captions-undone.png"
close_editor
echo "editor checks passed"
