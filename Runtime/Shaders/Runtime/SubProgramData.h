#pragma once
// GPU programs from the shader data: the decoding of one entry of a shader's stored sub-program data
// (the blob reader of GpuProgramBlob.h, whose results are turned into a parsed variant), the runtime
// variant with its device parameter record built from a parsed variant, and the program of one slot.
//
// Sub-program data: UInt32 entry count N, N records (offset from the start, size), then the entries.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Shaders/Language/ShaderParserTree.h"
#include "Runtime/Shaders/Runtime/ShaderProgram.h"

namespace Shadeform {

class ShaderHost;

// The program type an entry declares, or 0 when it is shorter than 8 bytes or of another format.
uint32_t GetSubProgramType(const uint8_t* bytes, const uint8_t* end);
// A new parsed variant (label Shader, freed with DeleteObjectWithLabel), or null when any check fails.
ParserSubProgram* DecodeSubProgram(const uint8_t* bytes, const uint8_t* end);
// Whether the installed device can use the program type.
bool CheckProgramTypeUsable(uint32_t programType, ShaderHost* shader);
// Vector parameters, then matrix parameters (four columns), into the record; index -1 is the global
// block. Every name read becomes an ID, and plain IDs join usedProperties.
void AddProgramParameters(GpuProgramParameters& parameters, const dynamic_array<ParserMatrixParam>& matrices,
                          const dynamic_array<ParserValueParam>& vectors, int32_t constantBuffer,
                          dynamic_array<int32_t>* usedProperties);
// A new runtime variant (label Shader), or null when the device cannot use its program type.
SubProgram* CreateSubProgram(const ParserSubProgram& variant, dynamic_array<int32_t>* usedProperties,
                             ShaderHost* shader);
// A new program with one reference, holding the variants this device keeps.
Program* CreateProgram(const ParserProgram& parsed, int32_t slot, int32_t gpuProgramID,
                       dynamic_array<int32_t>* usedProperties, ShaderHost* shader);

}  // namespace Shadeform
