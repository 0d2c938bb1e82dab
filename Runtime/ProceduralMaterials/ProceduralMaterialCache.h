#pragma once
// Generated outputs of procedural materials with loading behaviour 4 or 5 kept in the asset cache: one
// folder per material named by its hash, one LZ4-compressed file per output ("%u.cache" by the output's
// package UID) behind a 20-byte header, and the folder's "__info" list of the files written.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTextureOutput.h"

namespace ProceduralMaterialCache {

constexpr uint32_t kSignature = 0xF0000D01;
constexpr uint32_t kHeaderSize = 20;

using ComputedOutputs = std::map<int32_t, CachedTextureData>;

// The 16 bytes of the hash as unsigned decimal numbers one after the other ("0" sixteen times for zero).
EngineString GetFolderName(const Hash128& hash);
// The folder of the material in the current cache, made when missing (empty when that fails).
EngineString GetFolder(const ProceduralMaterialData& block);
EngineString GetFileName(const ProceduralTextureOutput& output);

// Allocation of decompressed pixels: 16-byte aligned under "Substance"; release with FreePixels.
void* AllocatePixels(size_t bytes);
void FreePixels(void* pixels);

// Whether bytes hold every level the record states (a mip count of 0: the full chain) in its format.
bool CoversItsLevels(const CachedTextureData& data, uint64_t bytes);
// One file into the output texture's entry of data (made when missing). False, with nothing kept,
// when the file is invalid (signature, or length other than compressed size + 20) or cannot be read.
bool ReadTexture(const char* path, const ProceduralTextureOutput& output, ComputedOutputs& data);
// Reads bytes already in memory the same way; what ReadTexture does after opening the file.
bool ReadTextureBytes(const uint8_t* bytes, size_t size, CachedTextureData* out);
// One file; true only when all of it was written.
bool WriteTexture(const char* path, const ProceduralTextureOutput& output, const CachedTextureData& data);

// Every output of the block read from its files into computed (which the computation then completes);
// true when all were. Only for behaviours 4 and 5 without a stale cache.
bool ReadAll(ProceduralMaterialData& block, std::set<uint32_t>& fromCache, ComputedOutputs& computed);
// The computed outputs not read from the cache written to their files; sets the written bit.
void WriteAll(ProceduralMaterialData& block, const ComputedOutputs& computed, const std::set<uint32_t>& fromCache);

}  // namespace ProceduralMaterialCache
