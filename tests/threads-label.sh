#!/usr/bin/env bash
# Checks that the tests the ThreadSanitizer pass of ./test selects (ctest -L threads) hold
# every kind of test that starts threads, not only the Concurrent* suites.
#   threads-label.sh CTEST BUILD_DIR
set -euo pipefail
listed=$("$1" --test-dir "$2" -N -L '^threads$')
missing=0
for test in Engine. EngineDifferential. FullKmlFormatTest. KmzEngine. CrsEngine. \
    SendaroConvert. NativeDocument. KmzConvert. ConcurrentEngine. fuzz_replay_engine \
    fuzz_replay_native fuzz_replay_regions fuzz_replay_map; do
    if ! grep -q -- ": $test" <<<"$listed"; then
        echo "not labelled threads: $test" >&2
        missing=1
    fi
done
# Every Concurrent* suite, wherever it is, belongs to a labelled program.
while read -r test; do
    if ! grep -q -- ": $test\$" <<<"$listed"; then
        echo "not labelled threads: $test" >&2
        missing=1
    fi
done < <("$1" --test-dir "$2" -N -R '^Concurrent' | sed -n 's/^ *Test *#[0-9]*: //p')
exit "$missing"
