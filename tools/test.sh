#!/usr/bin/env bash
# Every test: static analysis, both Windows compilers, the soak, the simulated desktop with and
# without sanitizers, the release path, and the real Halvane.exe under Wine (the e2e test preset).
# Quiet while things pass: a line as each stage starts, each e2e case's line as it ends, a table
# at the end. A stage that fails prints its whole output. Every stage's output is kept in
# build/test-logs/STAGE.log.
set -uo pipefail
cd "$(dirname "$0")/.."
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
rows=()
failed=()

build_preset() { cmake --preset "$1" && cmake --build --preset "$1"; }

# The count a stage's output ends with; the e2e stage runs the driver more than once (the long menu
# on a second screen size), and its counts "N cases, M failed" add up.
last_count() {
  if [ "$1" = e2e ]; then
    awk '{ cases += $1; failed += $3 } END { if (NR) print cases " cases, " failed " failed" }'
  else
    tail -n 1
  fi
}

# stage NAME NEEDS COUNT SHOW COMMAND...: runs COMMAND unless the stage NEEDS failed ("-" for none).
# COUNT is a sed -E expression that prints the stage's count from its output; lines matching the
# extended regex SHOW ("" for none) are printed as they come. ctest's verbose "N: " prefix is dropped.
stage() {
  local name=$1 needs=$2 count=$3 show=$4 log=$logs/$1.log started=$SECONDS status=0 result number
  shift 4
  if [ "$needs" != - ] && [[ " ${failed[*]} " == *" $needs "* ]]; then
    rows+=("$name|skipped|$needs failed|0")
    failed+=("$name")
    echo "== $name: skipped, $needs failed"
    return
  fi
  echo "== $name: $*"
  if [ -n "$show" ]; then
    "$@" 2>&1 | tee "$log" | sed -u -n -E "s/^[0-9]+: //; /$show/s/^/   /p"
    status=${PIPESTATUS[0]}
  else
    "$@" >"$log" 2>&1 || status=$?
  fi
  number=$(sed -E 's/^[0-9]+: //' "$log" | sed -n -E "$count" | last_count "$name")
  if [ "$status" -eq 0 ]; then
    result=ok
  else
    result="failed ($status)"
    failed+=("$name")
    echo "---- $name failed with exit code $status; its output ($log):"
    cat "$log"
    echo "---- end of $name"
  fi
  rows+=("$name|$result|$number|$((SECONDS - started))")
}

CTEST_COUNT='s/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\2 tests, \1 failed/p'
NINJA_COUNT='s/^\[([0-9]+)\/[0-9]+\] .*/\1 build steps/p'
stage set-up - 's/^installing: (.*)/installed: \1/p' "" tools/install_deps.sh
if [ ${#failed[@]} -gt 0 ]; then exit 1; fi
stage analysis - 's/^clang-tidy: ([0-9]+ files)$/\1/p' "" tools/analyse.sh
stage windows-clang - "$NINJA_COUNT" "" build_preset windows-clang
stage soak - 's/^sessions: ([0-9]+), .*failures: ([0-9]+)$/\1 sessions, \2 failed/p' "" tools/soak.sh
stage sim-asan-build - "$NINJA_COUNT" "" build_preset sim-asan
stage sim-asan sim-asan-build "$CTEST_COUNT" "" ctest --preset sim-asan
stage windows - "$NINJA_COUNT" "" build_preset windows
stage release windows 's/^Ran ([0-9]+ tests?) in .*/\1/p' "" python3 tools/release/test_release.py
stage sim-build - "$NINJA_COUNT" "" build_preset sim
stage sim sim-build "$CTEST_COUNT" "" ctest --preset sim
# The e2e driver's case lines: "ok   NAME (S s)", "FAIL NAME (S s)" and the failure's indented lines.
stage e2e windows 's/^([0-9]+) passed, ([0-9]+) failed$/\1 cases, \2 failed/p' '^(ok   |FAIL |     )' \
  ctest --preset e2e

echo
printf '%-15s %-12s %-28s %8s\n' stage result count seconds
for row in "${rows[@]}"; do
  IFS='|' read -r name result number seconds <<<"$row"
  printf '%-15s %-12s %-28s %8s\n' "$name" "$result" "${number:--}" "$seconds"
done
printf '%-15s %-12s %-28s %8s\n' all "$([ ${#failed[@]} -eq 0 ] && echo ok || echo failed)" \
  "${#failed[@]} of ${#rows[@]} stages failed" "$SECONDS"
[ ${#failed[@]} -eq 0 ]
