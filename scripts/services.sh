# Starts and stops the services that the game and its tests need when no real
# desktop is there: a virtual X server with GLX and Xinerama (Mesa's software
# renderer draws), and a PulseAudio daemon with a null sink that ALSA's
# "default" device plays into. Source this file, then call start_services;
# stop_services runs on exit.

SERVICES_DIR=""

# Starts an Xvfb with the given screens (joined by Xinerama) and prints its
# display name. It runs inside $(...), so its process id goes to a file that
# stop_services reads.
start_one_xvfb() {
  local name="$1"
  shift
  local fdfile="$SERVICES_DIR/$name.display"
  local screens=()
  local i=0
  for geometry in "$@"; do
    screens+=(-screen "$i" "$geometry")
    i=$((i + 1))
  done
  # -displayfd picks a free display number and writes it once the server is ready.
  Xvfb -displayfd 3 "${screens[@]}" +extension GLX +xinerama -nolisten tcp -noreset \
    3>"$fdfile" >"$SERVICES_DIR/$name.log" 2>&1 &
  echo "$!" >>"$SERVICES_DIR/xvfb.pids"
  for _ in $(seq 1 100); do
    if [ -s "$fdfile" ]; then break; fi
    sleep 0.1
  done
  if [ ! -s "$fdfile" ]; then
    echo "services: Xvfb ($name) did not start; its log:" >&2
    cat "$SERVICES_DIR/$name.log" >&2
    return 1
  fi
  local display=":$(head -n1 "$fdfile")"
  for _ in $(seq 1 100); do
    if xdpyinfo -display "$display" >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  echo "$display"
}

start_xvfb() {
  DISPLAY="$(start_one_xvfb main 1280x1024x24)"
  export DISPLAY
  # A second server with two heads, for the tests of display placement.
  BRASTEL_TWO_HEAD_DISPLAY="$(start_one_xvfb twohead 800x600x24 1024x768x24)"
  export BRASTEL_TWO_HEAD_DISPLAY
  # A server of its own for the tests that move the pointer and type: no
  # window of another test running at the same time can take their input.
  BRASTEL_INPUT_DISPLAY="$(start_one_xvfb input 1280x1024x24)"
  export BRASTEL_INPUT_DISPLAY
}

start_pulse() {
  export XDG_RUNTIME_DIR="$SERVICES_DIR/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
  export PULSE_STATE_PATH="$SERVICES_DIR/pulse-state"
  export HOME="${HOME:-/root}"
  pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
    --load="module-null-sink sink_name=brastel_sink" \
    --load="module-null-sink sink_name=brastel_game_sink" \
    --load="module-null-sink sink_name=brastel_unheard_sink" \
    --load="module-native-protocol-unix" \
    --load="module-always-sink" >"$SERVICES_DIR/pulse.log" 2>&1 || true
  for _ in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "services: PulseAudio did not start; its log:" >&2
    cat "$SERVICES_DIR/pulse.log" >&2
    return 1
  fi
  pactl set-default-sink brastel_sink >/dev/null 2>&1 || true
  export BRASTEL_SINK_MONITOR="brastel_sink.monitor"
  # The game under test plays into a sink of its own (PULSE_SINK=brastel_game_sink),
  # so that what its monitor records is the game's sound alone.
  export BRASTEL_GAME_SINK="brastel_game_sink"
  # A game whose sound no test measures, running beside those that do (the
  # installed game's test), plays into a sink of its own too.
  export BRASTEL_UNHEARD_SINK="brastel_unheard_sink"
}

stop_services() {
  if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -n "$SERVICES_DIR" ]; then
    pulseaudio --kill >/dev/null 2>&1 || true
  fi
  if [ -n "$SERVICES_DIR" ] && [ -f "$SERVICES_DIR/xvfb.pids" ]; then
    while read -r pid; do
      kill "$pid" >/dev/null 2>&1 || true
    done <"$SERVICES_DIR/xvfb.pids"
  fi
  if [ -n "$SERVICES_DIR" ]; then rm -rf "$SERVICES_DIR"; fi
}

start_services() {
  SERVICES_DIR="$(mktemp -d /tmp/brastel-services.XXXXXX)"
  trap stop_services EXIT
  start_xvfb
  start_pulse
  echo "services: X display $DISPLAY, sound into the null sink brastel_sink"
}
