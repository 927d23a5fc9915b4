#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program (arguments name a survey file to open).
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target kelve-ravazeru

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/src/kelve-ravazeru "$@"
fi
exec build/src/kelve-ravazeru "$@"
