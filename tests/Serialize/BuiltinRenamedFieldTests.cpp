// The former field names of the engine's classes, entered by the class registration phase that the test
// main runs as the player's start-up does, and one read of stored data that uses a former name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "SerializeTestSupport.h"

namespace {

struct RenamedFieldCase {
  const char* classTypeName;
  const char* formerName;
  const char* currentName;
};

constexpr RenamedFieldCase kBuiltinRenames[] = {
    {"Camera", "is ortho graphic", "orthographic"},
    {"Light", "m_IndirectIntensity", "m_BounceIntensity"},
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
    {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
    {"RectTransform", "m_Position", "m_AnchoredPosition"},
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
    {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
    {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
    {"GUISkin", "customStyles", "m_CustomStyles"},
    {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
    {"PhysicMaterial", "bouncyness", "bounciness"},
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
    {"AnimationClip", "m_UseCompression", "m_Compressed"},
    {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
    {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
    {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
    {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
    {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
    {"StateConstant", "m_ID", "m_PathID"},
    {"CharacterInfo", "width", "advance"},
};

bool HasFormerName(const char* classTypeName, const char* currentName, const char* formerName) {
  const RenamedFieldNames* names = FindRenamedFieldNames(classTypeName, currentName);
  return names != nullptr && names->count(formerName) == 1;
}

TEST(BuiltinRenamedFields, EveryRowIsFoundUnderItsClassTypeAndCurrentName) {
  for (const RenamedFieldCase& row : kBuiltinRenames) {
    SCOPED_TRACE(std::string(row.classTypeName) + "." + row.currentName);
    // Looked up with copies, as the names of a stored tree arrive: the table compares characters.
    const std::string classTypeName = row.classTypeName;
    const std::string currentName = row.currentName;
    EXPECT_TRUE(HasFormerName(classTypeName.c_str(), currentName.c_str(), row.formerName));
    // Keyed by the current name only: the former one finds nothing.
    EXPECT_EQ(FindRenamedFieldNames(row.classTypeName, row.formerName), nullptr);
  }
}

TEST(BuiltinRenamedFields, RowsAreKeyedByTheRecordTypeNotByTheClassThatEmbedsIt) {
  // Each is looked up under the type name of the field that encloses it.
  EXPECT_EQ(FindRenamedFieldNames("Font", "advance"), nullptr);
  EXPECT_EQ(FindRenamedFieldNames("Avatar", "m_AvatarSkeleton"), nullptr);
  EXPECT_EQ(FindRenamedFieldNames("AnimatorController", "m_LayerCount"), nullptr);
  // A name shared by two classes is renamed in each separately.
  EXPECT_TRUE(HasFormerName("MeshFilter", "m_Mesh", "m_LodMesh"));
  EXPECT_TRUE(HasFormerName("SkinnedMeshRenderer", "m_Mesh", "m_LodMesh"));
  EXPECT_EQ(FindRenamedFieldNames("Renderer", "m_Mesh"), nullptr);
}

// A font with one glyph, written by its writer entry; the stored tree is the font's own with the
// glyph's "advance" renamed to storedName, as an older layout named it.
struct StoredFont {
  TypeTree tree{kMemTypeTree};
  std::vector<uint8_t> bytes;
};

StoredFont WriteFontWithGlyphFieldNamed(const char* storedName) {
  StoredFont stored;
  Object* produced = ProduceObject(kClassIDFont, 0, kMemFont, CreationMode::Register);
  if (produced == nullptr) return stored;
  Font& font = static_cast<Font&>(*produced);
  CharacterInfo glyph;
  glyph.index = 65;
  glyph.vert = Rectf{0.0f, 0.0f, 3.0f, -9.0f};
  glyph.advance = 7.5f;
  glyph.flipped = true;
  font.m_CharacterRects.push_back(glyph);
  font.m_LineSpacing = 12.0f;
  TypeTreeGenerator generator(stored.tree, 0, &font, static_cast<int32_t>(sizeof(Font)));
  font.VirtualTransfer(generator);
  stored.bytes = layout_test::ObjectBytes(font);
  DestroySingleObject(produced);
  for (size_t i = 0; i < stored.tree.Nodes().size(); ++i) {
    const TypeTreeIterator node(&stored.tree, i);
    if (std::strcmp(node.Name(), "advance") == 0) stored.tree.SetName(node, storedName);
  }
  return stored;
}

TEST(BuiltinRenamedFields, AGlyphStoredWithItsFormerAdvanceNameReadsThroughTheFontEntry) {
  const struct {
    const char* storedName;
    float advance;  // read back into a glyph whose advance was -1
  } cases[] = {{"advance", 7.5f}, {"width", 7.5f}, {"breadth", -1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storedName);
    StoredFont stored = WriteFontWithGlyphFieldNamed(c.storedName);
    ASSERT_FALSE(stored.bytes.empty());

    Object* produced = ProduceObject(kClassIDFont, 0, kMemFont, CreationMode::Register);
    ASSERT_NE(produced, nullptr);
    Font& font = static_cast<Font&>(*produced);
    CharacterInfo before;
    before.advance = -1.0f;
    font.m_CharacterRects.push_back(before);
    serialize_test::BufferBlocks blocks(stored.bytes, 16);
    TypeTreeMatchingReader reader;
    reader.Init(stored.tree.Root(), 0, static_cast<int64_t>(stored.bytes.size()), 0, font.GetMemoryLabel())
        .InitRead(blocks.Cache(), 0, stored.bytes.size());
    font.VirtualTransfer(reader);
    EXPECT_FALSE(reader.DidFail());
    reader.GetCachedReader().End();

    ASSERT_EQ(font.m_CharacterRects.size(), 1u);
    EXPECT_EQ(font.m_CharacterRects[0].index, 65u);
    EXPECT_EQ(font.m_CharacterRects[0].advance, c.advance);
    // The fields after the renamed one are still found.
    EXPECT_TRUE(font.m_CharacterRects[0].flipped);
    EXPECT_EQ(font.m_LineSpacing, 12.0f);
    DestroySingleObject(produced);
  }
}

}  // namespace
