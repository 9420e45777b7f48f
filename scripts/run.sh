#!/usr/bin/env bash
# Builds the agent and runs it. Arguments go to the agent unchanged; with none,
# asks for a password for the account "admin" so that nothing secret is
# written in a command line history.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh -DAGENT_TESTS=OFF
agent=build/src/cmd/app/agent
if [ $# -eq 0 ]; then
  read -rsp "Password for admin: " password
  echo
  exec "$agent" --username admin --password "$password"
fi
exec "$agent" "$@"
