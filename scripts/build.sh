#!/usr/bin/env bash
# Builds tarvex: the x86_64 programs (and their tests unless TESTS=OFF) in build/, with the
# ready-to-zip folder in build/dist; and the i686 programs in build-i686/ (built, not run:
# 32-bit programs cannot run under the 64-bit Wine used here).
set -euo pipefail
cd "$(dirname "$0")/.."
tests=${TESTS:-ON}
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
      -DTARVEX_TESTS="$tests" >/dev/null
cmake --build build -j "$jobs"
if [ "${I686:-ON}" = ON ]; then
    cmake -S . -B build-i686 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
          -DTARVEX_TESTS=OFF >/dev/null
    cmake --build build-i686 -j "$jobs"
fi
echo "Ready folder: $(pwd)/build/dist"
