#pragma once
// What the device texture map holds for a texture of the OpenGL ES back end: the GL name, the texture
// kind and the barrier stamp of its last GPU write. The helpers of this folder read only the first two,
// so they can bind any texture the map knows.
#include <cstdint>

struct TextureGLES {
  uint32_t name;
  int32_t kind;  // GLTextureKind
  // The device's barrier counter plus one when a shader last wrote the texture (0: never); a read of a
  // kind whose last barrier is older needs that barrier first.
  uint64_t writeStamp = 0;
  // A render texture's colour storage: its render-texture format and GL format row (-1 and 0 otherwise),
  // what binding it as a random-write image needs.
  int32_t renderTextureFormat = -1;
  int32_t formatRow = 0;
};
