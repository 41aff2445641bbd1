#!/usr/bin/env bash
# Runs the browser test: Debian's chromium and chromedriver, driven by
# python3-selenium. Without them it reports itself skipped (exit 77) with the
# reason; under CI=true that is a failure instead.
#   run_browser_test.sh TAVRIN BUILD_DIR      the page of a server it starts
#   run_browser_test.sh --url URL BUILD_DIR   one game on a server running at URL
set -uo pipefail
if [ "$1" = --url ]; then
    server=(--url "$2")
    shift 2
else
    server=(--tavrin "$1")
    shift
fi
out=$1

skip() {
    if [ "${CI:-}" = true ]; then
        echo "browser test: $1, which CI requires"
        exit 1
    fi
    echo "browser test skipped: $1"
    exit 77
}

chromium=$(command -v chromium || command -v chromium-browser) || skip "chromium is not installed (apt-get install chromium)"
driver=$(command -v chromedriver) || skip "chromedriver is not installed (apt-get install chromium-driver)"
# Debian's python3 has python3-selenium; a python3 earlier on the PATH may not.
python=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c "import selenium" 2>/dev/null; then
        python=$candidate
        break
    fi
done
[ -n "$python" ] || skip "selenium is not installed for python3 (apt-get install python3-selenium)"
exec "$python" "$(dirname "$0")/browser_test.py" "${server[@]}" --out "$out" \
    --chromium "$chromium" --driver "$driver"
