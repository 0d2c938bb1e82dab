// 200 native buttons repainted through their style (a control ID each, the state chosen, the background
// quad through the clip material) against 200 GUI texture quads of the same rectangles, texture, colour
// and material, each side one frame on llvmpipe waited for (aim: at most 3 times the quads). Before the
// timing the program checks that both sides draw the same number of quads and the same picture, and that
// warm repaints take no heap bytes or blocks from the engine's allocators.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BuildPaths.h"
#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIDrawing.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Textures/Texture.h"
#include "bench/Common/HeadlessEngine.h"
#include "bench/Common/HeapHeld.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr int kScreen = 256;
constexpr int kButtons = 200;
constexpr int kTextureClassID = 28;

struct Bench {
  GfxDeviceGLES* device = nullptr;
  Texture* texture = nullptr;
  GUIState* gui = nullptr;
  ObjectGUIState object;
  GUIStyle style;
  GUIContent content;
  std::vector<Rectf> rects;
};

Bench* gBench = nullptr;

// A repaint with the mouse far from every control, inside the screen's clip as a GUI pass starts it.
bool gClearFirst = false;
uint16_t gFrame = 0;

// One device frame as the player loop runs it (the dynamic buffer's frame moved on first).
template <class Body>
void Repaint(Bench& bench, Body body) {
  GfxDeviceGLES& device = *bench.device;
  device.BeginDynamicVBOFrame(++gFrame);
  device.BeginFrame();
  if (gClearFirst) device.Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
  GUIState& gui = *bench.gui;
  InputEvent& event = gui.GetEvent();
  event.type = kInputEventRepaint;
  event.mousePosition = Vector2f(-1000, -1000);
  gui.GetClipState().BeginOnScreen(event);
  body(gui);
  gui.GetClipState().End(event);
  device.EndFrame();
  device.Api().gl.Finish();
}

void ButtonRepaint(Bench& bench) {
  Repaint(bench, [&](GUIState& gui) {
    gui.BeginOnGUI(bench.object);
    for (const Rectf& rect : bench.rects) gui_style::DoButton(gui, rect, bench.content, bench.style);
    gui.EndOnGUI();
  });
}

void QuadRepaint(Bench& bench) {
  Repaint(bench, [&](GUIState&) {
    Orvex::Material* material = GetGUIClipMaterial();
    for (const Rectf& rect : bench.rects) DrawGUITexture(rect, bench.texture, ColorRGBA32(255, 255, 255, 255), material);
  });
}

void Buttons(benchmark::State& state) {
  for (auto _ : state) ButtonRepaint(*gBench);
  state.SetItemsProcessed(state.iterations() * kButtons);
}

void Quads(benchmark::State& state) {
  for (auto _ : state) QuadRepaint(*gBench);
  state.SetItemsProcessed(state.iterations() * kButtons);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nA repaint of 200 buttons, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "200 DoButton repaints vs 200 DrawGUITexture quads (aim <= 3)", "gui/200 buttons",
                       "gui/200 quads");
  RecordAim(reporter, "200 DoButton repaints", "<= 3", "gui/200 buttons", "gui/200 quads",
            "200 DrawGUITexture quads of the same rectangles");
}

std::vector<uint8_t> Screen(GfxDevice& device) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kScreen) * kScreen * 4);
  if (!device.CaptureScreenshot(0, 0, kScreen, kScreen, pixels.data())) pixels.clear();
  return pixels;
}

// Draw calls and picture of one side's repaint, on a screen cleared to white first.
int DrawsOf(Bench& bench, void (*repaint)(Bench&), std::vector<uint8_t>* picture) {
  GfxDeviceGLES& device = *bench.device;
  device.ResetFrameStats();
  gClearFirst = true;
  repaint(bench);
  gClearFirst = false;
  const int draws = device.GetFrameStats().GetCounters().draws.calls;
  *picture = Screen(device);
  return draws;
}

int Check(Bench& bench) {
  for (int i = 0; i < 5; ++i) ButtonRepaint(bench);
  const int64_t before = HeapHeld();
  for (int i = 0; i < 5; ++i) ButtonRepaint(bench);
  const int64_t heap = HeapHeld() - before;
  std::printf("heap bytes and blocks taken by 5 repaints of %d buttons after warm-up: %lld\n", kButtons,
              static_cast<long long>(heap));
  std::vector<uint8_t> buttons, quads;
  const int buttonDraws = DrawsOf(bench, &ButtonRepaint, &buttons);
  const int quadDraws = DrawsOf(bench, &QuadRepaint, &quads);
  std::printf("draw calls of the buttons: %d; of the quads: %d\n", buttonDraws, quadDraws);
  size_t lit = 0;
  for (size_t i = 0; i < buttons.size(); i += 4) lit += buttons[i] != 255;
  std::printf("pixels the buttons drew on: %zu; the pictures %s\n", lit, buttons == quads ? "agree" : "differ");
  if (heap != 0 || buttonDraws < kButtons || buttonDraws != quadDraws || buttons.empty() || buttons != quads || lit == 0)
    return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe rasterises on the calling thread: both sides pay the same GPU work on one core.
  setenv("LP_NUM_THREADS", "0", 0);
  InitializeMainThreadMemory();
  RuntimeInitialize();
  int result = 0;
  {
    HostConfig config;
    config.screenWidth = config.screenHeight = kScreen;
    HeadlessHost host(config);
    GfxDevice* created = headless_engine::Start(build_paths::kSceneDataDir, kScreen, "Quad");
    if (created == nullptr) return 1;
    Bench bench;
    bench.device = static_cast<GfxDeviceGLES*>(created);
    bench.texture = static_cast<Texture*>(GetBuiltinResourceTable().GetResource(kTextureClassID, "Soft.psd"));
    if (bench.texture == nullptr || GetGUIClipMaterial() == nullptr) {
      std::fprintf(stderr, "the built-in spot cookie or the GUI clip material is missing\n");
      return 1;
    }
    GUIState gui(0);
    bench.gui = &gui;
    bench.style.normal.background.instanceID = bench.texture->GetInstanceID();
    // Twenty rows of ten 20 x 10 buttons, 4 pixels apart.
    for (int i = 0; i < kButtons; ++i)
      bench.rects.emplace_back(static_cast<float>(i % 10 * 24 + 4), static_cast<float>(i / 10 * 12 + 4), 20.0f, 10.0f);
    gBench = &bench;
    result = Check(bench);
    if (result == 0) {
      benchmark::RegisterBenchmark("gui/200 buttons", Buttons)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark("gui/200 quads", Quads)->Unit(benchmark::kMicrosecond);
      result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
    }
    gBench = nullptr;
    PlayerCleanup(true);
    DestroyGfxDevice();
  }
  RuntimeCleanup();
  return result;
}
