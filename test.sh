#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then every test once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the file-reader fuzzers when clang is there.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
# The test programs share their heavy headers through precompiled ones (see tests/CMakeLists.txt).
# Every build here treats warnings as errors (run.sh does not: a newer compiler must not stop a user's build).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVE_PRECOMPILED_HEADERS=ON -DKELVE_WARNINGS_AS_ERRORS=ON
cmake --build build

export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
# The chart tests need an X display: Xvfb when none is set.
run_tests() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest "$@"
  else
    ctest "$@"
  fi
}
run_tests --test-dir build --output-on-failure -j2

# --- Sanitizers: every test, the window and chart ones on the X display --------------------------
san_flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# -O1 -g1 keeps the build short and the reports readable (asserts stay on); the tests' own sources,
# most of the build, are not optimised.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVE_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS="$san_flags" -DCMAKE_EXE_LINKER_FLAGS="$san_flags" \
  -DKELVE_PRECOMPILED_HEADERS=ON -DKELVE_TEST_COMPILE_OPTIONS=-O0 -DKELVE_WARNINGS_AS_ERRORS=ON
cmake --build build-asan
# The logger is never destroyed on purpose; leak checking would only report it.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_tests --test-dir build-asan --output-on-failure -j2 --timeout 600

# --- Fuzzers of the survey-file, positions-CSV, update-manifest and KML readers -----------------
# clang++ with its libFuzzer runtime: a one-line fuzzer must link.
fuzz_probe=$(mktemp -d)
if command -v clang++ >/dev/null 2>&1 &&
   echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
     clang++ -fsanitize=fuzzer,address -x c++ - -o "$fuzz_probe/probe" >/dev/null 2>&1; then
  fuzz_flags="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF -DKELVE_BUILD_BENCHMARKS=OFF -DKELVE_BUILD_FUZZERS=ON -DCMAKE_CXX_FLAGS="$fuzz_flags" \
    -DKELVE_WARNINGS_AS_ERRORS=ON
  cmake --build build-fuzz --target survey_file_fuzzer positions_csv_fuzzer update_manifest_fuzzer kml_reader_fuzzer fuzz_seed_surveys
  work=build-fuzz/run
  rm -rf "$work"
  mkdir -p "$work/seeds/survey" "$work/corpus/survey" "$work/corpus/csv" "$work/corpus/manifest" "$work/corpus/kml" "$work/artifacts"
  build-fuzz/fuzz/fuzz_seed_surveys "$work/seeds/survey"
  # A crash, a time-out or running out of memory ends the fuzzer with a failure, and this script with it.
  fuzz_options=(-max_total_time=30 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/")
  build-fuzz/fuzz/survey_file_fuzzer "${fuzz_options[@]}" "$work/corpus/survey" "$work/seeds/survey"
  build-fuzz/fuzz/positions_csv_fuzzer "${fuzz_options[@]}" "$work/corpus/csv" fuzz/corpus/csv
  build-fuzz/fuzz/update_manifest_fuzzer "${fuzz_options[@]}" "$work/corpus/manifest" fuzz/corpus/manifest
  build-fuzz/fuzz/kml_reader_fuzzer "${fuzz_options[@]}" "$work/corpus/kml" fuzz/corpus/kml
else
  echo "clang++ with libFuzzer not found: the fuzzers are skipped"
fi
rm -rf "$fuzz_probe"
