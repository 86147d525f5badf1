#!/bin/sh
# Vantaro set-up and build on Debian 12.
#   ./build.sh run       install what is missing, build the program alone and start it
#   ./build.sh test      install what is missing, build and run the unit and end-to-end tests,
#                        then the unit tests again with the library's portable code forced
#   ./build.sh sanitize  the unit tests built with AddressSanitizer and UBSan (used by CI)
#   ./build.sh bench     build and run the benchmarks
#   ./build.sh fuzz [S]  build the fuzz targets with clang and run each for S seconds (default 30)
set -eu
cd "$(dirname "$0")"
mode="${1:-}"
jobs="$(nproc 2>/dev/null || echo 2)"

# nlohmann-json reads the test vector files.
packages="cmake ninja-build g++ pkg-config libgtest-dev libgmp-dev libssl-dev nlohmann-json3-dev"
# The desktop program: Qt 6 Widgets (whose CMake files need the GL headers), xcb with XFixes (its
# clipboard store reads other programs' clipboard itself and follows its owner), Qt's own Japanese texts for the file dialogs
# and standard buttons (qt6-translations-l10n; the tests check that they are loaded), the fonts
# that stand in for the Windows ones, and an X server with tools for running it headless. The
# end-to-end tests drive it there with xdotool and xclip, look at it with x11-utils and
# ImageMagick, and check its results with openssl; their runner is a Python script.
gui="qt6-base-dev libgl-dev libxcb1-dev libxcb-xfixes0-dev qt6-translations-l10n xvfb xauth xdotool xclip fonts-ipafont-gothic
     fonts-liberation fonts-dejavu-core x11-utils imagemagick openssl python3"
case "$mode" in
  run) packages="$packages $gui" ;;
  bench) packages="$packages libbenchmark-dev $gui" ;;
  test|sanitize) packages="$packages $gui" ;;
  fuzz) packages="$packages clang-14 libclang-rt-14-dev" ;;
  *) echo "usage: $0 run|test|sanitize|bench|fuzz [seconds]" >&2; exit 2 ;;
esac

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing:$missing"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

configure() { # build-dir, extra cmake arguments...
  dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs" ${target:+--target "$target"}
}
target=""

case "$mode" in
  run)
    # Only what the program needs; test and bench build the rest.
    target=vantaro
    configure build/release -DCMAKE_BUILD_TYPE=Release
    if [ -x build/release/app/vantaro ]; then
      exec build/release/app/vantaro
    fi
    echo "The desktop program was not built."
    ;;
  test)
    configure build/release -DCMAKE_BUILD_TYPE=Release
    ctest --test-dir build/release --output-on-failure -j "$jobs"
    # Once more as on a processor without AES, SHA, AVX or multiply-add instructions: the
    # library takes its portable code everywhere.
    QUORVEL_PORTABLE=1 ctest --test-dir build/release --output-on-failure -j "$jobs" -LE e2e
    ;;
  sanitize)
    configure build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTARO_SANITIZE=ON
    # Leaks of system libraries (fontconfig and the like) are suppressed, each by name. The
    # end-to-end scenarios run in the test mode only.
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp" \
      ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -LE e2e
    ;;
  bench)
    configure build/release -DCMAKE_BUILD_TYPE=Release -DVANTARO_BUILD_BENCH=ON
    for b in build/release/bench/bench_*; do [ -x "$b" ] && "$b"; done
    ;;
  fuzz)
    configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
      -DVANTARO_FUZZ=ON -DVANTARO_BUILD_TESTS=OFF -DVANTARO_BUILD_GUI=OFF
    fuzz/run.sh build/fuzz/fuzz "${2:-30}"
    ;;
esac
