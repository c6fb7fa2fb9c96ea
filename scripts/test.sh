#!/usr/bin/env bash
# Sets up, builds and runs every test of Vorlane. Usage: scripts/test.sh [ctest arguments…]
# The desktop services the tests need (an X server with a window manager, a session bus with the
# accessibility bus, PulseAudio with null sinks) are started by scripts/test-services.sh around ctest;
# the tests that drive the screen, the keyboard or the sound server start a desktop of their own
# (scripts/test-services.sh --private) and run in parallel with the rest.
# At the end it prints how long the set-up, the build and the tests took, with the machine's load.
# VORLANE_JOBS sets the jobs of the build (default: the cores this process may use), VORLANE_TEST_JOBS
# those of ctest (default: as many, twice as many on one or two cores).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=${VORLANE_JOBS:-$(nproc)}
# On two cores the tests left half the processor idle, waiting for a window, the sound server, a file
# or a picture to settle: there twice as many tests as cores ran faster (24.5 → 19.8 min). On eight
# cores the desktops beside each other cost more than the waits (-j 16: 8.4 min, -j 8: 7.3 min).
# Those that measure real time run alone either way.
if [ "$jobs" -le 2 ]; then test_jobs=$((jobs * 2)); else test_jobs=$jobs; fi
test_jobs=${VORLANE_TEST_JOBS:-$test_jobs}

times=()
step_start=$SECONDS
step() {  # step <name>: closes the step that ran since the last call
    local took=$((SECONDS - step_start))
    times+=("$(printf '%-7s %3d min %02d s   load %s' "$1" $((took / 60)) $((took % 60)) \
        "$(cut -d' ' -f1-3 /proc/loadavg)")")
    step_start=$SECONDS
}
ctest_log=$(mktemp)
report() {
    local status=$?
    step "${current:-?}"
    echo
    echo "scripts/test.sh on $(nproc) core(s), $jobs build job(s), $test_jobs test job(s):"
    printf '  %s\n' "${times[@]}"
    # ctest's closing lines again, so that they still close the output.
    if [ -s "$ctest_log" ]; then
        echo
        sed -n '/^[0-9]*% tests passed/,$p' "$ctest_log"
    fi
    rm -f "$ctest_log"
    exit "$status"
}
trap report EXIT

current=set-up
bash scripts/setup.sh
# ccache's own folder is kept across checkouts; paths below the checkout are hashed relative to it,
# so a fresh clone in another folder (as CI makes) still hits the cache.
export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=1
# One build fills about 4 GB of cache (ccache's default limit is 5 GB): room for two trees at once.
ccache --max-size=10G >/dev/null
cmake --preset release >/dev/null
step set-up

current=build
cmake --build --preset release -j "$jobs"
step build

current=tests
dbus-run-session -- bash scripts/test-services.sh ctest --test-dir build/release --output-on-failure \
    -j "$test_jobs" "$@" | tee "$ctest_log"
