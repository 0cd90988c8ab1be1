#!/usr/bin/env bash
# Builds the e2e helper and runs the end-to-end cases against a Halvane.exe under Wine.
#   tests/e2e/run_e2e.sh [PATH/Halvane.exe] [driver options: -k PATTERN, --list, --artifacts DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
halvane="$root/build/windows/Halvane.exe"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then halvane="$(realpath -m "$1")"; shift; fi

# Say what is missing in one go rather than failing later on a path or a command.
missing=()
for tool in wine Xvfb xdotool x86_64-w64-mingw32-g++-posix cmake ninja python3; do
  command -v "$tool" >/dev/null || missing+=("the command $tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  printf 'e2e: missing %s\n' "${missing[@]}"
  echo "e2e: tools/install_deps.sh installs them"
fi
listing=false
for argument in "$@"; do [ "$argument" != --list ] || listing=true; done
if [ ! -f "$halvane" ] && ! $listing; then
  echo "e2e: no Halvane.exe at $halvane"
  echo "e2e: build it with: cmake --preset windows && cmake --build --preset windows"
  echo "e2e: or name another: tests/e2e/run_e2e.sh PATH/Halvane.exe"
  missing+=("$halvane")
fi
[ ${#missing[@]} -eq 0 ] || exit 2

helper="$("$root/tests/e2e/build_helper.sh")"
artifacts="$root/build/e2e/artifacts"  # screenshots of the last run's failed cases
rm -rf "$artifacts"
export PYTHONDONTWRITEBYTECODE=1
exec python3 -u "$root/tests/e2e/e2e.py" --halvane "$halvane" --helper "$helper" --artifacts "$artifacts" "$@"
