#!/usr/bin/env bash
# Every benchmark in one run, then docs/PERFORMANCE.md from its figures. About fifteen minutes.
# Builds into build/bench/ of its own, so it can run beside the other builds.
# Figures come from committed code only: with uncommitted changes to what is measured it stops,
# unless BENCH_UNCOMMITTED=1, and then it writes build/bench/results/PERFORMANCE.md, marked as
# such, and leaves docs/PERFORMANCE.md alone.
set -euo pipefail
cd "$(dirname "$0")/.."
measured="app engine feedback input res simwin bench :!bench/findings.md tools/bench.sh CMakeLists.txt
  CMakePresets.json cmake"
# shellcheck disable=SC2086
uncommitted=$(git status --porcelain -- $measured)
report=docs/PERFORMANCE.md
if [ -n "$uncommitted" ]; then
  if [ "${BENCH_UNCOMMITTED:-0}" != 1 ]; then
    echo "uncommitted changes to the measured code; commit them, or BENCH_UNCOMMITTED=1 for a trial:" >&2
    echo "$uncommitted" >&2
    exit 1
  fi
  report=build/bench/results/PERFORMANCE.md
fi
tools/install_deps.sh valgrind libbenchmark-dev libxtst-dev
rounds=${BENCH_WINE_ROUNDS:-7} notches=${BENCH_WINE_NOTCHES:-30}
export LAUNCH_ROUNDS=${BENCH_LAUNCH_ROUNDS:-15}
# The program as it was before the work on the wheel's speed: memory, launch and idle of today.
today=${BENCH_TODAY:-c0499e7}
export IDLE_SECONDS=${IDLE_SECONDS:-5}
results=build/bench/results
rm -rf "$results"
mkdir -p "$results"

echo "== building" >&2
cmake --preset windows -B build/bench/windows >/dev/null
cmake --build build/bench/windows
cmake -S bench/wine -B build/bench/wine -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/bench/wine
cc -std=c11 -O2 -Wall -Wextra -Werror -D_POSIX_C_SOURCE=200809L -o build/bench/xserver_probe \
  bench/xserver_probe.c -lXtst -lX11
rm -rf build/bench/today-src
mkdir -p build/bench/today-src
git archive "$today" | tar -x -C build/bench/today-src
(cd build/bench/today-src && cmake --preset windows -B ../today >/dev/null)
cmake --build build/bench/today
# Optimised as the shipped program is; -g only names the source files for callgrind.
cmake --preset sim -B build/bench/sim -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \
  -DHALVANE_BENCH=ON >/dev/null
cmake --build build/bench/sim --target bench_driver micro_bench
driver=build/bench/sim/bench/bench_driver
exe=build/bench/windows/Halvane.exe

{
  echo "date $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "commit $(git rev-parse --short HEAD)"
  echo "uncommitted $([ -n "$uncommitted" ] && echo yes || echo no)"
  echo "today $(git rev-parse --short "$today")"
  echo "cpu $(lscpu | sed -n 's/^Model name: *//p' | head -1)"
  echo "cores $(nproc)"
  echo "memory $(awk '/^MemTotal:/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)"
  echo "os $(. /etc/os-release && echo "$PRETTY_NAME")"
  echo "kernel $(uname -r)"
  echo "wine $(wine --version)"
  echo "valgrind $(valgrind --version)"
  echo "gxx $(g++ --version | head -1)"
  echo "mingw $(x86_64-w64-mingw32-g++-posix --version | head -1)"
  echo "benchmark $(dpkg-query -W -f='${Version}' libbenchmark-dev)"
  echo "wine_rounds $rounds"
  echo "launch_rounds $LAUNCH_ROUNDS"
  echo "wine_notches $notches"
  echo "idle_seconds $IDLE_SECONDS"
} >"$results/machine.txt"
"$driver" list | awk -F'\t' '{print $1 " " $3}' >"$results/labels.txt"

echo "== 1, 4: instructions per call (callgrind)" >&2
bench/callgrind_all.sh "$driver" . "$results/callgrind.txt"

echo "== 1, 4: Google Benchmark" >&2
build/bench/sim/bench/micro_bench --benchmark_repetitions=5 --benchmark_min_time=0.2 \
  --benchmark_report_aggregates_only=true --benchmark_out="$results/micro_bench.json" \
  --benchmark_out_format=json >&2

echo "== 2: the executable" >&2
{
  echo "size_bytes $(stat -c %s "$exe")"
  x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: /import /p'
  echo "icon_images $(wrestool -l --type=3 "$exe" | wc -l)"
  echo "icon_groups $(wrestool -l --type=14 "$exe" | wc -l)"
  echo "symbols $(x86_64-w64-mingw32-objdump -t "$exe" | grep -q '^no symbols' && echo none || echo present)"
} >"$results/exe.txt"

echo "== 3: under Wine, beside the reference programs" >&2
mkdir -p "$results/requests"
REQUESTS_DIR=$results/requests bench/wine_side_by_side.sh "$results/wine.txt" "$rounds" "$notches" build/bench/wine \
  build/bench/xserver_probe halvane="$exe" minimal=build/bench/wine/reference.exe \
  complete=build/bench/wine/complete.exe today=build/bench/today/Halvane.exe:light

python3 bench/report.py "$results" "$report"
echo "wrote $report" >&2
