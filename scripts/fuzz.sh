#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds the libFuzzer targets (the fuzz preset: clang, build-fuzz/) and runs each one: first on
# its seeds (fuzz/corpus/NAME/) and the inputs kept from earlier findings (fuzz/regressions/NAME/),
# then fuzzing from them for a share of the time budget. Any finding fails the run; its input is
# left in build-fuzz/findings/ to be kept as a regression input.
#
#   scripts/fuzz.sh               every fuzzer, about a minute in all
#   scripts/fuzz.sh 600 fuzz_hex  one fuzzer for ten minutes
set -euo pipefail
cd "$(dirname "$0")/.."

budget=${1:-60}  # seconds of fuzzing in all
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

if (($#)); then
  fuzzers=("$@")
else
  fuzzers=()
  for seeds in fuzz/corpus/*/; do
    fuzzers+=("$(basename "$seeds")")
  done
fi
each=$((budget / ${#fuzzers[@]}))
((each >= 5)) || each=5

findings=build-fuzz/findings
mkdir -p "$findings"
failed=()
for name in "${fuzzers[@]}"; do
  program=build-fuzz/fuzz/$name
  [ -x "$program" ] || { echo "fuzz: no program $program (an rz_fuzzer line missing?)" >&2; exit 1; }
  seeds=fuzz/corpus/$name
  regressions=fuzz/regressions/$name
  mkdir -p "$regressions"
  # New inputs go to a scratch folder, never into the repository's seeds.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  echo "fuzz: $name, ${each} s"
  # Earlier findings first, each input once.
  if [ -n "$(ls -A "$regressions")" ] &&
     ! "$program" -runs=0 "$regressions" >"$findings/$name.log" 2>&1; then
    tail -n 30 "$findings/$name.log"
    failed+=("$name (a regression input)")
    continue
  fi
  if ! "$program" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$findings/$name-" \
      "$scratch" "$seeds" "$regressions" >"$findings/$name.log" 2>&1; then
    tail -n 40 "$findings/$name.log"
    failed+=("$name")
  else
    grep -E '^stat::number_of_executed_units' "$findings/$name.log" || true
  fi
  rm -rf "$scratch"
done

if ((${#failed[@]})); then
  echo "fuzz: findings in: ${failed[*]}" >&2
  echo "fuzz: the inputs are in $findings/; once fixed, copy each to fuzz/regressions/NAME/" >&2
  exit 1
fi
echo "fuzz: ${#fuzzers[@]} fuzzers, no findings"
