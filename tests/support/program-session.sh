# Sourced by the running-program checks: a private home, runtime folder and Qt settings for the
# program under test, the programs it started (`launch`: stopped on exit, a sanitizer report in their
# logs failing the check, with the folders removed), `fail`, and the window helpers `geometry` and `shot`.
support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
home=$(mktemp -d)
run=$(mktemp -d)
chmod 700 "$run"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$run QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
# A program of a sanitizer build writes its report into its log and ends with a status of its own (a
# segmentation fault too: the sanitizer keeps that signal from the program's crash reporter, so the
# log has its report with the stack); the libraries' known leaks are suppressed as in the test
# programs (program_check.py sets the same).
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:halt_on_error=1:allow_user_segv_handler=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(cd "$support/../../scripts/sanitizers" && pwd)/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# How much longer a step of the program may take than in a release build (a whole number; a sanitizer
# build's tests set it): waits are stretched by it, never what is measured.
time_factor=${VORLANE_CHECK_TIME_FACTOR:-1}
pids=()
program_logs=()
launch() {  # launch <log> <program> [args…]: in the background, its output into the log; sets $pid
    local log=$1
    shift
    [[ " ${program_logs[*]} " == *" $log "* ]] || { program_logs+=("$log"); : >"$log"; }
    "$@" >>"$log" 2>&1 &
    pid=$!
    pids+=("$pid")
}
sanitizer_reports() {  # sanitizer_reports <log>…: prints the sanitizer reports in the logs; fails if any
    /usr/bin/python3 "$support/program_check.py" report "$@"
}
cleanup() {
    local status=$? end=$((SECONDS + 10 * time_factor))
    # Ended by SIGTERM, as a logout would: a program of a sanitizer build reports its teardown too.
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
    done
    if [ "${#program_logs[@]}" -gt 0 ] && ! sanitizer_reports "${program_logs[@]}"; then
        echo "FAIL: the sanitizer reported (above)"
        status=1
    fi
    rm -rf "$home" "$run"
    exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

pointer_to() {  # pointer_to <x> <y>: moves the pointer there and returns once it is (xdotool's --sync
    # waits for a motion, which never comes when the pointer is there already: it gives up after 15 s)
    local X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    if [ "$X" != "$1" ] || [ "$Y" != "$2" ]; then xdotool mousemove --sync "$1" "$2"; fi
}

geometry() {  # geometry <window id>: sets X, Y (the client area's on the screen), WIDTH, HEIGHT
    # xwininfo, not xdotool getwindowgeometry: under jwm that adds the frame's offset twice.
    local info
    info=$(xwininfo -id "$1")
    X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/.*Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/.*Height: *//p' <<<"$info")
}

shot() {  # shot <window id> <file>
    geometry "$1"
    ffmpeg -loglevel error -y -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" -frames:v 1 "$2"
}

find_window() {  # find_window <name regex> <seconds>: prints the first window so named, waiting for it
    # xdotool's own --sync walk ends with an X error when a window (a closing pop-up) goes during
    # the walk; each try here is a fresh walk.
    local end=$((SECONDS + $2)) found
    while [ "$SECONDS" -le "$end" ]; do
        found=$(xdotool search --name "$1" 2>/dev/null | head -1)
        if [ -n "$found" ]; then echo "$found"; return 0; fi
        sleep 0.2
    done
    return 1
}

wait_until() {  # wait_until <what> <seconds> <command…>: until the command succeeds; says what it waited for
    local what=$1 seconds=$2 end=$((SECONDS + $2))
    shift 2
    until "$@" >/dev/null 2>&1; do
        if [ "$SECONDS" -ge "$end" ]; then echo "no $what within $seconds s" >&2; return 1; fi
        sleep 0.1
    done
}

settle() {  # settle <window id | screen> [seconds]: until the picture stops changing (two grabs alike)
    # The picture of a window that keeps moving (a playing video) is taken as it is at the end.
    local end=$((SECONDS + ${2:-5})) previous="" now area
    if [ "$1" = screen ]; then area=(-i "$DISPLAY"); else geometry "$1"; area=(-video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y"); fi
    while [ "$SECONDS" -le "$end" ]; do
        now=$(ffmpeg -loglevel error -f x11grab "${area[@]}" -frames:v 1 -f rawvideo - 2>/dev/null | md5sum)
        [ "$now" = "$previous" ] && return 0
        previous=$now
        sleep 0.1
    done
    echo "settle: the picture of $1 still changes" >&2
}

window_gone() {  # window_gone <name regex>: no window so named is mapped
    ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

visible_windows() {  # visible_windows <pid>: how many windows of the process are mapped
    xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l
}
more_windows() {  # more_windows <pid> <count>: more than that many windows of the process are mapped
    [ "$(visible_windows "$1")" -gt "$2" ]
}
windows_at_most() {  # windows_at_most <pid> <count>: no more than that many are mapped
    [ "$(visible_windows "$1")" -le "$2" ]
}
