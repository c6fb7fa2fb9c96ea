#!/usr/bin/env bash
# Runs a command with the headless desktop the tests need: an X server with a window manager, the
# accessibility bus and PulseAudio with null sinks, in a runtime folder of its own. Every service is
# started here and stopped by its process id when the command ends.
#
#   scripts/test-services.sh COMMAND…             inside an existing session bus (scripts/test.sh
#                                                 starts one with dbus-run-session around ctest)
#   scripts/test-services.sh --private COMMAND…   a desktop of the command's own: its own session bus,
#                                                 and a private home with empty user folders
#
# --private is how a test that drives the screen, the keyboard or the sound server runs beside the
# others (vorlane_test(… DESKTOP) and vorlane_desktop_test() in cmake/VorlaneTargets.cmake): nothing it
# does (a key grab, the pointer, the default microphone, saved defaults, the single-instance socket)
# reaches another test. A GoogleTest program asked only for its list of tests runs as it is.
# Each service is waited for by what shows it ready, never for a fixed time. The script is re-entrant:
# every call starts services of its own on a free display, so calls can nest and run side by side.
set -euo pipefail

private=0
if [ "${1:-}" = --private ]; then
    private=1
    shift
    for arg in "$@"; do
        if [ "$arg" = --gtest_list_tests ]; then exec "$@"; fi
    done
fi

RUN=$(mktemp -d)
chmod 700 "$RUN"
export XDG_RUNTIME_DIR=$RUN
pids=()
bus_pid=
command_pid=
cleanup() {
    if [ -n "$command_pid" ]; then kill "$command_pid" 2>/dev/null || true; fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    # The session bus last: the services above would otherwise see it go and complain in their logs.
    if [ -n "$bus_pid" ]; then
        kill "$bus_pid" 2>/dev/null || true
        wait "$bus_pid" 2>/dev/null || true
    fi
    rm -rf "$RUN"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

wait_for() {  # wait_for <what> <seconds> <command…>: until the command succeeds
    local what=$1 end=$((SECONDS + $2))
    shift 2
    until "$@" >/dev/null 2>&1; do
        if [ "$SECONDS" -ge "$end" ]; then
            echo "test-services: $what did not start; the ends of the services' logs:" >&2
            tail -n 5 "$RUN"/*.log >&2 2>/dev/null || true
            return 1
        fi
        sleep 0.1
    done
}

if [ "$private" = 1 ]; then
    unset DISPLAY WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS PULSE_SERVER PULSE_SINK PULSE_SOURCE
    machine_fonts=${HOME:-/root}/.cache/fontconfig
    mkdir -p "$RUN/home/config" "$RUN/home/data" "$RUN/home/cache" "$RUN/home/state"
    export HOME=$RUN/home XDG_CONFIG_HOME=$RUN/home/config XDG_DATA_HOME=$RUN/home/data
    export XDG_CACHE_HOME=$RUN/home/cache XDG_STATE_HOME=$RUN/home/state
    # The fonts' cache of the machine, so that each program does not scan the fonts again.
    if [ -d "$machine_fonts" ]; then ln -s "$machine_fonts" "$RUN/home/cache/fontconfig"; fi
    # A session bus that starts no service on demand: the accessibility bus is started below, and a
    # desktop portal, a settings or a secret service that an application asks for would otherwise be
    # started for every test, outside the processes stopped here. (The machine need not have them.)
    mkdir "$RUN/no-services"
    cat >"$RUN/bus.conf" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$RUN/bus</listen>
  <servicedir>$RUN/no-services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
BUS
    dbus-daemon --config-file="$RUN/bus.conf" --nofork --nopidfile --print-address=3 \
        3>"$RUN/bus-address" 2>"$RUN/dbus.log" &
    bus_pid=$!
    wait_for "the session bus" 20 test -s "$RUN/bus-address"
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$RUN/bus-address")
    export DBUS_SESSION_BUS_ADDRESS
fi

# The sound server starts while the X server does.
# PulseAudio with a speaker sink, a microphone and a pipe microphone whose content the tests write
# (the pipe source makes its fifo itself and refuses to load over an existing one).
export PULSE_RUNTIME_PATH=$RUN/pulse
HOME=$RUN pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L module-native-protocol-unix -L "module-null-sink sink_name=speakers" \
    -L "module-null-sink sink_name=micsink" -L "module-remap-source source_name=mic master=micsink.monitor" \
    -L "module-pipe-source source_name=pipemic file=$RUN/mic.fifo format=s16le rate=48000 channels=1" \
    2>"$RUN/pulse.log" &
pids+=($!)
export VORLANE_TEST_MIC_FIFO=$RUN/mic.fifo

# X server on a free display. Another server starting at the same moment can take the display this
# one picked ("server already running", then nothing answers there): then it starts again. It counts
# as started once it answers.
x_answers() { kill -0 "$1" 2>/dev/null && [ -s "$RUN/display" ] && xdpyinfo -display ":$(cat "$RUN/display")"; }
for attempt in 1 2 3 4 5 6; do
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$RUN/display" 2>"$RUN/xvfb.log" &
    xvfb=$!
    pids+=("$xvfb")
    if wait_for "Xvfb" 20 x_answers "$xvfb" 2>/dev/null; then break; fi
    unset 'pids[-1]'
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    if [ "$attempt" = 6 ]; then echo "test-services: Xvfb did not start" >&2; cat "$RUN/xvfb.log" >&2; exit 1; fi
done
export DISPLAY=":$(cat "$RUN/display")"

# Accessibility bus on the session bus (it names itself on the root window too, which is why it starts
# once the X server answers). Ready once it owns its name, asked without activating it.
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || launcher=$(dpkg -L at-spi2-core 2>/dev/null | grep -m1 '/at-spi-bus-launcher$' || true)
if [ -n "$launcher" ]; then
    "$launcher" --launch-immediately 2>"$RUN/atspi.log" &
    pids+=($!)
fi

# A window manager (always-on-top, client lists, a tray), ready once it names itself on the root window.
cat >"$RUN/jwmrc" <<'JWM'
<?xml version="1.0"?>
<JWM><Tray x="0" y="-1" height="32" autohide="off"><TaskList/><Dock/></Tray></JWM>
JWM
jwm -f "$RUN/jwmrc" 2>"$RUN/jwm.log" &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for "the window manager" 60 wm_ready

if [ -n "$launcher" ]; then
    a11y_ready() {
        dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'
    }
    wait_for "the accessibility bus" 60 a11y_ready
fi

wait_for "PulseAudio" 60 pactl info
pactl set-default-sink speakers
pactl set-default-source mic

# In the background, so that a signal (ctest's timeout) stops the services at once, and the command too.
"$@" <&0 &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
