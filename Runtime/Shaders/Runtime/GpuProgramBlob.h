#pragma once
// Stored binary GPU program data, as shaders carry one block per compiled program: little-endian
// 32-bit words, strings and code padded so that every word starts at a multiple of 4. The reader checks
// every count against the bytes that remain; nothing in the data is trusted.
#include <cstdint>

#include "Runtime/Shaders/Runtime/BinaryGpuProgram.h"

inline constexpr uint32_t kGpuProgramBlobVersion = 201509030;  // 0x0c02c8a6

// The program type of the data, or 0 when it is shorter than two words or of another version.
int32_t ReadGpuProgramBlobType(const uint8_t* data, const uint8_t* end);

// A new program (label Shader, freed by the caller with DeleteObjectWithLabel), or null when the data
// is of another version, shorter than its counts say, or binds channels outside their ranges. Keyword
// names met before the failure stay registered: keyword bits are global.
BinaryGpuProgram* ReadGpuProgramBlob(const uint8_t* data, const uint8_t* end);
