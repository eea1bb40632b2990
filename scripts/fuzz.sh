#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz and runs each for a bounded time: scripts/fuzz.sh [seconds per target].
# Exits non-zero when a target crashes or a sanitizer reports.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-${FUZZ_SECONDS:-30}}"
targets=(fuzz_txp fuzz_bip fuzz_ini fuzz_calib fuzz_unit_ini fuzz_colour_eval fuzz_jdg fuzz_module_file fuzz_colour_file fuzz_cmp fuzz_xy fuzz_basic_cmp fuzz_specan_ini fuzz_aq3545_replies fuzz_flash_timetable fuzz_flash_procedure fuzz_dazu_aux fuzz_wt210_reply fuzz_absorption_table fuzz_glowmod_qua fuzz_flash_gte fuzz_flash_cmp fuzz_bandview_spa fuzz_standard_led)
# The deliverables are shared libraries that must not leave symbols undefined: with clang
# they take the sanitizer runtime as a shared library too.
runtime="$(dirname "$(clang -print-file-name=libclang_rt.asan-x86_64.so)")"
link="-shared-libasan -Wl,-rpath,$runtime"
# Optimised lightly (the targets run faster) and with line tables only.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  -DORVEX_BUILD_BENCH=OFF -DORVEX_BUILD_TESTS=ON -DORVEX_SANITIZE=address,undefined,float-cast-overflow \
  -DORVEX_FUZZ=ON -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_EXE_LINKER_FLAGS="$link" >/dev/null
cmake --build build-fuzz --parallel "${JOBS:-$(nproc)}" --target "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp"
status=0
for t in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$t"
  mkdir -p "$corpus" "build-fuzz/artifacts/$t"
  echo "== $t (${seconds}s)"
  # Each target's seeds sit in a folder named after it under tests/.
  seeds="$(find tests -type d -path "*/fuzz/seeds/$t" | head -n 1)"
  # A target that loads modules sits beside them, in its test folder's bin.
  bin="build-fuzz/tests/bin/$t"
  [ -x "$bin" ] || bin="$(find build-fuzz/tests -type f -name "$t" -perm -u+x | head -n 1)"
  if ! "$bin" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="build-fuzz/artifacts/$t/" "$corpus" ${seeds:+"$seeds"}; then
    echo "== $t failed: see build-fuzz/artifacts/$t/" >&2
    status=1
  fi
done
exit "$status"
