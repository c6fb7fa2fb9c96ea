#!/usr/bin/env bash
# Installs every Debian package Vorlane needs to build, run and test.
# Cheap when everything is already there: dpkg-query first, apt only for what is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3
  # LLVM's linker: links the test programs four times as fast as the default one
  lld
  libgtest-dev libgmock-dev libbenchmark-dev
  # the fuzz preset: libFuzzer with clang 16 (clang 14 cannot compile this code's ranges)
  clang-16 libclang-rt-16-dev
  # Qt and friends
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev qcoro-qt6-dev qtkeychain-qt6-dev libgl-dev
  # Qt's own texts (dialog buttons) in the in-app language
  qt6-translations-l10n
  nlohmann-json3-dev libcpp-httplib-dev
  # Unicode text segmentation (grapheme clusters) below the records
  libicu-dev
  # the diagnostics archive (ZIP written in-process)
  libarchive-dev
  # X11 capture and input
  libxcb1-dev libxcb-shm0-dev libxcb-composite0-dev libxcb-randr0-dev libxcb-xfixes0-dev
  libxcb-damage0-dev libxcb-xinput-dev libxcb-record0-dev libxcb-xkb-dev libxkbcommon-x11-dev libxkbcommon-dev
  # Wayland: the screen-cast portal's PipeWire stream and the kernel's input devices
  libpipewire-0.3-dev libevdev-dev
  # accessibility and audio
  libatspi2.0-dev at-spi2-core dbus pulseaudio pulseaudio-utils libpulse-dev
  # media
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-video-dev
  libebur128-dev librubberband-dev libwebrtc-audio-processing-dev libsoxr-dev
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  # fonts
  fonts-inter fonts-dejavu-core fonts-wqy-microhei
  # headless test services and fixtures
  xvfb xauth xdotool x11-utils x11-xserver-utils jwm sox espeak-ng ffmpeg unzip
  # the running-program checks read the accessibility tree with Python's AT-SPI bindings
  python3-gi gir1.2-atspi-2.0
  # key presses of the hot-key benchmark (XTest)
  libxtst-dev
  # third-party applications the input and accessibility tests drive
  zenity gtk-3-examples
  # a compositing manager: the capture flow's translucent overlays are tested with and without one
  xcompmgr
  # the Debian package: cpack's dpkg-shlibdeps, and the checks of the package and of what it installs
  dpkg-dev desktop-file-utils appstream shared-mime-info lintian util-linux
)

# The headless Wayland desktop of the Wayland capture tests (sway, PipeWire, the ScreenCast portal):
# heavy, so only with VORLANE_WAYLAND_TESTS=1; without it those tests say they are skipped and why.
# Its portal backend is built once per machine by tests/support/wayland/build-stack.sh (below).
if [ "${VORLANE_WAYLAND_TESTS:-0}" = 1 ]; then
  packages+=(sway swaybg pipewire wireplumber xdg-desktop-portal dbus-user-session util-linux wtype foot)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
build_wayland_stack() {
  [ "${VORLANE_WAYLAND_TESTS:-0}" = 1 ] || return 0
  "${sudo_cmd[@]}" bash "$(dirname "$0")/../tests/support/wayland/build-stack.sh" >/dev/null
}

if [ ${#missing[@]} -eq 0 ]; then
  build_wayland_stack
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
build_wayland_stack
