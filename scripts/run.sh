#!/usr/bin/env bash
# Sets up, builds and starts Vorlane.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh
# ccache's own folder is kept across checkouts; paths below the checkout are hashed relative to it,
# so a fresh clone in another folder (as CI makes) still hits the cache.
export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=1
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -x build/release/src/vorlane ]; then
    exec build/release/src/vorlane "$@"
fi
echo "Vorlane is built (libraries, tests and benchmarks under build/release); it has no application window yet."
