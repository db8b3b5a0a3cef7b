#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test. Widget tests run offscreen, so no display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci
# Every core: two of CTest's slots a core (cmake/QuilloraTargets.cmake).
ctest --preset ci --parallel "$(($(nproc) * 2))"
