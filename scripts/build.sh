#!/usr/bin/env bash
# Configures and builds into build/ (warnings are errors). Extra arguments go
# to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
"$(dirname "$0")/deps.sh"
cmake -S . -B build -DAGENT_WERROR=ON "$@" >/dev/null
cmake --build build -j"$(nproc)"
