// The input and scene probe's body. It calls the engine through the engine assembly's wrappers, as
// compiled scripts do, and prints what it sees: an "input: ..." line per frame with the keys, buttons,
// axis and touches the host's test events gave, the bindings' refusals once, and "scene: ..." lines as
// the second scene's loads, by name and then by build index, complete; the run ends after both. The
// by-index load and the scene list go through the scripts' own forms (LoadScene with the additive mode,
// GetSceneAt and the scene's name and build index). A "prefs: ..." line gives what the previous run
// stored, and this run stores its own. A "touch: ..." line per frame gives every touch's finger, phase,
// position and delta with mouse buttons 0 to 2 and the mouse position, as the touches drive them.
#include <cstdio>
#include <string>

#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"
#include "TravikRecords.h"

namespace {

void Say(const char* prefix, const std::string& line) {
  std::printf("%s: %s\n", prefix, line.c_str());
  std::fflush(stdout);
}

// The message of what the call raises, or "nothing".
template <class Call>
std::string RaisedBy(Call&& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    return std::string(ScriptingStringToStdString(wrapper.exception->message).c_str());
  }
  return "nothing";
}

std::string Bit(bool value) { return value ? "1" : "0"; }

int gUpdates = 0;
ScriptingGCHandle gByName = 0;
bool gByNameDone = false;
bool gByIndexRequested = false;
bool gByIndexDone = false;
int32_t gScenesBeforeByIndex = 0;

// The loaded scenes, by GetSceneAt until it refuses the index.
std::string LoadedScenes(int32_t* count = nullptr) {
  std::string names;
  int32_t i = 0;
  for (;; ++i) {
    OrvexEngine_SceneManagement_Scene_t scene{};
    if (RaisedBy([&] { scene = OrvexEngine_SceneManagement_SceneManager_GetSceneAt(nullptr, i, nullptr); }) != "nothing") break;
    TravikString* name = OrvexEngine_SceneManagement_Scene_get_name(&scene, nullptr);
    names += " " + std::string(ScriptingStringToStdString(name).c_str()) + "/" +
             std::to_string(OrvexEngine_SceneManagement_Scene_get_buildIndex(&scene, nullptr));
  }
  if (count != nullptr) *count = i;
  return names;
}

void Preferences() {
  TravikString* key = ScriptingStringNew("probe@runs");
  const std::string previous = ScriptingStringToStdString(OrvexEngine_PlayerPrefs_GetString_Empty(nullptr, key, nullptr)).c_str();
  Say("prefs", "previous '" + previous + "'");
  OrvexEngine_PlayerPrefs_SetString(nullptr, key, ScriptingStringNew((previous + "run;").c_str()), nullptr);
}

ScriptingGCHandle Load(const char* name, int32_t index) {
  OrvexEngine_AsyncOperation_o* operation = OrvexEngine_SceneManagement_SceneManager_LoadSceneAsyncNameIndexInternal(
      nullptr, ScriptingStringNew(name), index, true, false, nullptr);
  return operation != nullptr ? ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(operation)) : 0;
}

bool Done(ScriptingGCHandle handle) {
  return OrvexEngine_AsyncOperation_get_isDone(
      reinterpret_cast<OrvexEngine_AsyncOperation_o*>(ScriptingGCHandleGetTarget(handle)), nullptr);
}

void Refusals() {
  Say("input", "key 0 " + Bit(OrvexEngine_Input_GetKeyInt(nullptr, 0, nullptr)));
  for (int32_t key : {570, -1})
    Say("input", "key " + std::to_string(key) + " raised '" +
                     RaisedBy([key] { OrvexEngine_Input_GetKeyInt(nullptr, key, nullptr); }) + "'");
  Say("input", "mouse button 7 raised '" +
                   RaisedBy([] { OrvexEngine_Input_GetMouseButton(nullptr, 7, nullptr); }) + "'");
}

}  // namespace

void Match_InputProbe_Update(Match_InputProbe_o*, const MethodInfo*) {
  const int update = gUpdates++;
  if (update == 0) {
    Refusals();
    Preferences();
  }
  OrvexEngine_Vector3_t mouse{1, 1, 1};
  OrvexEngine_Input_INTERNAL_get_mousePosition(nullptr, &mouse, nullptr);
  const int32_t touches = OrvexEngine_Input_get_touchCount(nullptr, nullptr);
  std::string line = "update " + std::to_string(update) + " key97 " + Bit(OrvexEngine_Input_GetKeyInt(nullptr, 97, nullptr)) +
                     Bit(OrvexEngine_Input_GetKeyDownInt(nullptr, 97, nullptr)) + " mouse0 " +
                     Bit(OrvexEngine_Input_GetMouseButton(nullptr, 0, nullptr)) +
                     Bit(OrvexEngine_Input_GetMouseButtonDown(nullptr, 0, nullptr)) +
                     Bit(OrvexEngine_Input_GetMouseButtonUp(nullptr, 0, nullptr)) + " mouse6 " +
                     Bit(OrvexEngine_Input_GetMouseButton(nullptr, 6, nullptr)) + " raw " +
                     std::to_string(static_cast<int>(OrvexEngine_Input_GetAxisRaw(nullptr, ScriptingStringNew("Horizontal"), nullptr))) +
                     " z " + std::to_string(static_cast<int>(mouse.z)) + " touches " + std::to_string(touches);
  for (int32_t i = 0; i < touches; ++i) {
    OrvexEngine_Touch_t touch{};
    OrvexEngine_Input_INTERNAL_CALL_GetTouch(nullptr, i, &touch, nullptr);
    line += " " + std::to_string(static_cast<int>(touch.m_Position.x)) + "," + std::to_string(static_cast<int>(touch.m_Position.y));
  }
  if (touches > 0) {
    OrvexEngine_Touch_t touch{};
    line += " past '" + RaisedBy([&] { OrvexEngine_Input_INTERNAL_CALL_GetTouch(nullptr, touches, &touch, nullptr); }) + "'";
  }
  Say("input", line);
  std::string touchLine = "update " + std::to_string(update) + " [";
  char number[64];
  const auto fixed = [&number](float value) {
    std::snprintf(number, sizeof(number), "%.4f", value);
    return std::string(number);
  };
  for (int32_t i = 0; i < touches; ++i) {
    OrvexEngine_Touch_t touch{};
    OrvexEngine_Input_INTERNAL_CALL_GetTouch(nullptr, i, &touch, nullptr);
    touchLine += (i > 0 ? " " : "") + std::to_string(touch.m_FingerId) + ":" + std::to_string(touch.m_Phase) + ":" +
                 fixed(touch.m_Position.x) + "," + fixed(touch.m_Position.y) + ":" + fixed(touch.m_PositionDelta.x) + "," +
                 fixed(touch.m_PositionDelta.y) + ":" + std::to_string(touch.m_TapCount);
  }
  touchLine += "] keys";
  for (int32_t button = 0; button < 3; ++button)
    touchLine += " " + Bit(OrvexEngine_Input_GetMouseButton(nullptr, button, nullptr)) +
                 Bit(OrvexEngine_Input_GetMouseButtonDown(nullptr, button, nullptr)) +
                 Bit(OrvexEngine_Input_GetMouseButtonUp(nullptr, button, nullptr));
  touchLine += " mouse " + fixed(mouse.x) + "," + fixed(mouse.y);
  Say("touch", touchLine);

  if (update == 1) {
    Say("scene", "build " + std::to_string(OrvexEngine_SceneManagement_SceneManager_get_sceneCountInBuildSettings(nullptr, nullptr)) +
                     " loaded" + LoadedScenes());
    for (int32_t index : {2, -2}) Say("scene", "index " + std::to_string(index) + (Load("", index) == 0 ? " null" : " made"));
    gByName = Load("Second", -1);
    Say("scene", std::string("by name ") + (gByName != 0 ? "requested" : "null"));
  }
  if (gByName != 0 && !gByNameDone && Done(gByName)) {
    gByNameDone = true;
    Say("scene", "by name done, loaded" + LoadedScenes(&gScenesBeforeByIndex));
    OrvexEngine_SceneManagement_SceneManager_LoadScene(nullptr, 1, 1, nullptr);  // additive
    gByIndexRequested = true;
    Say("scene", "by index requested");
  }
  int32_t loaded = 0;
  const std::string scenes = gByIndexRequested && !gByIndexDone ? LoadedScenes(&loaded) : std::string();
  if (gByIndexRequested && !gByIndexDone && loaded > gScenesBeforeByIndex) {
    gByIndexDone = true;
    Say("scene", "by index done, loaded" + scenes);
  }
  // Both loads in and the test events' frames past: the run ends after this frame, however many frames
  // the command line allows.
  if (gByIndexDone && update >= 8) OrvexEngine_Application_Quit(nullptr, nullptr);
}
