# Sourced by the running-program checks: a private home, runtime folder and Qt settings for the
# program under test, the pids it started (killed on exit, with the folders removed), `fail` and
# `geometry`.
home=$(mktemp -d)
run=$(mktemp -d)
chmod 700 "$run"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$run QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$home" "$run"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
geometry() {  # geometry <window id>: sets X, Y (the client area's on the screen), WIDTH, HEIGHT
    # xwininfo, not xdotool getwindowgeometry: under jwm that adds the frame's offset twice.
    local info
    info=$(xwininfo -id "$1")
    X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/.*Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/.*Height: *//p' <<<"$info")
}
