#!/usr/bin/env bash
# Halvane.exe and the reference program under Wine, side by side in one run, on a display and a
# prefix of their own. Usage: wine_side_by_side.sh HALVANE_EXE TOOLS_DIR OUT_FILE [ROUNDS NOTCHES]
# Writes lines "program metric value": launch_us, idle_us, rss_kb, anon_kb, notch_us, and
# style_messages (sent to the probe's window during one round's notches).
set -euo pipefail
halvane_exe=$(realpath "$1"); tools_dir=$(realpath "$2"); out=$3
rounds=${4:-9}; notches=${5:-50}

display=""
for n in 90 91 92 93 94 95 96 97 98 99; do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free display in :90-:99" >&2; exit 1; }

# No Mono or Gecko: a fresh prefix would otherwise offer to download them.
export DISPLAY=:$display WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d /tmp/halvane-bench-prefix.XXXXXX)
export WINEPREFIX
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

wineboot -i >/dev/null 2>&1
wineserver -p 2>/dev/null || true  # already up after wineboot: exits 2, which is fine

probe() { wine "$tools_dir/probe.exe" "$@" | tr -d '\r'; }

# The Unix process of a program started in this prefix (other prefixes run Halvane.exe too).
unix_pid() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2>/dev/null)" = "$1" ] || continue
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && { echo "${p#/proc/}"; return; }
  done
}

# One start, the resident memory once it is idle, the wheel notches, and an orderly end.
measure() {
  local name=$1 exe=$2 class=$3 comm=$4 record=$5 pid lines
  lines=$(mktemp)
  # To a file, not a pipe: the started program inherits the probe's output and keeps it open.
  wine "$tools_dir/probe.exe" launch "$(winepath -w "$exe")" "$class" >"$lines.launch"
  tr -d '\r' <"$lines.launch" | sed -n "s/^\(launch_us\|idle_us\) /$name \1 /p" >"$lines"
  sleep 0.5
  pid=$(unix_pid "$comm")
  [ -n "$pid" ] || { echo "no Unix process for $comm" >&2; exit 1; }
  awk -v n="$name" '/^VmRSS:/ {print n, "rss_kb", $2} /^RssAnon:/ {print n, "anon_kb", $2}' \
    "/proc/$pid/status" >>"$lines"
  probe wheel "$notches" | sed -n "s/^\(notch_us\|style_messages\) /$name \1 /p" >>"$lines"
  probe close "$class" >/dev/null
  cat "$lines" >>"$record"
  rm -f "$lines" "$lines.launch"
}

halvane() { measure halvane "$halvane_exe" HalvaneMain Halvane.exe "$1"; }
reference() { measure reference "$tools_dir/reference.exe" HalvaneReference reference.exe "$1"; }

: >"$out"
# Warm-up, not recorded: disk cache, Halvane's first-run balloon and registry value.
halvane /dev/null
reference /dev/null
for round in $(seq "$rounds"); do
  # Alternate which goes first, so drift on the shared machine falls on both alike.
  if [ $((round % 2)) -eq 1 ]; then halvane "$out"; reference "$out"
  else reference "$out"; halvane "$out"; fi
  echo "wine round $round/$rounds done" >&2
done
