#pragma once
// The procedural-texture kit of our own: a linker that joins the graphs of packages into linked data, and
// an engine that renders chosen outputs of linked data in the calling thread. The graph format (packages
// and linked data) is documented in README.md beside this file. Plain functions only: each returns 0 or one
// of the error codes below. It includes no engine code.
#include <cstddef>
#include <cstdint>

enum SubstanceErrorCode : unsigned {
  kSubstanceOk = 0,
  kSubstanceInvalidArgument = 1,
  kSubstanceInvalidData = 2,
  kSubstanceUnknownUID = 3,
  kSubstanceOutOfMemory = 4,
  kSubstanceUnsupportedFormat = 5,
  kSubstanceIndexOutOfRange = 6,
  kSubstanceTypeMismatch = 7,
  kSubstanceNothingToLink = 8,
};

// Input types of a graph's inputs, as pushed and as described.
enum SubstanceInputType : unsigned {
  Substance_IType_Float = 0,
  Substance_IType_Float2 = 1,
  Substance_IType_Float3 = 2,
  Substance_IType_Float4 = 3,
  Substance_IType_Integer = 4,
  Substance_IType_Image = 5,
  Substance_IType_String = 6,
  Substance_IType_Font = 7,
  Substance_IType_Integer2 = 8,
  Substance_IType_Integer3 = 9,
  Substance_IType_Integer4 = 10,
};

// The only pixel format this kit renders: 8-bit red, green, blue, alpha per texel, mip levels one after
// the other. Every other format code is refused when an output is made.
constexpr unsigned kSubstancePixelFormatRGBA8 = 0;

constexpr unsigned kSubstanceLinkerVersion = 0x10001;
constexpr unsigned kSubstanceLinkerCallbackUIDCollision = 4;
constexpr unsigned Substance_Linker_Select_Select = 1;
constexpr unsigned Substance_Linker_Select_Clear = 2;

constexpr unsigned kSubstanceEngineCallbackOutputCompleted = 1;
constexpr unsigned kSubstanceEngineCallbackMalloc = 2;
constexpr unsigned kSubstanceEngineCallbackFree = 3;

constexpr unsigned kSubstancePushHint = 0x800;
constexpr unsigned kSubstancePushByUID = 2;

struct SubstanceLinkerContext;
struct SubstanceLinkerHandle;
struct SubstanceContext;
struct SubstanceHandle;

// The linker's collision callback: kind 0 an output, 1 an input.
typedef void (*SubstanceLinkerUIDCollisionCallback)(SubstanceLinkerHandle* handle, unsigned kind, unsigned oldUID,
                                                    unsigned newUID);

// One target channel of an output made by the linker, in the texture's byte order.
struct SubstanceLinkerChannel {
  uint32_t sourceUID;
  uint32_t sourceChannel;  // 0 red, 1 green, 2 blue, 3 alpha
  float levelAt0;
  float levelAt1;
};
struct SubstanceLinkerChannelTable {
  SubstanceLinkerChannel channels[4];
  uint32_t levelsApply;
};

union SubstanceInputValue {
  float floats[4];
  int32_t ints[4];
};

struct SubstanceInputDesc {
  uint32_t uid;
  uint32_t type;  // SubstanceInputType
  SubstanceInputValue defaultValue;
};

// The value of an image input: RGBA8 rows, tightly packed. The engine reads it during the next start only.
struct SubstanceImageInput {
  uint32_t width;
  uint32_t height;
  const uint8_t* pixels;
};

// A rendered output. The pixels come from the context's allocation callback and belong to the receiver.
struct SubstanceTextureResult {
  void* pixels;
  size_t size;
  uint16_t width;
  uint16_t height;
  uint8_t pixelFormat;
  uint8_t mipCount;
};

typedef void (*SubstanceOutputCompletedCallback)(SubstanceHandle* handle, unsigned outputUID, size_t userData,
                                                 const SubstanceTextureResult* result);
typedef void* (*SubstanceMallocCallback)(size_t bytes, size_t alignment);
typedef void (*SubstanceFreeCallback)(void* memory);

// The settings record of the memory budget: 112 bytes, processor slots at 4, the budget at 72.
struct SubstanceHardResources {
  uint8_t reserved0[4];
  uint8_t processors[32];
  uint8_t reserved1[36];
  uint64_t memoryBudget;
  uint8_t reserved2[32];
};
static_assert(sizeof(SubstanceHardResources) == 112, "the settings record is 112 bytes");

extern "C" {

// Linker.
unsigned substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned version, unsigned platform);
unsigned substanceLinkerContextSetCallback(SubstanceLinkerContext* context, unsigned slot, void* callback);
unsigned substanceLinkerContextRelease(SubstanceLinkerContext* context);
unsigned substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context);
unsigned substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* data, size_t size);
unsigned substanceLinkerHandleCreateOutput(SubstanceLinkerHandle* handle, unsigned* newUID, unsigned format,
                                           unsigned mipmaps, unsigned reserved, const SubstanceLinkerChannelTable* table);
unsigned substanceLinkerHandleFixInput(SubstanceLinkerHandle* handle, unsigned inputUID, const int32_t value[4]);
unsigned substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, unsigned mode, unsigned outputUID);
unsigned substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const uint8_t** data, size_t* size);
unsigned substanceLinkerHandleRelease(SubstanceLinkerHandle* handle);
// The user pointer a collision callback may use to find its own records.
void substanceLinkerHandleSetUserData(SubstanceLinkerHandle* handle, void* userData);
void* substanceLinkerHandleGetUserData(SubstanceLinkerHandle* handle);

// Engine.
unsigned substanceContextInit(SubstanceContext** context);
unsigned substanceContextSetCallback(SubstanceContext* context, unsigned slot, void* callback);
unsigned substanceContextRelease(SubstanceContext* context);
unsigned substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* linkedData, size_t size);
unsigned substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned index, SubstanceInputDesc* desc);
unsigned substanceHandlePushSetInput(SubstanceHandle* handle, unsigned flags, unsigned index, unsigned type,
                                     const void* value, size_t userData);
unsigned substanceHandlePushOutputs(SubstanceHandle* handle, unsigned flags, const unsigned* uids, unsigned count,
                                    size_t userData);
unsigned substanceHandleStart(SubstanceHandle* handle, unsigned flags);
unsigned substanceHandleFlush(SubstanceHandle* handle);
unsigned substanceHandleSetMemoryBudget(SubstanceHandle* handle, unsigned reserved, const SubstanceHardResources* settings,
                                        void* none, unsigned reserved2);
unsigned substanceHandleRelease(SubstanceHandle* handle);
// The budget last set (0 when none), for whoever checks that it reached the kit.
uint64_t substanceHandleGetMemoryBudget(const SubstanceHandle* handle);

}  // extern "C"
