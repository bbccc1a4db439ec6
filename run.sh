#!/usr/bin/env bash
# Builds the console and starts it in the current folder, where it keeps cards.dat, cards.keys and
# Gamelog.log.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh" run
cmake -S "$here" -B "$here/build" -G Ninja -DKARVELON_BUILD_TESTS=OFF
cmake --build "$here/build"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "The console is built (build/ui/karvelon) but there is no display to show its window on:" >&2
    echo "run this from a desktop session, or over ssh -X." >&2
    exit 1
fi
exec "$here/build/ui/karvelon"
