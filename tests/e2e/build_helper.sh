#!/usr/bin/env bash
# Builds the e2e helper (helper.exe, MinGW-w64) into build/e2e/helper and prints its path.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/e2e/helper"
cmake -S "$root/tests/e2e/helper" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
echo "$build/helper.exe"
