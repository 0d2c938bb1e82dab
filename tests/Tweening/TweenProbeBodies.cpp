// The callback receiver's bodies: each message goes on the list with the receiver's name and, for a
// boxed float, its number.
#include "TravikApi.h"
#include "TweenProbe.h"
#include "TweenTestScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "vm/CoreClassTable.h"
#include "vm/Object.h"

namespace tween_test {
// The list is built on first use and returned by reference, so the recorder and the tests share
// one list. Nothing here empties it between tests.
std::vector<ProbeEvent>& ProbeEvents() {
  static std::vector<ProbeEvent> events;
  return events;
}
}  // namespace tween_test

namespace {

using Probe = Tweening_Tests_TweenProbe_o;

void Record(Probe* self, const char* message, TravikObject* value) {
  tween_test::ProbeEvent event;
  TravikString* name = OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(self), nullptr);
  event.object = ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(name)).c_str();
  event.message = message;
  // The class must match exactly: null or a value of another type is recorded as a message without
  // a number, and the unboxing as float happens just for a boxed float.
  if (value != nullptr && value->klass == travik::vm::g_CoreClasses.singleClass) {
    event.hasValue = true;
    event.value = *static_cast<float*>(travik::vm::Object::Unbox(value));
  }
  tween_test::ProbeEvents().push_back(event);
}

}  // namespace

// The recorded words are begin, step and end, not the method names, so expectations have to use
// them.
void Tweening_Tests_TweenProbe_Began(Probe* self, const MethodInfo*) { Record(self, "begin", nullptr); }
void Tweening_Tests_TweenProbe_Stepped(Probe* self, TravikObject* value, const MethodInfo*) { Record(self, "step", value); }
void Tweening_Tests_TweenProbe_Ended(Probe* self, const MethodInfo*) { Record(self, "end", nullptr); }
