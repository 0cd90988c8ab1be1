# ctest reads this only where a test preset's build folder does not exist yet, so that a first
# `ctest --preset ...` says what to build instead of passing or failing on nothing.
add_test(nothing_built_yet sh -c "printf '%s\\n' 'Nothing is built here yet. First:' '  for ctest --preset e2e:  cmake --preset windows && cmake --build --preset windows' '  for ctest --preset sim:  cmake --preset sim && cmake --build --preset sim' '  for ctest --preset sim-asan:  cmake --preset sim-asan && cmake --build --preset sim-asan'; exit 1")
