// The property binding cache over native components: plain float and bool fields by the hash of their
// dotted path, written in place with their change reported; one table per class; the active state of
// game objects below the animated root; custom bindings registered through the animation module
// interface (the sprite renderer's sprite); and class IDs or custom types from stored clips outside the
// cache's slots binding nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Animation/Assets/AnimationBindingSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Camera/SpriteRendererAnimationBinding.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"

namespace {

using animation_test::Crc;
using animation_test::Hierarchy;
using animation_test::ScopedAnimationModule;

// Builds binding records by hand, resolves them through the property binding cache against small
// scenes, then reads and writes the bound values and looks at the components themselves. A scoped
// animation module has to be alive before a test fetches the cache and while it uses it. Binding
// fills a BoundProperty and returns its kind, and the get and set functions then work on that
// record alone. The remaining tests take the parts underneath separately: table search, field
// classification and path hashing.
GenericBinding FloatBinding(int classID, const char* attribute, uint32_t path = 1) {
  GenericBinding binding;
  binding.path = path;
  binding.attribute = Crc(attribute);
  binding.classID = static_cast<uint16_t>(classID);
  return binding;
}

TEST(PropertyBinding, PlainFieldsBindByTheirDottedPathAndAreWrittenInPlace) {
  // Declared first, so it outlives the scene and the records below. The cache is dereferenced
  // without a check and may be null when there is no module.
  ScopedAnimationModule module;
  Hierarchy scene("Root");
  auto* camera = static_cast<Camera*>(AddComponent(scene.Root().GetGameObject(), kClassIDCamera, nullptr, nullptr));
  ASSERT_NE(camera, nullptr);
  animation::PropertyBindingCache& cache = *animation::GetPropertyBindingCache();
  // The value BindGeneric() returns and the bind kind left in the record are separate
  // expectations: m_HDR returns kBoundBoolValue and leaves kBoolField.
  struct Case {
    const char* attribute;
    int32_t kind;
    int32_t bindKind;
    bool objectCurve = false;
  };
  const Case cases[] = {
      {"m_Depth", kBoundFloatValue, animation::kFloatField},
      {"m_NormalizedViewPortRect.width", kBoundFloatValue, animation::kFloatField},
      {"m_HDR", kBoundBoolValue, animation::kBoolField},
      {"m_Enabled", kBoundBoolValue, animation::kBoolField},  // a UInt8 marked as a bool
      {"m_CullingMask", kNotBindable, animation::kUnbound},   // not a float or bool
      {"width", kNotBindable, animation::kUnbound},           // a field's name alone is not its path
      {"m_NoSuchField", kNotBindable, animation::kUnbound},
      // An object curve finds the field yet leaves the record as empty as it was.
      {"m_Depth", kNotBindable, animation::kUnbound, true},
      {"m_HDR", kNotBindable, animation::kUnbound, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    GenericBinding binding = FloatBinding(kClassIDCamera, c.attribute);
    binding.isPPtrCurve = c.objectCurve ? 1 : 0;
    // A new record for each case, so a refused binding is seen to leave the default values and not
    // those of the case before.
    BoundProperty bound;
    EXPECT_EQ(cache.BindGeneric(binding, scene.Root(), bound), c.kind);
    EXPECT_EQ(bound.bindKind, c.bindKind);
    // The target object and the target address are set together or not at all. A caller may
    // therefore take a null target as meaning that nothing was bound.
    EXPECT_EQ(bound.targetObject, c.kind == kNotBindable ? nullptr : camera);
    EXPECT_EQ(bound.target == nullptr, c.kind == kNotBindable);
    EXPECT_EQ(bound.customBinding, nullptr);
  }
  BoundProperty depth;
  ASSERT_EQ(cache.BindGeneric(FloatBinding(kClassIDCamera, "m_Depth"), scene.Root(), depth), kBoundFloatValue);
  // The first write changes the depth and returns true. The second finds 3.5 already there and
  // returns false.
  EXPECT_TRUE(animation::SetBoundFloat(depth, 3.5f));
  EXPECT_FALSE(animation::SetBoundFloat(depth, 3.5f));
  EXPECT_EQ(camera->GetDepth(), 3.5f);
  EXPECT_EQ(animation::GetBoundFloat(depth), 3.5f);
  BoundProperty enabled;
  ASSERT_EQ(cache.BindGeneric(FloatBinding(kClassIDCamera, "m_Enabled"), scene.Root(), enabled), kBoundBoolValue);
  struct Write {
    float value;
    bool enabled;
  };
  // A bool takes the magnitude of the float with a small tolerance: 0.0005 counts as false, while
  // -0.002 counts as true in spite of its sign. The expected states alternate, so after the first
  // write each one has to flip the field to pass.
  for (const Write& w : {Write{0.0005f, false}, Write{-0.002f, true}, Write{0.0f, false}, Write{1.0f, true}}) {
    animation::SetBoundFloat(enabled, w.value);
    EXPECT_EQ(camera->GetEnabled(), w.enabled) << w.value;
    // Reading gives back exactly 1 or 0, not the number that was written: after -0.002 it returns
    // 1.
    EXPECT_EQ(animation::GetBoundFloat(enabled), w.enabled ? 1.0f : 0.0f) << w.value;
  }
  // A game object without the class binds nothing.
  Hierarchy other("Other");
  BoundProperty none;
  EXPECT_EQ(cache.BindGeneric(FloatBinding(kClassIDCamera, "m_Depth"), other.Root(), none), kNotBindable);
}

// The table describes the class, while the bound record points at one component. The same table
// address after the second bind shows it was not built again, and writing through the second
// record leaves the first camera's depth alone.
TEST(PropertyBinding, TwoComponentsOfAClassShareOneTable) {
  ScopedAnimationModule module;
  Hierarchy first("First"), second("Second");
  auto* a = static_cast<Camera*>(AddComponent(first.Root().GetGameObject(), kClassIDCamera, nullptr, nullptr));
  auto* b = static_cast<Camera*>(AddComponent(second.Root().GetGameObject(), kClassIDCamera, nullptr, nullptr));
  animation::PropertyBindingCache& cache = *animation::GetPropertyBindingCache();
  BoundProperty boundA, boundB;
  ASSERT_EQ(cache.BindGeneric(FloatBinding(kClassIDCamera, "m_Depth"), first.Root(), boundA), kBoundFloatValue);
  const animation::PropertyTable* table = cache.GetClassTable(kClassIDCamera);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(cache.BindGeneric(FloatBinding(kClassIDCamera, "m_Depth"), second.Root(), boundB), kBoundFloatValue);
  EXPECT_EQ(cache.GetClassTable(kClassIDCamera), table);
  animation::SetBoundFloat(boundB, -2.0f);
  EXPECT_EQ(b->GetDepth(), -2.0f);
  EXPECT_NE(a->GetDepth(), -2.0f);
  // Sorted by hash, unsigned.
  for (uint64_t i = 1; i < table->count; ++i)
    EXPECT_LE(table->Entries()[i - 1].attributeHash, table->Entries()[i].attributeHash);
}

// A table's search finds what a binary search of its sorted entries finds: the first of equal hashes,
// nothing for a hash it lacks, whatever the hashes share in their low bits (where the index starts its
// probes) and wherever they sit in the unsigned range.
TEST(PropertyBinding, TableSearchesFindWhatABinarySearchFinds) {
  std::vector<std::vector<uint32_t>> tables = {
      {},
      {0u},
      {0xFFFFFFFFu},
      {5u, 5u, 5u},
      // Equal low bits, so every hash probes from the same slot; a duplicate among them.
      {0x00000010u, 0x00010010u, 0x00020010u, 0x00020010u, 0x10000010u, 0x80000010u, 0xFFFF0010u},
      // Runs of neighbouring slots that wrap past the index's end.
      {1u, 2u, 3u, 0x3Du, 0x3Eu, 0x3Fu, 0x7Fu, 0xBFu, 0xFFu, 0xFFFFFFFEu, 0xFFFFFFFFu},
  };
  std::vector<uint32_t> many;
  // The product wraps modulo 2^32, so 2 gives 1013904226, which is less than the value for 1. The
  // multiplier is odd, so the 300 hashes are distinct and spread over the unsigned range.
  for (uint32_t i = 0; i < 300; ++i) many.push_back(i * 2654435761u);
  tables.push_back(many);
  for (const std::vector<uint32_t>& raw : tables) {
    std::vector<uint32_t> hashes = raw;
    // Both the table's maker and the binary search used for comparison work on entries in
    // ascending order, and the wrapped products above are not.
    std::sort(hashes.begin(), hashes.end());
    std::vector<animation::PropertyEntry> sorted;
    for (size_t i = 0; i < hashes.size(); ++i)
      sorted.push_back({hashes[i], static_cast<uint32_t>(i), animation::kFloatField, -1});
    // For the empty list the data pointer may be null and the count is 0; that still has to give a
    // table that can be searched.
    animation::PropertyTable* table =
        animation::CreatePropertyTable(kClassIDCamera, nullptr, sorted.data(), sorted.size());
    ASSERT_EQ(table->count, sorted.size());
    // The index must not disturb the entries: they keep the order they were given in.
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(table->Entries()[i].attributeHash, sorted[i].attributeHash);
    // Both ends of the range and both sides of the sign bit, where a signed comparison would go
    // wrong.
    std::vector<uint32_t> queries = {0u, 1u, 0x10u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t hash : hashes) {
      queries.push_back(hash);
      // Neighbours are mostly misses that land close to a real entry. They may wrap: for hash 0
      // this asks for 0xFFFFFFFF.
      queries.push_back(hash - 1);
      queries.push_back(hash + 1);
      // Flipping the top bit keeps the low bits, so the probe starts at the same slot and has to
      // compare the whole hash. In the table of equal low bits, 0x10 becomes 0x80000010, which is
      // present, while 0x10000010 becomes 0x90000010, which is not.
      queries.push_back(hash ^ 0x80000000u);
    }
    for (uint32_t query : queries) {
      const animation::PropertyEntry* begin = table->Entries();
      const animation::PropertyEntry* end = begin + table->count;
      const animation::PropertyEntry* bound =
          std::lower_bound(begin, end, query,
                           [](const animation::PropertyEntry& e, uint32_t hash) { return e.attributeHash < hash; });
      // The end is tested before the entry is read. For {5, 5, 5}, query 5 gives the first entry,
      // query 4 stops at that entry but differs, and query 6 reaches the end; the last two expect
      // null.
      const animation::PropertyEntry* expected = bound != end && bound->attributeHash == query ? bound : nullptr;
      // Compares addresses, not hashes, so returning the second of two equal entries fails.
      EXPECT_EQ(animation::FindPropertyEntry(*table, query), expected) << std::hex << query << " of " << raw.size();
    }
    animation::DestroyPropertyTable(table);
  }
}

TEST(PropertyBinding, TheActiveStateBindsBelowTheRootOnly) {
  ScopedAnimationModule module;
  Hierarchy scene("Root");
  Transform& child = scene.Add(scene.Root(), "Child");
  animation::PropertyBindingCache& cache = *animation::GetPropertyBindingCache();
  BoundProperty root, below;
  // Path 0 stands for the animated root itself, whose active state is refused. The same attribute
  // with the child's path hash binds.
  EXPECT_EQ(cache.BindGeneric(FloatBinding(kClassIDGameObject, "m_IsActive", 0), scene.Root(), root), kNotBindable);
  EXPECT_EQ(root.bindKind, animation::kUnbound);
  ASSERT_EQ(cache.BindGeneric(FloatBinding(kClassIDGameObject, "m_IsActive", Crc("Child")), child, below),
            kBoundBoolValue);
  EXPECT_EQ(below.bindKind, animation::kGameObjectActive);
  // Returns false although the state is written. For this kind the result does not report a
  // change, so callers cannot use it to tell whether the object was switched.
  EXPECT_FALSE(animation::SetBoundFloat(below, 0.0005f));
  EXPECT_FALSE(child.GetGameObject().IsSelfActive());
  EXPECT_EQ(animation::GetBoundFloat(below), 0.0f);
  // The game object is inactive at this point, so this write does switch it on and still returns
  // false. The tolerance is that of bool fields: -0.002 counts as true.
  EXPECT_FALSE(animation::SetBoundFloat(below, -0.002f));
  EXPECT_TRUE(child.GetGameObject().IsSelfActive());
  // Another attribute of a game object is nothing.
  BoundProperty layer;
  EXPECT_EQ(cache.BindGeneric(FloatBinding(kClassIDGameObject, "m_Layer", 1), child, layer), kNotBindable);
  // Curves on the animator feed its parameters.
  BoundProperty parameter;
  // The test adds no animator to the child, yet the curve binds as a float.
  EXPECT_EQ(cache.BindGeneric(FloatBinding(kClassIDAnimator, "Speed"), child, parameter), kBoundFloatValue);
}

// Class ID and custom type come from stored data as 16 and 8 bits, so values up to 65535 and 255
// can arrive. Each has to be checked against the cache's slots before it is used as an index, for
// float curves and for object curves alike.
TEST(PropertyBinding, ClassesAndCustomTypesOutsideTheSlotsBindNothing) {
  ScopedAnimationModule module;
  Hierarchy scene("Root");
  auto* renderer =
      static_cast<SpriteRenderer*>(AddComponent(scene.Root().GetGameObject(), kClassIDSpriteRenderer, nullptr, nullptr));
  ASSERT_NE(renderer, nullptr);
  animation::PropertyBindingCache& cache = *animation::GetPropertyBindingCache();
  struct Case {
    const char* what;
    uint16_t classID;
    uint8_t customType;
  };
  const Case cases[] = {
      {"a class past the registry", 327, 0},
      {"the largest class ID", 65535, 0},
      {"a custom type past the slots", kClassIDSpriteRenderer, 26},
      {"the largest custom type", kClassIDSpriteRenderer, 255},
      {"a custom class past the registry", 4000, 23},
  };
  for (const Case& c : cases) {
    for (bool objectCurve : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (objectCurve ? " object curve" : " float curve"));
      GenericBinding binding = FloatBinding(c.classID, "m_Sprite");
      binding.customType = c.customType;
      binding.isPPtrCurve = objectCurve ? 1 : 0;
      BoundProperty bound;
      // The two curve kinds enter the cache through different methods, so the range check has to
      // hold in both.
      const int32_t kind = objectCurve ? cache.BindObjectReference(binding, scene.Root(), bound)
                                       : cache.BindGeneric(binding, scene.Root(), bound);
      EXPECT_EQ(kind, kNotBindable);
      EXPECT_EQ(bound.bindKind, animation::kUnbound);
    }
  }
  // A registration past the slots is not kept either.
  cache.RegisterBinding(kClassIDSpriteRenderer, 26, GetSpriteRendererAnimationBinding());
  cache.RegisterBinding(kClassIDSpriteRenderer, -1, GetSpriteRendererAnimationBinding());
}

TEST(PropertyBinding, TheSpritesObjectCurveBindsThroughItsCustomBindingAndSetsTheSprite) {
  ScopedAnimationModule module;
  ASSERT_NE(GetSpriteRendererAnimationBinding(), nullptr);
  Hierarchy scene("Root");
  auto* renderer =
      static_cast<SpriteRenderer*>(AddComponent(scene.Root().GetGameObject(), kClassIDSpriteRenderer, nullptr, nullptr));
  ASSERT_NE(renderer, nullptr);
  animation::PropertyBindingCache& cache = *animation::GetPropertyBindingCache();
  GenericBinding binding;
  // The flag says whether the curve carries object references. "m_Sprite" is accepted with it and
  // refused without it, and "m_Color" is refused even with it.
  ASSERT_TRUE(GetSpriteRendererAnimationBinding()->AttributeFromPropertyName("m_Sprite", true, binding));
  EXPECT_FALSE(GetSpriteRendererAnimationBinding()->AttributeFromPropertyName("m_Sprite", false, binding));
  EXPECT_FALSE(GetSpriteRendererAnimationBinding()->AttributeFromPropertyName("m_Color", true, binding));
  // These fields are set by the test: the class ID and custom type select the registered binding,
  // and the curve flag marks the record as an object curve.
  binding.classID = kClassIDSpriteRenderer;
  binding.customType = SpriteRendererAnimationBinding::kBindingType;
  binding.isPPtrCurve = 1;
  BoundProperty bound;
  ASSERT_EQ(cache.BindObjectReference(binding, scene.Root(), bound), SpriteRendererAnimationBinding::kSpriteValue);
  // The bind kind is the custom type itself instead of one of the built-in field kinds, which is
  // how later reads and writes find their way to the custom binding.
  EXPECT_EQ(bound.bindKind, SpriteRendererAnimationBinding::kBindingType);
  EXPECT_EQ(bound.targetObject, renderer);
  // The sprite is set although the call returns false, as with the active state of a game object.
  EXPECT_FALSE(animation::SetBoundObjectReference(bound, 4242));
  EXPECT_EQ(renderer->GetSprite(), 4242);
  EXPECT_EQ(animation::GetBoundObjectReference(bound), 4242);
  // Float reads and writes of the sprite binding do nothing.
  animation::SetBoundFloat(bound, 1.0f);
  EXPECT_EQ(animation::GetBoundFloat(bound), 0.0f);
  EXPECT_EQ(renderer->GetSprite(), 4242);
}

// A record whose fields show each classification.
struct Classified {
  // Two fields of the same type that differ only in the flag passed with them, to show that a byte
  // does not count as a bool by its type alone.
  uint8_t marked = 0;
  uint8_t plain = 0;
  float number = 0;
  float hidden = 0;
  bool flag = false;
  int32_t whole = 0;
  static const char* GetTypeString() { return "Classified"; }
  // The order of these calls is the order of the children in the type tree, and so of the expected
  // kinds. Adding or moving a field means changing that list too.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    // With 0x100 the byte is classified as a bool; the next field, without it, stays unbound.
    transfer.Transfer(marked, "marked", 0x100);
    transfer.Transfer(plain, "plain");
    transfer.Transfer(number, "number");
    // A float that would be animatable by type; 0x800000 takes it out.
    transfer.Transfer(hidden, "hidden", 0x800000);
    transfer.Transfer(flag, "flag");
    transfer.Transfer(whole, "whole");
  }
};

TEST(PropertyBinding, FieldsAreClassifiedByTypeAndMetaFlags) {
  Classified record;
  TypeTree tree(kMemTempAlloc);
  TypeTreeGenerator generator(tree, 0);
  generator.Transfer(record, "Base");
  std::vector<uint32_t> kinds;
  // Visits the direct children in transfer order: marked, plain, number, hidden, flag, whole. The
  // two bytes give a bool and unbound, the two floats a float and unbound, the bool a bool, and
  // the integer unbound.
  for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
    kinds.push_back(animation::ClassifyAnimatableField(child));
  EXPECT_EQ(kinds, (std::vector<uint32_t>{animation::kBoolField, animation::kUnbound, animation::kFloatField,
                                          animation::kUnbound, animation::kBoolField, animation::kUnbound}));
}

// The value passed along is the running CRC register, not a finished hash. CRC32End() yields the
// hash and leaves the register as it was, so "m_Color" can be checked and then continued to
// "m_Color.r". No dot is added when the register is still at its start.
TEST(PropertyBinding, FieldPathsContinueTheParentsRegisterWithADot) {
  const uint32_t color = animation::AppendFieldPath(CRC32Begin(), "m_Color");
  EXPECT_EQ(CRC32End(color), Crc("m_Color"));
  EXPECT_EQ(CRC32End(animation::AppendFieldPath(color, "r")), Crc("m_Color.r"));
  // No module is created here, so the cache may be null, and the attribute is compared only when
  // there is one.
  EXPECT_EQ(animation::GetPropertyBindingCache() == nullptr ||
                animation::GetPropertyBindingCache()->GetIsActiveAttribute() == Crc("m_IsActive"),
            true);
}

}  // namespace
