#!/usr/bin/env bash
# Installs everything Tessel needs to build and test on a fresh Debian 12 machine, from Debian's
# archive only. Safe to run again: packages already present are skipped.
set -euo pipefail

PACKAGES=(
  # toolchains and build
  build-essential cmake ninja-build ccache g++ git pkg-config clang-format python3
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  # CLAP headers and pugl sources
  dpf-source
  # tests, sanitizers, benchmarks
  googletest libbenchmark-dev clang libclang-rt-14-dev
  # Windows tests
  wine wine64
  # analysis reference, WAV files
  libfftw3-dev libsndfile1-dev
  # a locale with a decimal comma for the parameter-text tests
  locales
  # editor: Dear ImGui (Linux library; the Windows build compiles its source package), the window
  # shell's X11 and OpenGL, the embedded fonts, PNG writing, and a display for the editor tests
  libimgui-dev libstb-dev fonts-roboto-unhinted fonts-dejavu-core libx11-dev libgl-dev libegl-dev
  libgl1-mesa-dri libegl-mesa0 libglx-mesa0 xvfb xauth dpkg-dev patch
  # release: the guide's HTML page (Python-Markdown) and the Windows installer (NSIS's makensis)
  python3-markdown nsis
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The Windows build compiles Dear ImGui from Debian's imgui source package, fetched through a
# source entry of its own into a fixed folder outside the repository.
IMGUI_VERSION=1.86
IMGUI_DIR=/usr/local/src/tessel/imgui-$IMGUI_VERSION
SRC_LIST=/etc/apt/sources.list.d/tessel-deb-src.sources
if [ ! -f "$IMGUI_DIR/imgui.cpp" ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  if [ ! -f "$SRC_LIST" ]; then
    printf '%s\n' '# Source packages Tessel builds from (Dear ImGui for the Windows build).' \
      'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' 'Components: main' \
      'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | $SUDO tee "$SRC_LIST" >/dev/null
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  work=$(mktemp -d)
  (cd "$work" && apt-get source -qq imgui >/dev/null 2>&1 || true)
  src=$(find "$work" -maxdepth 1 -type d -name "imgui-$IMGUI_VERSION*" | head -n 1)
  [ -f "$src/imgui.cpp" ] || { echo "setup: could not fetch the imgui $IMGUI_VERSION source package" >&2; exit 1; }
  $SUDO mkdir -p "$(dirname "$IMGUI_DIR")"
  $SUDO rm -rf "$IMGUI_DIR"
  $SUDO cp -r "$src" "$IMGUI_DIR"
  rm -rf "$work"
  echo "setup: imgui $IMGUI_VERSION source in $IMGUI_DIR"
fi
# The parameter-text tests run under a locale whose decimal separator is a comma, as a host's
# other modules may set one; they fail rather than skip when it is missing.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
  echo "setup: generated the de_DE.UTF-8 locale"
fi
echo "setup: all packages present"
