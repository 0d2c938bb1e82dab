#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Idempotent: installs only what is missing, and refreshes the package lists at most once per run.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config ccache
  # nm for the runtime's symbol map, addr2line for the stack-trace checks.
  binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  # The JSON codec's benchmark peer.
  libjsoncpp-dev
  libjemalloc-dev libmimalloc-dev libconcurrentqueue-dev libutfcpp-dev
  libgc-dev
  python3 python3-numpy python3-scipy
  libtbb-dev libsparsehash-dev uuid-dev libglu1-mesa-dev
  clang libclang-rt-dev
  # Archive block codecs (the LZMA SDK's decoder sources), their Python peers and the command-line peers.
  liblz4-dev lzma-dev python3-lz4 lz4 xz-utils
  # SHA-1 of the asset cache's entry names; the class library's Rijndael cipher.
  nettle-dev
  # The class library's XML document (its parser); the save file's independent decoder in the tests.
  libxml2-dev python3-cryptography
  # The file-system tests lock files from another process (flock) and make files immutable (chattr).
  util-linux e2fsprogs
  # The class library's compression streams (zlib) and their command-line peer; the locale database
  # the culture tables are generated from, with every locale compiled for the checks against
  # `locale -k`; the Unicode character database of the character tables.
  zlib1g-dev libpng-dev gzip locales locales-all unicode-data
  # The zone database the local-time tests name their zones from.
  tzdata
  # Textures: the high-quality resize, the ASTC decoder and its command-line encoder (test blocks), and
  # Mesa's EGL and GLES on its software rasteriser, the decoders' peer.
  libstb-dev libastcenc-dev astcenc libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  # The OpenGL ES back end's desktop core level (libOpenGL) and the PNG its blit check writes (PIL).
  libopengl-dev python3-pil
  # PNG and JPEG coding of textures, and the JPEG library's own whole-image decoder, the benchmark's peer.
  libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev
  # The shader language's scanner and parser are generated at build time.
  flex bison
  # The built-in shaders' GLSL stages are checked by the reference compiler.
  glslang-tools
  # The window host (SDL2 over X11, its GL ES context through EGL), a virtual X server for its tests and
  # the X screenshot tools they compare the window with.
  libsdl2-dev libx11-dev xvfb xauth x11-apps imagemagick python3-xlib
  # The audio kit's decoders (Ogg Vorbis comes from libstb-dev above): MPEG audio and tracker music; the
  # command-line encoders and decoders and numpy its tests check the decoded samples against.
  libmpg123-dev libopenmpt-dev vorbis-tools lame ffmpeg python3-numpy
  # The 3D physics kit's rigid-body world (the float build).
  libbullet-dev
  # The legacy multiplayer transport: its reliable, ordered and sequenced channels over UDP.
  libenet-dev
  # The platform kit's property lists (Info.plist, the provisioning profile, the user defaults).
  libplist-dev
  # Dynamic fonts: FreeType renders the glyphs, fontconfig finds the device's installed fonts, DejaVu is
  # the device's font family; FreeType's and fontTools' Python bindings are the font engine's peers.
  libfreetype-dev fontconfig libfontconfig-dev fonts-dejavu-core python3-fonttools python3-freetype
  # Web requests: transfers over HTTP, HTTPS and file URLs; openssl makes the tests' self-signed server.
  libcurl4-openssl-dev openssl
  # The media kit's movie files: demuxing, decoding and the conversion of frames to BGRA.
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # Profiling the hot paths.
  linux-perf
  # Box2D is built from Debian's source package with our patch applied by the build.
  dpkg-dev patch
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

updated=0
refresh_lists() {
  if [ "$updated" -eq 0 ]; then
    "${sudo_cmd[@]}" apt-get update -qq
    updated=1
  fi
}

if [ ${#missing[@]} -ne 0 ]; then
  echo "setup: installing ${missing[*]}"
  refresh_lists
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Box2D's sources, unpacked once outside the repository: the build compiles them (stock and patched, see
# cmake/Box2D.cmake) and finds them here.
box2d_root=/usr/local/src/orvex
box2d_version=2.4.1
if [ ! -f "$box2d_root/box2d-$box2d_version/include/box2d/b2_common.h" ]; then
  if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "setup: adding Debian's source package lists"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/orvex-sources.sources >/dev/null
    updated=0
  fi
  refresh_lists
  echo "setup: fetching the box2d source package into $box2d_root"
  "${sudo_cmd[@]}" mkdir -p "$box2d_root"
  (cd "$box2d_root" && "${sudo_cmd[@]}" apt-get source -qq "box2d=$box2d_version-3")
  test -f "$box2d_root/box2d-$box2d_version/include/box2d/b2_common.h"
fi
