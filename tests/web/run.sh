#!/usr/bin/env bash
# The browser test: builds the site (tools/web.sh), installs the test's
# pinned puppeteer-core from its package-lock.json, and runs web_test.mjs
# site_test.mjs (the download on a slow line) and school_test.mjs (pictures
# opened from the device, all at once in a ZIP) in headless Chromium
# (Debian's chromium, or CW_CHROMIUM).
set -euo pipefail
cd "$(dirname "$0")/../.."

# After tools/check.sh's own build, its disks and script host serve.
if [ -z "${CW_NATIVE_BUILD:-}" ] && [ -f build/build.ninja ]; then
  export CW_NATIVE_BUILD=build
fi
tools/web.sh
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
status=0
node tests/web/web_test.mjs build-web/site "${CW_NATIVE_BUILD:-build-web/native}/crayonwhirligig" || status=1
node tests/web/site_test.mjs build-web/site || status=1
node tests/web/school_test.mjs build-web/site "${CW_NATIVE_BUILD:-build-web/native}/crayonwhirligig" || status=1
node tests/web/speech_test.mjs build-web/site || status=1
exit $status
