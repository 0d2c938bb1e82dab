#pragma once
// What the device texture map holds for a texture of the OpenGL ES back end: the GL name and the
// texture kind. The device's own texture record begins with these two fields, so the helpers of this
// folder can bind any texture the map knows.
#include <cstdint>

struct TextureGLES {
  uint32_t name;
  int32_t kind;  // GLTextureKind
};
