#!/usr/bin/env bash
# Cross-builds quillary for 64-bit Windows on Debian 12: installs the
# MinGW-w64 toolchain, builds the libraries from Debian's sources once
# (build-windows/deps), then the program, and packs quillary.exe with its
# fonts into build-windows/quillary-windows-x64.zip.
#
#     scripts/build-windows.sh            # the program and the zip
#     scripts/build-windows.sh --tests    # also every unit test program
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-windows"

tests=OFF
[ "${1:-}" = --tests ] && tests=ON

bash "$root/scripts/windows/bootstrap.sh"
bash "$root/scripts/windows/deps.sh" "$out/deps"

cmake -S "$root" -B "$out/build" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DQUILLARY_WINDOWS_DEPS="$out/deps/prefix" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLARY_TESTS="$tests" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine-run.sh" >/dev/null
if [ "$tests" = ON ]; then
  cmake --build "$out/build"
else
  cmake --build "$out/build" --target quillary-app
fi

# What a Windows user unpacks: the program and the fonts it looks for beside it.
package="$out/quillary"
rm -rf "$package" "$out/quillary-windows-x64.zip"
mkdir -p "$package/fonts"
cp "$out/build/bin/quillary.exe" "$package/"
x86_64-w64-mingw32-strip "$package/quillary.exe"
for font in DejaVuSans.ttf DejaVuSans-Oblique.ttf DejaVuSansMono.ttf; do
  cp "/usr/share/fonts/truetype/dejavu/$font" "$package/fonts/"
done
cp /usr/share/doc/fonts-dejavu-core/copyright "$package/fonts/LICENSE-DejaVu.txt"
cp -r "$root/examples" "$package/examples"
(cd "$out" && zip -qr quillary-windows-x64.zip quillary)
echo "built $out/quillary-windows-x64.zip ($(du -h "$out/quillary-windows-x64.zip" | cut -f1))"
