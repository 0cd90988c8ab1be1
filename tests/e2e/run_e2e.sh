#!/usr/bin/env bash
# Builds the e2e helper and runs the end-to-end cases against a Halvane.exe under Wine.
#   tests/e2e/run_e2e.sh [PATH/Halvane.exe] [driver options: -k PATTERN, --list, --artifacts DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
halvane="$root/build/windows/Halvane.exe"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then halvane="$(realpath -m "$1")"; shift; fi
helper="$("$root/tests/e2e/build_helper.sh")"
artifacts="$root/build/e2e/artifacts"  # screenshots of the last run's failed cases
rm -rf "$artifacts"
export PYTHONDONTWRITEBYTECODE=1
exec python3 "$root/tests/e2e/e2e.py" --halvane "$halvane" --helper "$helper" --artifacts "$artifacts" "$@"
