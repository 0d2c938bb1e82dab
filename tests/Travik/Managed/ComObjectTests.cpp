// Managed objects handed to native COM-style callers through a reference-counted wrapper.
#include <gtest/gtest.h>

#include "Metadata/MetadataTestSupport.h"
#include "gc/GCHandle.h"
#include "vm/ComObject.h"
#include "vm/CoreClassTable.h"
#include "vm/NativeComWrapper.h"
#include "vm/Object.h"

using travik::vm::ComObject;
using travik::vm::TravikGuid;
using travik::vm::TravikIManagedObject;
using travik::vm::TravikIMarshal;
using travik::vm::TravikIUnknown;

namespace {

// An interface id that neither the runtime's wrapper nor the hand-made native object below answers
// to, so every query for it must fail. The marshaling call also takes it as an arbitrary id.
const TravikGuid kOtherGuid = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

class ComObjectTest : public metadata_test::StartedRuntimeTest {
 protected:
  TravikObject* NewNode() { return travik::vm::Object::New(Get("Travik.Tests", "Node")); }
};

// Follows one reference count through both interfaces. The first query leaves it at 1, the marshal
// and managed-object queries raise it to 3, the refused queries leave it alone, and the two AddRef
// calls bring it to 5. The releases at the end must match that total exactly, because a new
// successful query anywhere in the test shifts every later number.
TEST_F(ComObjectTest, TheWrapperAnswersToItsThreeInterfaces) {
  TravikObject* node = NewNode();
  auto* unknown = static_cast<TravikIUnknown*>(ComObject::QueryInterfaceForObject(node, travik::vm::kIUnknownGuid));
  ASSERT_NE(nullptr, unknown);
  void* marshal = nullptr;
  void* managed = nullptr;
  // Starts out non-null so that the null expected after the refused query proves the call cleared
  // it.
  void* other = &marshal;
  EXPECT_EQ(travik::vm::kComOk, unknown->QueryInterface(travik::vm::kIMarshalGuid, &marshal));
  EXPECT_EQ(static_cast<void*>(unknown), marshal) << "IUnknown and IMarshal share the first interface";
  EXPECT_EQ(travik::vm::kComOk, unknown->QueryInterface(travik::vm::kIManagedObjectGuid, &managed));
  EXPECT_NE(static_cast<void*>(unknown), managed);
  EXPECT_EQ(travik::vm::kComNoInterface, unknown->QueryInterface(kOtherGuid, &other));
  EXPECT_EQ(nullptr, other);
  // A null out pointer is refused without counting.
  EXPECT_EQ(travik::vm::kComPointer, unknown->QueryInterface(travik::vm::kIUnknownGuid, nullptr));
  EXPECT_EQ(4u, unknown->AddRef()) << "one reference from each successful query, plus this one";

  // Through the second interface: the same wrapper, the same count.
  auto* identity = static_cast<TravikIManagedObject*>(managed);
  // Seeded with its own address, a value that cannot be null, so the check below shows that the
  // call wrote to it.
  void* name = &name;
  int32_t domainId = -1;
  intptr_t target = 0;
  EXPECT_EQ(travik::vm::kComOk, identity->GetObjectIdentity(&name, &domainId, &target));
  EXPECT_EQ(nullptr, name);
  EXPECT_EQ(0, domainId);
  EXPECT_EQ(reinterpret_cast<intptr_t>(node), target);
  // Each call needs its out pointers; a null domain id is refused with the pointer error even
  // though the other two are valid.
  EXPECT_EQ(travik::vm::kComPointer, identity->GetObjectIdentity(&name, nullptr, &target));
  void* buffer = &buffer;
  EXPECT_EQ(travik::vm::kComNotImplemented, identity->GetSerializedBuffer(&buffer));
  EXPECT_EQ(nullptr, buffer);
  EXPECT_EQ(5u, identity->AddRef());
  // No free-threaded marshaler on this platform: the marshaling calls fail as out of memory.
  uint32_t size = 0;
  EXPECT_EQ(travik::vm::kComOutOfMemory,
            static_cast<TravikIMarshal*>(marshal)->GetMarshalSizeMax(kOtherGuid, nullptr, 0, nullptr, 0, &size));

  // The cast goes through IMarshal because the unknown pointer is the wrapper's first interface,
  // the one it shares with IMarshal. The handle is read while references are still held; after the
  // last Release the wrapper must not be touched.
  const uint32_t handle = static_cast<ComObject*>(static_cast<TravikIMarshal*>(unknown))->GetHandle();
  EXPECT_EQ(node, travik::gc::GCHandle::GetTarget(handle));
  // Counts down from 5: the four releases here return 4, 3, 2 and 1, and the one through the
  // second interface returns 0, which again shows a single shared count.
  for (uint32_t expected = 4; expected > 0; --expected) EXPECT_EQ(expected, unknown->Release());
  EXPECT_EQ(0u, identity->Release());
}

// Wrappers made from a managed object are not cached, unlike the managed wrappers of native
// objects tested further down. Each starts with the one reference its caller owns, so a single
// Release takes it to 0.
TEST_F(ComObjectTest, EachQueryOfAPlainObjectMakesItsOwnWrapper) {
  TravikObject* node = NewNode();
  auto* first = static_cast<TravikIUnknown*>(ComObject::QueryInterfaceForObject(node, travik::vm::kIUnknownGuid));
  auto* second = static_cast<TravikIUnknown*>(ComObject::QueryInterfaceForObject(node, travik::vm::kIUnknownGuid));
  EXPECT_NE(first, second);
  EXPECT_EQ(0u, first->Release());
  EXPECT_EQ(0u, second->Release());
  EXPECT_EQ(nullptr, ComObject::QueryInterfaceForObject(nullptr, travik::vm::kIUnknownGuid));
}

TEST_F(ComObjectTest, AnInterfaceTheWrapperLacksRaisesItsException) {
  try {
    ComObject::QueryInterfaceForObject(NewNode(), kOtherGuid);
    FAIL() << "no exception";
  } catch (const TravikExceptionWrapper& wrapper) {
    EXPECT_EQ("InvalidCastException", metadata_test::Describe(wrapper).name);
  }
}

// ---- managed wrappers of native COM objects ----------------------------------------------------------

// A native object built by hand: two interfaces, each a pointer to a table whose first three entries are
// QueryInterface, AddRef and Release, as every COM interface's are. The first interface is its identity.
struct HandMadeObject;

// The table pointer has to stay first: a COM caller holds the address of this struct and reads its
// first word as the function table. The owner after it leads back to the whole object from either
// interface.
struct HandMadeInterface {
  const void* const* table;
  HandMadeObject* owner;
};

// The count is only recorded for the tests to read. Reaching zero frees nothing, as the tests keep
// these objects on the stack.
struct HandMadeObject {
  HandMadeInterface primary;
  HandMadeInterface second;
  int references = 0;
  bool answersManagedObject = false;
  TravikObject* managedTarget = nullptr;
};

const TravikGuid kSecondGuid = {0xABCDEF01, 0x2345, 0x6789, {9, 8, 7, 6, 5, 4, 3, 2}};

// The operations take `this` as the interface layout passes it, an untyped pointer, as a native
// object's own functions do.
HandMadeObject* OwnerOf(void* self) { return static_cast<HandMadeInterface*>(self)->owner; }

// Declared ahead of its definition because the tables below need its address.
int32_t HandMadeQueryInterface(void* self, const TravikGuid* iid, void** out);
uint32_t HandMadeAddRef(void* self) { return static_cast<uint32_t>(++OwnerOf(self)->references); }
uint32_t HandMadeRelease(void* self) { return static_cast<uint32_t>(--OwnerOf(self)->references); }

// IManagedObject's two operations follow the three.
int32_t HandMadeGetSerializedBuffer(void*, void**) { return travik::vm::kComNotImplemented; }
int32_t HandMadeGetObjectIdentity(void* self, void** name, int32_t* domainId, intptr_t* object) {
  *name = nullptr;
  *domainId = 1;
  *object = reinterpret_cast<intptr_t>(OwnerOf(self)->managedTarget);
  return travik::vm::kComOk;
}

// Callers pick a function by its position, so the order of entries is part of the contract.
const void* const kPlainTable[] = {reinterpret_cast<const void*>(&HandMadeQueryInterface),
                                   reinterpret_cast<const void*>(&HandMadeAddRef),
                                   reinterpret_cast<const void*>(&HandMadeRelease)};
const void* const kManagedTable[] = {
    reinterpret_cast<const void*>(&HandMadeQueryInterface), reinterpret_cast<const void*>(&HandMadeAddRef),
    reinterpret_cast<const void*>(&HandMadeRelease), reinterpret_cast<const void*>(&HandMadeGetSerializedBuffer),
    reinterpret_cast<const void*>(&HandMadeGetObjectIdentity)};

// A miss stores null in the out pointer and leaves the count unchanged; a hit adds one reference
// to the object as a whole, whichever interface is returned. The managed-object id leads to the
// second interface, and only when the flag is set, since only then does that interface have the
// five-entry table.
int32_t HandMadeQueryInterface(void* self, const TravikGuid* iid, void** out) {
  HandMadeObject* owner = OwnerOf(self);
  HandMadeInterface* answer = nullptr;
  if (*iid == travik::vm::kIUnknownGuid) answer = &owner->primary;
  if (*iid == kSecondGuid) answer = &owner->second;
  if (*iid == travik::vm::kIManagedObjectGuid && owner->answersManagedObject) answer = &owner->second;
  *out = answer;
  if (answer == nullptr) return travik::vm::kComNoInterface;
  ++owner->references;
  return travik::vm::kComOk;
}

// Both interfaces store the object's address, so it must not be copied or moved after this call.
// The managed target is left for the caller to set.
void MakeHandMade(HandMadeObject* object, bool managed) {
  object->primary = HandMadeInterface{kPlainTable, object};
  object->second = HandMadeInterface{managed ? kManagedTable : kPlainTable, object};
  object->answersManagedObject = managed;
  object->references = 1;  // the caller's own
}

using travik::vm::NativeComWrapper;

TEST_F(ComObjectTest, OneWrapperPerNativeIdentityWhicheverInterfaceWrapsIt) {
  HandMadeObject native;
  MakeHandMade(&native, false);
  TravikObject* first = NativeComWrapper::Create(&native.primary);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(travik::vm::g_CoreClasses.comObjectClass, first->klass);
  EXPECT_EQ(static_cast<void*>(&native.primary), static_cast<void*>(ComObject::NativeIdentity(first)));
  EXPECT_EQ(2, native.references) << "the wrapper holds one reference to the identity";
  // Through the second interface: the same wrapper, and the extra identity reference given back.
  EXPECT_EQ(first, NativeComWrapper::Create(&native.second));
  EXPECT_EQ(2, native.references);
  EXPECT_EQ(nullptr, NativeComWrapper::Create(nullptr));

  // After Cleanup the identity gets a new wrapper.
  NativeComWrapper::Cleanup(first);
  // The count goes from 2 to 3 because Cleanup dropped the association but not the first wrapper's
  // reference, and the new wrapper takes its own.
  TravikObject* again = NativeComWrapper::Create(&native.primary);
  EXPECT_NE(first, again);
  EXPECT_EQ(3, native.references);
  // Wrappers are found by native identity, and this identity is a stack address that a later
  // object may reuse, so the association must go before the test returns.
  NativeComWrapper::Cleanup(again);
}

// The last argument chooses how a missing interface is reported: true raises, false returns null.
// The count is 3 after the one hit (caller, wrapper, answer) and neither miss changes it.
TEST_F(ComObjectTest, QueryingAWrappedObjectRaisesOrAnswersNullForAMissingInterface) {
  HandMadeObject native;
  MakeHandMade(&native, false);
  TravikObject* wrapper = NativeComWrapper::Create(&native.primary);
  EXPECT_EQ(static_cast<void*>(&native.second), NativeComWrapper::QueryInterface(wrapper, kSecondGuid, true));
  EXPECT_EQ(3, native.references) << "the caller owns the answer's reference";
  EXPECT_EQ(nullptr, NativeComWrapper::QueryInterface(wrapper, kOtherGuid, false));
  try {
    NativeComWrapper::QueryInterface(wrapper, kOtherGuid, true);
    FAIL() << "no exception";
  } catch (const TravikExceptionWrapper& raised) {
    EXPECT_EQ("InvalidCastException", metadata_test::Describe(raised).name);
  }
  EXPECT_EQ(3, native.references);
  NativeComWrapper::Cleanup(wrapper);
}

TEST_F(ComObjectTest, AWrappedManagedObjectIsFoundButItsIdentityTextCannotBeReleased) {
  HandMadeObject native;
  MakeHandMade(&native, true);
  native.managedTarget = NewNode();
  // The platform's COM-string release answers "not implemented", after the managed object was found
  // and the managed-object interface released again.
  try {
    NativeComWrapper::Create(&native.primary);
    FAIL() << "no exception";
  } catch (const TravikExceptionWrapper& raised) {
    EXPECT_EQ("NotImplementedException", metadata_test::Describe(raised).name);
  }
  // Back to the caller's own reference: every one taken during Create was returned although it
  // ended in an exception.
  EXPECT_EQ(1, native.references);
}

}  // namespace
