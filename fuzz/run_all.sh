#!/bin/bash
# Runs every fuzz target for FUZZ_SECONDS (default 60) from its seed corpus and
# fails when any of them finds something (a crash, a sanitizer report, a leak, a
# timeout). Usage: fuzz/run_all.sh <build dir>   (e.g. build/fuzz)
set -u
build=${1:?build directory}
seconds=${FUZZ_SECONDS:-60}
source_dir=$(cd "$(dirname "$0")" && pwd)
work="$build/fuzz-runs"
mkdir -p "$work"

# The generated tune seeds the module target too; it is our own, but too large to
# keep in the repository.
if [ -x "$build/tools/assets/make_assets" ] && [ ! -f "$work/assets/VUNT.XM" ]; then
  mkdir -p "$work/assets" && "$build/tools/assets/make_assets" "$work/assets" >/dev/null
fi

# The console font target starts from the installed VGA fonts, uncompressed.
if [ ! -d "$work/psf-seeds" ]; then
  mkdir -p "$work/psf-seeds"
  for font in /usr/share/consolefonts/Lat15-VGA16.psf.gz /usr/share/consolefonts/FullGreek-VGA16.psf.gz; do
    [ -f "$font" ] && zcat "$font" >"$work/psf-seeds/$(basename "$font" .gz)"
  done
fi

failed=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="$source_dir/corpus/${name#fuzz_}"
  corpus="$work/$name/corpus"
  findings="$work/$name/findings"
  mkdir -p "$corpus" "$findings"
  rm -f "$findings"/*
  extra=()
  [ -d "$seeds" ] && extra+=("$seeds")
  options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1
           -artifact_prefix="$findings/")
  if [ "$name" = fuzz_module ]; then
    # Inputs up to 256 KiB: the tune is read in cut to that size, which still
    # covers its header and patterns; whole-size mutations would be very slow.
    [ -f "$work/assets/VUNT.XM" ] && extra+=("$work/assets")
    options+=(-max_len=262144)
  fi
  [ "$name" = fuzz_psf ] && extra+=("$work/psf-seeds")
  echo "== $name: $seconds s"
  "$target" "${options[@]}" "$corpus" "${extra[@]}" >"$work/$name/log" 2>&1
  status=$?
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|cov: .*ft:" "$work/$name/log" | tail -3
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$findings")" ]; then
    echo "!! $name: finding (exit $status); see $work/$name/log and $findings"
    grep -m5 -E "ERROR|SUMMARY|runtime error" "$work/$name/log"
    failed=1
  fi
done
exit $failed
