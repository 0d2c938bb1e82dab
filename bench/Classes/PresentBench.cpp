// Presenting a 1136x640 frame through the main display surface (the direct set-up: the frame's discards,
// the bindings put back, the window's swap) against a bare eglSwapBuffers of the same context and
// window. Both clear the frame first. The window needs an X display: without one the program runs itself
// again under a virtual X server (xvfb-run), which must be installed.
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../Common/RatioReporter.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Platform/Host/WindowHost.h"

namespace {

WindowHost* gWindow = nullptr;
DisplayConnection* gConnection = nullptr;

void ClearFrame(float shade) {
  glClearColor(shade, 0.25f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void BM_PresentDisplaySurface(benchmark::State& state) {
  float shade = 0;
  for (auto _ : state) {
    ClearFrame(shade);
    gConnection->present();
    shade = shade > 1 ? 0 : shade + 0.01f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentDisplaySurface)->UseRealTime();

void BM_BareSwapBuffers(benchmark::State& state) {
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  float shade = 0;
  for (auto _ : state) {
    ClearFrame(shade);
    eglSwapBuffers(display, surface);
    shade = shade > 1 ? 0 : shade + 0.01f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSwapBuffers)->UseRealTime();

// Runs this program again inside a virtual X session.
int RunUnderVirtualDisplay(int argc, char** argv) {
  std::vector<char*> arguments = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                  const_cast<char*>("-screen 0 1280x720x24")};
  for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  execvp("xvfb-run", arguments.data());
  std::perror("present_bench: xvfb-run (scripts/setup.sh installs it)");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return RunUnderVirtualDisplay(argc, argv);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  WindowHost window;
  WindowHostConfig config;
  config.width = 1136;
  config.height = 640;
  if (!window.Open(config) || !window.CreateContext(3)) {
    std::fprintf(stderr, "present_bench: no window with an OpenGL ES 3 context: %s\n", window.Error().c_str());
    return 1;
  }
  window.SetSwapInterval(0);
  gWindow = &window;
  SetOrvexSelectedRenderingAPI(apiOpenGLES3);
  InitRenderingGLES(apiOpenGLES3, nullptr);
  gConnection = &DisplayManager::Instance().registerScreen(window);
  gConnection->recreateSurface(RenderingSurfaceParams{0, 0, 0, 0, 0, 0});
  const int status = RunBenchmarksAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
    PrintRatioSpreadLine(reporter, "present vs bare eglSwapBuffers", "BM_PresentDisplaySurface",
                         "BM_BareSwapBuffers");
    RecordAim(reporter, "presenting a 1136x640 frame vs bare eglSwapBuffers", "<= 1.1",
              "BM_PresentDisplaySurface", "BM_BareSwapBuffers", "eglSwapBuffers");
  });
  DisplayManager::Shutdown();
  window.Close();
  return status;
}
