#pragma once
// The natives of the managed CloudService handle (OrvexEngine.Cloud.Service.CloudService), whose first
// field holds the native handler, and the getters of the connect settings and the analytics manager.
// Null arguments are checked before the handler, each raising System.NullReferenceException with its
// own message; a handle without a handler raises "CloudServiceHandler has already been destroyed".
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

void CloudService_CUSTOM_InternalCreate(ScriptingObjectPtr self, int32_t type);
void CloudService_CUSTOM_InternalDestroy(ScriptingObjectPtr self);
bool CloudService_CUSTOM_Initialize(ScriptingObjectPtr self, ScriptingStringPtr projectId);
bool CloudService_CUSTOM_StartEventHandler(ScriptingObjectPtr self, ScriptingStringPtr sessionInfo,
                                           int32_t maxEventsPerBlock, int32_t flushIntervalSeconds);
bool CloudService_CUSTOM_PauseEventHandler(ScriptingObjectPtr self, bool flush);
bool CloudService_CUSTOM_StopEventHandler(ScriptingObjectPtr self);
bool CloudService_CUSTOM_InternalStartEventDispatcher(ScriptingObjectPtr self, ScriptingObjectPtr serviceConfig,
                                                      ScriptingArrayPtr headers);
bool CloudService_CUSTOM_PauseEventDispatcher(ScriptingObjectPtr self);
bool CloudService_CUSTOM_StopEventDispatcher(ScriptingObjectPtr self);
void CloudService_CUSTOM_ResetNetworkRetryIndex(ScriptingObjectPtr self);
bool CloudService_CUSTOM_QueueEvent(ScriptingObjectPtr self, ScriptingStringPtr eventData, int32_t flags);
bool CloudService_CUSTOM_InternalSaveFileFromServer(ScriptingObjectPtr self, ScriptingStringPtr fileName,
                                                    ScriptingStringPtr url, ScriptingArrayPtr headers,
                                                    ScriptingObjectPtr callbackTarget, ScriptingStringPtr callbackMethod);
bool CloudService_CUSTOM_SaveFile(ScriptingObjectPtr self, ScriptingStringPtr fileName, ScriptingStringPtr data);
ScriptingStringPtr CloudService_CUSTOM_RestoreFile(ScriptingObjectPtr self, ScriptingStringPtr fileName);
ScriptingStringPtr CloudService_Get_Custom_PropServiceFolderName(ScriptingObjectPtr self);

bool OrvexAnalyticsSettings_Get_Custom_PropEnabled();
bool OrvexAnalyticsSettings_Get_Custom_PropTestMode();
ScriptingStringPtr OrvexAnalyticsSettings_Get_Custom_PropTestEventUrl();
ScriptingStringPtr OrvexAnalyticsSettings_Get_Custom_PropTestConfigUrl();
ScriptingStringPtr OrvexAnalyticsManager_Get_Custom_PropOrvexAdsId();
bool OrvexAnalyticsManager_Get_Custom_PropOrvexAdsTrackingEnabled();
ScriptingStringPtr OrvexAnalyticsManager_Get_Custom_PropDeviceUniqueIdentifier();
