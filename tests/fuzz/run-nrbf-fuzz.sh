#!/usr/bin/env bash
# Builds the save-file reader's fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it for a bounded time, seeded with the reference save files. Exits non-zero when a crash is found.
#   tests/fuzz/run-nrbf-fuzz.sh [seconds]        (default 60)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz"
mkdir -p "$out/corpus" "$out/artifacts"
cxx=$(command -v clang++ || command -v clang++-14)
"$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" \
  "$root/tests/fuzz/nrbf_fuzz.cpp" \
  "$root/src/platform/io/Nrbf.cpp" "$root/src/platform/io/StringDictionary.cpp" "$root/src/platform/io/Files.cpp" \
  -lfmt -o "$out/nrbf_fuzz"
cp "$root"/tests/fixtures/save/*.bin "$out/corpus/"
cd "$out"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ./nrbf_fuzz -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 -artifact_prefix="$out/artifacts/" \
  "$out/corpus"
echo "nrbf fuzz: no crash in ${seconds} s"
