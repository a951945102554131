#!/usr/bin/env bash
# The recorder on the whole intro, side by side in one run:
#   (a) the default file: 1920x1080 H.264 + AAC in MP4 (goal: at least 2x faster
#       than the intro plays);
#   (b) the lossless file: 640x480 FFV1 + FLAC in Matroska (goal: at least 5x).
# For each: wall time against the intro's playing time, and where the time went
# (the intro's own run, scaling and colour conversion, encoders), from --stats.
#
#   bench/record_runs.sh [RELEASE_BUILD_DIR]     (default: build/release)
# The build needs the targets vunt-record and make_assets. The sound is the detected
# card's (no PIM.CFG), as `make video` does it on a first run.
# Exit status: 0 when both runs finished (whatever the figures), 1 otherwise.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/release}")
record=$build/src/app/vunt-record
make_assets=$build/tools/assets/make_assets
for f in "$record" "$make_assets"; do
  [ -x "$f" ] || { echo "missing $f (build record and make_assets)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_assets" "$work" >/dev/null || exit 1
echo "record: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
run() {  # name goal args...
  local name=$1 goal=$2
  shift 2
  local start end stats
  start=$(date +%s.%N)
  stats=$(cd "$work" && "$record" --stats "$@" 2>&1 >/dev/null) || { echo "$name: failed: $stats"; status=1; return; }
  end=$(date +%s.%N)
  echo "$stats" | sed "s/^record:/$name:/"
  local speed
  speed=$(echo "$stats" | sed -n 's/.*: \([0-9.]*\)x real time.*/\1/p')
  awk -v n="$name" -v s="$speed" -v g="$goal" -v w="$(echo "$end - $start" | bc)" \
    'BEGIN { printf "%s: whole process %.2f s; %.2fx real time, goal %sx: %s\n", n, w, s, g, (s >= g ? "met" : "NOT met") }'
}
run "default 1080p H.264+AAC" 2 VUNT.mp4
run "lossless 640x480 FFV1+FLAC" 5 --lossless VUNT.mkv
ls -l "$work"/VUNT.mp4 "$work"/VUNT.mkv 2>/dev/null | awk '{ print "file: " $NF " " $5 " bytes" }'
exit $status
