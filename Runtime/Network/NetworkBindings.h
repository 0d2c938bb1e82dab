#pragma once
// The natives behind the managed networking types (OrvexEngine.NetworkPlayer, NetworkViewID,
// NetworkView's lookup, NetworkMessageInfo and BitStream), registered by NetworkBindings.inc. A managed
// view ID is three int32 fields: the number, the level prefix and the type; a managed bit stream is a
// handle object whose first field holds the engine's stream while a script packs or unpacks state.
// Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct ManagedNetworkViewID {
  int32_t a;  // the number
  int32_t b;  // the level prefix
  int32_t c;  // the type: 1 scene, else allocated
};

ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetIPAddress(int32_t index);
int32_t NetworkPlayer_CUSTOM_Internal_GetPort(int32_t index);
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetExternalIP();
int32_t NetworkPlayer_CUSTOM_Internal_GetExternalPort();
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetLocalIP();
int32_t NetworkPlayer_CUSTOM_Internal_GetLocalPort();
int32_t NetworkPlayer_CUSTOM_Internal_GetPlayerIndex();
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetGUID(int32_t index);
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetLocalGUID();

void NetworkViewID_CUSTOM_INTERNAL_get_unassigned(ManagedNetworkViewID* result);
bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine(const ManagedNetworkViewID* id);
void NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner(const ManagedNetworkViewID* id, int32_t* player);
ScriptingStringPtr NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString(const ManagedNetworkViewID* id);
bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare(const ManagedNetworkViewID* a, const ManagedNetworkViewID* b);

ScriptingObjectPtr NetworkView_CUSTOM_INTERNAL_CALL_Find(const ManagedNetworkViewID* id);
ScriptingObjectPtr NetworkMessageInfo_CUSTOM_NullNetworkView();

// Each raises System.NullReferenceException "CHECK_PTR" when the stream is gone.
void BitStream_CUSTOM_Serializeb(ScriptingObjectPtr self, int32_t* value);
void BitStream_CUSTOM_Serializec(ScriptingObjectPtr self, uint16_t* value);
void BitStream_CUSTOM_Serializes(ScriptingObjectPtr self, int16_t* value);
void BitStream_CUSTOM_Serializei(ScriptingObjectPtr self, int32_t* value);
void BitStream_CUSTOM_Serializef(ScriptingObjectPtr self, float* value, float maxDelta);
void BitStream_CUSTOM_INTERNAL_CALL_Serializeq(ScriptingObjectPtr self, Quaternionf* value, float maxDelta);
void BitStream_CUSTOM_INTERNAL_CALL_Serializev(ScriptingObjectPtr self, Vector3f* value, float maxDelta);
void BitStream_CUSTOM_INTERNAL_CALL_Serializen(ScriptingObjectPtr self, ManagedNetworkViewID* value);
void BitStream_CUSTOM_Serialize(ScriptingObjectPtr self, ScriptingStringPtr* value);
bool BitStream_Get_Custom_PropIsReading(ScriptingObjectPtr self);
bool BitStream_Get_Custom_PropIsWriting(ScriptingObjectPtr self);

void Ping_CUSTOM_ctor(ScriptingObjectPtr self, ScriptingStringPtr address);
bool Ping_Get_Custom_PropIsDone(ScriptingObjectPtr self);
void Ping_CUSTOM_DestroyPing(ScriptingObjectPtr self);
