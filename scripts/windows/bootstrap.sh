#!/usr/bin/env bash
# Installs what the Windows build and its tests need: the MinGW-w64 compilers
# (the -posix ones, whose std::thread works), zlib for them, Debian's source
# packages (a deb-src entry is added when there is none), and wine.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev mingw-w64-tools
  libz-mingw-w64-dev binutils-mingw-w64-x86-64
  libstb-dev googletest fonts-dejavu-core dpkg-dev zip cmake ninja-build pkg-config
  wine wine64 xvfb xauth xdotool imagemagick x11-utils
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

update=0
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  # Debian's own archive, as its binary entry names it.
  "${sudo[@]}" tee /etc/apt/sources.list.d/quillary-deb-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ $update -eq 1 ]; then
  echo "windows bootstrap: installing ${missing[*]:-source lists}" >&2
  "${sudo[@]}" apt-get update -qq
  [ ${#missing[@]} -eq 0 ] || "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
