// Method bodies of the remote-procedure scripts of the bridge's tests.
#include "BridgeScripts.h"
#include "OrvexEngine.h"
#include "TravikApi.h"

namespace {

// Counts each call that reaches an RPCTarget body in the target's fields, and Take and TakeNumbers
// also keep their arguments there for reading back. Take can raise a managed
// InvalidOperationException through this helper when the target's throws flag is set. The
// RPCUnmarked body is empty, so a call that reaches it leaves no trace.
[[noreturn]] void RaiseFromCall() {
  travik_raise_exception(
      travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException", "refused"));
}

}  // namespace

void Bridge_Scripts_RPCTarget_Take(Bridge_Scripts_RPCTarget_o* self, int32_t count, bool flag, TravikString* label,
                                   OrvexEngine_Vector3_t where, OrvexEngine_Quaternion_t turn,
                                   OrvexEngine_NetworkPlayer_t player, OrvexEngine_NetworkViewID_t viewID,
                                   OrvexEngine_NetworkMessageInfo_t info, const MethodInfo*) {
  ++self->calls;
  // The count comes before the raise, so a refused call still shows in calls while the other
  // fields keep their earlier values.
  if (self->throws) RaiseFromCall();
  self->count = count;
  self->flag = flag;
  self->label = label;
  self->where = where;
  self->turn = turn;
  self->player = player;
  self->viewID = viewID;
  self->stamp = info.m_TimeStamp;
  self->sender = info.m_Sender;
}

void Bridge_Scripts_RPCTarget_TakeNumbers(Bridge_Scripts_RPCTarget_o* self, TravikArray* numbers, const MethodInfo*) {
  ++self->calls;
  // Stores the array reference, not a copy of its elements.
  self->numbers = numbers;
}

void Bridge_Scripts_RPCTarget_TakeObject(Bridge_Scripts_RPCTarget_o* self, TravikObject*, const MethodInfo*) {
  ++self->calls;
}

void Bridge_Scripts_RPCTarget_Plain(Bridge_Scripts_RPCTarget_o* self, int32_t, const MethodInfo*) { ++self->calls; }

void Bridge_Scripts_RPCUnmarked_Take(Bridge_Scripts_RPCUnmarked_o*, int32_t, bool, TravikString*,
                                     OrvexEngine_Vector3_t, OrvexEngine_Quaternion_t, OrvexEngine_NetworkPlayer_t,
                                     OrvexEngine_NetworkViewID_t, OrvexEngine_NetworkMessageInfo_t, const MethodInfo*) {}
