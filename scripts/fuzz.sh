#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, in build-fuzz) and runs each for a while from a copy of
# its seed corpus (tests/fuzz/<target>/) in build-fuzz/corpus/<target>, so what a run learns
# stays out of the source tree. Inputs that crash, leak, hang or allocate without bound go to
# build-fuzz/crashes/<target>/. Prints a line per target and exits non-zero on any finding.
#
#   bash scripts/fuzz.sh [--time SECONDS] [-j JOBS] [TARGET...]
#     --time  seconds per target (default 180)
#     -j      targets run at once (default 1)
#     TARGET  journal snapshot_lines reg_file upload_query backup_header ini (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

all=(journal snapshot_lines reg_file upload_query backup_header ini)
seconds=180
jobs=1
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --time) seconds="$2"; shift 2 ;;
    --time=*) seconds="${1#--time=}"; shift ;;
    -j) jobs="$2"; shift 2 ;;
    -j*) jobs="${1#-j}"; shift ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
    esac
done
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for t in "${targets[@]}"; do
    [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz.sh: no target $t (targets: ${all[*]})" >&2; exit 2; }
done
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: --time takes whole seconds" >&2; exit 2; }
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: -j takes a count" >&2; exit 2; }

out=build-fuzz
cmake -S tests/native -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTARVEX_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j "$(nproc)" >/dev/null

# The longest input each target is given: well past what its seeds hold, and short enough
# that a run spends its time on the reader's logic rather than on copying bytes. A request
# target needs room to pass the request line limit.
max_len() {
    case "$1" in
    upload_query|reg_file) echo 16384 ;;
    *) echo 8192 ;;
    esac
}

run_one() {
    local t="$1" corpus="$out/corpus/$1" crashes="$out/crashes/$1" log="$out/logs/$1.log"
    mkdir -p "$corpus" "$crashes" "$out/logs"
    cp -n tests/fuzz/"$t"/* "$corpus"/ 2>/dev/null || true
    local before start status=0
    before=$(find "$crashes" -type f | wc -l)
    start=$(date +%s)
    # A single input that runs for seconds, or any allocation of more than 256 MB, is a
    # finding: no reader needs either for inputs of this size.
    "$out/fuzz/fuzz_$t" "$corpus" -max_total_time="$seconds" -max_len="$(max_len "$t")" \
        -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=1 \
        -artifact_prefix="$crashes/" >"$log" 2>&1 || status=$?
    local elapsed=$(( $(date +%s) - start ))
    local found=$(( $(find "$crashes" -type f | wc -l) - before ))
    if [ "$status" -ne 0 ] && [ "$found" -eq 0 ]; then found=1; fi  # stopped without saving
    local runs speed
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    printf '%-16s %6ss %12s runs %9s exec/s %3s crashes\n' "$t" "$elapsed" "${runs:-?}" "${speed:-?}" "$found" \
        | tee "$out/logs/$t.result"
}

echo "Fuzzing ${targets[*]} for ${seconds}s each, $jobs at once; logs in $out/logs"
running=0
for t in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_one "$t" &
    running=$((running + 1))
done
wait

failed=0
for t in "${targets[@]}"; do
    crashes=$(awk '{print $(NF-1)}' "$out/logs/$t.result")
    if [ "$crashes" != 0 ]; then
        failed=1
        echo "$t: findings in $out/crashes/$t/ (log: $out/logs/$t.log)" >&2
    fi
done
exit "$failed"
