#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc, Debug, the preset asan in build-asan/) and runs the unit, widget and
# embedded-database tests under them. The embedded Firebird engine is not
# instrumented but runs inside the instrumented test process. The tests
# labelled server are left out: the test server is a separate process that
# cannot load the instrumented plug-ins.
#
# The preset's run-time options: leaks are checked at exit with the
# suppressions of tests/sanitizer/lsan.supp; undefined behaviour stops the
# test; intercept_tls_get_addr=0 because gcc 12's leak checker misreads the
# thread-local blocks of the libraries the engine loads and crashes at exit.
#
# QUILLORA_SANITIZE_LABELS overrides the labels run (a ctest -L expression).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -L "${QUILLORA_SANITIZE_LABELS:-unit|gui|db}"
