#!/usr/bin/env bash
# Builds, once per machine, what the headless Wayland desktop of the tests needs beyond Debian's
# packages: xdg-desktop-portal-wlr 0.7.0 with SHM-only screencopy (the stock build needs a GPU to
# stream: wlroots' pixman renderer offers no DMA-BUF format, and Start then fails).
# The result is cached outside the source tree: $VORLANE_WAYLAND_CACHE (default
# /var/cache/vorlane-wayland-test)/bin/xdg-desktop-portal-wlr-shm. Needs root (apt-get build-dep).
# Prints the cache folder on success.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${VORLANE_WAYLAND_CACHE:-/var/cache/vorlane-wayland-test}
portal="$cache/bin/xdg-desktop-portal-wlr-shm"
if [ -x "$portal" ]; then echo "$cache"; exit 0; fi

mkdir -p "$cache/bin" "$cache/src"
exec 9>"$cache/.build-lock"
flock 9
if [ -x "$portal" ]; then echo "$cache"; exit 0; fi

if [ ! -f /etc/apt/sources.list.d/vorlane-debsrc.sources ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  cat > /etc/apt/sources.list.d/vorlane-debsrc.sources <<'EOS'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOS
  apt-get update -qq >&2
fi
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 build-dep -y -qq xdg-desktop-portal-wlr >&2
cd "$cache/src"
rm -rf xdg-desktop-portal-wlr-*
apt-get source -qq xdg-desktop-portal-wlr >&2
cd xdg-desktop-portal-wlr-0.7.0
patch -p1 < "$here/xdpw-shm-only.patch" >&2
meson setup build -Dsd-bus-provider=libsystemd >&2
ninja -C build >&2
install -m 0755 build/xdg-desktop-portal-wlr "$portal.tmp"
mv "$portal.tmp" "$portal"
echo "$cache"
