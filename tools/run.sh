#!/usr/bin/env bash
# Builds Halvane.exe and starts it: under Wine on this display, or the demo when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
if [ -z "${DISPLAY:-}" ]; then
  exec tools/demo.sh
fi
export WINEDEBUG=-all
exec wine build/windows/Halvane.exe
