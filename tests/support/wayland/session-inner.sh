#!/usr/bin/env bash
# The inside of wayland-session.sh: runs as the desktop's user under its own session bus.
set -u
out=$VORLANE_WAYLAND_OUT
support=$VORLANE_WAYLAND_SUPPORT
pids=()
stop_all() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null
    for _ in $(seq 30); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
}
trap stop_all EXIT
owned() {   # whether a name has an owner now (busctl list shows activatable names too)
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
wait_for() {   # what seconds command…
  local what=$1 limit=$2; shift 2
  for _ in $(seq $((limit * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "The Wayland test desktop did not start: no $what (logs in $out)"; tail -n 20 "$out"/*.log
  exit 1
}

export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1
sway -c "$support/sway.conf" >"$out/sway.log" 2>&1 &
pids+=($!)
wait_for "Wayland socket" 10 sh -c 'ls "$XDG_RUNTIME_DIR"/wayland-? >/dev/null 2>&1'
WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && ls wayland-? | head -1)
export WAYLAND_DISPLAY
wait_for "sway IPC socket" 10 sh -c 'ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1'
SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -1)
export SWAYSOCK
wait_for "answer from sway" 10 swaymsg -t get_version
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP SWAYSOCK XDG_SESSION_TYPE

pipewire >"$out/pipewire.log" 2>&1 &
pids+=($!)
wait_for "PipeWire socket" 10 test -S "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$out/wireplumber.log" 2>&1 &
pids+=($!)
wait_for "WirePlumber" 10 sh -c 'pw-cli ls Client | grep -qi wireplumber'

# PulseAudio, as on the X11 test desktop: a speaker sink, a microphone, and a pipe microphone whose
# content the tests write.
export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L module-native-protocol-unix -L "module-null-sink sink_name=speakers" \
  -L "module-null-sink sink_name=micsink" -L "module-remap-source source_name=mic master=micsink.monitor" \
  -L "module-pipe-source source_name=pipemic file=$XDG_RUNTIME_DIR/mic.fifo format=s16le rate=48000 channels=1" \
  >"$out/pulse.log" 2>&1 &
pids+=($!)
export VORLANE_TEST_MIC_FIFO=$XDG_RUNTIME_DIR/mic.fifo
wait_for "PulseAudio" 20 pactl info
pactl set-default-sink speakers
pactl set-default-source mic

"$VORLANE_WAYLAND_PORTAL" -l INFO -c "$support/xdpw.conf" >"$out/xdpw.log" 2>&1 &
pids+=($!)
wait_for "portal backend on the bus" 10 owned org.freedesktop.impl.portal.desktop.wlr
# The portal finds its backend through a .portal file; Debian ships the backend's only in its own
# package, which would also bring the stock backend. This desktop's file names the patched one.
mkdir -p "$XDG_RUNTIME_DIR/portals"
cat >"$XDG_RUNTIME_DIR/portals/wlr.portal" <<'EOP'
[portal]
DBusName=org.freedesktop.impl.portal.desktop.wlr
Interfaces=org.freedesktop.impl.portal.Screenshot;org.freedesktop.impl.portal.ScreenCast;
UseIn=wlroots;sway;
EOP
XDG_DESKTOP_PORTAL_DIR="$XDG_RUNTIME_DIR/portals" /usr/libexec/xdg-desktop-portal >"$out/xdp.log" 2>&1 &
pids+=($!)
wait_for "portal on the bus" 10 owned org.freedesktop.portal.Desktop

unset DISPLAY
"$@"
