#!/usr/bin/env bash
# The demo: Halvane.exe under Wine on a virtual display with a compositor, beside Wine's own
# programs; each step of its main road is saved as a numbered PNG under out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null
helper="$(tests/e2e/build_helper.sh)"
export PYTHONDONTWRITEBYTECODE=1
python3 tools/demo/demo.py --halvane build/windows/Halvane.exe --helper "$helper" --out out/demo
echo "screenshots: $(pwd)/out/demo/"
