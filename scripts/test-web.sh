#!/usr/bin/env bash
# The browser tests: builds the page into build/web/ (scripts/play-web.sh --no-serve) and the
# desktop build they compare saved bytes with (and the online service the page signs in to), installs the pinned Playwright from
# web/tests/package-lock.json and runs every web/tests/*.test.js (their shared set-up in harness.js) in Debian's chromium, headless.
# COINRIG_WEB_SHOTS=DIR also keeps the screenshots there.
set -euo pipefail
# The pictures' folder as the caller named it, before the tests change folder.
if [ -n "${COINRIG_WEB_SHOTS:-}" ]; then COINRIG_WEB_SHOTS=$(realpath -m "$COINRIG_WEB_SHOTS"); export COINRIG_WEB_SHOTS; fi
cd "$(dirname "$0")/.."
scripts/play-web.sh --no-serve
if [ ! -x build/dev/apps/coinrig ] || [ ! -x build/dev/apps/coinrig-server ]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j "$(nproc)" --target coinrig coinrig-server
fi
(cd web/tests && npm ci --no-audit --no-fund --loglevel=error)
cd web/tests
node --test --test-concurrency=1 ./*.test.js
