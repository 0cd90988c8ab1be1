#!/usr/bin/env bash
# Every benchmark in one run, then docs/PERFORMANCE.md from its figures. About five minutes.
# Builds into build/bench/ of its own, so it can run beside the other builds.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh valgrind libbenchmark-dev
rounds=${BENCH_WINE_ROUNDS:-15} notches=${BENCH_WINE_NOTCHES:-30}
results=build/bench/results
rm -rf "$results"
mkdir -p "$results"

echo "== building" >&2
cmake --preset windows -B build/bench/windows >/dev/null
cmake --build build/bench/windows
cmake -S bench/wine -B build/bench/wine -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/bench/wine
# Optimised as the shipped program is; -g only names the source files for callgrind.
cmake --preset sim -B build/bench/sim -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \
  -DHALVANE_BENCH=ON >/dev/null
cmake --build build/bench/sim --target bench_driver micro_bench
driver=build/bench/sim/bench/bench_driver
exe=build/bench/windows/Halvane.exe

{
  echo "date $(date -u '+%Y-%m-%d %H:%M UTC')"
  measured="app engine feedback input res simwin bench CMakeLists.txt CMakePresets.json cmake"
  echo "commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)$(git diff --quiet HEAD -- $measured 2>/dev/null || echo ' (with uncommitted changes to the measured code)')"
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
  echo "wine_notches $notches"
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

echo "== 3: under Wine, beside the reference program" >&2
bench/wine_side_by_side.sh "$exe" build/bench/wine "$results/wine.txt" "$rounds" "$notches"

python3 bench/report.py "$results" docs/PERFORMANCE.md
echo "wrote docs/PERFORMANCE.md" >&2
