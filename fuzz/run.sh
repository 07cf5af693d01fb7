#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a while on a copy of its seed corpus:
#   bash fuzz/run.sh [seconds-per-target]   (12 by default: about a minute and a half for all)
# Fails on any crash, sanitizer report, failed check or hang, and prints the input that did it
# as hex. Nothing is written into fuzz/corpus: the runs work in a temporary directory, on a
# tmpfs where there is one, and the corpus they grow goes with it unless FUZZ_KEEP names a
# directory to copy the grown corpora and any crash inputs into.
# FUZZ_JOBS=2 runs two targets at a time; FUZZ_BUILD names the build directory (build-fuzz);
# FUZZ_TARGETS="catcheck catmake" runs only those.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-12}
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD:-$root/build-fuzz}
all_targets="line_reader menu_list topic key_decode present catcheck catmake catfind"
read -r -a targets <<<"${FUZZ_TARGETS:-$all_targets}"
# What a target's framing bounds, the fuzzer is told too, so it makes no input the target
# rejects: catmake's target takes at most 2048 bytes (its head says why).
declare -A options=([catmake]=-max_len=2048)

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

parent=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then parent=/dev/shm; fi
work=$(mktemp -d "$parent/catbrowse_fuzz_run.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The targets chdir into a scratch directory of their own under here, so every path handed
# to libFuzzer is absolute.
export CATBROWSE_FUZZ_TMP=$work/scratch
mkdir -p "$CATBROWSE_FUZZ_TMP"

run_target() {
    local name=$1
    local corpus=$work/corpus/$name
    mkdir -p "$corpus" "$work/artifacts/$name"
    cp -R "fuzz/corpus/$name/." "$corpus/"
    local status=0
    # shellcheck disable=SC2086 # the options are words
    "$build/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        ${options[$name]:-} -print_final_stats=1 -artifact_prefix="$work/artifacts/$name/" \
        "$corpus" \
        >"$work/$name.log" 2>&1 || status=$?
    echo "$status" >"$work/$name.status"
}

running=0
for name in "${targets[@]}"; do
    run_target "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed=0
printf '%-12s %12s %8s  %s\n' target executions corpus result
for name in "${targets[@]}"; do
    status=$(cat "$work/$name.status")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log" | tail -1)
    files=$(find "$work/corpus/$name" -type f | wc -l)
    result=ok
    if [ "$status" -ne 0 ]; then
        result="FAILED (exit $status)"
        failed=1
    fi
    printf '%-12s %12s %8s  %s\n' "$name" "${runs:-?}" "$files" "$result"
done

for name in "${targets[@]}"; do
    [ "$(cat "$work/$name.status")" -eq 0 ] && continue
    echo
    echo "=== $name: the end of its log"
    grep -v -E '^#[0-9]+[[:space:]]' "$work/$name.log" | tail -60
    for input in "$work/artifacts/$name"/*; do
        [ -f "$input" ] || continue
        echo "--- $(basename "$input"), $(wc -c <"$input") bytes:"
        od -An -tx1 -v "$input" | head -40
        echo "    reproduce: $build/${name}_fuzz <that file>"
    done
done

if [ -n "${FUZZ_KEEP:-}" ]; then
    mkdir -p "$FUZZ_KEEP"
    cp -R "$work/corpus" "$work/artifacts" "$FUZZ_KEEP/"
    for name in "${targets[@]}"; do cp "$work/$name.log" "$FUZZ_KEEP/"; done
fi
exit "$failed"
