#!/usr/bin/env bash
# Sound under Wine through a real WASAPI endpoint: Wine's ALSA driver is given a
# "default" device of this test's own (ALSA's file plugin over the null device, as
# a WAV file), the intro plays with a Sound Blaster 16 set up, and the file holds
# sound that is not silent, at about as many frames per second as its header says.
#   sound_wine_test.sh VUNT.EXE NATIVE_BUILD
set -u
exe=$(realpath "$1")
native=$(realpath "$2")
. "$(dirname "$0")/wine_lib.sh"
begin_window_test
trap 'end_wine; stop_xvfb; rm -rf "$work"' EXIT
unset PIM_TEXT PIM_HOST
export SDL_AUDIODRIVER=wasapi
cat >"$work/asound.conf" <<CONF
</usr/share/alsa/alsa.conf>
pcm.!default { type file; slave.pcm "null"; file "$work/sound.wav"; format "wav" }
CONF
export ALSA_CONFIG_PATH="$work/asound.conf"
# The wine server reads the sound set-up when it starts: a fresh one for this test.
end_wine

dir="$work/run"
mkdir -p "$dir"
"$native/tools/assets/make_assets" "$dir" >/dev/null
# Sound Blaster 16 (driver 4, card 5), the driver's port, IRQ and DMA, 44100 Hz.
printf '\x04\0\0\0\x05\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x44\xac\0\0\0\0\0\0' >"$dir/PIM.CFG"
start=$SECONDS
wine_start "$dir" "$exe"
id=$(settled_window VUNT) || { echo "FAILED: no window"; cat "$dir/err"; exit 1; }
closing() { xdotool getwindowname "$id" 2>/dev/null | grep -qx 'VUNT - press a key to close'; }
check "the intro plays to its closing text" wait_for 120 closing
played=$((SECONDS - start))
focus_window "$id"
xdotool key space
check "exit code 0" wait_for 15 bash -c "[ \"\$(cat '$dir/rc' 2>/dev/null)\" = 0 ]"
end_wine
check "the endpoint wrote a WAV file" test -s "$work/sound.wav"
# The header's rate, channels and sample size; the data's frames; the loudest sample.
read -r rate channels bits frames peak < <(python3 - "$work/sound.wav" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
kind, channels, rate = struct.unpack("<HHI", data[20:28])
bits = struct.unpack("<H", data[34:36])[0]
body = data[44:]
size = channels * bits // 8
frames = len(body) // size
if bits == 16:
    peak = max((abs(v) for (v,) in struct.iter_unpack("<h", body[: len(body) // 2 * 2])), default=0)
elif bits == 32 and kind == 3:  # float samples, full scale 1.0
    peak = int(max((abs(v) for (v,) in struct.iter_unpack("<f", body[: len(body) // 4 * 4])), default=0) * 32768)
elif bits == 32:
    peak = max((abs(v) for (v,) in struct.iter_unpack("<i", body[: len(body) // 4 * 4])), default=0) >> 16
else:
    peak = max((abs(b - 128) for b in body), default=0) << 8
print(rate, channels, bits, frames, peak)
PY
)
echo "sound: ${rate:-?} Hz, ${channels:-?} channels, ${bits:-?} bits, ${frames:-0} frames in ${played} s, peak ${peak:-0}"
check "the music is not silent" [ "${peak:-0}" -gt 1000 ]
# The intro's music lasts about 17 s; the endpoint runs from the set-up to the end.
seconds_of_sound=$(( ${frames:-0} / ${rate:-1} ))
rate_fits() { [ "$seconds_of_sound" -ge 12 ] && [ "$seconds_of_sound" -le $((played + 2)) ]; }
check "as many frames as the time played at the header's rate (${seconds_of_sound} s of ${played} s)" rate_fits
finish
