#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once as a normal build, and once
# built with AddressSanitizer and UndefinedBehaviorSanitizer, float-to-integer overflow
# included (any report fails the run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$jobs"
# The installed tree, moved elsewhere, runs on its own.
scripts/install_check.sh build

# Not optimised and with line tables only: the checks are the same, the build is much shorter
# (the tests run somewhat longer).
scripts/build.sh build-asan -DORVEX_SANITIZE=address,undefined,float-cast-overflow -DORVEX_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 -g1"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs"

# The file and ini readers under libFuzzer, for a bounded time each.
scripts/fuzz.sh "${FUZZ_SECONDS:-15}"
