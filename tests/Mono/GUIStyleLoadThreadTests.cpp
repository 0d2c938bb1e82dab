// GUI styles loaded on a loading thread while the main thread repaints GUI controls drawn with the same
// font and texture: the loading thread reads a whole stored skin (each style refreshed after its read)
// and refreshes a style whose record names the font and the texture, through the loader's own call; its
// font and background look-ups see only objects in memory and answer the very wrappers the main
// thread's look-ups make for them, at the same time, each round for fresh objects. The thread sanitizer
// runs it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "BridgeTestSupport.h"
#include "BuildPaths.h"
#include "GUISkinRecords.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleBindings.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/Fields/GUIStyle.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/Fields/ScriptFieldValues.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptFieldSeedReader.h"

namespace {

class GUIStyleLoadThread : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetIIMGUI(), nullptr);
    InitializeIMGUIModule(nullptr);
  }
  void TearDown() override {
    CleanupIMGUIModule(nullptr);
    CleanupGUIScriptingClasses();
  }
  bridge_test::ScopedMonoManager m_Scripting;
};

GUIStyle& Record(ScriptingObjectPtr style) { return *ScriptFieldNativeOf<GUIStyle>(style); }

// A new managed style whose record names the font and, in every state, the texture.
ScriptingObjectPtr StyleNaming(ScriptingClassPtr styleClass, int32_t font, int32_t texture) {
  ScriptingObjectPtr style = ScriptingObjectNew(styleClass);
  OrvexEngine_GUIStyle_ctor(reinterpret_cast<OrvexEngine_GUIStyle_o*>(style), nullptr);
  GUIStyle& record = Record(style);
  record.font.instanceID = font;
  for (GUIStyleState* state : {&record.normal, &record.hover, &record.active, &record.focused, &record.onNormal, &record.onHover,
                               &record.onActive, &record.onFocused})
    state->background.instanceID = texture;
  return style;
}

TEST_F(GUIStyleLoadThread, StylesLoadedOnALoadingThreadFindTheObjectsTheMainThreadRepaintsWith) {
  ScriptingClassPtr skinClass = bridge_test::Class("OrvexEngine", "GUISkin");
  ScriptingClassPtr styleClass = bridge_test::Class("OrvexEngine", "GUIStyle");
  ASSERT_NE(skinClass, nullptr);
  ASSERT_NE(styleClass, nullptr);
  const std::string seed = std::string(build_paths::kTestsSourceDir) + "/../fuzz/corpus/script_fields/gui-skin-python-streamed";
  const Rectf rect(10, 10, 80, 20);
  const GUIContent content;
  ObjectGUIState object;
  for (int round = 0; round < 8; ++round) {
    auto* font = static_cast<Font*>(ProduceObject(kClassIDFont, 0, kMemBaseObject, CreationMode::Register));
    auto* texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1, nullptr));
    const int32_t fontID = font->GetInstanceID(), textureID = texture->GetInstanceID();
    ScriptingObjectPtr drawn = StyleNaming(styleClass, fontID, textureID);
    ScriptingObjectPtr drawnNormal =
        reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_GUIStyle_get_normal(reinterpret_cast<OrvexEngine_GUIStyle_o*>(drawn), nullptr));

    std::atomic<bool> started{false}, done{false};
    ScriptingObjectPtr loadedFont = nullptr, loadedBackground = nullptr;
    OrvexEngine_GUISkin_o* skin = nullptr;
    ScriptingObjectPtr loaded = nullptr;
    std::thread loader([&] {
      ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingDomainGet());
      started.store(true);
      skin = reinterpret_cast<OrvexEngine_GUISkin_o*>(script_field_seeds::ReadSeed(seed, skinClass, [](ScriptingObjectPtr) {}));
      loaded = StyleNaming(styleClass, fontID, textureID);
      CallGUIStyleInternalOnAfterDeserialize(loaded);
      auto* style = reinterpret_cast<OrvexEngine_GUIStyle_o*>(loaded);
      loadedFont = reinterpret_cast<ScriptingObjectPtr>(style->m_FontInternal);
      loadedBackground = style->m_OnFocused != nullptr ? reinterpret_cast<ScriptingObjectPtr>(style->m_OnFocused->m_Background) : nullptr;
      ScriptingThreadDetach(thread);
      done.store(true);
    });
    while (!started.load()) std::this_thread::yield();
    ScriptingObjectPtr drawnFont = nullptr, drawnBackground = nullptr;
    int repaints = 0;
    GUIState& gui = GetGUIState(0);
    do {
      InputEvent& event = gui.GetEvent();
      event.type = kInputEventRepaint;
      gui.GetClipState().BeginOnScreen(event);
      gui.BeginOnGUI(object);
      PushGUIDisplay(0);
      gui_style::DoButton(gui, rect, content, Record(drawn));
      drawnFont = GUIStyle_CUSTOM_GetFontInternal(drawn);
      drawnBackground = GUIStyleState_CUSTOM_GetBackgroundInternal(drawnNormal);
      PopGUIDisplay();
      gui.EndOnGUI();
      gui.GetClipState().End(event);
      ++repaints;
    } while (!done.load());
    loader.join();

    SCOPED_TRACE(round);
    EXPECT_GT(repaints, 0);
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->m_box, nullptr);
    EXPECT_STREQ(Record(reinterpret_cast<ScriptingObjectPtr>(skin->m_box)).name.c_str(), "Tile");
    EXPECT_NE(skin->m_box->m_Normal, nullptr) << "the stored style was refreshed after its read";
    // Both threads hold the one wrapper of each object.
    EXPECT_NE(loadedFont, nullptr);
    EXPECT_EQ(loadedFont, drawnFont);
    EXPECT_EQ(loadedFont, GetScriptingWrapperForObject(font));
    EXPECT_NE(loadedBackground, nullptr);
    EXPECT_EQ(loadedBackground, drawnBackground);
    EXPECT_EQ(loadedBackground, GetScriptingWrapperForObject(texture));

    gui_skin_records::Release(skin);
    GUIStyle_CUSTOM_Cleanup(loaded);
    GUIStyle_CUSTOM_Cleanup(drawn);
    DestroySingleObject(font);
    DestroySingleObject(texture);
  }
}

}  // namespace
