#!/usr/bin/env bash
# Builds the agent and runs it; arguments go to the agent (e.g. --port 8080).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh -DAGENT_TESTS=OFF
exec build/src/cmd/app/agent "$@"
