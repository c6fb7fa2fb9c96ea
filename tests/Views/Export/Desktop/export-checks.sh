#!/usr/bin/env bash
# The export sheet in the running program on the test desktop (Xvfb + jwm, the session bus with
# AT-SPI), as a user meets it: a sample project with a narration opens in the editor; the toolbar's
# Export opens the sheet; H.264 is chosen, a path without extension typed into the save dialog, and
# the export runs to a file that ffprobe reads as H.264 + AAC with ".mp4" appended, the output's
# length (± one frame) and size, whose first frame matches the preview's picture; the same as GIF
# (a looping GIF at the sheet's frame rate); and a cancel midway leaves neither the file nor a hidden
# temporary. Screenshots of the sheet go to the given folder.
# The sheet is the last window in the AT-SPI tree: its size line is the last one listed.
# Usage: export-checks.sh <vorlane program> <vorlane-editor-window program> <atspi helper> <folder for screenshots>
set -euo pipefail
program=$1
sampler=$2
atspi=$3
shots=$4
mkdir -p "$shots"
[ -n "${DISPLAY:-}" ] || { echo "needs the test desktop (scripts/test-services.sh)"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../../support/program-session.sh
source "$here/../../../support/program-session.sh"

click_at() {  # click_at <x> <y> (screen)
    xdotool mousemove "$1" "$2" click 1
}
centre() {  # centre <accessible name> [role]: "x y" on the screen
    /usr/bin/python3 "$atspi" centre "$@"
}
pick() {  # pick <picker's shown value> <keys…>: opens the picker, keys, Return (AT-SPI names a combo box by its value)
    local at
    at=$(centre "$1" "combo box") ||
        { /usr/bin/python3 "$atspi" names >"$shots/names.txt" 2>&1; shot "$sheet" "$shots/no-picker.png"; fail "no picker $1"; }
    shift
    local before
    before=$(visible_windows "$pid")
    # shellcheck disable=SC2086
    click_at $at
    wait_until "the picker's list to open" 5 more_windows "$pid" "$before" || true
    xdotool key --clearmodifiers "$@" Return
    wait_until "the picker's list to close" 5 windows_at_most "$pid" "$before" || true
}
sheet_window() {  # sheet_window <title>: waits for the sheet, sets $sheet
    sheet=$(timeout 10 xdotool search --sync --name "^$1\$" | head -1) || fail "no sheet \"$1\""
    settle "$sheet"
}
footer_right() { geometry "$sheet"; click_at $((X + WIDTH - 48)) $((Y + HEIGHT - 31)); }   # Export / Done
footer_left() { geometry "$sheet"; click_at $((X + 48)) $((Y + HEIGHT - 31)); }            # Cancel
save_as() {  # save_as <title> <path>: types the path into the save dialog that opens over the sheet
    local panel=""
    for _ in $(seq 50); do
        for w in $(xdotool search --name "^$1\$" 2>/dev/null); do [ "$w" != "$sheet" ] && panel=$w; done
        [ -n "$panel" ] && break
        sleep 0.2
    done
    [ -n "$panel" ] || fail "no save dialog"
    settle "$panel"
    xdotool windowactivate --sync "$panel" 2>/dev/null || true
    # A key typed while the field's completion list opens can be lost: the field is read back and
    # typed again; when that keeps losing a key, the path is put into the field through accessibility.
    local held=""
    for _ in 1 2; do
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 40 "$2"
        wait_until "the typed path in the field" 3 /usr/bin/python3 "$atspi" holds "$2" && { held=1; break; }
    done
    if [ -z "$held" ]; then
        echo "note: typing lost a key twice; the path is filled in through accessibility"
        /usr/bin/python3 "$atspi" fill "$2" &&
            wait_until "the filled path in the field" 3 /usr/bin/python3 "$atspi" holds "$2" && held=1
    fi
    [ -n "$held" ] || { shot "$panel" "$shots/save-dialog.png"; fail "the save dialog's field never held $2"; }
    shot "$panel" "$shots/save-dialog.png"
    xdotool key --clearmodifiers Return
    wait_gone "$panel" || true
}
wait_gone() {  # wait_gone <window id>
    for _ in $(seq 600); do
        xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
        sleep 0.1
    done
    return 1
}
probe() { ffprobe -v error "$@"; }

out=$home/exports
mkdir -p "$out"
sample=$("$sampler" --make-sample "$home/samples" --microphone) || fail "no sample project"
launch "$home/out.log" "$program" "$sample"
wid=$(timeout $((20 * time_factor)) xdotool search --sync --name '^Tessary$' | head -1) || fail "no window Tessary"
wait_until "the video preview" 20 centre "Video preview" || true
settle "$wid"
xdotool windowactivate --sync "$wid"

# 1. The toolbar's Export opens the sheet; H.264 is chosen; a path without extension is typed.
at=$(centre Export "push button") || fail "no Export button"
# shellcheck disable=SC2086
click_at $at
sheet_window "Export Video"
pick "H.264" Home
shot "$sheet" "$shots/sheet-video.png"
size=$(/usr/bin/python3 "$atspi" names | sed -n 's/.*label "\([0-9]*\) × \([0-9]*\) pixels".*/\1,\2/p' | tail -1)
[ -n "$size" ] || fail "the sheet shows no size line"
footer_right
save_as "Export Video" "$out/clip"
shot "$sheet" "$shots/sheet-progress.png"
wait_gone "$sheet" || { shot "$wid" "$shots/stuck.png"; fail "the sheet stayed after the export"; }
[ -f "$out/clip.mp4" ] || fail "no clip.mp4 (there: $(ls -A "$out"))"
[ ! -e "$out/clip" ] || fail "a file without extension was written"
grep -q "Export completed" "$home/out.log" || echo "note: the log line went to the session log only"

video=$(probe -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "$out/clip.mp4")
audio=$(probe -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$out/clip.mp4")
duration=$(probe -show_entries format=duration -of csv=p=0 "$out/clip.mp4")
echo "mp4: video $video, audio $audio, duration $duration"
[ "$video" = "h264,$size" ] || fail "the video stream is $video, the sheet said $size"
[ "$audio" = "aac" ] || fail "the audio stream is '$audio'"
awk -v d="$duration" 'BEGIN { exit !(d >= 10 - 1/30 - 0.001 && d <= 10 + 1/30 + 0.001) }' ||
    fail "duration $duration is not 10 s ± one frame"

# The first frame as the ffmpeg program decodes it against the preview's picture (paused at 0). The
# frame goes to RGB at its full size first, its colour upsampled in full: shrunk while still 4:2:0,
# its colour would be compared at half the resolution of its brightness, smearing every coloured edge.
read -r cx cy < <(centre "Video preview")
read -r bx by bw bh < <(/usr/bin/python3 "$atspi" extents "Video preview")
ffmpeg -loglevel error -y -f x11grab -video_size "${bw}x${bh}" -i "$DISPLAY+$bx,$by" -frames:v 1 "$shots/preview.png"
decoded="scale=flags=accurate_rnd+full_chroma_int+full_chroma_inp,format=rgb24"
ffmpeg -loglevel error -y -i "$out/clip.mp4" -frames:v 1 -vf "$decoded,scale=${bw}:${bh}:flags=area" "$shots/export-first-frame.png"
psnr=$(ffmpeg -nostdin -v info -i "$out/clip.mp4" -i "$shots/preview.png" -lavfi \
    "[0:v]trim=end_frame=1,$decoded,scale=320:180:flags=area[a];[1:v]format=rgb24,scale=320:180:flags=area[b];[a][b]psnr" \
    -f null - 2>&1 | sed -n 's/.*average:\([0-9.inf]*\).*/\1/p' | head -1)
echo "first frame against the preview (${bw}x${bh} at $cx,$cy): PSNR $psnr dB"
awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p >= 35) }' ||
    fail "the export's first frame differs from the preview ($psnr dB < 35 dB; both pictures are beside the screenshots)"

# 2. The same as GIF.
xdotool windowactivate --sync "$wid"
at=$(centre Export "push button")
# shellcheck disable=SC2086
click_at $at
sheet_window "Export Video"
at=$(centre GIF) ||
    { /usr/bin/python3 "$atspi" names >"$shots/names-gif.txt" 2>&1; shot "$wid" "$shots/no-gif.png"; fail "no GIF segment"; }
# shellcheck disable=SC2086
click_at $at
sheet_window "Export GIF"
shot "$sheet" "$shots/sheet-gif.png"
gif_size=$(/usr/bin/python3 "$atspi" names | sed -n 's/.*label "\([0-9]*\) × \([0-9]*\) pixels".*/\1/p' | tail -1)
footer_right
save_as "Export GIF" "$out/clip"
wait_gone "$sheet" || fail "the GIF sheet stayed after the export"
[ -f "$out/clip.gif" ] || fail "no clip.gif (there: $(ls -A "$out"))"
gif=$(probe -select_streams v:0 -show_entries stream=codec_name,r_frame_rate,width -of csv=p=0 "$out/clip.gif")
echo "gif: $gif"
[ "$gif" = "gif,$gif_size,15/1" ] || fail "the GIF stream is $gif (the sheet said $gif_size wide, 15 fps)"
grep -qa "NETSCAPE2.0" "$out/clip.gif" || fail "the GIF does not loop"

# 3. Cancel midway: the form comes back, no file and no hidden temporary are left.
for attempt in 1 2 3; do
    xdotool windowactivate --sync "$wid"
    at=$(centre Export "push button")
    # shellcheck disable=SC2086
    click_at $at
    sheet_window "Export Video"   # a new sheet starts from the project's settings, not the last export's
    footer_right
    save_as "Export Video" "$out/cancelled"
    # At once, as the save dialog closes: a quiet machine finishes this short export within a second or two.
    footer_left
    # The export may still have won the race (a busy machine slow to click): the sheet then closed
    # as after any finished export, and the cancel is tried again on a new one.
    if xwininfo -id "$sheet" 2>/dev/null | grep -q 'IsViewable'; then break; fi
    echo "note: the export finished before the cancel (attempt $attempt)"
    rm -f "$out/cancelled.mp4"
    [ "$attempt" -lt 3 ] || fail "every export finished before its cancel"
done
shot "$sheet" "$shots/sheet-cancel-pressed.png"
wait_until "the form after the cancel" 20 centre "Output Size" label ||
    { shot "$sheet" "$shots/cancel-stuck.png"; xwininfo -id "$sheet" | grep -E 'Map State|geometry' || true
      echo "the program's elements:"; /usr/bin/python3 "$atspi" names | tail -30
      echo "the end of its log:"; tail -20 "$home/out.log"; fail "the form did not come back"; }
shot "$sheet" "$shots/sheet-after-cancel.png"
left=$(ls -A "$out" | grep -v '^clip\.\(mp4\|gif\)$' || true)
[ -z "$left" ] || fail "a cancelled export left: $left"
xdotool search --name '^Export Error$' >/dev/null 2>&1 && fail "a cancel showed an alert"
echo "cancel: form back, nothing left"
kill "$pid"
echo "PASS"
