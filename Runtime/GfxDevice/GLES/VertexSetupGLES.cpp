/*
 * Turns a mesh's channel layout and streams into vertex attribute state for a draw. The
 * declaration cache stores the layout; set-up then walks the program's inputs, finds the source
 * channel of each, picks a buffer, and hands name, format, stride and offset to the API layer. A
 * mask of the attributes enabled on the way drives a final pass that disables the others.
 */
#include "Runtime/GfxDevice/GLES/VertexSetupGLES.h"

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {
constexpr int kChannelFormatInt32 = 4;
constexpr int kDefaultStreamStride = 8;
}  // namespace

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& channels) {
  VertexDeclarationGLES* declaration = NewObjectWithLabel<VertexDeclarationGLES>(kMemGfxDevice, __FILE__, __LINE__);
  declaration->channels = channels;
  return declaration;
}

// The downcast is unchecked, so the declaration must come from CreateVertexDeclaration, which also
// allocates under the same memory label.
void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration) {
  DeleteObjectWithLabel(static_cast<VertexDeclarationGLES*>(declaration), kMemGfxDevice);
}

// A null buffer fails the dynamic_cast and so gives 0, like a buffer of another type or one
// without storage.
uint32_t GetGLBufferName(const GfxBuffer* buffer) {
  const DrawBufferGLES* drawBuffer = dynamic_cast<const DrawBufferGLES*>(buffer);
  if (drawBuffer == nullptr || drawBuffer->GetDataBuffer() == nullptr) return 0;
  return drawBuffer->GetDataBuffer()->GetName();
}

void SetUpVertexAttributes(ApiLayerGLES& api, const ChannelAssigns& channels, const VertexChannelsInfo& layout,
                           const VertexStream* streams, uint32_t firstVertex, int streamCount,
                           int missingVertexCount, GfxDevice* device) {
  const int maxAttributes = GetGraphicsCaps().gles.maxVertexAttributes;
  uint32_t used = 0;
  const uint32_t targets = channels.GetTargetMap();
  // Shifting the mask ends the loop once no higher input is set.
  for (int input = 0; input < kVertexInputCount && (targets >> input) != 0; ++input) {
    if (((targets >> input) & 1u) == 0) continue;
    const int channel = channels.GetSourceForTarget(input);
    if (channel < 0 || channel >= kShaderChannelCountDevice) continue;
    const ChannelInfo& info = layout.channels[channel];
    // A stream index equal to streamCount passes here: it marks a channel to be taken from the
    // default stream.
    if (info.dimension == 0 || info.stream > streamCount) continue;
    if (info.stream == streamCount && missingVertexCount == 0) continue;

    const GfxBuffer* buffer = nullptr;
    int stride = 0;
    uint64_t channelOffset = info.offset;
    if (info.stream == streamCount) {
      if (device == nullptr) continue;
      const int kind = channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0;
      buffer = device->GetDefaultVertexStream(kind, missingVertexCount);
      stride = kDefaultStreamStride;
      // The channel's offset belongs to the stream the mesh lacks; the default stream's vertices start
      // at 0, and reading from the offset would run past its last vertex.
      channelOffset = 0;
    } else {
      buffer = streams[info.stream].buffer;
      stride = static_cast<int>(streams[info.stream].stride);
    }
    if (buffer == nullptr) continue;

    int attribute;
    int kind;
    // Inputs 0 to 2 keep their number, while 4 to 11 move down by one to attributes 3 to 10. Input
    // 3 would land on attribute 2, which input 2 owns, so it is skipped.
    if (input == 0 || input == 2) {
      attribute = input;
      kind = 0;
    } else if (input == 1) {
      attribute = 1;
      kind = 1;
    } else if (input == 3) {
      ConsolePrintf("Warning: unspecified texcoord bound\n");
      continue;
    } else if (input <= 11) {
      attribute = input - 1;
      kind = 0;
    } else {
      // A tangent the program placed past the texture coordinates sits at GL location input - 1.
      attribute = input - 1;
      kind = channel == kShaderChannelTangent ? 0 : 1;
    }
    // The 32-bit integer format overrides the kind chosen from the input.
    if (info.format == kChannelFormatInt32) kind = 2;
    const int components = info.format == kChannelFormatColor ? 4 : info.dimension;
    if (attribute >= maxAttributes || attribute >= kGLMaxVertexAttributes) {
      ConsolePrintf("Warning: Exceeds maximum vertex attributes.\n");
      continue;
    }
    // With offset 12, stride 32 and firstVertex 10 the attribute starts at byte 332. The product
    // is taken in 64 bits so it cannot wrap at 32.
    api.EnableVertexAttribute(attribute, GetGLBufferName(buffer), kind, components, info.format, stride,
                              channelOffset + static_cast<uint64_t>(firstVertex) * static_cast<uint64_t>(stride));
    used |= 1u << attribute;
  }
  // Inputs skipped above never set their bit, so their attributes are disabled too. Attribute 0 is
  // left as it was.
  for (int attribute = 1; attribute < maxAttributes && attribute < kGLMaxVertexAttributes; ++attribute)
    if ((used & (1u << attribute)) == 0) api.DisableVertexAttribute(attribute);
}
