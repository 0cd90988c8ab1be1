#!/usr/bin/env bash
# Every test: the simulated desktop and the real Halvane.exe under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
cmake --preset sim >/dev/null
cmake --build --preset sim
ctest --preset sim
