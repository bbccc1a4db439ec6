#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs every target in turn, sharing MINUTES (default 10) evenly between them.
# Usage: fuzz/run.sh [MINUTES]
#
# Each target starts from its seed corpus in fuzz/corpus/<target>/ and keeps what it finds in
# build-fuzz/corpus/<target>/; a failing input is written to build-fuzz/crashes/. The script fails when
# any target found one. To keep a found input as a regression test, copy it into the seed corpus.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-10}"
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 1 ]; then
    echo "Usage: $0 [MINUTES]   (a whole number of minutes, at least 1)" >&2
    exit 2
fi
if ! command -v clang++ >/dev/null; then
    echo "The fuzz targets need clang++ with libFuzzer (Debian: clang)." >&2
    exit 1
fi

build="$here/build-fuzz"
targets=()
for source in "$here"/fuzz/fuzz_*.cpp; do
    name="$(basename "$source" .cpp)"
    targets+=("$name")
done

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKARVELON_FUZZ=ON \
    -DKARVELON_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"

seconds=$((minutes * 60 / ${#targets[@]}))
[ "$seconds" -ge 1 ] || seconds=1
mkdir -p "$build/crashes"
failed=()
for target in "${targets[@]}"; do
    corpus="${target#fuzz_}"
    mkdir -p "$build/corpus/$corpus"
    echo "== $target: $seconds s"
    # New inputs go to the first folder; the seed corpus in the repository is only read.
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$corpus-" "$build/corpus/$corpus" "$here/fuzz/corpus/$corpus"; then
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Found failing inputs: ${failed[*]} (see $build/crashes/)" >&2
    exit 1
fi
echo "All ${#targets[@]} targets ran $seconds s each without a finding."
