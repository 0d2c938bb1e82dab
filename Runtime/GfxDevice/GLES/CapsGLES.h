#pragma once
// What the GL driver can do, asked once when the API layer starts: the level clamp and the device
// strings, vendor detection, one rule per capability from the level, the extension names and the
// vendor, and real framebuffer probes of the render-texture formats.
#include <cstdint>
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"

class ApiLayerGLES;
struct GraphicsCaps;

// Fills the capabilities after the entry points are loaded; may lower the level, which it writes back.
void InitGLESCaps(ApiLayerGLES& api, GraphicsCaps& caps, int& level);
// Runs after the format table exists: each probe creates a texture through it.
void ProbeRenderTextureFormats(ApiLayerGLES& api, GraphicsCaps& caps);
bool ProbeRenderTextureFormat(ApiLayerGLES& api, int renderTextureFormat);

bool HasRGTextures(const ApiLayerGLES& api, int level, bool forceClamped);
bool HasMultisampledRenderToTexture(const ApiLayerGLES& api, bool forceClamped);
bool HasS3TCCompression(const ApiLayerGLES& api, bool forceClamped);
bool HasTextureStorage(const ApiLayerGLES& api, const GraphicsCaps& caps, int level, bool forceClamped);
bool HasDrawBuffers(const ApiLayerGLES& api, int level);

// The level a requested level becomes on a context of the given GL version (desktop requests only).
int ClampGLLevel(int requested, int major, int minor);
int ShaderLevelForGLLevel(int level);

// The GL_VERSION string split at blanks into at most four words (empty words skipped; the fourth is the
// whole remainder), and what the device strings take from it.
struct GLVersionWords {
  std::string_view words[4];
  int count = 0;
};
GLVersionWords SplitGLVersionString(std::string_view version);
struct GLVersionInfo {
  int esMajorVersion = 0;
  EngineString driverVersion;  // "n/a" unless an ES version string has a fourth word
  EngineString deviceVersion;  // the version string, with "OpenGL " before it unless it starts with that word
};
GLVersionInfo ParseGLVersionString(const char* version);

// Whether a blank-separated extension list holds the name as a whole word; false for a null list.
bool ExtensionListHasWord(const char* list, const char* name);
