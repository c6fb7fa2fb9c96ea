#!/usr/bin/env bash
# Runs a command with the headless desktop the tests need, inside an existing session bus
# (scripts/test.sh starts one with dbus-run-session). Every service is started here and stopped by
# its process id when the command ends.
set -euo pipefail

RUN=$(mktemp -d)
chmod 700 "$RUN"
export XDG_RUNTIME_DIR=$RUN
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$RUN"
}
trap cleanup EXIT

wait_for() {  # wait_for <what> <tries of 0.1 s> <command…>
    local what=$1 tries=$2
    shift 2
    for _ in $(seq "$tries"); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    echo "test-services: $what did not start" >&2
    return 1
}

# X server on a free display, with a window manager (always-on-top, client lists, a tray).
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$RUN/display" 2>"$RUN/xvfb.log" &
pids+=($!)
wait_for "Xvfb" 100 test -s "$RUN/display"
export DISPLAY=":$(cat "$RUN/display")"
cat >"$RUN/jwmrc" <<'JWM'
<?xml version="1.0"?>
<JWM><Tray x="0" y="-1" height="32" autohide="off"><TaskList/><Dock/></Tray></JWM>
JWM
jwm -f "$RUN/jwmrc" 2>"$RUN/jwm.log" &
pids+=($!)

# Accessibility bus on the session bus.
launcher=$(dpkg -L at-spi2-core | grep -m1 '/at-spi-bus-launcher$' || true)
if [ -n "$launcher" ]; then
    "$launcher" --launch-immediately 2>"$RUN/atspi.log" &
    pids+=($!)
    wait_for "the accessibility bus" 100 dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus \
        org.a11y.Bus.GetAddress
fi

# PulseAudio with a speaker sink, a microphone and a pipe microphone whose content the tests write
# (the pipe source makes its fifo itself and refuses to load over an existing one).
export PULSE_RUNTIME_PATH=$RUN/pulse
HOME=$RUN pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L module-native-protocol-unix -L "module-null-sink sink_name=speakers" \
    -L "module-null-sink sink_name=micsink" -L "module-remap-source source_name=mic master=micsink.monitor" \
    -L "module-pipe-source source_name=pipemic file=$RUN/mic.fifo format=s16le rate=48000 channels=1" \
    2>"$RUN/pulse.log" &
pids+=($!)
wait_for "PulseAudio" 100 pactl info
pactl set-default-sink speakers
pactl set-default-source mic
export VORLANE_TEST_MIC_FIFO=$RUN/mic.fifo

"$@"
