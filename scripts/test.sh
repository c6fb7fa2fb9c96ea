#!/usr/bin/env bash
# Sets up, builds and runs every test of Vorlane. Usage: scripts/test.sh [ctest arguments…]
# The desktop services the tests need (an X server with a window manager, a session bus with the
# accessibility bus, PulseAudio with null sinks) are started by scripts/test-services.sh around ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh
# ccache's own folder is kept across checkouts; paths below the checkout are hashed relative to it,
# so a fresh clone in another folder (as CI makes) still hits the cache.
export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=1
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec dbus-run-session -- bash scripts/test-services.sh ctest --test-dir build/release --output-on-failure \
    -j "$(nproc)" "$@"
