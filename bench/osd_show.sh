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

results=$(mktemp)
. "$(dirname "$0")/wine_desktop.sh"
start_wine_desktop 80 osd "$results"
wine reg add 'HKCU\Software\Halvane' /v Welcomed /t REG_DWORD /d 1 /f >/dev/null 2>&1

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
