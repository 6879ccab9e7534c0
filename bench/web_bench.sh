#!/usr/bin/env bash
# The browser build's figures: site size, first frame, idle CPU, measured in
# headless Chromium (bench/web_bench.mjs). Builds the site first.
#
#   bench/web_bench.sh [SECONDS]    (default 10 s of idle)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/web.sh >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node bench/web_bench.mjs build-web/site "${1:-10}"
