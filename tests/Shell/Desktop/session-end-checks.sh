#!/usr/bin/env bash
# The end of a long session in the running program on the test desktop (Xvfb + jwm, the session bus
# with AT-SPI), on a sample project given on the command line:
#  1. with the settings window, the generation settings window ("Advanced zoom settings"), a save
#     dialog (cancelled) and the export sheet opened, the sheet still up and the title just typed,
#     SIGTERM ends the program with status 0, no crash report, no sanitizer report, the title saved;
#  2. reopened: a segment added, "Delete all effects" confirmed, then Ctrl+Z brings the segment back
#     wherever the closing dialog left the focus;
#  3. Ctrl+Shift+S proposes a new name, so the dialog's button reads "Save", and Return writes the
#     copy beside the project;
#  4. the generation settings window opened and closed, the settings window and the export sheet
#     opened, the title typed, Ctrl+Q ends the program with status 0, no crash report, no sanitizer
#     report, the title saved (the time from Ctrl+Q to the exit is printed; its target is the quit
#     benchmark's).
# Works with the program of any build: under the address sanitizer, its report fails the check.
# Waits for windows, names and files, never for a fixed time, except where the desktop needs a moment.
# Usage: session-end-checks.sh <vorlane> <vorlane-editor-window> <shots>
set -euo pipefail
program=$1
editor_window=$2
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"
[ -n "${DISPLAY:-}" ] || { echo "needs the test desktop (scripts/test-services.sh)"; exit 77; }
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || { echo "no AT-SPI bindings"; exit 77; }

# shellcheck source=../../support/program-session.sh
source "$here/../../support/program-session.sh"
atspi() { /usr/bin/python3 "$here/../../support/desktop_atspi.py" "$@"; }
click() {  # click <accessible name>
    local at
    at=$(atspi find "$1") || fail "no \"$1\" on screen"
    # shellcheck disable=SC2086
    pointer_to $at
    xdotool click 1
}
wait_for() {  # wait_for <seconds> <command…>: until the command succeeds
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        if "$@" 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    return 1
}
open_editor() {  # open_editor <package> <tag>: the program on it, its window active
    log="$shots/program-$2.log"
    launch "$log" "$program" "$1"
    wid=$(find_window '^Tessary$' 60) || fail "no window Tessary"
    xdotool windowsize --sync "$wid" 1280 820 || true
    xdotool windowactivate --sync "$wid" || true
    atspi wait "Auto zoom" 60 >/dev/null || fail "the editor did not open: $(cat "$log")"
}
type_title() {  # type_title <text>: into the project's name field
    xdotool windowactivate --sync "$wid" || true
    click "Project name"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$1"
}
project_menu() {  # project_menu <key…>: the toolbar's "Project actions" menu, walked by keys
    xdotool windowactivate --sync "$wid" || true
    click "Project actions"
    sleep 0.5   # the menu opens
    xdotool key --clearmodifiers "$@"
}
open_windows() {  # the settings window, then the generation settings window, both left open
    xdotool windowactivate --sync "$wid" || true
    xdotool key --clearmodifiers ctrl+comma
    find_window '^Settings$' 15 >/dev/null || fail "Ctrl+, opened no settings window"
    # New recording, Save project as…, then Advanced zoom settings.
    project_menu Down Down Down Return
    generation=$(find_window '^Advanced Generation Settings$' 15) || fail "no generation settings window"
}
save_dialog() {  # Ctrl+Shift+S: sets $dialog
    xdotool windowactivate --sync "$wid" || true
    xdotool key --clearmodifiers ctrl+shift+s
    dialog=$(find_window '^Save a copy of your project$' 15) || fail "Ctrl+Shift+S opened no dialog"
    xdotool windowactivate --sync "$dialog" || true
}
export_sheet() {  # the toolbar's Export: the sheet "Export Video"
    xdotool windowactivate --sync "$wid" || true
    click "Export"
    find_window '^Export Video$' 15 >/dev/null || fail "Export opened no sheet"
}
ended_cleanly() {  # ended_cleanly <how> <status>: status 0, no crash report, no sanitizer report
    local reports sanitizer
    sanitizer=$(sanitizer_reports "$log") || fail "$1: the sanitizer reported: $sanitizer"
    [ "$2" = 0 ] || fail "$1 ended the program with status $2: $(tail -20 "$log")"
    reports=$(find "$home" -path '*CrashReports*' -type f | head -3)
    [ -z "$reports" ] || fail "$1 left a crash report: $reports"
}
named() {  # named <project.json> <name>: the project's name is exactly that
    python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))["name"] != sys.argv[2])' "$1" "$2"
}
segments() {  # segments <project.json>: how many segments its timeline holds
    python3 - "$1" <<'EOF'
import json, sys
def count(v):
    if isinstance(v, dict): return sum(len(x) if k == 'segments' and isinstance(x, list) else count(x) for k, x in v.items())
    if isinstance(v, list): return sum(count(x) for x in v)
    return 0
print(count(json.load(open(sys.argv[1])).get('timeline', {})))
EOF
}
segments_are() { [ "$(segments "$1")" = "$2" ]; }
segments_above() { [ "$(segments "$1")" -gt "$2" ]; }

package=$("$editor_window" --make-sample "$home/projects" --seconds 10) || fail "no sample package"
folder=$(dirname "$package")
echo "package $package"

# 1. A long session ended by SIGTERM with the export sheet up.
open_editor "$package" signal
open_windows
save_dialog
shot "$dialog" "$shots/1-save-dialog.png"
xdotool key --clearmodifiers Escape
wait_for 10 bash -c "! xdotool search --name '^Save a copy of your project$' >/dev/null" || fail "the save dialog did not close"
type_title "Ended by a signal"
export_sheet
shot "$wid" "$shots/1-export-sheet.png"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
ended_cleanly "SIGTERM" "$status"
named "$package/project.json" "Ended by a signal" || fail "SIGTERM lost the typed title: $(grep -o '"name"[^,]*' "$package/project.json" | head -1)"
echo "SIGTERM with four windows opened: status 0, the title saved"

# 2. Ctrl+Z right after "Delete all effects".
open_editor "$package" quit
xdotool windowactivate --sync "$wid" || true
click "Add Segment"
sleep 0.5   # the menu opens
xdotool key --clearmodifiers Down Return
wait_for 20 segments_above "$package/project.json" 0 || fail "the added segment was not saved"
added=$(segments "$package/project.json")
project_menu Up Return   # the menu's last entry
atspi wait "Delete all timeline effects?" 10 >/dev/null || fail "no confirmation \"Delete all timeline effects?\""
at=$(atspi find "Delete all effects") || fail "the confirmation has no \"Delete all effects\" button"
# shellcheck disable=SC2086
pointer_to $at
xdotool click 1
wait_for 20 segments_are "$package/project.json" 0 || fail "Delete all effects left $(segments "$package/project.json") segments"
focus=$(xdotool getwindowfocus getwindowname 2>/dev/null || true)
xdotool key --clearmodifiers ctrl+z
wait_for 20 segments_are "$package/project.json" "$added" ||
    fail "Ctrl+Z after Delete all effects (focus on \"$focus\") did not bring back the $added segments: $(segments "$package/project.json")"
echo "Ctrl+Z after Delete all effects brought back $added segment(s) (focus on \"$focus\")"

# 3. Save As proposes a new name: the button reads "Save", and the copy is written beside.
save_dialog
sleep 0.5
shot "$dialog" "$shots/3-save-as.png"
atspi findin "Save a copy of your project" "Save" "push button" >/dev/null ||
    fail "the save dialog's button does not read Save: $(atspi names | grep 'push button' | head -20)"
xdotool key --clearmodifiers Return
# The project was renamed above, so the proposal is the new title's package, which nothing in the
# folder has yet; under the package's own name it would be "Copy Of Sample.vorlane".
copy="$folder/Ended by a signal.vorlane"
wait_for 30 test -s "$copy/project.json" || fail "no \"$copy\": $(ls "$folder")"
[ -s "$package/project.json" ] || fail "the project's own package was harmed"
echo "Save As wrote $(basename "$copy") beside $(basename "$package")"

# 4. Ctrl+Q after the generation settings window was opened and closed, with the settings window
# and the export sheet opened.
open_windows
/usr/bin/python3 "$here/program_atspi.py" close "$generation"   # as its title bar's close button
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Advanced Generation Settings$' >/dev/null" ||
    fail "the generation settings window did not close"
export_sheet
xdotool key --clearmodifiers Escape
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Export Video$' >/dev/null" || fail "the export sheet did not close"
type_title "Ended by Ctrl+Q"
xdotool key --clearmodifiers Return
xdotool windowactivate --sync "$wid" || true
started=$(date +%s.%N)
xdotool key --clearmodifiers ctrl+q
status=0
wait "$pid" || status=$?
ended=$(date +%s.%N)
ended_cleanly "Ctrl+Q" "$status"
named "$copy/project.json" "Ended by Ctrl+Q" || fail "Ctrl+Q lost the typed title: $(grep -o '"name"[^,]*' "$copy/project.json" | head -1)"
echo "Ctrl+Q: status 0, the title saved, $(python3 -c "print('%.2f' % ($ended - $started))") s from the keys to the exit"
echo "session end checks passed"
