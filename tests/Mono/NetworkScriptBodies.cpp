// Method bodies of the network state script of the bridge's tests.
#include "BridgeScripts.h"
#include "NetworkScriptState.h"
#include "OrvexEngine.h"
#include "TravikApi.h"

namespace bridge_test {
// Packs or unpacks a script's int, bool, string and vector in one body, passing the fields'
// addresses so that a reading stream can overwrite them.
TravikObject* g_KeptNetworkStream = nullptr;
// Starts at -2 because -1 is a sender index that a packing call really delivers.
int32_t g_LastNetworkSender = -2;
}  // namespace bridge_test

void Bridge_Scripts_NetworkState_OnSerializeNetworkView(Bridge_Scripts_NetworkState_o* self,
                                                        OrvexEngine_BitStream_o* stream,
                                                        OrvexEngine_NetworkMessageInfo_t info, const MethodInfo*) {
  bridge_test::g_KeptNetworkStream = reinterpret_cast<TravikObject*>(stream);
  bridge_test::g_LastNetworkSender = info.m_Sender.index;
  // Both directions run these calls, so their order is the wire order.
  OrvexEngine_BitStream_Serialize_Int(stream, &self->count, nullptr);
  OrvexEngine_BitStream_Serialize_Bool(stream, &self->flag, nullptr);
  OrvexEngine_BitStream_Serialize(stream, &self->label, nullptr);
  OrvexEngine_BitStream_Serialize_Vector3(stream, &self->where, nullptr);
}
