/*
 * Hands out render textures from a free list and takes them back. Both lists go by instance ID,
 * and the object is looked up again before reuse or destruction, so a texture destroyed elsewhere
 * is passed over. A request is reduced to a description, which has to match exactly for a texture
 * to be reused. GetTempBuffer moves an entry to the in-use map, ReleaseTempBuffer moves it back
 * with a stamp, and GarbageCollect advances the counter those stamps are measured by. Clear
 * empties both lists.
 */
#include "Runtime/Textures/TempRenderTexturePool.h"

#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

TempRenderTexturePool* gPool = nullptr;
constexpr int kTempBufferHideFlags = 61;

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// The texture of an entry when it still exists; the pool never loads one.
RenderTexture* Live(int32_t instanceID) {
  LockObjectRegistry();
  Object* object = LookupObjectLocked(instanceID, 1);
  UnlockObjectRegistry();
  return object != nullptr && object->GetClassID() == kClassIDRenderTexture ? static_cast<RenderTexture*>(object) : nullptr;
}

void DestroyTexture(int32_t instanceID) {
  if (RenderTexture* texture = Live(instanceID)) DestroySingleObject(texture);
}

}  // namespace

TempRenderTexturePool::TempRenderTexturePool() = default;
// Frees the containers, not the textures they name; Clear and GarbageCollect destroy those.
TempRenderTexturePool::~TempRenderTexturePool() = default;

RenderTexture* TempRenderTexturePool::GetTempBuffer(int width, int height, int depthFormat, int colorFormat, int flags,
                                                    int readWrite, int antiAliasing) {
  if (!HasGfxDevice()) return nullptr;
  GfxDevice& device = GetGfxDevice();
  // Formats 9 and 7 stand for the device's defaults. They are replaced before the description is
  // built, so a request for a default also matches a texture asked for by its actual format.
  if (colorFormat == 9) colorFormat = device.GetDefaultHDRRTFormat();
  else if (colorFormat == 7) colorFormat = device.GetDefaultRTFormat();
  const bool sRGB = readWrite != 1 && texture_device::GetActiveColorSpace() == 1 && colorFormat != device.GetDefaultHDRRTFormat();
  const bool cube = (flags & kTempBufferCube) != 0;
  if (width < 1 || height < 1) {
    if (cube) return nullptr;
    RectInt rect;
    if (!GetCurrentCameraPixelRect(rect)) return nullptr;
    // A negative side divides the camera's: -2 against 1920 gives 960, and 0 takes the full side.
    width = width < 0 ? rect.width / -width : rect.width;
    height = height < 0 ? rect.height / -height : rect.height;
  }
  if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8) return nullptr;
  if (cube && (width != height || !IsPowerOfTwo(width))) return nullptr;

  TempBufferDescription description;
  description.depthFormat = depthFormat;
  description.colorFormat = colorFormat;
  description.dimension = cube ? kTexDimCube : kTexDim2D;
  description.sRGB = sRGB;
  description.antiAliasing = antiAliasing;
  description.depthCopyRequest = (flags & kTempBufferDepthCopy) != 0;
  description.width = width;
  description.height = height;

  // Releases append, so the match found first is the one that has been free longest. Entries whose
  // texture is gone are skipped and stay until GarbageCollect or Clear drops them.
  for (auto entry = m_Free.begin(); entry != m_Free.end(); ++entry) {
    RenderTexture* texture = Live(entry->texture);
    if (texture == nullptr || !(entry->description == description)) continue;
    m_InUse[entry->texture] = description;
    m_Free.erase(entry);
    // The last user may have changed the sampler settings, which are not part of the description,
    // so they are set afresh.
    texture->GetSettings().Reset();
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->GetSettings().m_Aniso = 0;
    texture->ApplySettings();
    texture->SetCreatedFromScript((flags & kTempBufferLazyCreation) != 0);
    if ((flags & kTempBufferLazyCreation) != 0) texture->DiscardContents();
    return texture;
  }

  ++m_NameCounter;
  auto* texture = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
  if (texture == nullptr) return nullptr;
  texture->Reset();
  texture->SetHideFlags(kTempBufferHideFlags);
  char name[64];
  std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_NameCounter, width, height);
  texture->SetName(name);
  texture->SetWidth(width);
  texture->SetHeight(height);
  texture->SetColorFormat(colorFormat);
  texture->SetDepthFormat(depthFormat);
  texture->SetDimension(description.dimension);
  texture->SetSRGBReadWrite(sRGB);
  texture->SetAntiAliasing(antiAliasing);
  texture->SetDepthCopyRequest(description.depthCopyRequest);
  texture->AfterLoad(4);
  if ((flags & kTempBufferLazyCreation) == 0) texture->Create();
  else texture->SetCreatedFromScript(true);
  m_InUse[texture->GetInstanceID()] = description;
  return texture;
}

void TempRenderTexturePool::ReleaseTempBuffer(RenderTexture* texture) {
  if (texture == nullptr) return;
  auto found = m_InUse.find(texture->GetInstanceID());
  if (found == m_InUse.end()) {
    ORVEX_LOG_ERROR_OBJECT("Attempting to release RenderTexture that were not gotten as a temp buffer",
                           texture->GetInstanceID());
    return;
  }
  // The key and description are copied out of the map node before it is erased.
  m_Free.push_back(FreeEntry{m_FrameCounter, found->first, found->second});
  m_InUse.erase(found);
}

void TempRenderTexturePool::GarbageCollect(int maxAge) {
  ++m_FrameCounter;
  for (auto entry = m_Free.begin(); entry != m_Free.end();) {
    // Subtracting as unsigned keeps a wrapped counter from overflowing. With maxAge 2 a texture
    // released at stamp 10 survives counts 11 and 12 and goes at 13; one with a negative age goes
    // too.
    const int32_t age = static_cast<int32_t>(static_cast<uint32_t>(m_FrameCounter) - static_cast<uint32_t>(entry->stamp));
    if (age > maxAge || age < 0) {
      DestroyTexture(entry->texture);
      entry = m_Free.erase(entry);
    } else {
      ++entry;
    }
  }
}

void TempRenderTexturePool::Clear() {
  // Textures still handed out are destroyed as well, so pointers that callers kept are dead after
  // this.
  for (const auto& [instanceID, description] : m_InUse) DestroyTexture(instanceID);
  m_InUse.clear();
  for (const FreeEntry& entry : m_Free) DestroyTexture(entry.texture);
  m_Free.clear();
}

TempRenderTexturePool* GetTempRenderTexturePool() { return gPool; }

void CreateTempRenderTexturePool() {
  if (gPool == nullptr) gPool = new TempRenderTexturePool();
}

void DestroyTempRenderTexturePool() {
  delete gPool;
  gPool = nullptr;
}
