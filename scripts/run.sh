#!/usr/bin/env bash
# Sets up, builds and starts Vorlane.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh
export CCACHE_DIR=${CCACHE_DIR:-$here/.ccache}
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -x build/release/src/vorlane ]; then
    exec build/release/src/vorlane "$@"
fi
echo "Vorlane is built (libraries, tests and benchmarks under build/release); it has no application window yet."
