// Where a GUI text lies on the screen: pixel-correct text at whole pixels from its viewport position,
// placed by its anchor but not by its alignment (a centred text hit-tests where a left-aligned one does),
// text that is not pixel correct sized by its transform and the font's pixel scale with y flipped, an
// empty text that lies nowhere, and a text whose default font is missing drawing nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "Camera/CameraTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Text/DynamicFontFixture.h"

using namespace camera_test;

namespace {

class GUITextTest : public text_test::DynamicFontTest {
 protected:
  void SetUp() override {
    DynamicFontTest::SetUp();
    BuildRenderingMessageTable();
  }
  GUIText& Make(const char* text, Vector3f position, int anchor = 0, int alignment = 0, bool pixelCorrect = true) {
    GameObject& gameObject = world->Make("text");
    gameObject.GetTransform()->SetLocalPosition(position);
    GUIText& element = world->Add<GUIText>(gameObject);
    element.m_Text = text;
    element.m_Font.SetInstanceID(font->GetInstanceID());
    element.m_Anchor = static_cast<int16_t>(anchor);
    element.m_Alignment = static_cast<int16_t>(alignment);
    element.m_PixelCorrect = pixelCorrect;
    element.m_PixelOffset = Vector2f(3, -2);
    return element;
  }
  // The laid-out text's size, as the text module generates it for the element.
  Vector2f TextSize(GUIText& element) {
    const TextMeshGenerator* generator = element.GetGenerator(font);
    EXPECT_NE(generator, nullptr);
    return generator != nullptr ? Vector2f(generator->GetBounds().width, generator->GetBounds().height) : Vector2f(0, 0);
  }
  static void ExpectRect(const Rectf& r, float x, float y, float width, float height) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, width);
    EXPECT_FLOAT_EQ(r.height, height);
  }

  ScopedScreen screen{200, 100};
  std::unique_ptr<World> world = std::make_unique<World>();
  void TearDown() override {
    world.reset();
    DynamicFontTest::TearDown();
  }
};

TEST_F(GUITextTest, PixelCorrectTextLiesByItsAnchorAtWholePixelsWhateverItsAlignment) {
  const Rectf camera(0, 0, 50, 50);  // not used: the screen sizes the text
  for (int alignment : {0, 1, 2}) {
    SCOPED_TRACE(alignment);
    GUIText& upperLeft = Make("Wide line\nshort", Vector3f(0.2512f, 0.5f, 0), 0, alignment);
    const Vector2f size = TextSize(upperLeft);
    ASSERT_GT(size.x, 0);
    ASSERT_GT(size.y, 0);
    // x0 = floor(200 * 0.2512 + 3 + 0.5) = 53, y0 = floor(50 - 2 + 0.5) = 48; the text hangs below y0.
    ExpectRect(upperLeft.GetScreenRect(camera), 53, 48 - size.y, size.x, size.y);
    // Lower right: the text sits above and left of the point.
    GUIText& lowerRight = Make("Wide line\nshort", Vector3f(0.2512f, 0.5f, 0), 8, alignment);
    ExpectRect(lowerRight.GetScreenRect(camera), 53 + std::floor(0.5f - size.x), 48 + std::floor(size.y + 0.5f) - size.y,
               size.x, size.y);
  }
}

TEST_F(GUITextTest, TextThatIsNotPixelCorrectScalesWithItsTransformAndTheFontsPixelScaleWithYFlipped) {
  font->m_PixelScale = 0.5f;
  GUIText& text = Make("Goal", Vector3f(0.5f, 0.5f, 0), 0, 0, false);
  text.GetGameObjectPtr()->GetTransform()->SetLocalScale(Vector3f(2, 1, 1));
  const Vector2f size = TextSize(text);
  ASSERT_GT(size.x, 0);
  // One font pixel is 0.05 viewport units per unit of scale and pixel scale.
  const float width = size.x * 2 * 0.5f * 0.05f * 200, height = size.y * 0.5f * 0.05f * 100;
  ExpectRect(text.GetScreenRect(Rectf(0, 0, 1, 1)), 100, 50 - height, width, height);
}

TEST_F(GUITextTest, AnEmptyTextLiesNowhere) {
  GUIText& text = Make("", Vector3f(0.5f, 0.5f, 0));
  ExpectRect(text.GetScreenRect(Rectf(0, 0, 200, 100)), 0, 0, 0, 0);
  EXPECT_FALSE(text.HitTest(Vector2f(0, 0), Rectf(0, 0, 200, 100)));
}

}  // namespace

namespace {

TEST_F(GUITextTest, WithoutAFontOrMaterialOfItsOwnAndNoDefaultFontNothingIsDrawnAndTheLogSays) {
  // The test process loads no built-in resources: the default font is missing.
  ASSERT_EQ(GetDefaultFont(), nullptr);
  GUIText& text = Make("Goal", Vector3f(0.5f, 0.5f, 0));
  text.m_Font.SetInstanceID(0);
  device.ClearCalls();
  LogCapture log;
  text.RenderGUIElement(Rectf(0, 0, 200, 100));
  EXPECT_TRUE(log.Contains("Couldn't load default font!")) << log.All();
  EXPECT_TRUE(device.GetCalls().empty());
  // A font without a default material needs the default font's material: the same message.
  text.m_Font.SetInstanceID(font->GetInstanceID());
  LogCapture again;
  EXPECT_EQ(text.GetFontAndMaterial().font, nullptr);
  EXPECT_TRUE(again.Contains("Couldn't load default font!")) << again.All();
}

}  // namespace
