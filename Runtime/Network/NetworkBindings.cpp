/*
 * Connects the networking calls of managed code to the native side. The bindings fetch the network
 * manager, or the native record behind a managed handle, call it and convert the result, with view
 * IDs going through ToNative and ToManaged and text through NewString. Queries answer with a fixed
 * default while there is no network manager. The table near the end is handed to a registration
 * object, and the ping functions after it keep a counted native record in the handle object.
 */
#include "Runtime/Network/NetworkBindings.h"

#include <string>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Network/NetworkBitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/NetworkView.h"

namespace {

NetworkViewID ToNative(const ManagedNetworkViewID& id) {
  return NetworkViewID{static_cast<uint32_t>(id.b), static_cast<uint32_t>(id.a), id.c};
}

// a carries m_ID and b carries m_LevelPrefix. The casts between signed and unsigned keep the bits,
// so an ID of 4294967295 goes out as -1 and ToNative's cast turns it back.
ManagedNetworkViewID ToManaged(const NetworkViewID& id) {
  return ManagedNetworkViewID{static_cast<int32_t>(id.m_ID), static_cast<int32_t>(id.m_LevelPrefix), id.m_Type};
}

ScriptingStringPtr NewString(const std::string& text) { return ScriptingStringNewLen(text.data(), text.size()); }

BitStream& StreamOf(ScriptingObjectPtr self) { return *ScriptingHandleToNative<BitStream>(self, "CHECK_PTR"); }

}  // namespace

ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetIPAddress(int32_t index) {
  NetworkManager* manager = GetNetworkManagerPtr();
  return NewString(manager != nullptr ? manager->GetIPAddress(index) : std::string());
}
int32_t NetworkPlayer_CUSTOM_Internal_GetPort(int32_t index) {
  NetworkManager* manager = GetNetworkManagerPtr();
  return manager != nullptr ? manager->GetPort(index) : 0;
}
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetExternalIP() {
  NetworkManager* manager = GetNetworkManagerPtr();
  // This text, like the "0" of the GUID calls below and the -1 of the player index, is the answer
  // scripts get when no network manager exists.
  return NewString(manager != nullptr ? manager->GetExternalIP() : std::string("UNASSIGNED_SYSTEM_ADDRESS"));
}
int32_t NetworkPlayer_CUSTOM_Internal_GetExternalPort() {
  NetworkManager* manager = GetNetworkManagerPtr();
  return manager != nullptr ? manager->GetExternalPort() : 0;
}
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetLocalIP() { return NewString(GetLocalIP()); }
int32_t NetworkPlayer_CUSTOM_Internal_GetLocalPort() {
  NetworkManager* manager = GetNetworkManagerPtr();
  return manager != nullptr ? manager->GetNATPort() : 0;
}
int32_t NetworkPlayer_CUSTOM_Internal_GetPlayerIndex() {
  NetworkManager* manager = GetNetworkManagerPtr();
  return manager != nullptr ? manager->GetPlayerIndex() : -1;
}
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetGUID(int32_t index) {
  NetworkManager* manager = GetNetworkManagerPtr();
  return NewString(manager != nullptr ? manager->GetGUID(index) : std::string("0"));
}
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetLocalGUID() {
  NetworkManager* manager = GetNetworkManagerPtr();
  return NewString(manager != nullptr ? manager->GetLocalGUID() : std::string("0"));
}

void NetworkViewID_CUSTOM_INTERNAL_get_unassigned(ManagedNetworkViewID* result) { *result = ToManaged(kUnassignedViewID); }
bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine(const ManagedNetworkViewID* id) {
  NetworkManager* manager = GetNetworkManagerPtr();
  return manager != nullptr && manager->WasViewIdAllocatedByMe(ToNative(*id));
}
void NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner(const ManagedNetworkViewID* id, int32_t* player) {
  NetworkManager* manager = GetNetworkManagerPtr();
  *player = manager != nullptr ? manager->GetOwnerOfViewID(ToNative(*id)) : -1;
}
ScriptingStringPtr NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString(const ManagedNetworkViewID* id) {
  const EngineString text = ToNative(*id).ToString();
  return ScriptingStringNewLen(text.c_str(), text.size());
}
bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare(const ManagedNetworkViewID* a, const ManagedNetworkViewID* b) {
  return ToNative(*a) == ToNative(*b);
}

ScriptingObjectPtr NetworkView_CUSTOM_INTERNAL_CALL_Find(const ManagedNetworkViewID* id) {
  NetworkManager* manager = GetNetworkManagerPtr();
  NetworkView* view = manager != nullptr ? manager->ViewIDToNetworkView(ToNative(*id)) : nullptr;
  return view != nullptr ? GetScriptingWrapperForObject(view) : nullptr;
}
ScriptingObjectPtr NetworkMessageInfo_CUSTOM_NullNetworkView() { return nullptr; }

void BitStream_CUSTOM_Serializeb(ScriptingObjectPtr self, int32_t* value) {
  BitStream& stream = StreamOf(self);
  // The bool travels as an int32 in managed code. Any value but 0 counts as true, and the
  // write-back stores 0 or 1, so a 5 serialized as true comes back as 1.
  bool flag = *value != 0;
  stream.Serialize(flag);
  *value = flag ? 1 : 0;
}
// Only the low byte goes through the stream and the high byte of the caller's value is kept: with
// 0x0141 in value, a byte of 0x42 read from the stream gives 0x0142. The cast to uint8_t stops a
// negative char from filling the high byte with ones.
void BitStream_CUSTOM_Serializec(ScriptingObjectPtr self, uint16_t* value) {
  BitStream& stream = StreamOf(self);
  char byte = static_cast<char>(*value & 0xFF);
  stream.Serialize(byte);
  *value = static_cast<uint16_t>((*value & 0xFF00u) | static_cast<uint8_t>(byte));
}
void BitStream_CUSTOM_Serializes(ScriptingObjectPtr self, int16_t* value) { StreamOf(self).Serialize(*value); }
void BitStream_CUSTOM_Serializei(ScriptingObjectPtr self, int32_t* value) { StreamOf(self).Serialize(*value); }
void BitStream_CUSTOM_Serializef(ScriptingObjectPtr self, float* value, float maxDelta) {
  StreamOf(self).Serialize(*value, maxDelta);
}
void BitStream_CUSTOM_INTERNAL_CALL_Serializeq(ScriptingObjectPtr self, Quaternionf* value, float maxDelta) {
  StreamOf(self).Serialize(*value, maxDelta);
}
void BitStream_CUSTOM_INTERNAL_CALL_Serializev(ScriptingObjectPtr self, Vector3f* value, float maxDelta) {
  StreamOf(self).Serialize(*value, maxDelta);
}
void BitStream_CUSTOM_INTERNAL_CALL_Serializen(ScriptingObjectPtr self, ManagedNetworkViewID* value) {
  BitStream& stream = StreamOf(self);
  NetworkViewID id = ToNative(*value);
  stream.Serialize(id);
  *value = ToManaged(id);
}
void BitStream_CUSTOM_Serialize(ScriptingObjectPtr self, ScriptingStringPtr* value) {
  BitStream& stream = StreamOf(self);
  std::string text;
  // The incoming string is only needed for writing. For reading, text starts empty, the stream
  // fills it, and the caller's reference is replaced by a new managed string; a writing stream
  // leaves that reference alone.
  if (stream.IsWriting()) {
    const EngineString utf8 = ScriptingStringToStdString(*value);
    text.assign(utf8.c_str(), utf8.size());
  }
  stream.Serialize(text);
  if (stream.IsReading()) *value = NewString(text);
}
bool BitStream_Get_Custom_PropIsReading(ScriptingObjectPtr self) { return StreamOf(self).IsReading(); }
bool BitStream_Get_Custom_PropIsWriting(ScriptingObjectPtr self) { return StreamOf(self).IsWriting(); }

namespace {

const InternalCallEntry kNetworkCalls[] = {
#include "Runtime/Network/NetworkBindings.inc"
};
// Being an object at namespace scope, it is constructed with the table during static
// initialisation, with no call needed from elsewhere.
const InternalCallRegistrationUnit gNetworkCalls(kNetworkCalls);

}  // namespace

// OrvexEngine.Ping: the handle holds the script's reference to the native record; the manager takes
// one of its own for the worker.
void Ping_CUSTOM_ctor(ScriptingObjectPtr self, ScriptingStringPtr address) {
  if (self == nullptr) return;
  // A null address becomes an empty string. The converted text is a temporary that lives to the
  // end of this statement, so its c_str() is valid only while the constructor runs.
  auto* ping = new PingTime(address != nullptr ? ScriptingStringToStdString(address).c_str() : "");
  reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle = ping;
  if (NetworkManager* manager = GetNetworkManagerPtr()) manager->PingWrapper(ping);
}

bool Ping_Get_Custom_PropIsDone(ScriptingObjectPtr self) {
  if (self == nullptr) return false;
  auto* ping = static_cast<PingTime*>(reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle);
  // After Ping_CUSTOM_DestroyPing the handle is null, so a script that still holds the object gets
  // false.
  return ping != nullptr && ping->IsDone();
}

void Ping_CUSTOM_DestroyPing(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  auto* handle = reinterpret_cast<ScriptingHandleObject*>(self);
  auto* ping = static_cast<PingTime*>(handle->nativeHandle);
  // Cleared before the release, so a second call finds null and does not release the record twice.
  handle->nativeHandle = nullptr;
  if (ping != nullptr) ping->Release();
}
