#!/usr/bin/env bash
# Every benchmark in one run, then docs/PERFORMANCE.md from its figures. About fifteen minutes.
#   tools/bench.sh [COMMIT]        COMMIT: what to measure, HEAD when not given
# Figures come from committed code only: COMMIT is taken out with git archive into
# build/bench/src, and this script runs again from there, so the program, the reference
# programs, the probes and the report are all the commit's; the working tree is never built.
# Builds into build/bench/ of its own, so it can run beside the other builds.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${BENCH_SRC:-}" ]; then
  commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
  today=$(git rev-parse --verify "${BENCH_TODAY:-c0499e7}^{commit}")
  out=$PWD/build/bench
  rm -rf "$out"
  mkdir -p "$out/src" "$out/today-src"
  git archive "$commit" | tar -x -C "$out/src"
  git archive "$today" | tar -x -C "$out/today-src"
  # The benchmark's own commits move when they are rebased; the program's last commit stays.
  BENCH_SRC=$out/src BENCH_OUT=$out BENCH_REPORT=$PWD/docs/PERFORMANCE.md \
    BENCH_COMMIT=$(git rev-parse --short "$commit") BENCH_TODAY=$(git rev-parse --short "$today") \
    BENCH_PROGRAM_COMMIT=$(git log -1 --format=%h "$commit" -- app engine feedback input settings shared res CMakeLists.txt cmake) \
    exec "$out/src/tools/bench.sh"
fi
out=$BENCH_OUT
tools/install_deps.sh valgrind libbenchmark-dev libxtst-dev
rounds=${BENCH_WINE_ROUNDS:-7} notches=${BENCH_WINE_NOTCHES:-30}
export LAUNCH_ROUNDS=${BENCH_LAUNCH_ROUNDS:-15}
export IDLE_SECONDS=${IDLE_SECONDS:-5}
results=$out/results
rm -rf "$results"
mkdir -p "$results"

echo "== building" >&2
cmake --preset windows -B "$out/windows" >/dev/null
cmake --build "$out/windows"
cmake -S bench/wine -B "$out/wine" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$out/wine"
cc -std=c11 -O2 -Wall -Wextra -Werror -D_POSIX_C_SOURCE=200809L -o "$out/xserver_probe" \
  bench/xserver_probe.c -lXtst -lX11
# The program as it was before the work on the wheel's speed: memory, launch and idle of today.
(cd "$out/today-src" && cmake --preset windows -B "$out/today" >/dev/null)
cmake --build "$out/today"
# Optimised as the shipped program is; -g only names the source files for callgrind.
cmake --preset sim -B "$out/sim" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \
  -DHALVANE_BENCH=ON >/dev/null
cmake --build "$out/sim" --target bench_driver micro_bench
driver=$out/sim/bench/bench_driver
exe=$out/windows/Halvane.exe

{
  echo "date $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "commit $BENCH_COMMIT"
  echo "program_commit $BENCH_PROGRAM_COMMIT"
  echo "today $BENCH_TODAY"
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
"$out/sim/bench/micro_bench" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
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
REQUESTS_DIR=$results/requests bench/wine_side_by_side.sh "$results/wine.txt" "$rounds" "$notches" "$out/wine" \
  "$out/xserver_probe" halvane="$exe" minimal="$out/wine/reference.exe" \
  complete="$out/wine/complete.exe" today="$out/today/Halvane.exe:light"

python3 bench/report.py "$results" "$BENCH_REPORT"
echo "wrote $BENCH_REPORT" >&2
