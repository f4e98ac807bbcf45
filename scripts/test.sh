#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine, headless.
# Arguments go to ctest (`bash scripts/test.sh -R Journal -j2`); with any, only testing is
# meant, so the 32-bit programs are not built. Everything it starts is stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/packages.sh
# No include may run against the layers (see the README's layout).
bash scripts/check-layers.sh
if [ $# -gt 0 ]; then
    export I686=${I686:-OFF}
fi
bash scripts/build.sh
# The byte codecs and their tests, built with the host compiler: they need no Windows header.
cmake -S tests/native -B build-native -G Ninja >/dev/null
cmake --build build-native -j "$(nproc)"
(cd build-native && ctest --output-on-failure)
# The same tests built with clang under AddressSanitizer and UndefinedBehaviorSanitizer: any
# finding fails its test.
cmake -S tests/native -B build-sanitize -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTARVEX_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$(nproc)"
(cd build-sanitize && ctest --output-on-failure)
. scripts/wine-env.sh
trap wine_stop EXIT
wine_start null
cd build
# One core for the tests and the wineserver (see wine-env.sh). Tests that share something
# fixed hold ctest resource locks (tests/CMakeLists.txt), so -j runs the rest side by side.
taskset -c 0 ctest --output-on-failure --timeout 300 "$@"
