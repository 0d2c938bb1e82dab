// TextMesh: where its anchor and alignment place the text, the renderer it sets up, shared generated text,
// setters that lay out again only on a change, and a refill re-entering layout that tells scripts once.
#include <gtest/gtest.h>

#include <string>

#include "DynamicFontFixture.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Text/TextMesh.h"

class TextMeshTest : public text_test::DynamicFontTest {
 protected:
  void TearDown() override {
    for (GameObject* object : objects) DestroyGameObjectHierarchy(*object);
    DynamicFontTest::TearDown();
  }

  // A game object with a TextMesh (and the MeshRenderer it requires) in the fixture's font.
  TextMesh& Make(const char* text, int anchor = 0, int alignment = 0) {
    GameObject* object = CreateGameObject("text");
    objects.push_back(object);
    auto* mesh = static_cast<TextMesh*>(AddComponent(*object, kClassIDTextMesh, nullptr, nullptr));
    EXPECT_NE(mesh, nullptr);
    mesh->m_Anchor = static_cast<int16_t>(anchor);
    mesh->m_Alignment = static_cast<int16_t>(alignment);
    mesh->m_Font.SetInstanceID(font->GetInstanceID());
    mesh->m_Text = text;
    mesh->ApplyToMesh();
    return *mesh;
  }
  static const AABB& Box(TextMesh& text) { return text.GetMesh()->GetLocalAABB(); }

  std::vector<GameObject*> objects;
};

TEST_F(TextMeshTest, TheAnchorPlacesTheTextBlockAboutTheOrigin) {
  font->m_PixelScale = 0.5f;
  const struct {
    int anchor, alignment;
    float left, right, top, bottom;  // NaN: not pinned
  } cases[] = {
      // Upper left with right alignment: the block's left edge is at the origin, the text hangs below.
      {0, 2, 0, NAN, 0, NAN},
      // Upper right with left alignment: its right edge is.
      {2, 0, NAN, 0, 0, NAN},
      // Lower centre: the bottom of the last line is at y 0 and the text rises above, centred.
      {7, 1, NAN, NAN, NAN, 0},
  };
  for (const auto& c : cases) {
    TextMesh& text = Make("Wide line\nshort", c.anchor, c.alignment);
    const AABB& box = Box(text);
    const Vector3f min = box.GetMin(), max = box.GetMax();
    SCOPED_TRACE(c.anchor);
    const float pinned[4] = {c.left, c.right, c.top, c.bottom};
    const float actual[4] = {min.x, max.x, max.y, min.y};
    for (int k = 0; k < 4; ++k) {
      if (!std::isnan(pinned[k])) {
        EXPECT_NEAR(actual[k], pinned[k], 1e-4) << k;
      }
    }
    if (c.anchor == 7) {
      EXPECT_NEAR(min.x + max.x, 0, 1e-4);
    }
    // The character size times the pixel scale: two lines of the font's line height.
    EXPECT_NEAR(max.y - min.y, 0.5f * 2 * font->m_LineSpacing, 1.0f);
  }
}

TEST_F(TextMeshTest, TwoEqualTextMeshesShareOneGeneratedText) {
  TextMesh& a = Make("Shared");
  TextMesh& b = Make("Shared");
  size_t shared = 0;
  for (const TextMeshGenerator* generator : GetTextGeneratorCache()) shared += generator->GetTextLength() == 6;
  EXPECT_EQ(shared, 1u);
  EXPECT_NE(a.GetMesh(), b.GetMesh());
  EXPECT_EQ(a.GetMesh()->GetVertexCount(), b.GetMesh()->GetVertexCount());
  EXPECT_EQ(a.GetMesh()->GetHideFlags(), 61);
}

TEST_F(TextMeshTest, SettersLayOutAgainOnlyWhenTheValueChanges) {
  TextMesh& text = Make("Same");
  TextGeneratorCacheFlush();
  text.SetFont(font->GetInstanceID());
  text.SetText("Same");
  text.SetAnchor(0);
  text.SetCharacterSize(1);
  EXPECT_EQ(Cached(), 0u);
  text.SetText("Other");
  EXPECT_EQ(Cached(), 1u);
  EXPECT_EQ(text.GetMesh()->GetVertexCount(), 4u * 5 + 4);
}

TEST_F(TextMeshTest, TheRendererGetsTheMeshAndTheFontsMaterialWhenItsFirstSlotIsEmpty) {
  auto* material = static_cast<Material*>(ProduceObject(kClassIDMaterial, 0, kMemBaseObject, CreationMode::Register));
  ASSERT_NE(material, nullptr);
  font->m_DefaultMaterial.SetInstanceID(material->GetInstanceID());
  TextMesh& text = Make("Lit");
  auto* renderer =
      static_cast<MeshRenderer*>(text.GetGameObjectPtr()->QueryComponentByExactClassID(kClassIDMeshRenderer));
  ASSERT_NE(renderer, nullptr);
  // No material slots: the mesh, but no material.
  renderer->SetMaterialCount(0);
  text.SetupRenderer();
  EXPECT_EQ(renderer->GetSharedMesh(), text.GetMesh()->GetInstanceID());
  EXPECT_EQ(renderer->GetMaterialCount(), 0);
  renderer->SetMaterialCount(1);
  text.SetupRenderer();
  EXPECT_EQ(renderer->GetMaterial(0), material->GetInstanceID());
  // A material of its own stays.
  auto* own = static_cast<Material*>(ProduceObject(kClassIDMaterial, 0, kMemBaseObject, CreationMode::Register));
  renderer->SetMaterial(own->GetInstanceID(), 0);
  text.SetupRenderer();
  EXPECT_EQ(renderer->GetMaterial(0), own->GetInstanceID());
  DestroySingleObject(own);
  DestroySingleObject(material);
}

TEST_F(TextMeshTest, ARefillThatLaysTextMeshesOutAgainTellsScriptsOnce) {
  // A TextMesh of large glyphs from an earlier frame, which a refill does not keep.
  std::string big;
  for (uint32_t c = 0x100; c < 0x128; ++c) {
    big.push_back(static_cast<char>(0xC0 | (c >> 6)));
    big.push_back(static_cast<char>(0x80 | (c & 63)));
  }
  TextMesh& text = Make("");
  text.m_FontSize = 40;
  text.SetText(big.c_str());
  AdvanceFrames(3);
  SetFontTextureRebuiltHandler(&text_test::CountNotice);
  // Other large glyphs this frame: the texture refills with them alone, and laying the TextMesh out again
  // refills once more inside the first refill's refresh.
  std::u16string other;
  for (char16_t c = 0x410; c < 0x424; ++c) other.push_back(c);
  ASSERT_TRUE(Cache(other, 60));
  EXPECT_EQ(text_test::gNotices, 1);
  // Both texts' glyphs are in the texture now.
  EXPECT_TRUE(font->HasCharacterInLists(0x100, 40, 0));
  EXPECT_TRUE(font->HasCharacterInLists(0x410, 60, 0));
}
