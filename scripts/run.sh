#!/usr/bin/env bash
# Sets everything up and runs the game. With an X display the game opens its
# window there and plays on the default ALSA device; without one (a server),
# it starts a virtual X server and a sound server with a null sink, plays the
# game for a while, saves screenshots and a recording of the sound into
# screenshots/, and stops it with Escape.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -n "${DISPLAY:-}" ]; then
  cd build/run
  exec ./brastel
fi

source scripts/services.sh
start_services
out="$PWD/screenshots"
mkdir -p "$out"
rm -f "$out"/*.png "$out"/sound.wav
parec --device="$BRASTEL_SINK_MONITOR" --file-format=wav "$out/sound.wav" &
recorder=$!
(cd build/run && exec ./brastel) &
game=$!
window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --name '^Brastel!Brastel!$' 2>/dev/null | head -n1 || true)
  if [ -n "$window" ] || ! kill -0 "$game" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "run: the game window did not appear" >&2
  wait "$game" || true
  exit 1
fi
# Seconds since the window appeared, then a screenshot of the window alone.
started=$(date +%s.%N)
shot() {
  local at="$1" name="$2"
  local wait
  wait=$(echo "$at - ($(date +%s.%N) - $started)" | bc -l)
  if [ "$(echo "$wait > 0" | bc -l)" = 1 ]; then sleep "$wait"; fi
  import -window "$window" "$out/$name.png"
  echo "run: saved $out/$name.png"
}
shot 1 01-intro
shot 4 02-intro-rising
shot 10 03-battlefield
# Half a minute into the war: tanks of both sides fighting.
shot 35 04-battle
# Escape through XTEST, with the pointer over the window so that it has the focus.
xdotool mousemove --window "$window" 512 384 key Escape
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
