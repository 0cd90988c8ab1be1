#!/usr/bin/env bash
# Instructions per call of every case, under callgrind. Usage: callgrind_all.sh DRIVER REPO OUT_FILE
# Writes one line per case: name, tab, the JSON of callgrind_cost.py.
set -euo pipefail
driver=$(realpath "$1"); repo=$(realpath "$2"); out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
few=10 many=110
: >"$out"
"$driver" list | while IFS=$'\t' read -r name measured _; do
  for n in $few $many; do
    valgrind --tool=callgrind --toggle-collect="$measured(*" --callgrind-out-file="$work/$name.$n.out" \
      "$driver" "$name" "$n" >/dev/null 2>"$work/$name.$n.log" || { cat "$work/$name.$n.log" >&2; exit 1; }
  done
  printf '%s\t%s\n' "$name" "$(python3 "$repo/bench/callgrind_cost.py" "$repo" \
    "$work/$name.$few.out" $few "$work/$name.$many.out" $many)" >>"$out"
done
