#!/usr/bin/env bash
# The browser test: builds the site (tools/web.sh), installs the test's
# pinned puppeteer-core from its package-lock.json, and runs web_test.mjs
# in headless Chromium (Debian's chromium, or CW_CHROMIUM).
set -euo pipefail
cd "$(dirname "$0")/../.."

# After tools/check.sh's own build, its disks and script host serve.
if [ -z "${CW_NATIVE_BUILD:-}" ] && [ -f build/build.ninja ]; then
  export CW_NATIVE_BUILD=build
fi
tools/web.sh
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node tests/web/web_test.mjs build-web/site "${CW_NATIVE_BUILD:-build-web/native}/crayonwhirligig"
node tests/web/speech_test.mjs build-web/site
