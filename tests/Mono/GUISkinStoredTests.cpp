// A GUI skin's stored fields load: as an independent Python writer stores them (gui_skin_field_writer.py)
// through the streamed, byte-swapped and matching readers, and as the data builder baked them (the
// script-field fuzz target's committed seeds), each style's native record holds the stored parts and the
// skin's settings and custom styles are the stored ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BridgeTestSupport.h"
#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "GUISkinRecords.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/GUIStyleBindings.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/Fields/GUIStyle.h"
#include "Runtime/Mono/Fields/ScriptFieldValues.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptFieldSeedReader.h"

namespace {

class GUISkinStored : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetIIMGUI(), nullptr);
    InitializeIMGUIModule(nullptr);
  }
  void TearDown() override {
    CleanupIMGUIModule(nullptr);
    CleanupGUIScriptingClasses();
  }
  // The core classes (the serialized-field attribute among them) come from the manager's assemblies.
  bridge_test::ScopedMonoManager m_Scripting;
};

const GUIStyle& Record(OrvexEngine_GUIStyle_o* style) {
  const GUIStyle* record = ScriptFieldNativeOf<GUIStyle>(reinterpret_cast<ScriptingObjectPtr>(style));
  EXPECT_NE(record, nullptr);
  static const GUIStyle kNone;
  return record != nullptr ? *record : kNone;
}

void ExpectColour(const ColorRGBAf& colour, float r, float g, float b, float a) {
  EXPECT_EQ(colour.r, r);
  EXPECT_EQ(colour.g, g);
  EXPECT_EQ(colour.b, b);
  EXPECT_EQ(colour.a, a);
}

void ExpectOffset(const RectOffset& offset, int32_t left, int32_t right, int32_t top, int32_t bottom) {
  EXPECT_EQ(offset.left, left);
  EXPECT_EQ(offset.right, right);
  EXPECT_EQ(offset.top, top);
  EXPECT_EQ(offset.bottom, bottom);
}

TEST_F(GUISkinStored, TheWrittenAndTheBakedSkinsLoadWithTheirStoredParts) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string command = std::string(build_paths::kPython) + " -B '" + build_paths::kTestsSourceDir +
                              "/Mono/gui_skin_field_writer.py' '" + folder.Path() + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  const std::string written = folder.Path() + "/script_fields/gui-skin-";
  const std::string baked = std::string(build_paths::kTestsSourceDir) + "/../fuzz/corpus/script_fields/gui-skin-";
  const std::string seeds[] = {written + "python-streamed", written + "python-swapped", written + "python-matching",
                               written + "python-matching-swapped", baked + "databuilder-streamed", baked + "databuilder-matching"};
  ScriptingClassPtr skinClass = bridge_test::Class("OrvexEngine", "GUISkin");
  for (const std::string& seed : seeds) {
    SCOPED_TRACE(seed);
    auto* skin = reinterpret_cast<OrvexEngine_GUISkin_o*>(script_field_seeds::ReadSeed(seed, skinClass, [](ScriptingObjectPtr) {}));
    ASSERT_NE(skin->m_box, nullptr);
    const GUIStyle& box = Record(skin->m_box);
    EXPECT_STREQ(box.name.c_str(), "Tile");
    ExpectColour(box.normal.textColor, 0.25f, 0.5f, 0.75f, 1.0f);
    ExpectColour(box.hover.textColor, 0.125f, 0.0f, 0.0f, 1.0f);
    ExpectColour(box.onNormal.textColor, 1.0f, 1.0f, 0.0f, 0.5f);
    ExpectColour(box.onFocused.textColor, 1.0f, 0.0f, 0.0f, 0.5f);
    // The stored texture and font are in no loaded file here: their references come back empty.
    EXPECT_EQ(box.normal.background.instanceID, 0);
    ExpectOffset(box.border, 1, 2, 3, 4);
    ExpectOffset(box.margin, 5, 6, 7, 8);
    ExpectOffset(box.padding, -1, 0, 2, 9);
    ExpectOffset(box.overflow, 0, 0, 0, 1);
    EXPECT_EQ(box.fontSize, 13);
    EXPECT_EQ(box.fontStyle, 2);
    EXPECT_EQ(box.alignment, 4);
    EXPECT_TRUE(box.wordWrap);
    EXPECT_FALSE(box.richText);
    EXPECT_EQ(box.textClipping, 1);
    EXPECT_EQ(box.imagePosition, 3);
    EXPECT_EQ(box.contentOffset.x, 1.5f);
    EXPECT_EQ(box.contentOffset.y, -2.0f);
    EXPECT_EQ(box.fixedWidth, 40.0f);
    EXPECT_EQ(box.fixedHeight, 12.5f);
    EXPECT_FALSE(box.stretchWidth);
    EXPECT_TRUE(box.stretchHeight);
    // The loaded style's state wrappers were made after the read.
    EXPECT_NE(skin->m_box->m_Normal, nullptr);
    // A style left new keeps a new style's parts.
    ASSERT_NE(skin->m_button, nullptr);
    const GUIStyle& button = Record(skin->m_button);
    EXPECT_STREQ(button.name.c_str(), "Kick");
    ExpectColour(button.active.textColor, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(button.richText);
    EXPECT_TRUE(button.stretchWidth);
    ASSERT_NE(skin->m_ScrollView, nullptr);
    EXPECT_STREQ(Record(skin->m_ScrollView).name.c_str(), "");
    ASSERT_NE(skin->m_CustomStyles, nullptr);
    ASSERT_EQ(ScriptingArrayGetLength(skin->m_CustomStyles), 2u);
    auto* banner = reinterpret_cast<OrvexEngine_GUIStyle_o*>(ScriptingArrayGetObjectAt(skin->m_CustomStyles, 1));
    ASSERT_NE(banner, nullptr);
    EXPECT_STREQ(Record(banner).name.c_str(), "Banner");
    ExpectColour(Record(banner).hover.textColor, 0.0f, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(skin->m_Settings, nullptr);
    EXPECT_FALSE(skin->m_Settings->m_DoubleClickSelectsWord);
    EXPECT_TRUE(skin->m_Settings->m_TripleClickSelectsLine);
    EXPECT_EQ(skin->m_Settings->m_CursorColor.b, 1.0f);
    EXPECT_EQ(skin->m_Settings->m_CursorFlashSpeed, 0.75f);
    EXPECT_EQ(skin->m_Settings->m_SelectionColor.a, 0.25f);
    gui_skin_records::Release(skin);
  }
}

}  // namespace
