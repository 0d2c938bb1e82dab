#pragma once
// The native behind Graphics.DrawTexture, registered by DrawTextureBindings.inc: the GUI's textured quad,
// drawn by the GUI module. Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// The managed record of one GUI texture quad, laid out as the engine assembly lays it out.
struct ScriptingDrawTextureArguments {
  float screenRect[4];
  ScriptingObjectPtr texture;
  float sourceRect[4];
  int32_t leftBorder, rightBorder, topBorder, bottomBorder;
  uint8_t color[4];
  ScriptingObjectPtr material;
};
// The GUI's textured quad; a null or destroyed texture logs "DrawGUITexture: texture is null".
void Graphics_CUSTOM_DrawTexture(const ScriptingDrawTextureArguments* arguments);
