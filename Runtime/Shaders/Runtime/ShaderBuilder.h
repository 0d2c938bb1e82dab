#pragma once
// Shader construction: a parse tree (ShaderParserTree.h) becomes a runtime shader with its subshaders,
// passes, default property values, pass render states and GPU programs; UsePass references take passes
// of other shaders, the fallback's subshaders are appended and what the device cannot run is removed.
// Runs on the main thread, with the parser's process-wide state.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Shaders/Language/ShaderParserTree.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

class ShaderErrors;

namespace Shadeform {

class ShaderHost;

// Parses and builds. The tree comes back through parseTree (null when the parse failed; the caller
// deletes it with DeleteParserShader); the result is null when the parse failed or left an error, or
// when no subshader is left (then a warning explains why unless the shader says "Fallback Off").
RuntimeShader* CreateRuntimeShader(const char* text, size_t length, dynamic_array<int32_t>* dependencies, bool baked,
                                   ParserShader** parseTree, ShaderErrors& errors, int32_t renderer,
                                   ShaderHost* shader);
RuntimeShader* BuildRuntimeShader(const ParserShader& parsed, dynamic_array<int32_t>* dependencies, bool baked,
                                  ShaderErrors& errors, ShaderHost* shader);
SubShader* BuildSubShader(const ParserSubShader& parsed, dynamic_array<int32_t>* dependencies, bool baked,
                          ShaderErrors& errors, ShaderHost* shader);
// Null for a pass the device may not use (deferred passes here).
Pass* BuildPass(const ParserPass& parsed, ShaderHost* shader);
Pass* BuildGrabPass(const ParserGrabPass& parsed);
void ConvertPassState(PassState& state, const ParserState& parsed, dynamic_array<int32_t>& usedProperties);

}  // namespace Shadeform
