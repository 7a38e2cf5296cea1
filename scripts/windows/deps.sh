#!/usr/bin/env bash
# Cross-builds the Windows program's libraries from Debian's own sources into
# $1 (default build-windows/deps): Dear ImGui with its GLFW and OpenGL 3
# backends, GLFW, stb, and libgit2 with the parts Debian's source leaves out
# (http-parser, PCRE2; zlib comes as a package). Each library is built once:
# a stamp names the version it was built from, so a changed pin rebuilds it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deps="$(mkdir -p "${1:-$root/build-windows/deps}" && cd "${1:-$root/build-windows/deps}" && pwd)"
src="$deps/src"
prefix="$deps/prefix"
mkdir -p "$src" "$prefix/lib/pkgconfig" "$prefix/include"

# The versions built; each must be fetchable as a source package.
# In build order: libgit2 needs the two before it.
pins=(
  "http-parser 2.9.4-5"
  "pcre2 10.42-1"
  "libgit2 1.5.1+ds-1+deb12u1"
  "glfw3 3.3.8-1"
  "stb 3"
  "imgui 1.86+ds-1"
  "googletest $(dpkg-query -W -f='${Version}' googletest)"
)

toolchain="$root/cmake/mingw-w64.cmake"
cmake_cross=(-Wno-dev -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUILLARY_WINDOWS_DEPS="$prefix"
             -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)
cc=x86_64-w64-mingw32-gcc-posix
cxx=x86_64-w64-mingw32-g++-posix
ar=x86_64-w64-mingw32-ar
jobs=$(( $(nproc) < 2 ? 1 : 2 ))

built() { [ -f "$deps/$1.stamp" ] && [ "$(cat "$deps/$1.stamp")" = "$2" ]; }
mark_built() { echo "$2" > "$deps/$1.stamp"; }

# Unpacks a source package of the pinned version and prints its folder.
fetch() {
  local name=$1 version=$2
  local upstream=${version%-*}
  local dir="$src/$name-${upstream#*:}"
  if [ ! -d "$dir" ]; then
    (cd "$src" && apt-get source -qq --only-source "$name=$version" >/dev/null 2>&1) || {
      echo "deps: cannot fetch the source package $name $version (is a deb-src entry configured?)" >&2
      exit 1
    }
  fi
  echo "$dir"
}

build_http_parser() {
  local dir; dir=$(fetch http-parser "$1")
  local obj="$deps/http_parser.o"
  "$cc" -O2 -c "$dir/http_parser.c" -o "$obj"
  rm -f "$prefix/lib/libhttp_parser.a"
  "$ar" rcs "$prefix/lib/libhttp_parser.a" "$obj"
  cp "$dir/http_parser.h" "$prefix/include/"
}

build_pcre2() {
  local dir; dir=$(fetch pcre2 "$1")
  cmake -S "$dir" -B "$deps/build-pcre2" "${cmake_cross[@]}" -DPCRE2_BUILD_PCRE2GREP=OFF \
    -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=OFF >/dev/null
  cmake --build "$deps/build-pcre2" -j"$jobs" >/dev/null
  cmake --install "$deps/build-pcre2" >/dev/null
}

# Only what a three-way merge of texts needs: no network, no SSH.
build_libgit2() {
  local dir; dir=$(fetch libgit2 "$1")
  cmake -S "$dir" -B "$deps/build-libgit2" "${cmake_cross[@]}" -DBUILD_TESTS=OFF -DBUILD_CLI=OFF \
    -DUSE_HTTPS=OFF -DUSE_WINHTTP=OFF -DUSE_SSH=OFF -DUSE_NTLMCLIENT=OFF -DUSE_HTTP_PARSER=system \
    -DREGEX_BACKEND=pcre2 -DUSE_SHA1=CollisionDetection -DUSE_SHA256=Builtin \
    -DCMAKE_C_FLAGS="-DPCRE2_STATIC" >/dev/null
  cmake --build "$deps/build-libgit2" -j"$jobs" >/dev/null
  cmake --install "$deps/build-libgit2" >/dev/null
}

build_glfw3() {
  local dir; dir=$(fetch glfw3 "$1")
  cmake -S "$dir" -B "$deps/build-glfw3" "${cmake_cross[@]}" -DGLFW_BUILD_EXAMPLES=OFF \
    -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF >/dev/null
  cmake --build "$deps/build-glfw3" -j"$jobs" >/dev/null
  cmake --install "$deps/build-glfw3" >/dev/null
}

# Debian builds ImGui against its system stb; here stb's implementations go
# into a library of their own, shared with the program's picture decoding.
build_stb() {
  mkdir -p "$prefix/include/stb" "$deps/build-stb"
  cp /usr/include/stb/*.h \
     "$prefix/include/stb/"
  cat > "$deps/build-stb/stb.c" <<'C'
#define STB_IMAGE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WINDOWS_UTF8
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
C
  "$cc" -O2 -I"$prefix/include" -c "$deps/build-stb/stb.c" -o "$deps/build-stb/stb.o"
  rm -f "$prefix/lib/libstb.a"
  "$ar" rcs "$prefix/lib/libstb.a" "$deps/build-stb/stb.o"
  printf 'prefix=%s\nincludedir=${prefix}/include/stb\nlibdir=${prefix}/lib\n\nName: stb\nDescription: stb\nVersion: 0\nLibs: -L${libdir} -lstb\nCflags: -I${includedir}\n' \
    "$prefix" > "$prefix/lib/pkgconfig/stb.pc"
}

build_imgui() {
  local dir; dir=$(fetch imgui "$1")
  local out="$deps/build-imgui"
  mkdir -p "$out" "$prefix/include/imgui/backends" "$prefix/include/imgui/misc/cpp"
  local objs=()
  for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
           misc/cpp/imgui_stdlib.cpp backends/imgui_impl_glfw.cpp backends/imgui_impl_opengl3.cpp; do
    local o="$out/$(basename "$f" .cpp).o"
    "$cxx" -O2 -std=c++17 -I"$dir" -I"$prefix/include" \
      -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION -DIMGUI_STB_RECT_PACK_FILENAME='<stb/stb_rect_pack.h>' \
      -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION -DIMGUI_STB_TRUETYPE_FILENAME='<stb/stb_truetype.h>' \
      -c "$dir/$f" -o "$o" &
    objs+=("$o")
    if (( ${#objs[@]} % jobs == 0 )); then wait; fi
  done
  wait
  rm -f "$prefix/lib/libimgui.a"
  "$ar" rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  cp "$dir"/*.h "$prefix/include/imgui/"
  cp "$dir"/backends/*.h "$prefix/include/imgui/backends/"
  cp "$dir"/misc/cpp/*.h "$prefix/include/imgui/"
  cp "$dir"/misc/cpp/*.h "$prefix/include/imgui/misc/cpp/"
  printf 'prefix=%s\nincludedir=${prefix}/include/imgui\nlibdir=${prefix}/lib\n\nName: imgui\nDescription: Dear ImGui\nVersion: 1.86\nRequires: stb\nLibs: -L${libdir} -limgui\nCflags: -I${includedir}\n' \
    "$prefix" > "$prefix/lib/pkgconfig/imgui.pc"
}

# The tests' framework, from the sources Debian installs beside its own build
# (its pin is the installed package's version).
build_googletest() {
  cmake -S /usr/src/googletest -B "$deps/build-googletest" "${cmake_cross[@]}" -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$deps/build-googletest" -j"$jobs" >/dev/null
  cmake --install "$deps/build-googletest" >/dev/null
}

for pin in "${pins[@]}"; do
  read -r name version <<<"$pin"
  built "$name" "$version" && continue
  echo "deps: building $name $version" >&2
  case $name in
    http-parser) build_http_parser "$version" ;;
    pcre2) build_pcre2 "$version" ;;
    libgit2) build_libgit2 "$version" ;;
    glfw3) build_glfw3 "$version" ;;
    googletest) build_googletest ;;
    stb) build_stb ;;
    imgui) build_imgui "$version" ;;
  esac
  mark_built "$name" "$version"
done
