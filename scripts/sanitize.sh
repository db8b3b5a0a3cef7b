#!/usr/bin/env bash
# Builds the tests labelled memory with AddressSanitizer and
# UndefinedBehaviorSanitizer (gcc, Debug, the preset asan in build-asan/) and
# runs them: every unit test, and the widget and database tests of the
# platform layers, the key holder and its crypt plug-in, the data module, the
# records and the editor, and of the imports that read outside files
# (cmake/QuilloraTargets.cmake names them). The embedded Firebird engine is
# not instrumented but runs inside the instrumented test process. The tests
# labelled server are left out: the test server is a separate process that
# cannot load the instrumented plug-ins.
#
# The preset's run-time options: leaks are checked at exit with the
# suppressions of tests/sanitizer/lsan.supp; undefined behaviour stops the
# test; intercept_tls_get_addr=0 because gcc 12's leak checker misreads the
# thread-local blocks of the libraries the engine loads and crashes at exit.
#
# QUILLORA_SANITIZE_LABELS runs other labels (a ctest -L expression, such as
# "unit|gui|db" for every test but the server's); everything is built then.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan
# Every core: two of CTest's slots a core (cmake/QuilloraTargets.cmake).
slots=$(($(nproc) * 2))
if [ -n "${QUILLORA_SANITIZE_LABELS:-}" ]; then
  cmake --build --preset asan
  ctest --preset asan --parallel "$slots" -L "$QUILLORA_SANITIZE_LABELS" -LE server
else
  cmake --build --preset asan --target memory_tests
  ctest --preset asan --parallel "$slots" -L memory
fi
