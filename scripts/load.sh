#!/usr/bin/env bash
# A short load run on loopback: starts the built agent on a free port, logs in,
# drives the root route, a gated status route and a download with wrk for a few
# seconds each, and prints requests per second and the agent's resident
# memory before and after. Traffic stays on 127.0.0.1; every run is bounded.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/src/cmd/app/agent ] || scripts/build.sh -DAGENT_TESTS=OFF
for tool in wrk curl; do
  command -v "$tool" >/dev/null || {
    sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y -qq "$tool" >/dev/null
  }
done
seconds=${LOAD_SECONDS:-5}
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
build/src/cmd/app/agent --addr 127.0.0.1 --port "$port" --username admin --password "$password" \
  >/dev/null 2>&1 &
agent=$!
trap 'kill $agent 2>/dev/null' EXIT
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.05; done
rss() { awk '/VmRSS/{print $2 " kB"}' "/proc/$agent/status"; }
echo "resident memory when idle: $(rss)"
jar=$(mktemp)
curl -s -c "$jar" -d "{\"username\":\"admin\",\"password\":\"$password\"}" \
  "http://127.0.0.1:$port/api/action/login" >/dev/null
cookie="auth=$(awk '$6=="auth"{print $7}' "$jar")"
rm -f "$jar"
head -c 1048576 /dev/urandom > /tmp/agent-load-1MiB
for target in / /api/system/memory /fileserve/tmp/agent-load-1MiB; do
  echo "== GET $target"
  wrk -t2 -c32 -d"${seconds}s" -H "Cookie: $cookie" "http://127.0.0.1:$port$target" |
    grep -E 'Requests/sec|Transfer/sec|Non-2xx'
done
rm -f /tmp/agent-load-1MiB
echo "resident memory after the runs: $(rss)"
