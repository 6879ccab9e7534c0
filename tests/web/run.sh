#!/usr/bin/env bash
# The browser test: builds the site (tools/web.sh), installs the test's
# pinned puppeteer-core from its package-lock.json, and runs web_test.mjs
# in headless Chromium (Debian's chromium, or CW_CHROMIUM).
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/web.sh
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node tests/web/web_test.mjs build-web/site build-web/native/crayonwhirligig
