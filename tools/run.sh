#!/usr/bin/env bash
# Sets everything up and runs the game. With an X display the game opens its
# window there and plays on the default ALSA device; without one (a server),
# it starts a virtual X server and a sound server with a null sink, plays the
# game for a while, saves screenshots and a recording of the sound into
# screenshots/, and stops it with Escape.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
if [ -n "${DISPLAY:-}" ]; then
  cd build/run
  exec ./brastel
fi

source tools/services.sh
start_services
out="$PWD/screenshots"
mkdir -p "$out"
rm -f "$out"/*.png "$out"/sound.wav
parec --device="$BRASTEL_SINK_MONITOR" --file-format=wav "$out/sound.wav" &
recorder=$!
(cd build/run && exec ./brastel) &
game=$!
shot() {
  sleep "$1"
  import -window root "$out/$2.png"
  echo "run: saved $out/$2.png"
}
shot 1 01-intro
shot 3 02-intro-rising
shot 6 03-battlefield
window=$(xdotool search --name 'Brastel!Brastel!' | head -n1 || true)
if [ -n "$window" ]; then
  xdotool key --window "$window" Escape
else
  xdotool key Escape
fi
status=0
for _ in $(seq 1 50); do
  if ! kill -0 "$game" 2>/dev/null; then break; fi
  sleep 0.1
done
if kill -0 "$game" 2>/dev/null; then
  echo "run: the game did not stop on Escape" >&2
  kill "$game"
  status=1
fi
wait "$game" || status=$?
kill "$recorder" 2>/dev/null || true
wait "$recorder" 2>/dev/null || true
echo "run: the game ended with status $status; screenshots and sound.wav are in $out"
exit $status
