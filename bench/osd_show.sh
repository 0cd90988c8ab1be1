#!/usr/bin/env bash
# The OSD's pixels under Wine for several builds in turn, in one run, on a display and a prefix of
# their own. Usage: osd_show.sh OSD_SHOW_EXE OUTER_ROUNDS INNER_ROUNDS NAME=EXE...
# bench/wine/osd_show.cpp measures each case (the box shown from hidden, moved to another window,
# a new text in place); this prints per build and case the median time from the request to the
# last change of the screen, how often the first changed picture was already the last one, how
# many times each settled picture (its background and white pixels) was seen, and per other build
# the min/median/max over the outer rounds of its median's ratio to the first build's.
set -euo pipefail
probe=$(realpath "$1"); outer=$2; inner=$3; shift 3

display=""
for n in 80 81 82 83 84 85 86 87 88 89; do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free display in :80-:89" >&2; exit 1; }
export DISPLAY=:$display WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d /tmp/halvane-osd-prefix.XXXXXX)
export WINEPREFIX
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
results=$(mktemp)
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$results"
}
trap cleanup EXIT
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
wineboot -i >/dev/null 2>&1
wineserver -p 2>/dev/null || true
wine reg add 'HKCU\Software\Halvane' /v Welcomed /t REG_DWORD /d 1 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

for round in $(seq "$outer"); do
  for build in "$@"; do
    name=${build%%=*}; exe=$(realpath "${build#*=}")
    wine "$probe" "$(winepath -w "$exe")" "$inner" | tr -d '\r' | sed "s/^/$round $name /" | tee -a "$results" >&2
  done
done

python3 - "$results" <<'PY'
import collections, statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if len(l.split()) == 8 and l.split()[4] != "-1"]
names = list(dict.fromkeys(r[1] for r in rows))
by = collections.defaultdict(list)
for rnd, name, case, _first, settled, same, box, white in rows:
    by[(name, case)].append((rnd, int(settled), int(same), (int(box), int(white))))
for case in ("shown", "moved", "text"):
    for name in names:
        v = by[(name, case)]
        pictures = collections.Counter(x[3] for x in v)
        print(f"{case} {name} settled_ms={statistics.median(x[1] for x in v) / 1000:.2f} "
              f"first_was_last={sum(x[2] for x in v)}/{len(v)} box_and_white_pixels={dict(pictures)}")
    for name in names[1:]:
        ratios = sorted(statistics.median(x[1] for x in by[(name, case)] if x[0] == r) /
                        statistics.median(x[1] for x in by[(names[0], case)] if x[0] == r)
                        for r in dict.fromkeys(x[0] for x in by[(name, case)]))
        print(f"{case} {name}/{names[0]} {ratios[0]:.2f} / {statistics.median(ratios):.2f} / {ratios[-1]:.2f}")
PY
