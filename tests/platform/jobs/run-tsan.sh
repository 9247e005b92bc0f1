#!/usr/bin/env bash
# Builds the job-system and dent-job tests with ThreadSanitizer (build/tsan) and runs them.
# Usage: tests/platform/jobs/run-tsan.sh [extra ctest/gtest arguments are not taken]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build="$root/build/tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWRK_SANITIZE=OFF -DWRK_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
targets=(jobs_tests)
[ -f "$root/tests/damage/CMakeLists.txt" ] && targets+=(damage_deform_tests)
cmake --build "$build" -j"${JOBS:-4}" --target "${targets[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/platform/jobs/tsan.supp"
"$build/tests/platform/jobs/jobs_tests"
if [ -x "$build/tests/damage/damage_deform_tests" ]; then
  WRK_SOURCE_DIR="$root" "$build/tests/damage/damage_deform_tests"
fi
