#!/usr/bin/env bash
# Builds the thread-heavy suites with ThreadSanitizer into build-tsan and runs each of them
# several times in a row (6 unless told): any report fails the run. Reports that lie wholly
# inside Qt or the system's libraries (not built with the sanitizer, so their own locks and
# atomics are invisible to it) are suppressed by tsan.supp beside this script.
#   scripts/tsan.sh [runs]        JOBS: build jobs (default: the processors)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-6}"
suites=(test_basic_host test_colour_host test_framework_host test_device_host
        test_dazu_instruments test_auxdev test_delaydev test_movedrv test_lumivolt_host
        test_dazu_set test_dazu_results)
start=$(date +%s)

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_SANITIZE=thread -DORVEX_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" >/dev/null
cmake --build build-tsan --parallel "${JOBS:-$(nproc)}" --target "${suites[@]}"
built=$(date +%s)

export QT_QPA_PLATFORM=offscreen
# halt_on_error: the first report ends the suite with a failure; the suppressions name only
# the libraries the sanitizer cannot see into.
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:halt_on_error=1:exitcode=66:second_deadlock_stack=1:history_size=4"
pattern="^($(IFS='|'; echo "${suites[*]}"))\$"
ctest --test-dir build-tsan -R "$pattern" --output-on-failure --repeat "until-fail:$runs" --parallel 3
end=$(date +%s)
echo "tsan: build $((built - start)) s, $runs runs of ${#suites[@]} suites $((end - built)) s"
