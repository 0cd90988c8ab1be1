#!/usr/bin/env bash
# Halvane.exe and the reference programs under Wine, side by side in one run, on a display and a
# prefix of their own, one program at a time, in rounds.
# Usage: wine_side_by_side.sh OUT_FILE ROUNDS NOTCHES TOOLS_DIR XSERVER_PROBE NAME=EXE[:light]...
# Each NAME=EXE is one program, measured in every round. A program marked :light only starts,
# idles and ends: its memory, launch and idle figures, no wheel. LAUNCH_ROUNDS rounds of starts
# alone come first. Writes lines "program round metric value":
#   launch_us, idle_us     probe.exe: CreateProcess to the main window, to waiting for input
#   rss_kb, anon_kb        /proc/PID/status once the program waits
#   wakeups                context switches of all its threads over IDLE_SECONDS of idling
#   notch_us, style_messages   probe.exe: SendInput notch to the alpha read back inside Wine
#   visible_us, flood*     bench/xserver_probe.c: XTest notch to the X server's opacity change
set -Eeuo pipefail
out=$1 rounds=$2 notches=$3 tools_dir=$(realpath "$4") xprobe=$(realpath "$5")
shift 5
trap 'echo "wine_side_by_side.sh: stopped at line $LINENO" >&2' ERR
idle_seconds=${IDLE_SECONDS:-5}
launch_rounds=${LAUNCH_ROUNDS:-0}
floods=${BENCH_FLOODS:-1024 4096}

. "$(dirname "$0")/wine_desktop.sh"
start_wine_desktop 90 bench

probe() { wine "$tools_dir/probe.exe" "$@" | tr -d '\r'; }

# The Unix process of a program started in this prefix (other prefixes run Halvane.exe too).
unix_pid() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2>/dev/null)" = "$1" ] || continue
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && { echo "${p#/proc/}"; return; }
  done
}

# Context switches of every thread of the process: each one a wake-up from its waits.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2} END {print n + 0}'
}

# The X server's view: a target window of the probe, timed from outside Wine.
xserver_round() {
  local target
  wine "$tools_dir/probe.exe" target >/dev/null 2>&1 &
  target=$!
  # shellcheck disable=SC2086
  "$xprobe" "Bench target" "$notches" $floods || echo "xserver_failed 1"
  probe close HalvaneBenchTarget >/dev/null
  wait "$target" || true
}

# One start and the resident memory once it waits; then, by mode, nothing more (launch), the
# wake-ups while it idles (light), or those and the wheel (full); and an orderly end.
measure() {
  local name=$1 exe=$2 mode=$3 round=$4 record=$5 class pid lines before
  class=$(class_of "$exe")
  lines=$(mktemp)
  # To a file, not a pipe: the started program inherits the probe's output and keeps it open.
  wine "$tools_dir/probe.exe" launch "$(winepath -w "$exe")" "$class" >"$lines.launch" ||
    { echo "$name round $round: the probe could not start it:" >&2; cat "$lines.launch" >&2; exit 1; }
  tr -d '\r' <"$lines.launch" | sed -n 's/^\(launch_us\|idle_us\) /\1 /p' >"$lines"
  sleep 0.5
  pid=$(unix_pid "$(basename "$exe")")
  [ -n "$pid" ] || { echo "no Unix process for $exe" >&2; exit 1; }
  awk '/^VmRSS:/ {print "rss_kb", $2} /^RssAnon:/ {print "anon_kb", $2}' "/proc/$pid/status" >>"$lines"
  if [ "$mode" != launch ]; then
    before=$(switches "$pid")
    sleep "$idle_seconds"
    echo "wakeups $(( $(switches "$pid") - before ))" >>"$lines"
  fi
  if [ "$mode" = full ]; then
    { probe wheel "$notches" || echo "wheel_failed 1"; } |
      sed -n 's/^\(notch_us\|style_messages\|wheel_failed\) /\1 /p' >>"$lines"
    xserver_round >>"$lines"
  fi
  probe close "$class" >/dev/null
  sed "s/^/$name $round /" "$lines" >>"$record"
  rm -f "$lines" "$lines.launch"
}

# The main window class of each program, which the probe waits for and closes.
class_of() {
  case "$(basename "$1")" in
    reference.exe) echo HalvaneReference ;;
    complete.exe) echo HalvaneComplete ;;
    *) echo HalvaneMain ;;
  esac
}

programs=("$@")
# One round: every program once, in the order given or, every other round, turned round, so
# drift on the shared machine falls on all alike. launch_only: start and memory, nothing more.
run_round() {
  local round=$1 record=$2 launch_only=$3 i entry name exe mode
  for ((i = 0; i < ${#programs[@]}; i++)); do
    entry=${programs[i]}
    [ $((round % 2)) -eq 1 ] || entry=${programs[${#programs[@]} - 1 - i]}
    name=${entry%%=*} exe=${entry#*=} mode=full
    case "$exe" in *:light) mode=light exe=${exe%:light} ;; esac
    [ "$launch_only" = 0 ] || mode=launch
    measure "$name" "$(realpath "$exe")" "$mode" "$round" "$record"
  done
}

: >"$out"
# Warm-up, not recorded: disk cache, Halvane's first-run balloon and registry value.
run_round 1 /dev/null 1
# Start-up is the noisiest figure and the cheapest to take: rounds of their own for it.
for round in $(seq "$launch_rounds"); do
  run_round "$round" "$out" 1
  echo "wine launch round $round/$launch_rounds done" >&2
done
for round in $(seq $((launch_rounds + 1)) $((launch_rounds + rounds))); do
  run_round "$round" "$out" 0
  echo "wine round $((round - launch_rounds))/$rounds done" >&2
done

# Wine server requests per notch: the server restarted with its request trace, each program on
# its own, single notches only. REQUESTS_DIR gets NAME.txt from bench/requests_per_notch.py.
if [ -n "${REQUESTS_DIR:-}" ]; then
  trace_floods=$floods
  floods=""
  for entry in "${programs[@]}"; do
    case "$entry" in *:light) continue ;; esac
    name=${entry%%=*} exe=$(realpath "${entry#*=}")
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wineserver -f -d1 2>"$REQUESTS_DIR/$name.trace" &
    server=$!
    wine "$tools_dir/probe.exe" launch "$(winepath -w "$exe")" "$(class_of "$exe")" >/dev/null
    sleep 0.5
    xserver_round >/dev/null
    probe close "$(class_of "$exe")" >/dev/null
    wineserver -k 2>/dev/null || true
    wait "$server" || true
    python3 "$(dirname "$0")/requests_per_notch.py" "$REQUESTS_DIR/$name.trace" >"$REQUESTS_DIR/$name.txt" ||
      rm -f "$REQUESTS_DIR/$name.txt"
    rm -f "$REQUESTS_DIR/$name.trace"
  done
  floods=$trace_floods
fi
