// The input field's text assignment under integer validation against a plain C++ filter loop, in the
// same run:
//   setting 10,000 characters of digits, letters and minus signs on an integer field (each character
//   passed through the field's rules at the length built so far, then the value-changed event) vs a C++
//   loop keeping the same characters and making the managed string of them (aim: at most 3x).
// Two texts differing in their first character alternate, so that every assignment changes the content.
// Before the runs the program checks that both keep the same characters, and that the frames of a
// focused field whose caret blinks (its late update reading the on-screen keyboard, the blink step, and
// the caret mesh rebuilt at each change of the blink) take no managed heap bytes once warm. Prints the
// ratio (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BridgeBenchSupport.h"
#include "BuildPaths.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/OnScreenKeyboard.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "TravikApi.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "vm/String.h"
#include <fstream>
#include <iterator>

namespace {

constexpr int kCharacters = 10000;
constexpr int32_t kIntegerNumber = 2;

OrvexEngine_UI_InputField_o* gField = nullptr;
TravikString* gTexts[2] = {};
std::u16string gUnits[2];

void ManagedAssign(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) OrvexEngine_UI_InputField_set_text(gField, gTexts[i++ & 1], nullptr);
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The integer rule on its own, for a whole assignment: digits, and a minus only as the first kept unit.
TravikString* NativeFilter(const std::u16string& units) {
  std::u16string kept;
  kept.reserve(units.size());
  for (char16_t c : units) {
    if ((c >= u'0' && c <= u'9') || (c == u'-' && kept.empty())) kept.push_back(c);
  }
  return travik::vm::String::NewUtf16(kept.data(), static_cast<int32_t>(kept.size()));
}

void NativeLoop(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(NativeFilter(gUnits[i++ & 1]));
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per assignment, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "10,000 characters under integer validation vs the plain filter (aim <= 3)", "ManagedAssign", "NativeLoop");
  RecordAim(reporter, "InputField text assignment of 10,000 characters under integer validation", "<= 3", "ManagedAssign", "NativeLoop",
            "a plain C++ loop keeping the same characters and making their managed string");
}

std::u16string View(TravikString* s) { return std::u16string(travik_string_chars(s), travik_string_chars(s) + travik_string_length(s)); }

double gClock = 0.0;
double Clock() { return gClock; }

class BenchScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 800; }
  int32_t GetHeight() const override { return 600; }
};

MonoBehaviour& Attach(GameObject& g, const char* space, const char* name) {
  MonoScript* script = CreateMonoScriptForClass(FindScriptingClass("OrvexEngine.UI.dll", space, name));
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  g.AddComponentInternal(behaviour);
  behaviour->SetScript(PPtr<MonoScript>(script));
  return *behaviour;
}
GameObject& Make(const char* name, GameObject* parent, const char* component = nullptr) {
  GameObject* g = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", component, nullptr);
  if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
  static_cast<RectTransform*>(g->GetTransform())->SetSizeDelta(Vector2f(161, 31));
  return *g;
}

// A focused field in a canvas, its label in DejaVu, its on-screen keyboard holding the content: the
// managed heap bytes of 600 frames at 60 a second (about eight blinks) after 120 frames of warm-up, or
// -1 when the scene could not be made.
long long BlinkingFrameHeap() {
  static RecordingGfxDevice device;
  SetGfxDevice(&device);
  if (GetScreenManagerPtr() == nullptr) SetScreenManager(new BenchScreen());
  GetGraphicsCaps().maxTextureSize = 4096;
  InitializeFontEngine();
  Texture::InitializeClass();
  auto* time = static_cast<TimeManager*>(ProduceObject(kClassIDTimeManager, 0, kMemBaseObject, CreationMode::Register));
  time->SetClock(&Clock);
  time->ResetTime(true);
  SetManagerInContext(kManagerSlotTimeManager, time);
  auto* calls = static_cast<DelayedCallManager*>(ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotDelayedCallManager, calls);
  auto* texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return -1;
  auto* font = static_cast<Font*>(ProduceObject(kClassIDFont, 0, kMemBaseObject, CreationMode::Register));
  font->m_ConvertCase = Font::kDynamicFont;
  font->m_Tracking = 1;
  font->m_FontSize = 16;
  font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
  font->m_Texture = decltype(font->m_Texture)(texture->GetInstanceID());
  LoadFontFromMemory(*font);
  if (!font->RebuildDynamicTexture()) return -1;
  InitializeTextRenderingModule(nullptr);

  static std::string keyboardText = "123";
  OnScreenKeyboardPlatform platform;
  platform.getText = [] { return keyboardText; };
  platform.setText = [](const char* text) { keyboardText = text; };
  platform.isActive = [] { return true; };
  SetOnScreenKeyboardPlatform(platform);

  GameObject& events = Make("event system", nullptr);
  Attach(events, "OrvexEngine.EventSystems", "EventSystem");
  GameObject& canvas = Make("canvas", nullptr, "Canvas");
  canvas.QueryComponent<Canvas>()->m_RenderMode = 0;
  GameObject& fieldObject = Make("field", &canvas);
  MonoBehaviour& fieldBehaviour = Attach(fieldObject, "OrvexEngine.UI", "InputField");
  GameObject& label = Make("label", &fieldObject, "CanvasRenderer");
  MonoBehaviour& textBehaviour = Attach(label, "OrvexEngine.UI", "Text");
  auto* field = reinterpret_cast<OrvexEngine_UI_InputField_o*>(fieldBehaviour.GetInstance());
  auto* text = reinterpret_cast<OrvexEngine_UI_Text_o*>(textBehaviour.GetInstance());
  text->m_FontData->m_Font = reinterpret_cast<OrvexEngine_Font_o*>(GetScriptingWrapperForObject(font));
  field->m_TextComponent = text;
  field->m_HideMobileInput = true;
  for (GameObject* g : {&label, &fieldObject, &canvas, &events}) g->Activate();
  canvas.QueryComponent<Canvas>()->SetScaleFactor(1.0f);
  OrvexEngine_UI_InputField_set_contentType(field, kIntegerNumber, nullptr);
  OrvexEngine_UI_InputField_set_text(field, travik::vm::String::NewUtf16(u"123", 3), nullptr);
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(
      OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr),
      static_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(&fieldObject)), nullptr);
  auto frame = [&] {
    gClock += 1.0 / 60.0;
    time->Update();
    GetFrameClock().frameCount++;
    GetFrameClock().frameTime += 1.0 / 60.0;
    GetLateBehaviourManager().Update();
    calls->Update(kDelayedCallFrame);
    OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
  };
  for (int i = 0; i < 120; ++i) frame();
  if (!field->m_AllowInput || field->m_BlinkCoroutine == nullptr || field->m_CaretRect == nullptr) {
    std::fprintf(stderr, "input_field_bench: the field is not focused and blinking (focused %d)\n", field->m_AllowInput ? 1 : 0);
    return -1;
  }
  int flips = 0;
  bool shown = field->m_CaretVisible;
  const uint64_t before = travik_gc_get_allocated_bytes();
  for (int i = 0; i < 600; ++i) {
    frame();
    flips += field->m_CaretVisible != shown;
    shown = field->m_CaretVisible;
  }
  const uint64_t heap = travik_gc_get_allocated_bytes() - before;
  if (flips < 10) {
    std::fprintf(stderr, "input_field_bench: the caret changed %d times in 10 s\n", flips);
    return -1;
  }
  return static_cast<long long>(heap);
}

}  // namespace

int main(int argc, char** argv) {
  const bool repetitionsGiven = BenchRepetitionsGiven(argc, argv);
  EngineBenchmarkScope engine;
  static const char* const args[] = {"input_field_bench"};
  StartBridgeScripting(build_paths::kBridgeTestDataDir, args, true);
  if (gBehaviourManager == nullptr) CreateBehaviourManagers();
  ScriptingClassPtr klass = FindScriptingClass("OrvexEngine.UI.dll", "OrvexEngine.UI", "InputField");
  if (klass == nullptr) {
    std::fprintf(stderr, "input_field_bench: the UI assembly did not load\n");
    return 1;
  }
  // The composition string the field's positions count past.
  auto* input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotInputManager, input);

  GameObject* g = CreateGameObjectWithHideFlags("field", false, 0, "RectTransform", nullptr);
  MonoScript* script = CreateMonoScriptForClass(klass);
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  g->AddComponentInternal(behaviour);
  behaviour->SetScript(PPtr<MonoScript>(script));
  g->Activate();
  gField = reinterpret_cast<OrvexEngine_UI_InputField_o*>(behaviour->GetInstance());
  OrvexEngine_UI_InputField_set_contentType(gField, kIntegerNumber, nullptr);

  static const char16_t kPattern[] = u"12a3-45b6.7";
  for (int t = 0; t < 2; ++t) {
    gUnits[t] = t == 0 ? u"-" : u"9";
    while (gUnits[t].size() < kCharacters) gUnits[t].push_back(kPattern[gUnits[t].size() % 11]);
    gTexts[t] = travik::vm::String::NewUtf16(gUnits[t].data(), kCharacters);
    // Held by a handle: the collector does not see these globals.
    travik_gchandle_new(reinterpret_cast<TravikObject*>(gTexts[t]), 0);
  }
  int result = 0;
  for (int t = 0; t < 2; ++t) {
    OrvexEngine_UI_InputField_set_text(gField, gTexts[t], nullptr);
    if (View(gField->m_Text) != View(NativeFilter(gUnits[t]))) {
      std::fprintf(stderr, "input_field_bench: the field and the plain filter keep different characters (%d and %d)\n",
                   travik_string_length(gField->m_Text), travik_string_length(NativeFilter(gUnits[t])));
      result = 1;
    }
  }

  const long long heap = BlinkingFrameHeap();
  std::printf("managed heap bytes taken by 600 frames of a focused field's blinking caret: %lld\n", heap);
  result |= heap == 0 ? 0 : 1;

  for (auto* b : {benchmark::RegisterBenchmark("ManagedAssign", ManagedAssign), benchmark::RegisterBenchmark("NativeLoop", NativeLoop)})
    if (!repetitionsGiven) b->Repetitions(5);
  result |= RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  SetManagerInContext(kManagerSlotInputManager, nullptr);
  return result;
}
