// Managed objects handed to native COM-style callers through a reference-counted wrapper.
#include <gtest/gtest.h>

#include "Metadata/MetadataTestSupport.h"
#include "gc/GCHandle.h"
#include "vm/ComObject.h"
#include "vm/Object.h"

using travik::vm::ComObject;
using travik::vm::TravikGuid;
using travik::vm::TravikIManagedObject;
using travik::vm::TravikIMarshal;
using travik::vm::TravikIUnknown;

namespace {

const TravikGuid kOtherGuid = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

class ComObjectTest : public metadata_test::StartedRuntimeTest {
 protected:
  TravikObject* NewNode() { return travik::vm::Object::New(Get("Travik.Tests", "Node")); }
};

TEST_F(ComObjectTest, TheWrapperAnswersToItsThreeInterfaces) {
  TravikObject* node = NewNode();
  auto* unknown = static_cast<TravikIUnknown*>(ComObject::QueryInterfaceForObject(node, travik::vm::kIUnknownGuid));
  ASSERT_NE(nullptr, unknown);
  void* marshal = nullptr;
  void* managed = nullptr;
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
  void* name = &name;
  int32_t domainId = -1;
  intptr_t target = 0;
  EXPECT_EQ(travik::vm::kComOk, identity->GetObjectIdentity(&name, &domainId, &target));
  EXPECT_EQ(nullptr, name);
  EXPECT_EQ(0, domainId);
  EXPECT_EQ(reinterpret_cast<intptr_t>(node), target);
  EXPECT_EQ(travik::vm::kComPointer, identity->GetObjectIdentity(&name, nullptr, &target));
  void* buffer = &buffer;
  EXPECT_EQ(travik::vm::kComNotImplemented, identity->GetSerializedBuffer(&buffer));
  EXPECT_EQ(nullptr, buffer);
  EXPECT_EQ(5u, identity->AddRef());
  // No free-threaded marshaler on this platform: the marshaling calls fail as out of memory.
  uint32_t size = 0;
  EXPECT_EQ(travik::vm::kComOutOfMemory,
            static_cast<TravikIMarshal*>(marshal)->GetMarshalSizeMax(kOtherGuid, nullptr, 0, nullptr, 0, &size));

  const uint32_t handle = static_cast<ComObject*>(static_cast<TravikIMarshal*>(unknown))->GetHandle();
  EXPECT_EQ(node, travik::gc::GCHandle::GetTarget(handle));
  for (uint32_t expected = 4; expected > 0; --expected) EXPECT_EQ(expected, unknown->Release());
  EXPECT_EQ(0u, identity->Release());
}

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

}  // namespace
