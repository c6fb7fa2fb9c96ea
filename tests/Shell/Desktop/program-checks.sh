#!/usr/bin/env bash
# The running program on the test desktop (Xvfb + jwm, the session bus with AT-SPI), as a user meets
# it: the window "Tessary" appears, AT-SPI lists the menus with their titles and enabled states,
# Ctrl+? opens the shortcut help, the settings window shows light and dark and switches to German
# without a restart, a second launch with a file exits 0 at once and the first window
# becomes the active one, a missing file on the command line ends in the error alert, and Ctrl+Q and
# closing the window both end the program with status 0.
# Usage: program-checks.sh <vorlane program> <folder for screenshots>
set -euo pipefail
program=$1
shots=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"
[ -n "${DISPLAY:-}" ] || { echo "needs the test desktop (scripts/test-services.sh)"; exit 77; }

# shellcheck source=../../support/program-session.sh
source "$here/../../support/program-session.sh"

start_program() {  # start_program [args…]: sets $pid and $wid
    launch "$home/out.log" "$program" "$@"
    wid=$(find_window '^Tessary$' $((20 * time_factor))) || fail "no window Tessary"
}

wait_exit() {  # wait_exit <pid>: the status, or fail after 10 s (stretched by the time factor)
    for _ in $(seq $((100 * time_factor))); do
        if ! kill -0 "$1" 2>/dev/null; then wait "$1"; return $?; fi
        sleep 0.1
    done
    fail "the program did not end"
}

panel_level() {  # panel_level <window id>: the grey level (0-255) of the settings panel near its foot
    geometry "$1"
    ffmpeg -loglevel error -f x11grab -video_size 1x1 -i "$DISPLAY+$((X + 40)),$((Y + HEIGHT - 40))" -frames:v 1 \
        -f rawvideo -pix_fmt gray - | od -An -tu1 | tr -d ' '
}

names_hold() {  # names_hold <text>: the program's accessible names hold the text
    local names
    names=$(/usr/bin/python3 "$here/program_atspi.py" names) && grep -qi -- "$1" <<<"$names"
}
menus_listed() {  # the last menu item is on the accessibility bus
    /usr/bin/python3 "$here/program_atspi.py" menus >"$shots/menus.txt" 2>&1 &&
        grep -q 'menu item "Quit Tessary"' "$shots/menus.txt"
}

# 1. The window, its menus over AT-SPI.
start_program
echo "window $wid"
wait_until "Quit Tessary on the accessibility bus" 20 menus_listed || fail "AT-SPI: $(cat "$shots/menus.txt")"
grep -q 'menu item "File"' "$shots/menus.txt" || fail "no File menu: $(cat "$shots/menus.txt")"
grep -q 'menu item "Open Video..."' "$shots/menus.txt" || fail "no Open Video..."
grep -q 'menu item "Save Project As…" (disabled)' "$shots/menus.txt" || fail "Save Project As… enabled without a project"
grep -q 'menu item "Start Recording" (disabled)' "$shots/menus.txt" || fail "Start Recording enabled while idle"
grep -q 'menu item "Quit Tessary"' "$shots/menus.txt" || fail "no Quit Tessary"
echo "menus: $(grep -c 'menu item' "$shots/menus.txt") items"

# 2. Ctrl+? opens the help with the welcome screen's entries.
xdotool windowactivate --sync "$wid"
xdotool key --clearmodifiers ctrl+question
help=$(find_window '^Keyboard Shortcuts$' 5) || fail "Ctrl+? opened no help"
settle "$help"
shot "$help" "$shots/help.png"
/usr/bin/python3 "$here/program_atspi.py" names >"$shots/names.txt"
grep -q '"New Recording"' "$shots/names.txt" || fail "the help lacks New Recording"
grep -q '"Play/Pause"' "$shots/names.txt" && fail "the welcome help lists an editor entry"
xdotool key Escape
wait_until "the help to close" 5 window_gone '^Keyboard Shortcuts$' || true

# 3. The settings window (Ctrl+,) in dark and light, its panel colour probed; then Deutsch retitles
# the menus and the windows without a restart, and English brings them back.
xdotool windowactivate --sync "$wid"
xdotool key --clearmodifiers ctrl+comma
settings=$(find_window '^Settings$' 15) || fail "Ctrl+, opened no settings"
wait_until "the Dark button on the accessibility bus" 10 names_hold '"Dark"' || fail "no Dark button"
theme_shows() {  # theme_shows Dark|Light: the panel's grey level is that theme's
    local level
    level=$(panel_level "$settings")
    if [ "$1" = Dark ]; then [ "$level" -lt 100 ]; else [ "$level" -gt 180 ]; fi
}
for theme in Dark Light; do
    /usr/bin/python3 "$here/program_atspi.py" press "$theme" || fail "no $theme button"
    wait_until "the $theme panel" 10 theme_shows "$theme" || true   # judged below, with the level
    settle "$settings"
    shot "$settings" "$shots/settings-$theme.png"
    level=$(panel_level "$settings")
    echo "settings $theme: panel level $level"
    if [ "$theme" = Dark ]; then [ "$level" -lt 100 ] || fail "the dark settings panel is light ($level)"
    else [ "$level" -gt 180 ] || fail "the light settings panel is dark ($level)"; fi
    # The studio window behind it follows at once, not after a restart.
    settle "$wid"
    shot "$wid" "$shots/studio-$theme.png"
done
pick_language() {  # pick_language <keys…>: opens the language picker (the window's one combo box), keys, Return
    local centre
    centre=$(/usr/bin/python3 "$here/program_atspi.py" centre '*' "combo box") || fail "no language picker"
    xdotool windowactivate --sync "$settings"
    local before
    before=$(visible_windows "$pid")
    # shellcheck disable=SC2086
    xdotool mousemove $centre click 1
    wait_until "the language list to open" 5 more_windows "$pid" "$before" || true
    xdotool key --clearmodifiers "$@" Return
}
pick_language End   # the last language: Deutsch
find_window '^Einstellungen$' 15 >/dev/null ||
    { shot "$settings" "$shots/settings-after-End.png"; fail "the settings window kept its English title"; }
settle "$settings"
shot "$settings" "$shots/settings-Deutsch.png"
/usr/bin/python3 "$here/program_atspi.py" menus >"$shots/menus-de.txt"
grep -q 'menu item "Datei"' "$shots/menus-de.txt" || fail "the File menu was not retitled: $(head -5 "$shots/menus-de.txt")"
grep -q 'menu item "Video öffnen ..."' "$shots/menus-de.txt" || fail "Open Video... was not retitled"
pick_language Home Down   # System Default, then English
find_window '^Settings$' 15 >/dev/null || fail "English did not come back"
/usr/bin/python3 "$here/program_atspi.py" close "$settings"
wait_until "the settings window to close" 10 window_gone '^Settings$' || true

# 4. A second launch exits 0 at once and the first window, minimized before, becomes the active one;
# with a file, the file reaches the first program, whose alert (this build opens no videos yet) is
# then the active window, over the first one.
ours() {  # ours <window id>: the studio window itself or a window kept over it
    [ "$1" = "$wid" ] || xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | grep -q "# 0x$(printf %x "$wid")\$"
}
second_launch() {  # second_launch [file]
    xdotool windowminimize --sync "$wid" || true
    local start elapsed active=""
    start=$(date +%s%N)
    program_logs+=("$home/second.log")
    "$program" "$@" >>"$home/second.log" 2>&1 || fail "the second launch ended with $?: $(tail -5 "$home/second.log")"
    elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
    echo "second launch $*: ${elapsed} ms"
    for _ in $(seq 50); do
        active=$(xdotool getactivewindow 2>/dev/null) && ours "$active" && return 0
        sleep 0.1
    done
    fail "the first window is not active after a second launch $* (active: $active)"
}
second_launch
[ "$(xdotool getactivewindow)" = "$wid" ] || fail "the studio window itself is not active"
echo x >"$home/clip.mp4"
second_launch "$home/clip.mp4"
wait_until "the alert on the handed file" 10 names_hold "Failed to open video" || true   # judged below
settle screen
shot "$wid" "$shots/after-second-launch.png"
/usr/bin/python3 "$here/program_atspi.py" names >"$shots/names.txt"
grep -qi "Failed to open video" "$shots/names.txt" || fail "the handed file reached no flow"

# 5. Ctrl+Q ends with status 0.
for w in $(xdotool search --name "^Error$" 2>/dev/null); do /usr/bin/python3 "$here/program_atspi.py" close "$w" || true; done
xdotool key --clearmodifiers Escape
wait_until "the alerts to close" 10 window_gone '^Error$' || true
xdotool windowactivate --sync "$wid"
xdotool key --clearmodifiers ctrl+q
wait_exit "$pid" || fail "Ctrl+Q ended with $?"
echo "Ctrl+Q: status 0"

# 6. A missing file on the command line: the error alert, nothing opened; closing the window ends
# with status 0.
start_program "$home/missing.mp4"
alert=$(find_window '^Error$' 5) || fail "no error alert for a missing file"
names=$(/usr/bin/python3 "$here/program_atspi.py" names)
grep -q 'missing.mp4' <<<"$names" || fail "the alert does not name the file"
shot "$alert" "$shots/missing-file.png"
# Not `key --window`: when the alert closes on the press, that form fails before the release and
# leaves Return held down on the X server, and the next program's Return press is lost.
xdotool windowactivate --sync "$alert" key --clearmodifiers Return || true
wait_until "the alert to close" 10 window_gone '^Error$' || true
/usr/bin/python3 "$here/program_atspi.py" close "$wid"
wait_exit "$pid" || fail "closing the window ended with $?"
echo "close: status 0"
echo "PASS"
