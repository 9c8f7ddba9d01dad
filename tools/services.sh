# Starts and stops the services that the game and its tests need when no real
# desktop is there: a virtual X server with GLX and Xinerama (Mesa's software
# renderer draws), and a PulseAudio daemon with a null sink that ALSA's
# "default" device plays into. Source this file, then call start_services;
# stop_services runs on exit.

SERVICES_DIR=""
XVFB_PID=""

start_xvfb() {
  local fdfile="$SERVICES_DIR/display"
  # -displayfd picks a free display number and writes it once the server is ready.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX +xinerama -nolisten tcp -noreset \
    3>"$fdfile" >"$SERVICES_DIR/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    if [ -s "$fdfile" ]; then break; fi
    sleep 0.1
  done
  if [ ! -s "$fdfile" ]; then
    echo "services: Xvfb did not start; its log:" >&2
    cat "$SERVICES_DIR/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$fdfile")"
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
}

stop_services() {
  if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -n "$SERVICES_DIR" ]; then
    pulseaudio --kill >/dev/null 2>&1 || true
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" >/dev/null 2>&1 || true
    wait "$XVFB_PID" 2>/dev/null || true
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
