#!/usr/bin/env bash
# Plays the real game for MINUTES minutes under a virtual X server and a null
# sink with random input (pointer moves, left and right clicks, the wheel, the
# arrow keys and A; never Escape), samples its memory (RSS), threads and CPU
# every SOAK_SAMPLE_SECONDS (10 by default), and at the end checks that sound
# still flows into the sink and that Escape ends the game with status 0.
# On the way, as a player's desktop would, it restarts the sound server
# twice (at a third and two thirds of the run) and resizes the window (to
# 1180 x 600, 800 x 800, 640 x 480 and back). Prints a short report; fails
# when the game died, went silent, did not end cleanly, or when its memory
# grew by more than SOAK_MAX_GROWTH per cent (5 by default) after the first minute.
#
#   scripts/soak.sh 30                    # half an hour
#   BRASTEL_SEED=7 SOAK_INPUT_SEED=3 scripts/soak.sh 5   # replay a run
#
# The samples, the game's output, the last second of sound and a picture of
# the end go to build/soak/. Build first (scripts/build.sh); this script builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-}"
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 1 ]; then
  echo "usage: scripts/soak.sh MINUTES (a whole number, at least 1)" >&2
  exit 2
fi
interval="${SOAK_SAMPLE_SECONDS:-10}"
max_growth="${SOAK_MAX_GROWTH:-5}"
game_seed="${BRASTEL_SEED:-$((RANDOM * 32768 + RANDOM))}"
input_seed="${SOAK_INPUT_SEED:-$((RANDOM))}"
run_dir="${SOAK_RUN_DIR:-$PWD/build/run}"
out="$PWD/build/soak"
if [ ! -x "$run_dir/brastel" ]; then
  echo "soak: no game in $run_dir; build it first (scripts/build.sh)" >&2
  exit 2
fi
mkdir -p "$out"
rm -f "$out"/samples.csv "$out"/game.out "$out"/game.err "$out"/sound.wav "$out"/end.png

source scripts/services.sh
start_services >/dev/null

game=""
finish() {
  # Release every key and button the input loop may hold, and end a game
  # that is still running (only when the check failed).
  xdotool keyup Left Right Up Down a >/dev/null 2>&1 || true
  if [ -n "$game" ] && kill -0 "$game" 2>/dev/null; then kill "$game" 2>/dev/null || true; fi
  stop_services
}
trap finish EXIT

(cd "$run_dir" && BRASTEL_SEED="$game_seed" PULSE_SINK="$BRASTEL_GAME_SINK" exec ./brastel) \
  >"$out/game.out" 2>"$out/game.err" &
game=$!

window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --name '^Brastel!Brastel!$' 2>/dev/null | head -n1 || true)
  if [ -n "$window" ] || ! kill -0 "$game" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "soak: the game window did not appear; the end of its errors:" >&2
  tail -n 20 "$out/game.err" >&2
  exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
left=$X
top=$Y

# Process figures from /proc: resident memory in KiB, threads, and the CPU
# ticks used so far.
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$game/status"; }
threads() { awk '/^Threads:/ {print $2}' "/proc/$game/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
ticks_per_second=$(getconf CLK_TCK)

# One random action of a player who does anything but quit.
RANDOM=$input_seed
act() {
  local x=$((left + RANDOM % 1024)) y=$((top + RANDOM % 768))
  case $((RANDOM % 10)) in
    0 | 1 | 2) xdotool mousemove "$x" "$y" ;;
    3) xdotool mousemove "$x" "$y" click 1 ;;
    4) xdotool mousemove "$x" "$y" keydown a click 1 keyup a ;;
    5) xdotool mousemove "$x" "$y" click 3 ;;
    6) xdotool click $((4 + RANDOM % 2)) ;;
    *)
      local keys=(Left Right Up Down)
      local key=${keys[$((RANDOM % 4))]}
      xdotool keydown "$key" sleep 0.$((RANDOM % 5 + 1)) keyup "$key"
      ;;
  esac
}

echo "soak: playing for $minutes min (BRASTEL_SEED=$game_seed SOAK_INPUT_SEED=$input_seed), a sample every ${interval}s"
echo "seconds,rss_kib,threads,cpu_percent" >"$out/samples.csv"
started=$(date +%s)
end=$((started + minutes * 60))
# What the desktop does meanwhile, by the second of the run: the sound
# server restarted (killed, then started again with its sinks), the window
# resized.
length=$((minutes * 60))
declare -A events=(
  [$((length / 3))]="restart-sound" [$((2 * length / 3))]="restart-sound"
  [$((length / 5))]="size 1180 600" [$((2 * length / 5))]="size 800 800"
  [$((3 * length / 5))]="size 640 480" [$((4 * length / 5))]="size 1024 768"
)
restarts=0
desktop() {
  local second=$1
  for at in "${!events[@]}"; do
    [ "$second" -ge "$at" ] || continue
    local what=${events[$at]}
    unset "events[$at]"
    case $what in
      restart-sound)
        pulseaudio --kill >/dev/null 2>&1 || true
        for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 || break; sleep 0.1; done
        start_pulse >/dev/null
        restarts=$((restarts + 1))
        echo "soak: at $second s the sound server was restarted"
        ;;
      size*)
        # shellcheck disable=SC2086
        xdotool windowsize "$window" ${what#size } >/dev/null 2>&1 || true
        echo "soak: at $second s the window was resized to ${what#size }"
        ;;
    esac
  done
}
last_ticks=$(cpu_ticks)
last_sample=$started
died=0
while [ "$(date +%s)" -lt "$end" ]; do
  if ! kill -0 "$game" 2>/dev/null; then
    died=1
    break
  fi
  act >/dev/null 2>&1 || true
  sleep "0.$((RANDOM % 4 + 1))"
  now=$(date +%s)
  desktop $((now - started))
  if [ $((now - last_sample)) -ge "$interval" ] && kill -0 "$game" 2>/dev/null; then
    ticks=$(cpu_ticks)
    cpu=$(echo "scale=1; 100 * ($ticks - $last_ticks) / $ticks_per_second / ($now - $last_sample)" | bc -l)
    echo "$((now - started)),$(rss_kib),$(threads),$cpu" >>"$out/samples.csv"
    last_ticks=$ticks
    last_sample=$now
  fi
done
xdotool keyup Left Right Up Down a >/dev/null 2>&1 || true

status=0
if [ "$died" = 1 ]; then
  wait "$game" && code=0 || code=$?
  game=""
  echo "soak: FAILED: the game ended on its own after $(($(date +%s) - started)) s with status $code; the end of its errors:"
  tail -n 20 "$out/game.err"
  exit 1
fi

# Sound: one second of the game's sink, measured with sox (after a restart
# of the sound server the game finds the device again within a few seconds).
for _ in $(seq 1 10); do
  timeout 1.5 parec --device="$BRASTEL_GAME_SINK.monitor" --file-format=wav "$out/sound.wav" 2>/dev/null || true
  rms=$(sox "$out/sound.wav" -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}')
  if [ "$(echo "${rms:-0} > 0.003" | bc -l)" = 1 ]; then break; fi
done
# The last second, measured.
timeout 1.5 parec --device="$BRASTEL_GAME_SINK.monitor" --file-format=wav "$out/sound.wav" 2>/dev/null || true
sound_rms=$(sox "$out/sound.wav" -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}')
sound_rms=${sound_rms:-0}
if [ "$(echo "$sound_rms > 0.003" | bc -l)" != 1 ]; then
  echo "soak: FAILED: the sink is silent at the end (RMS $sound_rms)"
  status=1
fi

# A picture of the battle as it stands, for a person to look at.
import -window "$window" "$out/end.png" 2>/dev/null || true

# Escape, with the pointer over the window so that it has the focus.
xdotool mousemove "$((left + 512))" "$((top + 384))" key Escape
for _ in $(seq 1 100); do
  if ! kill -0 "$game" 2>/dev/null; then break; fi
  sleep 0.1
done
if kill -0 "$game" 2>/dev/null; then
  echo "soak: FAILED: the game did not end within 10 s of Escape"
  status=1
  exit_code="none"
else
  wait "$game" && exit_code=0 || exit_code=$?
  game=""
  if [ "$exit_code" != 0 ]; then
    echo "soak: FAILED: the game ended with status $exit_code after Escape"
    status=1
  fi
fi

# The report: memory at the first minute against the end and the highest
# sample after it, threads, CPU.
report=$(awk -F, -v limit="$max_growth" '
  NR == 1 { next }
  { n++; t[n] = $1; rss[n] = $2; th[n] = $3; cpu[n] = $4 }
  END {
    if (n == 0) { print "no samples"; exit 1 }
    base = 0
    for (i = 1; i <= n; i++) if (t[i] >= 60) { base = i; break }
    if (base == 0) base = n
    peak = rss[base]; tmin = th[1]; tmax = th[1]; sum = 0
    for (i = base; i <= n; i++) if (rss[i] > peak) peak = rss[i]
    for (i = 1; i <= n; i++) { if (th[i] < tmin) tmin = th[i]; if (th[i] > tmax) tmax = th[i]; sum += cpu[i] }
    growth = 100 * (rss[n] - rss[base]) / rss[base]
    peakGrowth = 100 * (peak - rss[base]) / rss[base]
    printf "memory: %.1f MiB at %d s, %.1f MiB at the end (%+.1f %%), peak %.1f MiB after the first minute (%+.1f %%)\n",
      rss[base] / 1024, t[base], rss[n] / 1024, growth, peak / 1024, peakGrowth
    printf "threads: %d to %d; CPU: %.0f %% on average (100 %% = one core); %d samples\n", tmin, tmax, sum / n, n
    if (growth > limit) exit 3
  }' "$out/samples.csv")  && memory_ok=1 || memory_ok=0
echo "soak: $report" | sed '2s/^/soak: /'
if [ "$memory_ok" != 1 ]; then
  echo "soak: FAILED: memory grew by more than $max_growth % after the first minute"
  status=1
fi
echo "soak: sound at the end: RMS $sound_rms; Escape: status $exit_code; sound server restarted $restarts times"
echo "soak: game log: $(wc -l <"$out/game.out") lines of output, $(wc -l <"$out/game.err") of errors; samples in $out/samples.csv"
if [ "$status" = 0 ]; then echo "soak: passed"; else echo "soak: FAILED"; fi
exit $status
