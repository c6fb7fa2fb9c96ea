#!/usr/bin/env bash
# The program installed with cmake --install into a temporary prefix and started from there on the
# test desktop, with the source tree and the build folder hidden (as if removed): the studio window
# "Tessary" shows with the program's icon on it and its welcome screen, and the settings window opens.
# The pictures it leaves are the ones the AppStream metadata shows (resources/desktop/screenshots).
# Usage: install-checks.sh <build folder> <source tree> <folder for screenshots>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=installed-session.sh
source "$here/installed-session.sh"

prefix="$home/installed prefix"   # a space on the way: every path is quoted
cmake --install "$build" --prefix "$prefix" >"$out/install.log" 2>&1 || fail "cmake --install: $(tail -20 "$out/install.log")"
[ -x "$prefix/bin/vorlane" ] && [ -x "$prefix/libexec/vorlane/vorlane-screen-access" ] && [ -f "$prefix/share/vorlane/l10n/de.json" ] ||
    fail "the installed tree lacks its files: $(cd "$prefix" && find . -type f | head -30)"
echo "installed into $prefix: $(cd "$prefix" && find . -type f | wc -l) files"

# The desktop's icon theme finds the installed icons, as it does under /usr/local.
XDG_DATA_DIRS="$prefix/share:/usr/share" start_installed "$home/studio.log" "$prefix/bin/vorlane"
# (Read whole before it is searched: under pipefail, grep -q ending early fails the pipe.)
has_icon() { local icon; icon=$(xprop -id "$wid" _NET_WM_ICON 2>/dev/null) && grep -q 'Icon (' <<<"$icon"; }
for _ in $(seq 100); do has_icon && break; sleep 0.1; done
has_icon || fail "the studio window has no icon: $(xprop -id "$wid" _NET_WM_ICON | head -c 200)"
shot "$wid" "$out/studio.png"
names=$(/usr/bin/python3 "$here/../Shell/Desktop/program_atspi.py" names) || fail "AT-SPI: $names"
grep -q 'push button "New recording"' <<<"$names" || fail "the welcome screen lacks New recording: $(head -30 <<<"$names")"
echo "studio window $wid with its icon and the welcome screen"

xdotool windowactivate --sync "$wid"
xdotool key --clearmodifiers ctrl+comma
settings=$(find_window '^Settings$' 15) || fail "Ctrl+, opened no settings"
sleep 0.7
shot "$settings" "$out/settings.png"
echo "settings window $settings"
