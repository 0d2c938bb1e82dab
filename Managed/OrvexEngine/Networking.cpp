// The legacy networking handles: view IDs compared and named by the engine, players answered locally
// or through the manager, the received message's view looked up, and the bit stream's overloads, each
// one call of the engine's stream (floats, vectors and rotations with a maximum delta of 0.00001 unless
// given).
#include "HandleFinalizer.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "ValueHelpers.h"
#include "mscorlib.h"

using namespace orvex_engine;

namespace {

// 0.00001 as the float the managed API states it as: the bits 0x3727C5AC.
constexpr float kDefaultMaxDelta = 1e-5f;

// The engine's logger takes a plain managed object, so the string is passed as its object header;
// the cast converts nothing.
void LogError(TravikString* message) {
  OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(message), nullptr);
}

}  // namespace

// NetworkViewID.

OrvexEngine_NetworkViewID_t OrvexEngine_NetworkViewID_get_unassigned(TravikObject*, const MethodInfo*) {
  // The engine call answers through a pointer, so the result is built in a zeroed local and
  // returned by value.
  OrvexEngine_NetworkViewID_t value{};
  OrvexEngine_NetworkViewID_INTERNAL_get_unassigned(nullptr, &value, nullptr);
  return value;
}
// The engine entry point wants the address of the ID. The parameter is this function's own copy,
// so taking its address does not expose the caller's ID. The owner, string and compare wrappers
// below do the same.
bool OrvexEngine_NetworkViewID_Internal_IsMine(TravikObject*, OrvexEngine_NetworkViewID_t value, const MethodInfo*) {
  return OrvexEngine_NetworkViewID_INTERNAL_CALL_Internal_IsMine(nullptr, &value, nullptr);
}
// The answer comes back through player, which is passed on to the engine untested.
void OrvexEngine_NetworkViewID_Internal_GetOwner(TravikObject*, OrvexEngine_NetworkViewID_t value,
                                                 OrvexEngine_NetworkPlayer_t* player, const MethodInfo*) {
  OrvexEngine_NetworkViewID_INTERNAL_CALL_Internal_GetOwner(nullptr, &value, player, nullptr);
}
TravikString* OrvexEngine_NetworkViewID_Internal_GetString(TravikObject*, OrvexEngine_NetworkViewID_t value,
                                                           const MethodInfo*) {
  return OrvexEngine_NetworkViewID_INTERNAL_CALL_Internal_GetString(nullptr, &value, nullptr);
}
bool OrvexEngine_NetworkViewID_Internal_Compare(TravikObject*, OrvexEngine_NetworkViewID_t lhs,
                                                OrvexEngine_NetworkViewID_t rhs, const MethodInfo*) {
  return OrvexEngine_NetworkViewID_INTERNAL_CALL_Internal_Compare(nullptr, &lhs, &rhs, nullptr);
}
bool OrvexEngine_NetworkViewID_get_isMine(OrvexEngine_NetworkViewID_t* self, const MethodInfo*) {
  return OrvexEngine_NetworkViewID_Internal_IsMine(nullptr, *self, nullptr);
}
OrvexEngine_NetworkPlayer_t OrvexEngine_NetworkViewID_get_owner(OrvexEngine_NetworkViewID_t* self, const MethodInfo*) {
  // Zeroed first, so the fields have a defined value whatever the engine call writes.
  OrvexEngine_NetworkPlayer_t player{};
  OrvexEngine_NetworkViewID_Internal_GetOwner(nullptr, *self, &player, nullptr);
  return player;
}
TravikString* OrvexEngine_NetworkViewID_ToString(OrvexEngine_NetworkViewID_t* self, const MethodInfo*) {
  return OrvexEngine_NetworkViewID_Internal_GetString(nullptr, *self, nullptr);
}
bool OrvexEngine_NetworkViewID_op_Equality(TravikObject*, OrvexEngine_NetworkViewID_t lhs,
                                           OrvexEngine_NetworkViewID_t rhs, const MethodInfo*) {
  return OrvexEngine_NetworkViewID_Internal_Compare(nullptr, lhs, rhs, nullptr);
}
// The negation of the very comparison that equality uses, so the two operators cannot disagree.
bool OrvexEngine_NetworkViewID_op_Inequality(TravikObject*, OrvexEngine_NetworkViewID_t lhs,
                                             OrvexEngine_NetworkViewID_t rhs, const MethodInfo*) {
  return !OrvexEngine_NetworkViewID_Internal_Compare(nullptr, lhs, rhs, nullptr);
}
bool OrvexEngine_NetworkViewID_Equals(OrvexEngine_NetworkViewID_t* self, TravikObject* other, const MethodInfo*) {
  OrvexEngine_NetworkViewID_Equals_ResolveUsages();
  // A boxed value carries its exact class, so one pointer comparison settles the type. It has to
  // come before the unboxing below, which reads the payload as a view ID.
  if (other == nullptr || other->klass != OrvexEngine_NetworkViewID_Equals_use_viewIDClass) return false;
  return OrvexEngine_NetworkViewID_Internal_Compare(nullptr, *self, *Unboxed<OrvexEngine_NetworkViewID_t>(other),
                                                    nullptr);
}
// The three parts are combined by XOR, so their order does not count: 1, 2, 4 and 4, 2, 1 both
// hash to 7. An equal hash therefore does not mean equal IDs; the engine comparison decides that.
int32_t OrvexEngine_NetworkViewID_GetHashCode(OrvexEngine_NetworkViewID_t* self, const MethodInfo*) {
  return self->a ^ self->b ^ self->c;
}

// NetworkPlayer.

void OrvexEngine_NetworkPlayer_ctor(OrvexEngine_NetworkPlayer_t* self, TravikString*, int32_t, const MethodInfo*) {
  OrvexEngine_NetworkPlayer_ctor_ResolveUsages();
  LogError(OrvexEngine_NetworkPlayer_ctor_use_message);
  self->index = 0;
}
// A player is identified by its index alone, so unlike view IDs this needs no engine call.
bool OrvexEngine_NetworkPlayer_op_Equality(TravikObject*, OrvexEngine_NetworkPlayer_t lhs,
                                           OrvexEngine_NetworkPlayer_t rhs, const MethodInfo*) {
  return lhs.index == rhs.index;
}
bool OrvexEngine_NetworkPlayer_op_Inequality(TravikObject*, OrvexEngine_NetworkPlayer_t lhs,
                                             OrvexEngine_NetworkPlayer_t rhs, const MethodInfo*) {
  return lhs.index != rhs.index;
}
// Agrees with Equals, which compares the same index: equal players have equal hashes.
int32_t OrvexEngine_NetworkPlayer_GetHashCode(OrvexEngine_NetworkPlayer_t* self, const MethodInfo*) {
  return self->index;
}
bool OrvexEngine_NetworkPlayer_Equals(OrvexEngine_NetworkPlayer_t* self, TravikObject* other, const MethodInfo*) {
  OrvexEngine_NetworkPlayer_Equals_ResolveUsages();
  // Null and boxed values of other types are unequal rather than an error; the class test also
  // guards the unboxing that follows.
  if (other == nullptr || other->klass != OrvexEngine_NetworkPlayer_Equals_use_playerClass) return false;
  return Unboxed<OrvexEngine_NetworkPlayer_t>(other)->index == self->index;
}
TravikString* OrvexEngine_NetworkPlayer_get_ipAddress(OrvexEngine_NetworkPlayer_t* self, const MethodInfo*) {
  // The engine is asked for this machine's own player index on each call. If that index is 2,
  // player 2 gets the local address and the others are looked up by index. The port and the GUID
  // are chosen the same way.
  if (self->index == OrvexEngine_NetworkPlayer_Internal_GetPlayerIndex(nullptr, nullptr))
    return OrvexEngine_NetworkPlayer_Internal_GetLocalIP(nullptr, nullptr);
  return OrvexEngine_NetworkPlayer_Internal_GetIPAddress(nullptr, self->index, nullptr);
}
int32_t OrvexEngine_NetworkPlayer_get_port(OrvexEngine_NetworkPlayer_t* self, const MethodInfo*) {
  if (self->index == OrvexEngine_NetworkPlayer_Internal_GetPlayerIndex(nullptr, nullptr))
    return OrvexEngine_NetworkPlayer_Internal_GetLocalPort(nullptr, nullptr);
  return OrvexEngine_NetworkPlayer_Internal_GetPort(nullptr, self->index, nullptr);
}
// Follows the same local-or-lookup choice as the address and the port; a change to how the local
// player is recognised has to be made in all three.
TravikString* OrvexEngine_NetworkPlayer_get_guid(OrvexEngine_NetworkPlayer_t* self, const MethodInfo*) {
  if (self->index == OrvexEngine_NetworkPlayer_Internal_GetPlayerIndex(nullptr, nullptr))
    return OrvexEngine_NetworkPlayer_Internal_GetLocalGUID(nullptr, nullptr);
  return OrvexEngine_NetworkPlayer_Internal_GetGUID(nullptr, self->index, nullptr);
}
// The text is the index in decimal, not an address: player 3 gives "3".
TravikString* OrvexEngine_NetworkPlayer_ToString(OrvexEngine_NetworkPlayer_t* self, const MethodInfo*) {
  return System_Int32_ToString(&self->index, nullptr);
}
// Static, as is the external port: the unused first parameter stands where an instance would, and
// no player index takes part.
TravikString* OrvexEngine_NetworkPlayer_get_externalIP(TravikObject*, const MethodInfo*) {
  return OrvexEngine_NetworkPlayer_Internal_GetExternalIP(nullptr, nullptr);
}
int32_t OrvexEngine_NetworkPlayer_get_externalPort(TravikObject*, const MethodInfo*) {
  return OrvexEngine_NetworkPlayer_Internal_GetExternalPort(nullptr, nullptr);
}
OrvexEngine_NetworkPlayer_t OrvexEngine_NetworkPlayer_get_unassigned(TravikObject*, const MethodInfo*) {
  OrvexEngine_NetworkPlayer_t player{};
  // -1 marks no player. Since equality looks only at the index, a player compares equal to this
  // value exactly when its index is -1.
  player.index = -1;
  return player;
}

// NetworkMessageInfo.

double OrvexEngine_NetworkMessageInfo_get_timestamp(OrvexEngine_NetworkMessageInfo_t* self, const MethodInfo*) {
  return self->m_TimeStamp;
}
OrvexEngine_NetworkPlayer_t OrvexEngine_NetworkMessageInfo_get_sender(OrvexEngine_NetworkMessageInfo_t* self,
                                                                      const MethodInfo*) {
  return self->m_Sender;
}
OrvexEngine_NetworkView_o* OrvexEngine_NetworkMessageInfo_get_networkView(OrvexEngine_NetworkMessageInfo_t* self,
                                                                          const MethodInfo*) {
  OrvexEngine_NetworkMessageInfo_get_networkView_ResolveUsages();
  // The unassigned ID is fetched from the engine rather than assumed to be all zeros, then
  // compared by the engine as well.
  const OrvexEngine_NetworkViewID_t none = OrvexEngine_NetworkViewID_get_unassigned(nullptr, nullptr);
  if (OrvexEngine_NetworkViewID_Internal_Compare(nullptr, self->m_ViewID, none, nullptr)) {
    LogError(OrvexEngine_NetworkMessageInfo_get_networkView_use_message);
    // A message without a view is logged and answered by the engine's own null view, and the
    // lookup below is skipped.
    return OrvexEngine_NetworkMessageInfo_NullNetworkView(nullptr, nullptr);
  }
  return OrvexEngine_NetworkView_Find(nullptr, self->m_ViewID, nullptr);
}

// NetworkView.

void OrvexEngine_NetworkView_ctor(OrvexEngine_NetworkView_o* self, const MethodInfo*) {
  OrvexEngine_Behaviour_ctor(self, nullptr);
}
OrvexEngine_NetworkView_o* OrvexEngine_NetworkView_Find(TravikObject*, OrvexEngine_NetworkViewID_t viewID,
                                                       const MethodInfo*) {
  return OrvexEngine_NetworkView_INTERNAL_CALL_Find(nullptr, &viewID, nullptr);
}

// BitStream.

void OrvexEngine_BitStream_ctor(OrvexEngine_BitStream_o*, const MethodInfo*) {}
void OrvexEngine_BitStream_Serialize_Bool(OrvexEngine_BitStream_o* self, bool* value, const MethodInfo*) {
  // The engine call takes a 32-bit integer, so the bool is widened into a local; passing the
  // bool's address would let the engine touch four bytes where one exists. Afterwards whatever is
  // in the local is copied back, and a nonzero value becomes true.
  int32_t flag = *value ? 1 : 0;
  OrvexEngine_BitStream_Serializeb(self, &flag, nullptr);
  *value = flag != 0;
}
void OrvexEngine_BitStream_Serialize_Char(OrvexEngine_BitStream_o* self, char16_t* value, const MethodInfo*) {
  OrvexEngine_BitStream_Serializec(self, value, nullptr);
}
void OrvexEngine_BitStream_Serialize_Short(OrvexEngine_BitStream_o* self, int16_t* value, const MethodInfo*) {
  OrvexEngine_BitStream_Serializes(self, value, nullptr);
}
void OrvexEngine_BitStream_Serialize_Int(OrvexEngine_BitStream_o* self, int32_t* value, const MethodInfo*) {
  OrvexEngine_BitStream_Serializei(self, value, nullptr);
}
void OrvexEngine_BitStream_Serialize_Float(OrvexEngine_BitStream_o* self, float* value, const MethodInfo*) {
  OrvexEngine_BitStream_Serializef(self, value, kDefaultMaxDelta, nullptr);
}
// The same engine call as the short form, with the caller's maxDelta passed on unchecked.
void OrvexEngine_BitStream_Serialize_FloatDelta(OrvexEngine_BitStream_o* self, float* value, float maxDelta,
                                                const MethodInfo*) {
  OrvexEngine_BitStream_Serializef(self, value, maxDelta, nullptr);
}
// Rotations and vectors use static entry points, so the stream goes in as the second argument
// after a null. The value is passed by address, so a change made by the engine reaches the caller
// directly.
void OrvexEngine_BitStream_Serialize_Quaternion(OrvexEngine_BitStream_o* self, OrvexEngine_Quaternion_t* value,
                                                const MethodInfo*) {
  OrvexEngine_BitStream_INTERNAL_CALL_Serializeq(nullptr, self, value, kDefaultMaxDelta, nullptr);
}
void OrvexEngine_BitStream_Serialize_QuaternionDelta(OrvexEngine_BitStream_o* self, OrvexEngine_Quaternion_t* value,
                                                     float maxDelta, const MethodInfo*) {
  OrvexEngine_BitStream_INTERNAL_CALL_Serializeq(nullptr, self, value, maxDelta, nullptr);
}
void OrvexEngine_BitStream_Serialize_Vector3(OrvexEngine_BitStream_o* self, OrvexEngine_Vector3_t* value,
                                             const MethodInfo*) {
  OrvexEngine_BitStream_INTERNAL_CALL_Serializev(nullptr, self, value, kDefaultMaxDelta, nullptr);
}
void OrvexEngine_BitStream_Serialize_Vector3Delta(OrvexEngine_BitStream_o* self, OrvexEngine_Vector3_t* value,
                                                  float maxDelta, const MethodInfo*) {
  OrvexEngine_BitStream_INTERNAL_CALL_Serializev(nullptr, self, value, maxDelta, nullptr);
}
void OrvexEngine_BitStream_Serialize_Player(OrvexEngine_BitStream_o* self, OrvexEngine_NetworkPlayer_t* value,
                                            const MethodInfo*) {
  // Only the index travels through the stream, as an ordinary int. It goes by way of a local and
  // is stored back without a test, so a value received from the stream replaces the player's
  // index.
  int32_t index = value->index;
  OrvexEngine_BitStream_Serializei(self, &index, nullptr);
  value->index = index;
}
// The engine gets the caller's own ID here, not a copy as in the comparison wrappers, so it can
// fill it in.
void OrvexEngine_BitStream_Serialize_ViewID(OrvexEngine_BitStream_o* self, OrvexEngine_NetworkViewID_t* viewID,
                                            const MethodInfo*) {
  OrvexEngine_BitStream_INTERNAL_CALL_Serializen(nullptr, self, viewID, nullptr);
}

// Ping: the finalizer lets go of the native record, and the base's finalizer runs also when that throws.
void OrvexEngine_Ping_Finalize(OrvexEngine_Ping_o* self, const MethodInfo*) {
  orvex_engine::ReleaseThenFinalize(self, [self] { OrvexEngine_Ping_DestroyPing(self, nullptr); });
}
