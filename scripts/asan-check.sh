#!/usr/bin/env bash
# Builds the given test targets with AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-asan (or $ASAN_BUILD_DIR) and runs
# them; without arguments, the same contract tests as scripts/tsan-check.sh:
# the items, the image list and the worker threads, the export thread, the
# language downloads and the HTTP client. Any report (a bad access, a leak in
# our code, undefined behaviour) fails the test that made it. Only the
# listed targets are built.
#   scripts/asan-check.sh [test target...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ASAN_BUILD_DIR:-$here/build-asan}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(tst_guardedvalue
           tst_intake tst_intakecancel tst_recognitionrun tst_conversionsession tst_ocrimgmodel tst_projectload_background tst_projectwrites
           tst_export_thread
           tst_downloadfilethread tst_languagedownloads tst_downloadcleanup
           tst_httpclient tst_checkupdate)
fi

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIMG2TEXT_BUILD_BENCH=OFF \
  "${launcher[@]}" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "${ASAN_JOBS:-$(nproc)}"

cd "$build"
# Whole stacks for allocations, so that a leak suppression can name the library
# that made the allocation even when that library has no frame pointers.
export ASAN_OPTIONS="fast_unwind_on_malloc=0 detect_leaks=1 abort_on_error=1 strict_init_order=1 detect_stack_use_after_return=1 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp print_suppressions=0 ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"
regex="^($(IFS='|'; echo "${targets[*]}"))\$"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest -R "$regex" --output-on-failure
