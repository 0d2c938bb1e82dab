#!/bin/bash
# Plays the game's baked data folder: in a window when a display is present, until the window closes (or
# for FRAMES frames when given); headless otherwise, for FRAMES frames (300 when not given), the last one
# written to SCREENSHOT. Never waits for input without a display. The player runs in a folder of its own
# (RUN_FOLDER, by default Run/ in the build folder), where its save lands.
#
#   scripts/run-game.sh <build folder>      FRAMES, SCREENSHOT, RUN_FOLDER and ORVEX_PLAYER_ARGS from the
#                                           environment
set -euo pipefail

build=$(cd "${1:?the build folder}" && pwd)
player="$build/Classes/orvex-player"
data="$build/Data/Game"
for needed in "$player" "$data/globalgamemanagers"; do
  [ -e "$needed" ] || { echo "run-game: $needed is missing: build orvex-player and orvex_game_data" >&2; exit 2; }
done
frames=${FRAMES:-}
screenshot=${SCREENSHOT:-$build/frame.png}
case "$screenshot" in /*) ;; *) screenshot="$PWD/$screenshot" ;; esac
run_folder=${RUN_FOLDER:-$build/Run}
mkdir -p "$run_folder"
arguments=(-data "$data")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # A display that cannot be opened ends the start-up with its reason rather than falling back to a
  # headless run that would wait for a quit nobody can send.
  arguments+=(-window)
else
  arguments+=(-headless)
  frames=${frames:-300}
fi
if [ -n "$frames" ]; then arguments+=(-frames "$frames" -screenshot "$screenshot"); fi
cd "$run_folder"
# shellcheck disable=SC2086 # extra arguments are split as the shell gives them
exec "$player" "${arguments[@]}" ${ORVEX_PLAYER_ARGS:-}
