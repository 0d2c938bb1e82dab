// The scene loader against the remote settings store downloading from the tests' loopback server: the
// first menu scene is asked for in the frame the download ends, or, while the server keeps the request
// open, in the first frame whose wait is past 5 s of game time; the log shows the loader's states in order.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Game/FrameClock.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "ShellTestSupport.h"
#include "TravikApi.h"

namespace {

using namespace shell_test;

std::vector<std::string>& Loads() {
  static std::vector<std::string> loads;
  return loads;
}
TravikObject* HookLoadScene(TravikString* name, int32_t, bool, bool) {
  Loads().push_back(Utf8(name));
  return nullptr;
}
// The animator's open parameter, which the loader's panel manager writes (no controller here).
void HookSetBool(OrvexEngine_Animator_o*, TravikString*, bool) {}

System_Type_o* TypeOf(TravikClass* klass) { return reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(klass))); }
TravikClass* EngineClass(const char* assembly, const char* space, const char* name) {
  return travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(travik_domain_get(), assembly)), space, name);
}

class LoaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ShellWorld start;
    ScriptingAddInternalCall("OrvexEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                             reinterpret_cast<const void*>(&HookLoadScene));
    ScriptingAddInternalCall("OrvexEngine.Animator::SetBoolString", reinterpret_cast<const void*>(&HookSetBool));
  }
  void SetUp() override { Loads().clear(); }
  OrvexEngine_GameObject_o* NewObject(const char* name) {
    auto* object = reinterpret_cast<OrvexEngine_GameObject_o*>(travik_object_new(EngineClass("OrvexEngine", "OrvexEngine", "GameObject")));
    OrvexEngine_GameObject_ctor(object, Text(name), nullptr);
    m_Objects.push_back(object);
    return object;
  }
  void TearDown() override {
    // The text's native generators, which the managed finalizers would free after the test.
    if (m_Text != nullptr)
      for (OrvexEngine_TextGenerator_o* generator : {m_Text->m_TextCache, m_Text->m_TextCacheForLayout})
        if (generator != nullptr) OrvexEngine_TextGenerator_Dispose(generator, nullptr);
    for (auto* object : m_Objects) OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(object), nullptr);
    // The script asset the engine made for the UI's text class when it was added by type.
    while (MonoScript* made = FindMonoScriptForClass(EngineClass("OrvexEngine.UI", "OrvexEngine.UI", "Text"))) DestroySingleObject(made);
  }
  // The menu root's manager and the loading panel, which wakes as its script is added last.
  Game_Shell_SceneLoader_o* MakeLoader() {
    OrvexEngine_GameObject_AddComponent(NewObject("MenuRoot"), TypeOf(GameClass("Game.Shell", "PanelManager")), nullptr);
    OrvexEngine_GameObject_o* panel = NewObject("Loading");
    OrvexEngine_GameObject_AddComponent(panel, TypeOf(EngineClass("OrvexEngine", "OrvexEngine", "RectTransform")), nullptr);
    OrvexEngine_GameObject_AddComponent(panel, TypeOf(EngineClass("OrvexEngine", "OrvexEngine", "CanvasGroup")), nullptr);
    OrvexEngine_GameObject_AddComponent(panel, TypeOf(EngineClass("OrvexEngine", "OrvexEngine", "Animator")), nullptr);
    OrvexEngine_GameObject_o* status = NewObject("Status");
    OrvexEngine_GameObject_AddComponent(status, TypeOf(EngineClass("OrvexEngine", "OrvexEngine", "RectTransform")), nullptr);
    auto* text = reinterpret_cast<OrvexEngine_UI_Text_o*>(
        OrvexEngine_GameObject_AddComponent(status, TypeOf(EngineClass("OrvexEngine.UI", "OrvexEngine.UI", "Text")), nullptr));
    OrvexEngine_GameObject_SetActive(panel, false, nullptr);
    auto* loader = reinterpret_cast<Game_Shell_SceneLoader_o*>(
        OrvexEngine_GameObject_AddComponent(panel, TypeOf(GameClass("Game.Shell", "SceneLoader")), nullptr));
    loader->statusText = text;
    m_Text = text;
    OrvexEngine_GameObject_SetActive(panel, true, nullptr);
    return loader;
  }
  // Frames of the loader until it asks for a scene (false after a minute of real time), each stepping
  // the game clock by `step` seconds.
  bool RunLoader(Game_Shell_SceneLoader_o* loader, double step, int* frames) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    *frames = 0;
    while (Loads().empty() && std::chrono::steady_clock::now() < deadline) {
      m_World.RunFrame();
      m_Time.Step(step);
      Game_Shell_SceneLoader_Update(loader, nullptr);
      ++*frames;
    }
    return !Loads().empty();
  }
  static std::vector<std::string> LoaderLines(const LogCapture& log) {
    std::vector<std::string> lines;
    for (const auto& entry : log.Entries())
      if (entry.text.rfind("SceneLoader: ", 0) == 0) lines.push_back(entry.text.substr(0, entry.text.find('\n')));
    return lines;
  }

  ShellWorld m_World;
  ShellServer m_Server;
  game_test::FrameTime m_Time;
  std::vector<OrvexEngine_GameObject_o*> m_Objects;
  OrvexEngine_UI_Text_o* m_Text = nullptr;
};

TEST_F(LoaderTest, TheMenusAreAskedForInTheFrameTheRemoteSettingsArrive) {
  m_World.Config()->ServerHost = Text(m_Server.Host("slow"));
  m_World.Config()->flag6 = true;
  LogCapture log;
  Game_Shell_SceneLoader_o* loader = MakeLoader();
  // Game time stands still: only the download's end can end the wait.
  m_Time.SetTimeScale(0.0f);
  int frames = 0;
  ASSERT_TRUE(RunLoader(loader, 1.0 / 60.0, &frames));
  m_Time.SetTimeScale(1.0f);
  EXPECT_EQ(0.0f, loader->loadingTimer);
  auto* store = m_World.Instance<Game_Shell_PlistStore_o>("PlistStore");
  EXPECT_FALSE(store->IsLoading);
  EXPECT_TRUE(store->IsReady);
  EXPECT_GT(frames, 1);
  EXPECT_EQ(std::vector<std::string>{"Menu"}, Loads());
  EXPECT_EQ((std::vector<std::string>{"SceneLoader: opening the loading panel", "SceneLoader: waiting for the remote settings",
                                      "SceneLoader: remote settings ready, loading the menus"}),
            LoaderLines(log));
  EXPECT_EQ(1, m_Server.Requests("slow"));
}

TEST_F(LoaderTest, AStalledServerLeavesTheWaitInTheFirstFramePastFiveSeconds) {
  m_World.Config()->ServerHost = Text(m_Server.Host("never"));
  m_World.Config()->flag6 = true;
  LogCapture log;
  Game_Shell_SceneLoader_o* loader = MakeLoader();
  int frames = 0;
  ASSERT_TRUE(RunLoader(loader, 1.0 / 60.0, &frames));
  EXPECT_TRUE(m_World.Instance<Game_Shell_PlistStore_o>("PlistStore")->IsLoading);
  EXPECT_GT(loader->loadingTimer, 5.0f);
  EXPECT_LE(loader->loadingTimer - OrvexEngine_Time_get_deltaTime(nullptr, nullptr), 5.0f);
  EXPECT_GE(frames, 301);
  EXPECT_EQ(std::vector<std::string>{"Menu"}, Loads());
  EXPECT_EQ((std::vector<std::string>{"SceneLoader: opening the loading panel", "SceneLoader: waiting for the remote settings",
                                      "SceneLoader: the remote settings took too long, loading the menus"}),
            LoaderLines(log));
}

}  // namespace
