#pragma once
// The natives behind the managed web request (OrvexEngine.WWW), registered by WWWBindings.inc. A managed
// request is a handle object: the first field after the header holds the engine's request, of which it
// owns one reference until DestroyWWW; every other call on a disposed request raises
// System.NullReferenceException. Main thread.
#include <cstdint>

#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Mono/ScriptingTypes.h"

// The text every call but DestroyWWW raises on a disposed request.
constexpr const char* kWWWDisposedMessage = "WWW class has already been disposed.";
// The request type of a cached download, and the error its data but the bundle logs.
constexpr int kCachedDownload = 2;
constexpr const char* kCachedDataMessage = "WWWCached data can only be accessed using the assetBundle property!";

void WWW_CUSTOM_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData,
                        ScriptingArrayPtr headers);
void WWW_CUSTOM_DestroyWWW(ScriptingObjectPtr self, bool cancel);
// A download through the asset cache (hash: the managed Hash128's four words, in memory order).
void WWW_CUSTOM_INTERNAL_CALL_WWW(ScriptingObjectPtr self, ScriptingStringPtr url, const Hash128* hash, uint32_t crc);
bool WWW_CUSTOM_enforceWebSecurityRestrictions();
ScriptingStringPtr WWW_Get_Custom_PropResponseHeadersString(ScriptingObjectPtr self);
ScriptingArrayPtr WWW_Get_Custom_PropBytes(ScriptingObjectPtr self);
int32_t WWW_Get_Custom_PropSize(ScriptingObjectPtr self);
ScriptingStringPtr WWW_Get_Custom_PropError(ScriptingObjectPtr self);
bool WWW_Get_Custom_PropIsDone(ScriptingObjectPtr self);
float WWW_Get_Custom_PropProgress(ScriptingObjectPtr self);
float WWW_Get_Custom_PropUploadProgress(ScriptingObjectPtr self);
int32_t WWW_Get_Custom_PropBytesDownloaded(ScriptingObjectPtr self);
ScriptingStringPtr WWW_Get_Custom_PropUrl(ScriptingObjectPtr self);
int32_t WWW_Get_Custom_PropThreadPriority(ScriptingObjectPtr self);
void WWW_Set_Custom_PropThreadPriority(ScriptingObjectPtr self, int32_t priority);
void WWW_CUSTOM_LoadImageIntoTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
ScriptingStringPtr WWW_CUSTOM_GetURL(ScriptingStringPtr url);
// Null until the download has ended; a cached download's bundle, else the bundle its bytes hold.
ScriptingObjectPtr WWW_Get_Custom_PropAssetBundle(ScriptingObjectPtr self);
