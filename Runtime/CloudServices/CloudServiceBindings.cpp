/*
 * Carries calls from managed code to the native cloud service handler and back. InternalCreate
 * stores a retained handler in the managed object; the later calls fetch it through HandlerOf,
 * turn managed strings and arrays into native values and forward them. In the other direction the
 * two hooks registered at the end give the handler a way to call a managed method and to free a GC
 * handle. The settings and analytics getters need no handler: they read the connect settings or
 * the installed device queries and fall back to false or empty text.
 */
#include "Runtime/CloudServices/CloudServiceBindings.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CloudServices/CloudDeviceQueries.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/ConnectSettings.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/UnicodeConversion.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "TravikApi.h"

using OrvexEngine::CloudWebService::CloudEvent;
using OrvexEngine::CloudWebService::CloudServiceConfig;
using OrvexEngine::CloudWebService::CloudServiceHandler;

namespace {

// The managed CloudServiceConfig: four ints, three strings and an int array, in this order.
struct ManagedCloudServiceConfig {
  // Stands for the object header in front of the managed fields. The struct is laid over the
  // object itself, so a field added, removed or reordered on either side shifts everything after
  // it.
  TravikObject header;
  int32_t maxEventsPerRequest;
  int32_t archiveMaxAgeSeconds;
  int32_t maxContinuousRequests;
  int32_t continuousRequestPauseSeconds;
  ScriptingStringPtr headerKey;
  ScriptingStringPtr eventsKey;
  ScriptingStringPtr eventUrl;
  ScriptingArrayPtr retryIntervals;
};

// Returns a reference, so the same helper reads, sets and clears the slot. It dereferences self,
// which callers that may get null test first.
void*& HandlerField(ScriptingObjectPtr self) { return reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle; }

// Covers both a null managed object and one whose slot is empty, before Create or after Destroy.
// Callers use the result without a test of their own, relying on the raise to leave the call.
CloudServiceHandler* HandlerOf(ScriptingObjectPtr self) {
  CloudServiceHandler* handler = self != nullptr ? static_cast<CloudServiceHandler*>(HandlerField(self)) : nullptr;
  if (handler == nullptr) RaiseNullException("CloudServiceHandler has already been destroyed");
  return handler;
}

void CheckNotNull(const void* argument, const char* message) {
  if (argument == nullptr) RaiseNullException("%s", message);
}

// Going through c_str() ends the text at its first NUL, even when the managed string is longer.
std::string Text(ScriptingStringPtr string) { return std::string(ScriptingStringToStdString(string).c_str()); }

// An event's UTF-8 text, written straight into the string handed over: every event is handed over, and
// the general conversion copied each one three times. The JSON the events are is ASCII but for the
// game's own texts, narrowed four units at a time; the rest goes through the general conversion. As
// before, the text ends at its first NUL.
std::string EventText(ScriptingStringPtr string) {
  const size_t units = static_cast<size_t>(travik_string_length(string));
  const char16_t* chars = travik_string_chars(string);
  static_assert(std::endian::native == std::endian::little, "four units are read as one word, the first lowest");
  // Sized for the pure ASCII case, one byte per unit, so that case needs no second allocation.
  std::string text(units, '\0');
  char* out = text.data();
  size_t ascii = 0;
  for (uint64_t four; ascii + 4 <= units; ascii += 4) {
    // Copied with memcpy because the characters need not be aligned for a 64-bit read. "ABCD" is
    // read as 0x0044004300420041, and the shifts by 0, 16, 32 and 48 bits give back A, B, C and D.
    std::memcpy(&four, chars + ascii, sizeof(four));
    // The mask keeps the bits of each unit that lie above 0x7F: 'A' (0x0041) gives 0, 'é' (0x00E9)
    // gives 0x0080. One such unit stops the loop before any of its four is written.
    if ((four & 0xFF80FF80FF80FF80ull) != 0) break;
    out[ascii] = static_cast<char>(four);
    out[ascii + 1] = static_cast<char>(four >> 16);
    out[ascii + 2] = static_cast<char>(four >> 32);
    out[ascii + 3] = static_cast<char>(four >> 48);
  }
  // Takes the one to three units left at the end, or the ASCII units that precede the first wider
  // one in the group that stopped the loop above.
  while (ascii < units && chars[ascii] < 0x80) {
    out[ascii] = static_cast<char>(chars[ascii]);
    ++ascii;
  }
  size_t written = 0;
  // Four bytes for each remaining unit is more than UTF-8 can need. For "abcdé" the first loop
  // copies four units, the second stops at 'é' with ascii at 4, the buffer grows to 4 + 1 * 4 = 8,
  // the conversion writes 2 bytes, and the final length is 6.
  if (ascii < units) {
    text.resize(ascii + (units - ascii) * 4);
    ConvertUTF16ToUTF8(reinterpret_cast<const UTF16*>(chars + ascii), units - ascii, text.data() + ascii, written);
  }
  // Trims the spare room and cuts at an embedded NUL in one step; the bound keeps the search
  // within the bytes written.
  text.resize(strnlen(text.data(), ascii + written));
  return text;
}

// Keeps the flat order of the array, name then value; the handler's FillHeaders makes the pairs.
std::vector<std::string> HeaderPairs(ScriptingArrayPtr array) {
  std::vector<std::string> pairs;
  const uint32_t length = ScriptingArrayLength(array);
  for (uint32_t i = 0; i < length; ++i) {
    pairs.push_back(Text(reinterpret_cast<ScriptingStringPtr>(*ScriptingArrayRefAddress(array, int(i)))));
  }
  return pairs;
}

void CallManagedDownloadCallback(uint32_t handle, const std::string& method, const std::string& fileName,
                                 const std::string& etag, bool changed, int32_t status) {
  // A target that is gone or has no method of this name with four parameters means no call and no
  // error. The arguments must be added in the order the managed method declares them: file name,
  // ETag, changed, status.
  ScriptingObjectPtr target = ScriptingGCHandleGetTarget(handle);
  if (target == nullptr) return;
  ScriptingMethodPtr found = ScriptingClassFindMethod(ScriptingObjectGetClass(target), method.c_str(), 4);
  if (found == nullptr) return;
  ScriptingInvocation invocation(found);
  invocation.target = target;
  invocation.arguments.AddString(fileName.c_str());
  invocation.arguments.AddString(etag.c_str());
  invocation.arguments.AddBoolean(changed);
  invocation.arguments.AddInt(status);
  // Receives what the managed method throws. It is not passed on, and the caller goes on to remove
  // the finished download from its queue.
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

void FreeManagedHandle(uint32_t handle) { ScriptingGCHandleFree(handle); }

// While these are installed every handler in the process shares them. After the disconnect the
// handler's null tests skip both the managed call and the freeing of handles.
void ConnectCloudServices() { CloudServiceHandler::SetManagedCallbacks(&CallManagedDownloadCallback, &FreeManagedHandle); }
void DisconnectCloudServices() { CloudServiceHandler::SetManagedCallbacks(nullptr, nullptr); }

// Null when there is no settings object; each getter below turns that into false or empty text.
const OrvexAnalyticsSettings* AnalyticsSettings() {
  OrvexConnectSettings* settings = GetOrvexConnectSettingsPtr();
  return settings != nullptr ? &settings->m_AnalyticsSettings : nullptr;
}

// The advertising identifier goes out only while the ads settings' manager is enabled, and no class of
// this engine fills that slot: never.
bool AdsEnabled() { return false; }

}  // namespace

// The manager hands out the handler for the type, so managed objects of one type can share it.
// Each takes a reference of its own, given back by InternalDestroy. On failure the slot is left as
// it was, and with an empty slot the later calls raise.
void CloudService_CUSTOM_InternalCreate(ScriptingObjectPtr self, int32_t type) {
  CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
  CloudServiceHandler* handler = manager != nullptr ? manager->GetOrCreateHandler(type) : nullptr;
  if (handler == nullptr) {
    ORVEX_LOG_ERROR("Unable to initialize CloudServiceHandler");
    return;
  }
  handler->Retain();
  HandlerField(self) = handler;
}

void CloudService_CUSTOM_InternalDestroy(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  CloudServiceHandler* handler = static_cast<CloudServiceHandler*>(HandlerField(self));
  if (handler == nullptr) return;
  // Emptied before the release, since that may delete the handler. A second destroy then finds
  // null and returns without raising, unlike the other calls on a destroyed object.
  HandlerField(self) = nullptr;
  handler->Release();
}

bool CloudService_CUSTOM_Initialize(ScriptingObjectPtr self, ScriptingStringPtr projectId) {
  CheckNotNull(projectId, "ProjectId is null");
  return HandlerOf(self)->Initialize(Text(projectId));
}

bool CloudService_CUSTOM_StartEventHandler(ScriptingObjectPtr self, ScriptingStringPtr sessionInfo,
                                           int32_t maxEventsPerBlock, int32_t flushIntervalSeconds) {
  CheckNotNull(sessionInfo, "sessionInfo is null");
  return HandlerOf(self)->StartEventHandler(Text(sessionInfo), maxEventsPerBlock, flushIntervalSeconds);
}

bool CloudService_CUSTOM_PauseEventHandler(ScriptingObjectPtr self, bool flush) { return HandlerOf(self)->PauseEventHandler(flush); }
bool CloudService_CUSTOM_StopEventHandler(ScriptingObjectPtr self) { return HandlerOf(self)->StopEventHandler(); }

// Copies the managed settings field by field into a native config, so that nothing native keeps
// pointing into the managed object.
bool CloudService_CUSTOM_InternalStartEventDispatcher(ScriptingObjectPtr self, ScriptingObjectPtr serviceConfig,
                                                      ScriptingArrayPtr headers) {
  CheckNotNull(serviceConfig, "serviceConfig is null");
  CloudServiceHandler* handler = HandlerOf(self);
  const auto* managed = reinterpret_cast<const ManagedCloudServiceConfig*>(serviceConfig);
  CloudServiceConfig config;
  config.maxEventsPerRequest = managed->maxEventsPerRequest;
  config.archiveMaxAgeSeconds = managed->archiveMaxAgeSeconds;
  config.maxContinuousRequests = managed->maxContinuousRequests;
  config.continuousRequestPauseSeconds = managed->continuousRequestPauseSeconds;
  config.headerKey = Text(managed->headerKey);
  config.eventsKey = Text(managed->eventsKey);
  config.eventUrl = Text(managed->eventUrl);
  const uint32_t count = ScriptingArrayLength(managed->retryIntervals);
  for (uint32_t i = 0; i < count; ++i) {
    // The array holds plain 32-bit ints, so the element address is computed with their size; the
    // order of the intervals is kept.
    config.retryIntervals.push_back(
        *static_cast<const int32_t*>(ScriptingArrayElementAddress(managed->retryIntervals, int(i), sizeof(int32_t))));
  }
  return handler->StartEventDispatcher(config, HeaderPairs(headers));
}

bool CloudService_CUSTOM_PauseEventDispatcher(ScriptingObjectPtr self) { return HandlerOf(self)->PauseEventDispatcher(); }
bool CloudService_CUSTOM_StopEventDispatcher(ScriptingObjectPtr self) { return HandlerOf(self)->StopEventDispatcher(); }
void CloudService_CUSTOM_ResetNetworkRetryIndex(ScriptingObjectPtr self) { HandlerOf(self)->ResetNetworkRetryIndex(); }

bool CloudService_CUSTOM_QueueEvent(ScriptingObjectPtr self, ScriptingStringPtr eventData, int32_t flags) {
  CheckNotNull(eventData, "eventData is null");
  // Fetched before the event is created: if this raises, no event has been made that would need
  // releasing.
  CloudServiceHandler* handler = HandlerOf(self);
  CloudEvent* event = CloudEvent::Create(EventText(eventData), uint32_t(flags));
  const bool queued = handler->QueueEvent(event);
  // Drops the reference this function got from Create, whether or not the event was queued. The
  // event must not be touched here afterwards, which is why the result is saved first.
  event->Release();
  return queued;
}

bool CloudService_CUSTOM_InternalSaveFileFromServer(ScriptingObjectPtr self, ScriptingStringPtr fileName,
                                                    ScriptingStringPtr url, ScriptingArrayPtr headers,
                                                    ScriptingObjectPtr callbackTarget, ScriptingStringPtr callbackMethod) {
  CheckNotNull(fileName, "fileName is null");
  CheckNotNull(url, "url is null");
  // Resolved before the GC handle is made, so a raise for a destroyed object leaves no handle
  // behind.
  CloudServiceHandler* handler = HandlerOf(self);
  // The target stays alive until the download is destroyed, so that its callback never meets a
  // collected object.
  const uint32_t handle = callbackTarget != nullptr ? ScriptingGCHandleNew(callbackTarget) : 0;
  return handler->SaveFileFromServer(Text(fileName), Text(url), HeaderPairs(headers), handle, Text(callbackMethod));
}

bool CloudService_CUSTOM_SaveFile(ScriptingObjectPtr self, ScriptingStringPtr fileName, ScriptingStringPtr data) {
  CheckNotNull(fileName, "fileName is null");
  CheckNotNull(data, "data is null");
  return HandlerOf(self)->SaveFile(Text(fileName), Text(data));
}

ScriptingStringPtr CloudService_CUSTOM_RestoreFile(ScriptingObjectPtr self, ScriptingStringPtr fileName) {
  CheckNotNull(fileName, "fileName is null");
  std::string text;
  // Null tells managed code that nothing was restored. That includes an empty file, for which the
  // handler also returns false.
  if (!HandlerOf(self)->RestoreFile(Text(fileName), text)) return nullptr;
  // The length is passed along, so a NUL byte inside the file does not end the string.
  return ScriptingStringNewLen(text.data(), text.size());
}

// Empty until the handler has been initialized, because the folder path is built there.
ScriptingStringPtr CloudService_Get_Custom_PropServiceFolderName(ScriptingObjectPtr self) {
  return ScriptingStringNew(HandlerOf(self)->GetServiceFolder().c_str());
}

bool OrvexAnalyticsSettings_Get_Custom_PropEnabled() {
  const OrvexAnalyticsSettings* settings = AnalyticsSettings();
  return settings != nullptr && settings->m_Enabled;
}

bool OrvexAnalyticsSettings_Get_Custom_PropTestMode() {
  const OrvexAnalyticsSettings* settings = AnalyticsSettings();
  return settings != nullptr && settings->m_TestMode;
}

ScriptingStringPtr OrvexAnalyticsSettings_Get_Custom_PropTestEventUrl() {
  const OrvexAnalyticsSettings* settings = AnalyticsSettings();
  return ScriptingStringNew(settings != nullptr ? settings->m_TestEventUrl.c_str() : "");
}

ScriptingStringPtr OrvexAnalyticsSettings_Get_Custom_PropTestConfigUrl() {
  const OrvexAnalyticsSettings* settings = AnalyticsSettings();
  return ScriptingStringNew(settings != nullptr ? settings->m_TestConfigUrl.c_str() : "");
}

// With AdsEnabled() false the query is not called, and managed code gets empty text, not null.
ScriptingStringPtr OrvexAnalyticsManager_Get_Custom_PropOrvexAdsId() {
  const char* id = AdsEnabled() ? GetCloudDeviceQueries().advertisingIdentifier() : nullptr;
  return ScriptingStringNew(id != nullptr ? id : "");
}

bool OrvexAnalyticsManager_Get_Custom_PropOrvexAdsTrackingEnabled() {
  return AdsEnabled() && GetCloudDeviceQueries().advertisingTrackingEnabled != nullptr && GetCloudDeviceQueries().advertisingTrackingEnabled();
}

ScriptingStringPtr OrvexAnalyticsManager_Get_Custom_PropDeviceUniqueIdentifier() {
  // Held in a local so that the bytes behind c_str() last until the managed string has been made.
  const std::string id = GetCloudDeviceQueries().uniqueIdentifier != nullptr ? GetCloudDeviceQueries().uniqueIdentifier() : std::string();
  return ScriptingStringNew(id.c_str());
}

namespace {

// The rows of the table come from the included file, expanded between the braces.
const InternalCallEntry kCloudServiceCalls[] = {
#include "Runtime/CloudServices/CloudServiceBindings.inc"
};
// Built during static initialisation; it hands over the table together with the hooks that install
// and remove the managed callbacks.
const InternalCallRegistrationUnit gCloudServiceCalls(kCloudServiceCalls, {&ConnectCloudServices, &DisconnectCloudServices});

}  // namespace
