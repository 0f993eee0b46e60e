#!/usr/bin/env bash
# Builds the given test targets with ThreadSanitizer into ./build-tsan (or
# $TSAN_BUILD_DIR) and runs them; without arguments, the contract tests of
# the items, the image list and the worker threads, the export thread, the
# language downloads and the HTTP client (scripts/asan-check.sh runs the same
# list). A report of a race fails the run.
#   scripts/tsan-check.sh [test target...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TSAN_BUILD_DIR:-$here/build-tsan}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(tst_guardedvalue
           tst_intake tst_intakecancel tst_recognitionrun tst_conversionsession tst_ocrimgmodel tst_projectload_background tst_projectwrites
           tst_export_thread
           tst_downloadfilethread tst_languagedownloads tst_downloadcleanup
           tst_httpclient tst_checkupdate)
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIMG2TEXT_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)"

cd "$build"
export TSAN_OPTIONS="suppressions=$here/scripts/tsan.supp halt_on_error=0 ${TSAN_OPTIONS:-}"
regex="^($(IFS='|'; echo "${targets[*]}"))\$"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest -R "$regex" --output-on-failure
