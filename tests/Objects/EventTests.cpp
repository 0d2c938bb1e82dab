// Per-object event callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectTestHelpers.h"
#include "Runtime/Objects/PPtr.h"

namespace {

// One recorder is shared by the probes of a test, so the order of its entries is the order in
// which the callbacks ran, across probes.
struct Recorder {
  std::vector<std::string> calls;
};

// user data: a Probe naming itself; it appends "<name>:<kind>" to its recorder.
struct Probe {
  Recorder* recorder;
  const char* name;
  bool removeSelf = false;
  Probe* addDuringCall = nullptr;
  // 0 turns the check off.
  int32_t expectResolvable = 0;  // an ID that must still resolve to the object during the call
};

// The kind is recorded as a number: event 2 on "second" gives "second:2", or "second:2:gone" if
// the ID no longer resolves to this very object. The call is recorded before the list is changed,
// so a probe that removes itself still leaves its entry.
void ProbeCallback(void* userData, Object* object, int kind) {
  Probe* probe = static_cast<Probe*>(userData);
  std::string call = std::string(probe->name) + ":" + std::to_string(kind);
  if (probe->expectResolvable != 0 && PPtr<Object>(probe->expectResolvable).Resolve() != object) call += ":gone";
  probe->recorder->calls.push_back(call);
  if (probe->removeSelf) object->RemoveEventCallback(&ProbeCallback, probe);
  if (probe->addDuringCall != nullptr) {
    object->AddEventCallback(&ProbeCallback, probe->addDuringCall);
    // One addition per probe: without the reset, the adder would register the same probe again at
    // each later event.
    probe->addDuringCall = nullptr;
  }
}

class EventsTest : public ::testing::Test {
 protected:
  // Tests whose probes stay registered destroy the object themselves, while the probes live.
  ScopedObjects objects;
  Object* object = objects.Add(ProduceObject(kClassIDEditorExtension, 0, kMemBaseObject, CreationMode::Register));
  Recorder recorder;
};

TEST_F(EventsTest, DestroyCallsEveryCallbackNewestFirstWhileTheObjectIsStillMapped) {
  const int32_t id = object->GetInstanceID();
  Probe first{&recorder, "first"};
  Probe second{&recorder, "second"};
  first.expectResolvable = second.expectResolvable = id;
  object->AddEventCallback(&ProbeCallback, &first);
  object->AddEventCallback(&ProbeCallback, &second);
  objects.Forget(object);
  // The callback list holds raw pointers to the probes, which are locals here, so the object has
  // to go before they leave scope.
  DestroySingleObject(object);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"second:2", "first:2"}));
}

TEST_F(EventsTest, SelfRemovalKeepsTheWalkGoingAndAdditionsWaitForTheNextWalk) {
  Probe late{&recorder, "late"};
  Probe remover{&recorder, "remover"};
  remover.removeSelf = true;
  Probe adder{&recorder, "adder"};
  adder.addDuringCall = &late;
  Probe last{&recorder, "last"};
  // Calls run newest first, so registering in this order makes the walk adder, remover, last: both
  // changes to the list happen with a callback still to come.
  object->AddEventCallback(&ProbeCallback, &last);
  object->AddEventCallback(&ProbeCallback, &remover);
  object->AddEventCallback(&ProbeCallback, &adder);

  object->InvokeEvent(kObjectEventBecameVisible);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"adder:0", "remover:0", "last:0"}));
  EXPECT_FALSE(object->HasEventCallback(&ProbeCallback, &remover));
  EXPECT_TRUE(object->HasEventCallback(&ProbeCallback, &late));

  recorder.calls.clear();
  object->InvokeEvent(kObjectEventBecameInvisible);
  // The probe added during the first walk is now the newest entry and leads; the remover is gone.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"late:1", "adder:1", "last:1"}));

  recorder.calls.clear();
  objects.Forget(object);
  DestroySingleObject(object);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"late:2", "adder:2", "last:2"}));
}

TEST_F(EventsTest, RemoveMatchesCallbackAndUserDataTogether) {
  Probe a{&recorder, "a"};
  Probe b{&recorder, "b"};
  object->AddEventCallback(&ProbeCallback, &a);
  // The same pair twice makes two entries; nothing is merged.
  object->AddEventCallback(&ProbeCallback, &a);
  object->RemoveEventCallback(&ProbeCallback, &b);  // not registered: nothing happens
  // Right user data, wrong function: neither entry may go.
  object->RemoveEventCallback([](void*, Object*, int) {}, &a);
  object->RemoveEventCallback(&ProbeCallback, &a);  // one of the two
  EXPECT_TRUE(object->HasEventCallback(&ProbeCallback, &a));
  EXPECT_FALSE(object->HasEventCallback(&ProbeCallback, &b));
  object->InvokeEvent(kObjectEventDropAnimatorState);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a:3"}));
  object->RemoveEventCallback(&ProbeCallback, &a);
  // Removing the last entry leaves no list at all, not an empty one.
  EXPECT_EQ(object->GetEventList(), nullptr);
}

}  // namespace
