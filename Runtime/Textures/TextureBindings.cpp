/*
 * Natives that managed texture classes call: each turns the managed object into its native
 * texture, forwards the call and hands the result back as a plain value, a filled out parameter, a
 * wrapper or a new managed array. Texture2D pixel access and encoding pass through one readable
 * check first, and ReadPixels also obeys a process-wide permission flag. The creating calls set
 * the native object up completely before they bind it to the managed one, so a refused creation
 * leaves no half-made pair. The table at the end hands the functions to the scripting layer during
 * static initialisation.
 */
#include "Runtime/Textures/TextureBindings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace {

// One flag for the whole process, not one per texture: once it is false, ReadPixels raises for
// every readable texture until the setter turns it on again.
bool g_ScreenReadAllowed = true;

constexpr const char* kCreationRefused = "Failed to create texture because of invalid parameters.";

// The gate for script access to Texture2D pixels. Callers use the returned reference with no
// further test, so they count on the raise leaving the function.
Texture2D& ReadableTexture2D(ScriptingObjectPtr self) {
  Texture2D* texture = ScriptingObjectToNative<Texture2D>(self);
  if (!texture->IsReadable())
    RaiseOrvexException(
        "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
        "readable in the Texture Import Settings.",
        texture->GetName());
  return *texture;
}

// An engine-assembly class by name: the core table's when the scripting manager filled it, else the one
// of the assembly the calling wrapper's class lives in.
ScriptingClassPtr EngineClass(ScriptingClassPtr core, ScriptingObjectPtr from, const char* name) {
  if (core != nullptr) return core;
  return ScriptingClassFromName(ScriptingClassGetImage(ScriptingObjectGetClass(from)), "OrvexEngine", name);
}

// Two things can be absent here, the scripting manager itself and its byte entry; either way the
// class is looked up by name in the core library instead.
ScriptingClassPtr ByteClass() {
  if (const ScriptingManager* manager = GetScriptingManagerPtr())
    if (manager->GetCommonClasses().byte != nullptr) return manager->GetCommonClasses().byte;
  return ScriptingClassFromName(ScriptingGetCorlib(), "System", "Byte");
}

// Copies the bytes into a new managed array, which is why the encoders may pass a temporary buffer
// that dies when they return. An empty buffer skips the copy, since element 0 of an empty array
// has no address to ask for.
ScriptingArrayPtr NewByteArray(const dynamic_array<uint8_t>& bytes) {
  ScriptingArrayPtr array = ScriptingArrayNew(ByteClass(), 1, static_cast<int>(bytes.size()));
  if (!bytes.empty()) std::memcpy(ScriptingArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
  return array;
}

// Points straight into the managed array's storage without copying, so the result is good only
// while that array lives and should be passed on at once. An empty array has no element 0 and
// gives null, which callers send along with a count of 0. The cast needs the managed colour to
// have the same layout as ColorRGBAf.
const ColorRGBAf* ColorsOf(ScriptingArrayPtr colors) {
  if (ScriptingArrayLength(colors) == 0) return nullptr;
  return static_cast<const ColorRGBAf*>(ScriptingArrayElementAddress(colors, 0, sizeof(ColorRGBAf)));
}

// Rounds a bit count up to a depth format number: 0 or less gives 0, 1 to 16 gives 1, and anything
// above 16 gives 2. So 8 and 16 both give 1, while 24 and 32 both give 2.
int DepthFormatForBits(int bits) { return bits <= 0 ? 0 : bits <= 16 ? 1 : 2; }

// The output is cleared first so that the early return for a null or destroyed texture still
// leaves defined values. Create() has to come before the surface is fetched, because a render
// texture may not have its surfaces yet. Its result is not looked at, so the instance ID is filled
// in whatever the outcome.
void FillRenderBuffer(ScriptingObjectPtr self, ScriptingRenderBuffer* out, bool color) {
  out->renderTextureInstanceID = 0;
  out->surface = nullptr;
  RenderTexture* texture = ScriptingObjectToNativeOrNull<RenderTexture>(self);
  if (texture == nullptr) return;
  out->renderTextureInstanceID = texture->GetInstanceID();
  texture->Create();
  out->surface = color ? texture->GetColorSurface() : texture->GetDepthSurface();
}

}  // namespace

bool GetScreenReadAllowed() { return g_ScreenReadAllowed; }
void SetScreenReadAllowed(bool allowed) { g_ScreenReadAllowed = allowed; }

// OrvexEngine.Texture.

int32_t Texture_CUSTOM_Internal_GetWidth(ScriptingObjectPtr texture) {
  return ScriptingObjectToNative<Texture>(texture)->GetDataWidth();
}

int32_t Texture_CUSTOM_Internal_GetHeight(ScriptingObjectPtr texture) {
  return ScriptingObjectToNative<Texture>(texture)->GetDataHeight();
}

void Texture_Set_Custom_PropFilterMode(ScriptingObjectPtr self, int32_t mode) {
  ScriptingObjectToNative<Texture>(self)->SetFilterMode(mode);
}

void Texture_Set_Custom_PropAnisoLevel(ScriptingObjectPtr self, int32_t level) {
  ScriptingObjectToNative<Texture>(self)->SetAnisoLevel(level);
}

void Texture_Set_Custom_PropWrapMode(ScriptingObjectPtr self, int32_t mode) {
  ScriptingObjectToNative<Texture>(self)->SetWrapMode(mode);
}

void Texture_CUSTOM_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f* out) {
  const Texture* texture = ScriptingObjectToNative<Texture>(self);
  *out = Vector2f(texture->GetTexelSizeX(), texture->GetTexelSizeY());
}

void* Texture_CUSTOM_GetNativeTexturePtr(ScriptingObjectPtr self) {
  return ScriptingObjectToNative<Texture>(self)->GetNativeTexturePtr();
}

// Reads the native handle as a number and keeps its low 32 bits, so a handle of 7 comes back as 7.
int32_t Texture_CUSTOM_GetNativeTextureID(ScriptingObjectPtr self) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(Texture_CUSTOM_GetNativeTexturePtr(self)));
}

// OrvexEngine.Texture2D.

ScriptingObjectPtr Texture2D_Get_Custom_PropWhiteTexture() {
  // Without a built-in white texture the script gets null rather than an exception.
  Texture2D* white = GetBuiltinWhiteTexture();
  return white != nullptr ? GetScriptingWrapperForObject(white) : nullptr;
}

int32_t Texture2D_Get_Custom_PropMipmapCount(ScriptingObjectPtr self) {
  return ScriptingObjectToNative<Texture2D>(self)->GetScriptMipmapCount();
}

void Texture2D_CUSTOM_Internal_Create(ScriptingObjectPtr mono, int32_t width, int32_t height, int32_t format,
                                      bool mipmap, bool linear, void* nativeTexture) {
  auto* texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemBaseObject, CreationMode::Register));
  texture->Reset();
  // On refusal the object is destroyed before the raise, since control does not come back here and
  // no managed object is bound yet that could own it.
  if (!texture->InitTexture(width, height, format, mipmap ? uint32_t{kTexture2DMipChain} : 0u, 1, -1, nativeTexture)) {
    DestroySingleObject(texture);
    RaiseOrvexException("%s", kCreationRefused);
  }
  // Stored colour space counts the other way round from texture_device::GetActiveColorSpace: here
  // linear is 0 and the rest 1, there linear is 1.
  texture->SetStoredColorSpace(linear ? 0 : 1);
  // A null managed object is accepted, and the native texture is then finished without a wrapper.
  if (mono != nullptr) BindScriptingWrapper(mono, texture);
  texture->AfterLoad(4);
}

void Texture2D_CUSTOM_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, const ColorRGBAf* color) {
  ReadableTexture2D(self).SetPixel(0, x, y, *color);
}

void Texture2D_CUSTOM_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBAf* out) {
  *out = ReadableTexture2D(self).GetPixelBilinear(0, u, v);
}

void Texture2D_CUSTOM_SetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height,
                                ScriptingArrayPtr colors, int32_t mipLevel) {
  Texture2D& texture = ReadableTexture2D(self);
  // The array's real length goes along with the rectangle, because nothing here compares the two;
  // that check belongs to the texture.
  texture.SetPixels(x, y, width, height, ScriptingArrayLength(colors), ColorsOf(colors), mipLevel, 0);
}

// Uses the plain lookup instead of the readable gate, so the readable state does not stop a load.
// The flags depend on the format the texture has before loading: 2 when it lies between DXT1 and
// DXT5, otherwise 0. Empty data is passed on as null with length 0.
bool Texture2D_CUSTOM_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data, bool markNonReadable) {
  Texture2D* texture = ScriptingObjectToNative<Texture2D>(self);
  const int format = texture->GetCurrentFormat();
  const int flags = format >= kTexFormatDXT1 && format <= kTexFormatDXT5 ? 2 : 0;
  const uint32_t length = ScriptingArrayLength(data);
  const uint8_t* bytes = length != 0 ? static_cast<const uint8_t*>(ScriptingArrayElementAddress(data, 0, 1)) : nullptr;
  return LoadImageIntoTexture(*texture, bytes, length, flags, markNonReadable);
}

ScriptingArrayPtr Texture2D_CUSTOM_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width,
                                             int32_t height, int32_t mipLevel) {
  Texture2D& texture = ReadableTexture2D(self);
  ScriptingClassPtr colorClass = EngineClass(GetCoreScriptingClasses().color, self, "Color");
  // The product is taken in 64 bits: 65536 x 65536 is 4294967296 here, but would wrap to 0 in 32
  // bits and look like an empty request.
  const int64_t count = static_cast<int64_t>(width) * height;
  // No rectangle larger than the whole image can be read: refused before its array is made, which a
  // side product past 32 bits would overflow and a merely huge one would exhaust memory with.
  const int64_t imagePixels = static_cast<int64_t>(texture.GetDataWidth()) * texture.GetDataHeight();
  // The signs are tested separately because two negative sides multiply to a positive count: -2 x
  // -3 is 6 and would pass the size test. The limit is only an upper bound. For a 64 x 64 texture
  // it is 4096, so a 128 x 32 rectangle gets through, and judging its position and shape is left
  // to the texture.
  if (width < 0 || height < 0 || count > imagePixels) {
    // The texture's own checks give the refusal; they never reach the (absent) output.
    texture.GetPixels(x, y, width, height, mipLevel, nullptr, 0);
    return ScriptingArrayNew(colorClass, sizeof(ColorRGBAf), 0);
  }
  ScriptingArrayPtr array = ScriptingArrayNew(colorClass, sizeof(ColorRGBAf), static_cast<int>(count));
  // With a zero side there is no element whose address could be taken, so the empty array is
  // returned without asking the texture.
  if (count != 0)
    texture.GetPixels(x, y, width, height, mipLevel,
                      static_cast<ColorRGBAf*>(ScriptingArrayElementAddress(array, 0, sizeof(ColorRGBAf))), 0);
  return array;
}

void Texture2D_CUSTOM_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable) {
  ReadableTexture2D(self).Apply(updateMipmaps, makeNoLongerReadable);
}

// Only the sides change: the current format and the presence of a mip chain are read from the
// texture and passed back to it.
bool Texture2D_CUSTOM_Internal_ResizeWH(ScriptingObjectPtr self, int32_t width, int32_t height) {
  Texture2D& texture = ReadableTexture2D(self);
  return texture.Resize(width, height, texture.GetCurrentFormat(), texture.HasMipMap());
}

void Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const Rectf* source, int32_t destX,
                                               int32_t destY, bool recalculateMipMaps) {
  // The readable check comes before the permission check, so an unreadable texture raises its own
  // message even when screen reads are forbidden.
  Texture2D& texture = ReadableTexture2D(self);
  if (!g_ScreenReadAllowed)
    RaiseSecurityException(
        "Reading from the screen is not allowed when you have used a downloaded texture without proper "
        "crossdomain.xml authorization");
  // The device is asked about its projection only if one exists; without a device the flag stays
  // 0.
  int flags = HasGfxDevice() && GetGfxDevice().GetInvertProjectionMatrix() ? 1 : 0;
  if (recalculateMipMaps) flags |= Texture2D::kReadPixelsRecalculateMipMaps;
  // The casts drop the fraction towards zero, so a source x of 10.9 reads from 10.
  texture.ReadPixels(0, static_cast<int>(source->x), static_cast<int>(source->y), static_cast<int>(source->width),
                     static_cast<int>(source->height), destX, destY, flags);
}

ScriptingArrayPtr Texture2D_CUSTOM_EncodeToPNG(ScriptingObjectPtr self) {
  Texture2D& texture = ReadableTexture2D(self);
  dynamic_array<uint8_t> bytes(kMemTempAlloc);
  // A failed encoding returns null to the script instead of raising.
  return texture.EncodeToPNG(bytes) ? NewByteArray(bytes) : nullptr;
}

ScriptingArrayPtr Texture2D_CUSTOM_EncodeToJPG(ScriptingObjectPtr self, int32_t quality) {
  Texture2D& texture = ReadableTexture2D(self);
  dynamic_array<uint8_t> bytes(kMemTempAlloc);
  // Quality is forced into 0 to 100 before encoding, so 150 becomes 100 and -5 becomes 0.
  return texture.EncodeToJPG(bytes, std::clamp(quality, 0, 100)) ? NewByteArray(bytes) : nullptr;
}

// OrvexEngine.Texture3D.

void Texture3D_CUSTOM_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mipLevel) {
  ScriptingObjectToNative<Texture3D>(self)->SetPixels(static_cast<int>(ScriptingArrayLength(colors)), ColorsOf(colors),
                                                      mipLevel);
}

void Texture3D_CUSTOM_Apply(ScriptingObjectPtr self, bool updateMipmaps) {
  ScriptingObjectToNative<Texture3D>(self)->Apply(updateMipmaps);
}

void Texture3D_CUSTOM_Internal_Create(ScriptingObjectPtr mono, int32_t width, int32_t height, int32_t depth,
                                      int32_t format, bool mipmap) {
  Texture3D* texture = Texture3D::CreateForScript(width, height, depth, format, mipmap);
  // CreateForScript has already destroyed a refused texture, so there is only the raise left to
  // do. It must not return, or the null would be bound on the next line.
  if (texture == nullptr) RaiseOrvexException("%s", kCreationRefused);
  if (mono != nullptr) BindScriptingWrapper(mono, texture);
}

// OrvexEngine.RenderTexture.

void RenderTexture_CUSTOM_Internal_CreateRenderTexture(ScriptingObjectPtr mono) {
  // No size or format arrives here, so unlike Texture2D there is nothing to refuse; those values
  // come through the separate setters below.
  auto* texture =
      static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
  texture->SetCreatedFromScript(true);
  texture->Reset();
  if (mono != nullptr) BindScriptingWrapper(mono, texture);
  texture->AfterLoad(4);
}

ScriptingObjectPtr RenderTexture_CUSTOM_GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                                     int32_t readWrite, int32_t antiAliasing) {
  TempRenderTexturePool* pool = GetTempRenderTexturePool();
  if (pool == nullptr) return nullptr;
  // The depth argument is in bits and becomes a format number first, so a request for 24 reaches
  // the pool as 2.
  RenderTexture* texture = pool->GetTempBuffer(width, height, DepthFormatForBits(depthBuffer), format,
                                               kTempBufferLazyCreation, readWrite, antiAliasing);
  return texture != nullptr ? GetScriptingWrapperForObject(texture) : nullptr;
}

void RenderTexture_CUSTOM_ReleaseTemporary(ScriptingObjectPtr texture) {
  // Does nothing once the pool is gone; a null or destroyed texture reaches the pool as null
  // instead of raising.
  if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
    pool->ReleaseTempBuffer(ScriptingObjectToNativeOrNull<RenderTexture>(texture));
}

int32_t RenderTexture_CUSTOM_Internal_GetWidth(ScriptingObjectPtr texture) {
  return ScriptingObjectToNative<RenderTexture>(texture)->GetWidth();
}

int32_t RenderTexture_CUSTOM_Internal_GetHeight(ScriptingObjectPtr texture) {
  return ScriptingObjectToNative<RenderTexture>(texture)->GetHeight();
}

void RenderTexture_CUSTOM_Internal_SetWidth(ScriptingObjectPtr texture, int32_t width) {
  ScriptingObjectToNative<RenderTexture>(texture)->SetWidth(width);
}

void RenderTexture_CUSTOM_Internal_SetHeight(ScriptingObjectPtr texture, int32_t height) {
  ScriptingObjectToNative<RenderTexture>(texture)->SetHeight(height);
}

void RenderTexture_CUSTOM_Internal_SetSRGBReadWrite(ScriptingObjectPtr texture, bool sRGB) {
  ScriptingObjectToNative<RenderTexture>(texture)->SetSRGBReadWrite(sRGB);
}

int32_t RenderTexture_Get_Custom_PropDepth(ScriptingObjectPtr self) {
  // The reverse of DepthFormatForBits, indexed by format number. Because that function rounds, a
  // format chosen from 32 bits reads as 24 and one chosen from 8 reads as 16. The range test below
  // keeps other format numbers from indexing past the table.
  constexpr int32_t kBits[] = {0, 16, 24};
  const int format = ScriptingObjectToNative<RenderTexture>(self)->GetDepthFormat();
  return format >= 0 && format <= 2 ? kBits[format] : 0;
}

void RenderTexture_Set_Custom_PropDepth(ScriptingObjectPtr self, int32_t bits) {
  ScriptingObjectToNative<RenderTexture>(self)->SetDepthFormat(DepthFormatForBits(bits));
}

int32_t RenderTexture_Get_Custom_PropFormat(ScriptingObjectPtr self) {
  return ScriptingObjectToNative<RenderTexture>(self)->GetColorFormat();
}

void RenderTexture_Set_Custom_PropFormat(ScriptingObjectPtr self, int32_t format) {
  ScriptingObjectToNative<RenderTexture>(self)->SetColorFormat(format);
}

bool RenderTexture_CUSTOM_INTERNAL_CALL_Create(ScriptingObjectPtr self) {
  return ScriptingObjectToNative<RenderTexture>(self)->Create();
}

void RenderTexture_CUSTOM_INTERNAL_CALL_Release(ScriptingObjectPtr self) {
  ScriptingObjectToNative<RenderTexture>(self)->Release();
}

void RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents(ScriptingObjectPtr self) {
  ScriptingObjectToNative<RenderTexture>(self)->DiscardContents();
}

void RenderTexture_CUSTOM_INTERNAL_CALL_MarkRestoreExpected(ScriptingObjectPtr self) {
  ScriptingObjectToNative<RenderTexture>(self)->MarkRestoreExpected();
}

void RenderTexture_CUSTOM_GetColorBuffer(ScriptingObjectPtr self, ScriptingRenderBuffer* out) {
  FillRenderBuffer(self, out, true);
}

void RenderTexture_CUSTOM_GetDepthBuffer(ScriptingObjectPtr self, ScriptingRenderBuffer* out) {
  FillRenderBuffer(self, out, false);
}

ScriptingObjectPtr RenderTexture_Get_Custom_PropActive() {
  RenderTexture* active = RenderTexture::GetActive(0);
  return active != nullptr ? GetScriptingWrapperForObject(active) : nullptr;
}

void RenderTexture_Set_Custom_PropActive(ScriptingObjectPtr texture) {
  // Null is a valid value here and is passed on, so a script can set no active texture; the getter
  // likewise answers null when there is none.
  RenderTexture::SetActive(ScriptingObjectToNativeOrNull<RenderTexture>(texture), 0, -1, 0);
}

namespace {

const InternalCallEntry kTextureCalls[] = {
#include "Runtime/Textures/TextureBindings.inc"
};
// Defined after the table because objects in one source file are initialised in order of
// definition. The table has static storage, so a pointer to it stays good for the whole run.
const InternalCallRegistrationUnit gTextureCalls(kTextureCalls);

}  // namespace
