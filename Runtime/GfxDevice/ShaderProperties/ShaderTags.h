#pragma once
// Shader tags: the names and values written on subshaders and passes ("LightMode" = "ShadowCaster"),
// interned into one process-wide table so that rendering compares integers. Letter case does not
// matter ("lightmode" is "LIGHTMODE"); a string keeps the spelling it was first registered with. IDs
// are dense: the first twelve are fixed (below), further strings are numbered in order of first use.
// The table lives from shader-system start-up to shut-down, on the main thread, without a lock.
#include <cstdint>
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"

enum ShaderTagID : int32_t {
  kShaderTagLightMode = 0,             // "LIGHTMODE": the pass's light mode
  kShaderTagShadowCaster = 1,          // light mode value
  kShaderTagShadowCollector = 2,       // light mode value
  kShaderTagVertex = 3,                // light mode value
  kShaderTagVertexLM = 4,              // light mode value
  kShaderTagVertexLMRGBM = 5,          // light mode value
  kShaderTagTrue = 6,                  // the boolean value of the tags below
  kShaderTagQueue = 7,                 // subshader render queue
  kShaderTagRequireOptions = 8,        // pass option list
  kShaderTagForceNoShadowCasting = 9,  // subshader: "true" turns shadow casting off
  kShaderTagIgnoreProjector = 10,      // subshader: "true" makes projectors skip the shader
  kShaderTagShadowSupport = 11,        // pass: a forward-add pass that can take shadows
  kBuiltinShaderTagCount = 12,
};

// The ID of a string, registering it when new. The table must exist.
int32_t GetShaderTagID(std::string_view text);
// A copy of the string registered under an ID, or "<unknown tag>".
EngineString GetShaderTagName(int32_t id);

// Creates the table with the twelve built-in tags; destroying forgets every string. Run by the shader
// system's start-up and shut-down.
void CreateShaderTagRegistry();
void DestroyShaderTagRegistry();
bool HasShaderTagRegistry();
