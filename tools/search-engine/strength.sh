#!/bin/sh
# The search engine's strength against the sample engine, measured with karvelon-match on the same
# generated deal sets at each playout budget: the search engine against two sample engines, and two search
# engines against one sample engine. Each run prints the runner's standings (mean a game with its 95%
# interval, declarer games won) and the pairwise difference on the same cards; the records and standings
# stay in the output folder, and a run that was stopped goes on where it stopped when started again.
#
#   tools/search-engine/strength.sh [--sets N] [--seed S] [--playouts "N N..."] [--triples "one two"]
#                                   [--concurrency N] [--out DIR]
#
# Defaults: 60 sets (1,620 games a triple), seed 1, the budgets 7000 and 70000 playouts an answer (about
# 100 ms and 1,000 ms of one core of the machine they were measured on, docs/search-engine.md), both
# triples, one table at a time, the folder strength/. Build first (./test.sh or ninja -C build).
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KARVELON_BUILD:-$root/build}
match=$build/tools/match/karvelon-match
search=$build/tools/search-engine/karvelon-search-engine
sample=$build/tools/sample-engine/karvelon-sample-engine

sets=60
seed=1
budgets="7000 70000"
triples="one two"
concurrency=1
out=strength
while [ $# -gt 0 ]; do
    case $1 in
    --sets) sets=$2 ;;
    --seed) seed=$2 ;;
    --playouts) budgets=$2 ;;
    --triples) triples=$2 ;;
    --concurrency) concurrency=$2 ;;
    --out) out=$2 ;;
    *)
        sed -n '2,13p' "$0" >&2
        exit 2
        ;;
    esac
    shift 2
done
for program in "$match" "$search" "$sample"; do
    [ -x "$program" ] || { echo "strength.sh: $program is not built" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

for playouts in $budgets; do
    # The runner starts an engine without arguments: a launch script gives the search engine its budget.
    engine=$out/search-$playouts.sh
    printf '#!/bin/sh\nexec "%s" --playouts %s --seed 1\n' "$search" "$playouts" >"$engine"
    chmod +x "$engine"
    for triple in $triples; do
        case $triple in
        one) engines="search=$engine sample1=$sample sample2=$sample" ;;
        two) engines="search1=$engine search2=$engine sample=$sample" ;;
        *) echo "strength.sh: no triple \"$triple\" (one, two)" >&2; exit 2 ;;
        esac
        name=$triple-search-$playouts
        echo "== $name: $sets sets, seed $seed"
        resume=
        [ -s "$out/$name.jsonl" ] && resume=--resume
        # A budget counted in playouts is the same on a busy machine; the generous timeout keeps a busy
        # machine from turning a slow answer into a fault.
        # shellcheck disable=SC2086
        "$match" --seed "$seed" --sets "$sets" --concurrency "$concurrency" --timeout 120 --quiet $resume \
            --out "$out/$name.jsonl" $engines
        "$match" standings "$out/$name.jsonl" >"$out/$name.txt"
    done
done
