/*
 * Answers the managed web request's calls from a native request whose pointer sits in the managed
 * object's handle field. Either creation call fills that field, the property calls resolve it
 * through one checked lookup, and the destroy call empties it and gives up the reference. Bytes
 * are copied into new managed arrays, so script code gets no pointer into the request. The static
 * URL fetch uses no handle: it makes a request, reads it and releases it within the one call.
 */
#include "Runtime/Textures/WWWBindings.h"

#include <cstring>

#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/Web/WWW.h"
#include "Runtime/Files/Web/WWWCached.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureBindings.h"

namespace {

ScriptingHandleObject* HandleOf(ScriptingObjectPtr object) { return reinterpret_cast<ScriptingHandleObject*>(object); }

WWW* Request(ScriptingObjectPtr self) { return ScriptingHandleToNative<WWW>(self, kWWWDisposedMessage); }

// A null text reaches the script as null and not as an empty string, which keeps "no error" apart
// from an error without text.
ScriptingStringPtr TextOrNull(const char* text) { return text != nullptr ? ScriptingStringNew(text) : nullptr; }

// Null data gives an empty array rather than null, whatever the size says.
ScriptingArrayPtr NewBytes(const uint8_t* data, size_t size) {
  ScriptingClassPtr byteClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Byte");
  if (data == nullptr) size = 0;
  ScriptingArrayPtr bytes = ScriptingArrayNew(byteClass, 1, static_cast<int>(size));
  // Skipped for an empty array, which has no element 0 to take the address of.
  if (size != 0) std::memcpy(ScriptingArrayElementAddress(bytes, 0, 1), data, size);
  return bytes;
}

}  // namespace

void WWW_CUSTOM_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData,
                        ScriptingArrayPtr headers) {
  const EngineString text = ScriptingStringToStdString(url);
  WWWHeaders map;
  // Names and values alternate in the array: a length of 5 gives two entries, from i = 0 and i =
  // 2.
  const int count = static_cast<int>(ScriptingArrayLength(headers));
  // An odd last element has no value and is left out.
  for (int i = 0; i + 1 < count; i += 2)
    map[ScriptingStringToStdString(ScriptingArrayGetStringAt(headers, i)).c_str()] =
        ScriptingStringToStdString(ScriptingArrayGetStringAt(headers, i + 1)).c_str();
  const void* body = postData != nullptr ? ScriptingArrayElementAddress(postData, 0, 1) : nullptr;
  // A length of -1 marks a request without a body and keeps it distinct from a body of zero bytes;
  // GetURL passes the same pair.
  const int32_t length = postData != nullptr ? static_cast<int32_t>(ScriptingArrayGetLength(postData)) : -1;
  HandleOf(self)->nativeHandle = WWW::Create(text.c_str(), body, length, map);
}

void WWW_CUSTOM_INTERNAL_CALL_WWW(ScriptingObjectPtr self, ScriptingStringPtr url, const Hash128* hash, uint32_t crc) {
  const EngineString text = ScriptingStringToStdString(url);
  HandleOf(self)->nativeHandle = new WWWCached(text.c_str(), hash != nullptr ? *hash : Hash128{}, crc);
}

void WWW_CUSTOM_DestroyWWW(ScriptingObjectPtr self, bool cancel) {
  // Read without Request, so that disposing twice returns quietly instead of raising the disposed
  // error.
  auto* request = static_cast<WWW*>(HandleOf(self)->nativeHandle);
  HandleOf(self)->nativeHandle = nullptr;
  if (request == nullptr) return;
  // Comes before the release, which may drop the last reference.
  if (cancel) request->Cancel();
  request->Release();
}

bool WWW_CUSTOM_enforceWebSecurityRestrictions() { return false; }

ScriptingStringPtr WWW_Get_Custom_PropResponseHeadersString(ScriptingObjectPtr self) {
  const std::string headers = Request(self)->GetResponseHeaders();
  return ScriptingStringNewLen(headers.data(), headers.size());
}

ScriptingArrayPtr WWW_Get_Custom_PropBytes(ScriptingObjectPtr self) {
  WWW* request = Request(self);
  if (request->GetType() == kCachedDownload) {
    ReportLogMessage(kCachedDataMessage, 0, "", 0, kLogModeError, 0, 0, nullptr);
    return nullptr;
  }
  // Without an error, an unfinished download gives an empty array. With one, the bytes received so
  // far are handed over although the download never finished.
  if (request->GetError() == nullptr && !request->IsDownloadingDone()) return NewBytes(nullptr, 0);
  return NewBytes(request->GetData(), request->GetSize());
}

int32_t WWW_Get_Custom_PropSize(ScriptingObjectPtr self) {
  WWW* request = Request(self);
  return request->IsDownloadingDone() ? static_cast<int32_t>(request->GetSize()) : 0;
}

ScriptingStringPtr WWW_Get_Custom_PropError(ScriptingObjectPtr self) { return TextOrNull(Request(self)->GetError()); }

bool WWW_Get_Custom_PropIsDone(ScriptingObjectPtr self) { return Request(self)->IsDone(); }

float WWW_Get_Custom_PropProgress(ScriptingObjectPtr self) { return Request(self)->GetProgress(); }

float WWW_Get_Custom_PropUploadProgress(ScriptingObjectPtr self) { return Request(self)->GetUploadProgress(); }

int32_t WWW_Get_Custom_PropBytesDownloaded(ScriptingObjectPtr self) {
  // Unlike the size property, this does not hold back the size until the download is done.
  return static_cast<int32_t>(Request(self)->GetSize());
}

ScriptingStringPtr WWW_Get_Custom_PropUrl(ScriptingObjectPtr self) { return TextOrNull(Request(self)->GetUrl()); }

int32_t WWW_Get_Custom_PropThreadPriority(ScriptingObjectPtr self) { return Request(self)->GetThreadPriority(); }

void WWW_Set_Custom_PropThreadPriority(ScriptingObjectPtr self, int32_t priority) {
  Request(self)->SetThreadPriority(priority);
}

void WWW_CUSTOM_LoadImageIntoTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture) {
  WWW* request = Request(self);
  if (request->GetType() == kCachedDownload) {
    ReportLogMessage(kCachedDataMessage, 0, "", 0, kLogModeError, 0, 0, nullptr);
    return;
  }
  if (!request->IsDownloadingDone()) return;
  Texture2D* target = ScriptingObjectToNative<Texture2D>(texture);
  // The target's format before the load decides the flags: DXT1 to DXT5, in the enum's order, pass
  // 2, the rest 0.
  const int format = target->GetCurrentFormat();
  const int flags = format >= kTexFormatDXT1 && format <= kTexFormatDXT5 ? 2 : 0;
  LoadImageIntoTexture(*target, request->GetData(), request->GetData() != nullptr ? request->GetSize() : 0, flags, false);
  // Images from a source the request may not read lock the screen's pixels for the rest of the run.
  if (request->GetSecurityPolicy() != 1) SetScreenReadAllowed(false);
}

ScriptingStringPtr WWW_CUSTOM_GetURL(ScriptingStringPtr url) {
  const EngineString text = ScriptingStringToStdString(url);
  WWW* request = WWW::Create(text.c_str(), nullptr, -1, {});
  if (request == nullptr) return ScriptingStringNew("");
  ScriptingStringPtr result = ScriptingStringNew("");
  if (request->IsDownloadingDone() && request->GetData() != nullptr)
    result = ScriptingStringNewLen(reinterpret_cast<const char*>(request->GetData()), request->GetSize());
  // Released only after the string has been made from the request's data.
  request->Release();
  return result;
}

ScriptingObjectPtr WWW_Get_Custom_PropAssetBundle(ScriptingObjectPtr self) {
  return GetScriptingWrapperForObject(GetAssetBundleFromWWW(*Request(self)));
}

namespace {

const InternalCallEntry kWWWCalls[] = {
#include "Runtime/Textures/WWWBindings.inc"
};
const InternalCallRegistrationUnit gWWWCalls(kWWWCalls);

}  // namespace
