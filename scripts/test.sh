#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine, headless.
# Everything it starts is stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/packages.sh
# No include may run against the layers (see the README's layout).
bash scripts/check-layers.sh
bash scripts/build.sh
# The byte codecs and their tests, built with the host compiler: they need no Windows header.
cmake -S tests/native -B build-native -G Ninja >/dev/null
cmake --build build-native -j "$(nproc)"
(cd build-native && ctest --output-on-failure)
. scripts/wine-env.sh
trap wine_stop EXIT
wine_start null
cd build
# One core for the tests and the wineserver (see wine-env.sh); one test at a time, since the
# program's own settings key is shared by the tests that start tarvex.exe.
taskset -c 0 ctest --output-on-failure --timeout 300
