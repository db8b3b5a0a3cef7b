#!/usr/bin/env bash
# Builds the libFuzzer targets of the rich-text readers with clang (the
# preset fuzz, in build-fuzz/) and runs each for a fixed time, by default 60
# seconds, on a temporary copy of its saved corpus
# (platform/richtext/fuzz/corpus/rtf/ and native/), which so stays as it is.
# A crash, a leak, undefined behaviour or an input slower than 30 seconds
# fails the script; the input that caused it is kept in
# build-fuzz/findings/<target>/.
#
#     bash scripts/fuzz.sh [seconds per target]
#
# QUILLORA_FUZZ_SECONDS sets the time too; the argument wins.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${QUILLORA_FUZZ_SECONDS:-60}}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: bash scripts/fuzz.sh [seconds per target]" >&2
  exit 2
fi

bash scripts/install-deps.sh
cmake --preset fuzz
cmake --build --preset fuzz

symbolizer=$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)
if [ -n "$symbolizer" ]; then
  export ASAN_SYMBOLIZER_PATH=$symbolizer
fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
for target in rtf native; do
  cp -r "platform/richtext/fuzz/corpus/$target" "$work/$target"
  findings="build-fuzz/findings/$target"
  mkdir -p "$findings"
  options=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1 -artifact_prefix="$findings/")
  if [ "$target" = rtf ]; then
    options+=(-dict=platform/richtext/fuzz/rtf.dict)
  fi
  echo "fuzz_richtext_$target: $seconds s on a copy of $(find "$work/$target" -type f | wc -l) saved inputs"
  if ! "build-fuzz/bin/fuzz_richtext_$target" "${options[@]}" "$work/$target"; then
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in build-fuzz/findings/)" >&2
  exit 1
fi
