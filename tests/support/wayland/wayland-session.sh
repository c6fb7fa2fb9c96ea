#!/usr/bin/env bash
# Runs a command inside a private headless Wayland desktop: sway (headless backend, pixman renderer),
# PipeWire with WirePlumber, and the ScreenCast portal (xdg-desktop-portal with the SHM-only
# xdg-desktop-portal-wlr that build-stack.sh makes once per machine). sway refuses to run as root,
# so the desktop and the command run as an unprivileged user in a private 0700 runtime folder with a
# session bus of their own; every service is stopped by its pid. Exits 77 (skipped) with the reason
# when the machine lacks the stack, else with the command's status.
#   wayland-session.sh COMMAND [ARGUMENTS…]     (as root)
set -u
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" = 0 ] || skip "starting the headless Wayland desktop as its own user needs root"
for tool in sway swaymsg pipewire wireplumber pw-cli busctl dbus-run-session setpriv; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (VORLANE_WAYLAND_TESTS=1 scripts/setup.sh installs the Wayland test desktop)"
done
[ -x /usr/libexec/xdg-desktop-portal ] || skip "xdg-desktop-portal is not installed (VORLANE_WAYLAND_TESTS=1 scripts/setup.sh)"
portal=${VORLANE_WAYLAND_CACHE:-/var/cache/vorlane-wayland-test}/bin/xdg-desktop-portal-wlr-shm
[ -x "$portal" ] || skip "the SHM-only portal backend is not built: run tests/support/wayland/build-stack.sh once"

user=${VORLANE_WAYLAND_USER:-vorlane-wl}
(
  flock 9
  id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
) 9>/tmp/.vorlane-wayland-user.lock
id "$user" >/dev/null 2>&1 || skip "cannot make the user $user for the desktop"

runtime=$(mktemp -d /tmp/vorlane-wl.XXXXXX)
mkdir -p "$runtime/home" "$runtime/out"
chown -R "$user:$user" "$runtime"
chmod 0700 "$runtime"
cleanup() { rm -rf "$runtime"; }
trap cleanup EXIT

setpriv --reuid="$user" --regid="$user" --init-groups \
  env -i HOME="$runtime/home" USER="$user" PATH=/usr/bin:/bin LANG=C.UTF-8 \
      XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/home/.config" XDG_DATA_HOME="$runtime/home/.local/share" \
      XDG_STATE_HOME="$runtime/home/.local/state" TMPDIR="$runtime" \
      VORLANE_WAYLAND_OUT="$runtime/out" VORLANE_WAYLAND_PORTAL="$portal" VORLANE_WAYLAND_SUPPORT="$here" \
      ${VORLANE_WAYLAND_KEEP:+VORLANE_WAYLAND_KEEP=$VORLANE_WAYLAND_KEEP} \
  dbus-run-session -- bash "$here/session-inner.sh" "$@"
status=$?
if [ -n "${VORLANE_WAYLAND_KEEP:-}" ]; then
  rm -rf "$VORLANE_WAYLAND_KEEP"; cp -r "$runtime/out" "$VORLANE_WAYLAND_KEEP"; echo "logs kept in $VORLANE_WAYLAND_KEEP"
fi
exit $status
