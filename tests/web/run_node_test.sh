#!/usr/bin/env bash
# Runs a unit test of the page's scripts under Node's own test runner
# (node:test, Node 18 or later). Without Node it reports itself skipped
# (exit 77) with the reason; under CI=true that is a failure instead.
#   run_node_test.sh TEST.mjs...
set -uo pipefail

skip() {
    if [ "${CI:-}" = true ]; then
        echo "node test: $1, which CI requires"
        exit 1
    fi
    echo "node test skipped: $1"
    exit 77
}

node=$(command -v node || command -v nodejs) || skip "node is not installed (apt-get install nodejs)"
major=$("$node" -p 'process.versions.node.split(".")[0]' 2>/dev/null) || skip "$node does not run"
[ "$major" -ge 18 ] 2>/dev/null || skip "node $major is too old for node:test (18 or later)"
exec "$node" --test "$@"
