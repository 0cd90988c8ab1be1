#!/usr/bin/env bash
# Static analysis of the program sources (app/, engine/, feedback/, input/, settings/, shared/): clang-tidy with the
# checks in .clang-tidy, then cppcheck. Exits non-zero on any finding of either.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh clang-tidy cppcheck
cmake --preset sim >/dev/null || exit 1  # compile_commands.json, the flags clang-tidy compiles with
sources=(app/*.cpp engine/*.cpp feedback/*.cpp input/*.cpp settings/*.cpp shared/*.cpp)
status=0

echo "clang-tidy: ${#sources[@]} files"
clang-tidy -p build/sim --quiet "${sources[@]}" 2> >(grep -v "warnings generated\.$" >&2) || status=1

# Suppressed, with the reason:
#   cstyleCast     the program is plain C-style Win32 code; its casts are those of the Win32 idiom
#   constParameter HWND and the other handles are opaque pointer types: const on the pointee means nothing
#   resourceLeak in app/main.cpp: a second copy ends without closing the mutex handle, on purpose; the
#                  end of the process closes it, and closing it first would change nothing visible
echo "cppcheck: ${#sources[@]} files"
cppcheck --quiet --std=c++17 --language=c++ --library=windows -DUNICODE -D_UNICODE -I . -I simwin/include \
  --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
  --suppress=missingIncludeSystem --suppress=cstyleCast --suppress=constParameter \
  --suppress=resourceLeak:app/main.cpp "${sources[@]}" || status=1

if [ "$status" -eq 0 ]; then echo "analysis: no findings"; else echo "analysis: findings above"; fi
exit "$status"
