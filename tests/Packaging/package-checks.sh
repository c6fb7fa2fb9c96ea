#!/usr/bin/env bash
# The Debian package as a user gets it. cpack builds it from the build folder; dpkg-deb shows its
# fields (libraries found by dpkg-shlibdeps, the packages of what the program reads at run time) and
# exactly the expected files, none of which names the build folder or the source tree; the desktop
# entry, the AppStream metadata and the project folders' type pass their validators; lintian reports
# no errors (its warnings are printed). Unpacked with dpkg -x into a temporary root, the program
# answers --version and --screen-access-status from there, and started in German it shows its menus
# in German, read from the root's string tables while the source tree and the build folder are hidden.
# Usage: package-checks.sh <build folder> <source tree> <folder for what it leaves to look at>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=installed-session.sh
source "$here/installed-session.sh"
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian update-mime-database; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
architecture=$(dpkg --print-architecture)
work=$home/package
mkdir -p "$work"

# 1. The package.
start=$SECONDS
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$out/cpack.log" 2>&1 || fail "cpack: $(tail -20 "$out/cpack.log")"
deb=$work/vorlane_${version}_${architecture}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work")"
echo "cpack: $(basename "$deb"), $(($(stat -c %s "$deb") / 1024)) KiB in $((SECONDS - start)) s"

# 2. Its fields.
dpkg-deb --info "$deb" >"$out/info.txt"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = vorlane ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), not $version"
[ "$(field Architecture)" = "$architecture" ] || fail "architecture $(field Architecture)"
depends=$(field Depends)
for needed in libc6 libqt6widgets6 libqt6svg6 libavcodec59 libxcb1 libpocketsphinx3 pocketsphinx-en-us fonts-inter qt6-translations-l10n; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ -n "$(field Description | sed -n 2p)" ] || fail "no long description"
echo "Depends: $depends"

# 3. Exactly these files (folders aside), and none names the build folder or the source tree.
dpkg-deb --contents "$deb" >"$out/contents.txt"
awk '$1 !~ /^d/ { print $6 }' "$out/contents.txt" | sed 's|^\./|/|' | sort >"$work/files"
{
    echo /usr/bin/vorlane
    echo /usr/libexec/vorlane/vorlane-screen-access
    echo /usr/share/applications/org.vorlane.Vorlane.desktop
    echo /usr/share/doc/vorlane/changelog.gz
    echo /usr/share/doc/vorlane/copyright
    for size in 16 24 32 48 64 128 256 512; do echo "/usr/share/icons/hicolor/${size}x${size}/apps/org.vorlane.Vorlane.png"; done
    echo /usr/share/icons/hicolor/scalable/apps/org.vorlane.Vorlane.svg
    echo /usr/share/man/man1/vorlane.1.gz
    echo /usr/share/metainfo/org.vorlane.Vorlane.metainfo.xml
    echo /usr/share/mime/packages/org.vorlane.Vorlane.xml
    for table in "$source"/resources/l10n/*.json; do echo "/usr/share/vorlane/l10n/$(basename "$table")"; done
} | sort >"$work/expected"
diff "$work/expected" "$work/files" >"$out/contents.diff" || fail "the files differ from the expected ones: $(cat "$out/contents.diff")"
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/vorlane$' "$out/contents.txt" || fail "/usr/bin/vorlane is not root's 0755: $(grep bin/vorlane "$out/contents.txt")"
root=$work/root
dpkg -x "$deb" "$root"
if grep -rlF -e "$build" -e "$source" "$root" >"$work/naming"; then fail "files name the build folder or the source tree: $(cat "$work/naming")"; fi
echo "contents: $(wc -l <"$work/files") files as expected"

# 4. The validators.
desktop-file-validate "$root/usr/share/applications/org.vorlane.Vorlane.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.vorlane.Vorlane.metainfo.xml" >"$out/appstream.txt" 2>&1 ||
    fail "appstreamcli: $(cat "$out/appstream.txt")"
mkdir -p "$work/mime"
cp -r "$root/usr/share/mime/packages" "$work/mime/"
XDG_DATA_DIRS=$work update-mime-database "$work/mime" 2>"$work/mime.log" || fail "update-mime-database: $(cat "$work/mime.log")"
[ ! -s "$work/mime.log" ] || fail "update-mime-database: $(cat "$work/mime.log")"
grep -qx 'application/x-vorlane-project:\*.vorlane' "$work/mime/globs" || fail "no glob *.vorlane: $(cat "$work/mime/globs")"
grep -q '^MimeType=.*application/x-vorlane-project;' "$root/usr/share/applications/org.vorlane.Vorlane.desktop" ||
    fail "the desktop entry does not open projects"
start=$SECONDS
lintian --fail-on error --no-tag-display-limit "$deb" >"$out/lintian.txt" 2>&1 || fail "lintian: $(cat "$out/lintian.txt")"
echo "validators pass; lintian in $((SECONDS - start)) s, $(grep -c '^W:' "$out/lintian.txt" || true) warnings:"
sed 's/^/    /' "$out/lintian.txt"

# 5. The unpacked program.
answer=$(without_trees "$root/usr/bin/vorlane" --version) || fail "--version ended with $?"
[ "$answer" = "vorlane $version" ] || fail "--version: $answer"
for probe in "$root/usr/bin/vorlane" "$root/usr/libexec/vorlane/vorlane-screen-access"; do
    answer=$(without_trees "$probe" --screen-access-status) || fail "$probe --screen-access-status ended with $?"
    [ "$answer" = granted ] || fail "$probe --screen-access-status: $answer"
done
echo "--version and --screen-access-status answer from the unpacked root"

LANGUAGE=de LANG=de_DE.UTF-8 start_installed "$home/german.log" "$root/usr/bin/vorlane"
sleep 1
/usr/bin/python3 "$here/../Shell/Desktop/program_atspi.py" menus >"$out/menus-de.txt" ||
    fail "AT-SPI: $(cat "$out/menus-de.txt")"
grep -q 'menu item "Datei"' "$out/menus-de.txt" || fail "the File menu is not in German: $(head -5 "$out/menus-de.txt")"
grep -q 'menu item "Video öffnen ..."' "$out/menus-de.txt" || fail "Open Video... is not in German"
shot "$wid" "$out/german.png"
echo "in German from the unpacked root: $(grep -c 'menu item' "$out/menus-de.txt") menu items"
