// A script's web request: made on construction, its reference dropped by Dispose (cancelling the
// transfer) or by the finalizer (letting it end); the response's headers and text once it is done.
#include "HandleFinalizer.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Exception.h"

using orvex_engine::ReleaseThenFinalize;

// Starts a script's web request and hands out its results. The plain and post constructors go
// through InitWWW, while the cached one calls the engine directly with a version hash and a crc.
// The static LoadCachedOrDownload forms fill in missing arguments and end in that cached
// constructor. Reading results needs a finished request: the headers getter raises an exception
// before that, and the text getter depends on the headers to choose its encoding. The audio clip
// getters differ just in the flags they pass to one internal getter.
void OrvexEngine_WWW_ctor(OrvexEngine_WWW_o* self, TravikString* url, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_WWW_InitWWW(self, url, nullptr, nullptr, nullptr);
}

// Same path as the plain constructor, with the body array in InitWWW's third argument, where the
// plain form passes null.
void OrvexEngine_WWW_ctor_PostData(OrvexEngine_WWW_o* self, TravikString* url, TravikArray* postData, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_WWW_InitWWW(self, url, postData, nullptr, nullptr);
}

// Skips InitWWW: this form calls the engine's constructor call itself, because a version hash and
// a crc have no place among InitWWW's arguments.
void OrvexEngine_WWW_ctor_Cached(OrvexEngine_WWW_o* self, TravikString* url, OrvexEngine_Hash128_t version, uint32_t crc,
                                 const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  // The engine takes the hash by address. That address is of this function's own by-value copy, so
  // it is valid just until this call returns.
  OrvexEngine_WWW_INTERNAL_CALL_WWW(nullptr, self, url, &version, crc, nullptr);
}

OrvexEngine_WWW_o* OrvexEngine_WWW_LoadCachedOrDownload_HashCRC(TravikObject*, TravikString* url,
                                                                OrvexEngine_Hash128_t hash, uint32_t crc,
                                                                const MethodInfo*) {
  // The class reference read on the next line is filled in by this call, so it has to come before
  // the allocation.
  OrvexEngine_WWW_LoadCachedOrDownload_HashCRC_ResolveUsages();
  auto* request =
      reinterpret_cast<OrvexEngine_WWW_o*>(travik_object_new(OrvexEngine_WWW_LoadCachedOrDownload_HashCRC_use_wwwClass));
  // Allocation and construction are separate steps; the object is not a usable request until this
  // constructor has run.
  OrvexEngine_WWW_ctor_Cached(request, url, hash, crc, nullptr);
  return request;
}

OrvexEngine_WWW_o* OrvexEngine_WWW_LoadCachedOrDownload_Hash(TravikObject*, TravikString* url, OrvexEngine_Hash128_t hash,
                                                             const MethodInfo*) {
  // Passes 0 as the crc for callers that have none.
  return OrvexEngine_WWW_LoadCachedOrDownload_HashCRC(nullptr, url, hash, 0, nullptr);
}

OrvexEngine_WWW_o* OrvexEngine_WWW_LoadCachedOrDownload_VersionCRC(TravikObject*, TravikString* url, int32_t version,
                                                                   uint32_t crc, const MethodInfo*) {
  // A plain version number is widened to a hash by placing it in the last of the four words:
  // version 5 becomes (0, 0, 0, 5). The cast keeps the bits of a negative number, so -1 becomes
  // (0, 0, 0, 4294967295).
  OrvexEngine_Hash128_t hash{};
  OrvexEngine_Hash128_ctor(&hash, 0, 0, 0, static_cast<uint32_t>(version), nullptr);
  return OrvexEngine_WWW_LoadCachedOrDownload_HashCRC(nullptr, url, hash, crc, nullptr);
}

OrvexEngine_WWW_o* OrvexEngine_WWW_LoadCachedOrDownload_Version(TravikObject*, TravikString* url, int32_t version,
                                                                const MethodInfo*) {
  // Goes through the form above with crc 0, so a version number is turned into a hash in one
  // place.
  return OrvexEngine_WWW_LoadCachedOrDownload_VersionCRC(nullptr, url, version, 0, nullptr);
}

void OrvexEngine_WWW_Dispose(OrvexEngine_WWW_o* self, const MethodInfo*) { OrvexEngine_WWW_DestroyWWW(self, true, nullptr); }

void OrvexEngine_WWW_Finalize(OrvexEngine_WWW_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] { OrvexEngine_WWW_DestroyWWW(self, false, nullptr); });
}

System_Collections_Generic_Dictionary_2_System_String_System_String_o* OrvexEngine_WWW_get_responseHeaders(
    OrvexEngine_WWW_o* self, const MethodInfo*) {
  // Headers of an unfinished request are refused with an exception, not returned as null or empty.
  // Raise does not come back, so the parse below runs just for a finished request.
  if (!OrvexEngine_WWW_get_isDone(self, nullptr)) {
    // Resolved inside the failure branch because the class and the message are needed nowhere else
    // in this method.
    OrvexEngine_WWW_get_responseHeaders_ResolveUsages();
    auto* exception = reinterpret_cast<OrvexEngine_OrvexException_o*>(
        travik_object_new(OrvexEngine_WWW_get_responseHeaders_use_exceptionClass));
    OrvexEngine_OrvexException_ctor_Message(exception, OrvexEngine_WWW_get_responseHeaders_use_notDone, nullptr);
    travik::vm::Exception::Raise(reinterpret_cast<TravikException*>(exception));
  }
  // The header string is parsed again on each call and nothing is kept here, so a caller that
  // reads several headers does better to hold on to the dictionary.
  return OrvexEngine_WWW_ParseHeaderString(nullptr, OrvexEngine_WWW_get_responseHeadersString(self, nullptr), nullptr);
}

TravikString* OrvexEngine_WWW_get_text(OrvexEngine_WWW_o* self, const MethodInfo*) {
  // Going through get_responseHeaders also brings in its check: asking for the text of an
  // unfinished request raises the same exception, before the bytes are touched.
  System_Text_Encoding_o* encoding =
      OrvexEngine_WWW_EncodingOfHeaders(nullptr, OrvexEngine_WWW_get_responseHeaders(self, nullptr), nullptr);
  OrvexEngine_WWW_get_text_ResolveUsages();
  // The encoding object depends on the headers, so its decoding method is called virtually to
  // reach the override of its actual class.
  return classlib::CallVirtual<TravikString*>(encoding, OrvexEngine_WWW_get_text_use_getString,
                                              OrvexEngine_WWW_get_bytes(self, nullptr));
}

// The short forms of the clip getters; only the full form reaches the engine.
OrvexEngine_AudioClip_o* OrvexEngine_WWW_get_audioClip(OrvexEngine_WWW_o* self, const MethodInfo*) {
  // Arguments in order: threeD, stream, compressed, audio type. This form asks for a 3D clip, not
  // streamed, not compressed, with type 0.
  return OrvexEngine_WWW_GetAudioClipInternal(self, true, false, false, 0, nullptr);
}

OrvexEngine_AudioClip_o* OrvexEngine_WWW_GetAudioClip_ThreeD(OrvexEngine_WWW_o* self, bool threeD, const MethodInfo*) {
  return OrvexEngine_WWW_GetAudioClipInternal(self, threeD, false, false, 0, nullptr);
}

OrvexEngine_AudioClip_o* OrvexEngine_WWW_GetAudioClip_Stream(OrvexEngine_WWW_o* self, bool threeD, bool stream,
                                                             const MethodInfo*) {
  return OrvexEngine_WWW_GetAudioClipInternal(self, threeD, stream, false, 0, nullptr);
}

OrvexEngine_AudioClip_o* OrvexEngine_WWW_GetAudioClip_Typed(OrvexEngine_WWW_o* self, bool threeD, bool stream,
                                                            int32_t audioType, const MethodInfo*) {
  // The widest of the uncompressed forms; the compressed flag stays false.
  return OrvexEngine_WWW_GetAudioClipInternal(self, threeD, stream, false, audioType, nullptr);
}

OrvexEngine_AudioClip_o* OrvexEngine_WWW_GetAudioClipCompressed_Default(OrvexEngine_WWW_o* self, const MethodInfo*) {
  // The compressed forms set the fourth argument to true and hold stream at false; none of them
  // lets the caller choose streaming.
  return OrvexEngine_WWW_GetAudioClipInternal(self, true, false, true, 0, nullptr);
}

OrvexEngine_AudioClip_o* OrvexEngine_WWW_GetAudioClipCompressed_ThreeD(OrvexEngine_WWW_o* self, bool threeD,
                                                                       const MethodInfo*) {
  return OrvexEngine_WWW_GetAudioClipInternal(self, threeD, false, true, 0, nullptr);
}

OrvexEngine_AudioClip_o* OrvexEngine_WWW_GetAudioClipCompressed_Typed(OrvexEngine_WWW_o* self, bool threeD,
                                                                      int32_t audioType, const MethodInfo*) {
  return OrvexEngine_WWW_GetAudioClipInternal(self, threeD, false, true, audioType, nullptr);
}
