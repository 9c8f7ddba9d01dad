#!/bin/sh
# How long wars last played in each way of Tools/ScriptedPlayer, seeds 1 to
# 5: the real game under XTEST, each war on a virtual X server of its own,
# a few at a time. Prints one line per war (seed, way, seconds) sorted, as
# docs/war-lengths.md gives them. Run from the checkout after a build:
#
#   scripts/war-lengths.sh [limit in seconds, default 240] [wars at a time, default 4]
set -eu
limit="${1:-240}"
jobs="${2:-4}"
player="$(dirname "$0")/../build/Tools/ScriptedPlayer/ScriptedPlayer"
for seed in 1 2 3 4 5; do
  for way in alone apart deserters pull; do
    echo "$seed $way"
  done
done | xargs -P "$jobs" -n 2 sh -c '"$0" --seed "$1" --way "$2" --limit "'"$limit"'"' "$player" | sort -n
