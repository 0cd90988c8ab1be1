#!/usr/bin/env bash
# The soak: 10 000 seeds of up to 200 events each over the simulated desktop, each played twice
# (20 000 sessions), one per core at a time, ending with
# "sessions: N, events: N, windows restored: N, failures: N".
# Arguments go to halvane_soak: --sessions N, --first-seed S, --events L, --jobs J, --replay SEED,
# --remember 1 (the memory of programs on: each program's remembered opacity given to its windows).
# Built optimised in build/soak: the same sessions as the debug build, six times faster.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh
cmake -S . -B build/soak -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build/soak --target halvane_soak >/dev/null
exec build/soak/tests/soak/halvane_soak "$@"
