#!/usr/bin/env bash
# Every test: static analysis, both Windows compilers, the soak, the simulated desktop with and
# without sanitizers, the release path, and the real Halvane.exe under Wine (the e2e test preset).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh
tools/analyse.sh
cmake --preset windows-clang >/dev/null
cmake --build --preset windows-clang
tools/soak.sh
cmake --preset sim-asan >/dev/null
cmake --build --preset sim-asan
ctest --preset sim-asan
cmake --preset windows >/dev/null
cmake --build --preset windows
python3 tools/release/test_release.py
cmake --preset sim >/dev/null
cmake --build --preset sim
ctest --preset sim
ctest --preset e2e
