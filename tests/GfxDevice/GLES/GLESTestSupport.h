#pragma once
// A real GL context for the back end's tests: the host's surfaceless EGL context (Mesa's llvmpipe, no
// display) at a GL level, a 64x64 display framebuffer, and an API layer initialised and reset on it.
// A machine without Mesa's EGL driver fails these tests; it never skips them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Host/HostGLContext.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace gles_test {

inline constexpr int kDisplaySize = 64;

// Sets the engine's command line for one test and puts the empty one back after.
class ScopedCommandLine {
 public:
  explicit ScopedCommandLine(std::vector<std::string> flags) : m_Storage(std::move(flags)) {
    m_Arguments.push_back("gles_tests");
    for (const std::string& flag : m_Storage) m_Arguments.push_back(flag.c_str());
    SetupCommandLine(static_cast<int>(m_Arguments.size()), m_Arguments.data());
  }
  ~ScopedCommandLine() {
    static const char* const empty[] = {"gles_tests"};
    SetupCommandLine(1, empty);
  }

 private:
  std::vector<std::string> m_Storage;
  std::vector<const char*> m_Arguments;
};

// The context and layer of one test, at a GL level: 1 ES 2.0, 2-4 ES 3.x, 6-13 desktop core.
class GLESContextFixture {
 public:
  explicit GLESContextFixture(int level) : requestedLevel(level) {
    GetGraphicsCaps().InitDefaults();
    InstallHostGLESContextHooks(kDisplaySize, kDisplaySize, level >= 6);
    GetHostGLContext().Destroy();
    ok = InitMainDisplayGLESContext(level == 1 ? 2 : 3);
    if (!ok) {
      error = GetHostGLContext().Error();
      return;
    }
    api = std::make_unique<ApiLayerGLES>();
    this->level = level;
    api->Init(this->level);
    api->ResetState();
  }
  ~GLESContextFixture() {
    api.reset();
    GetHostGLContext().Destroy();
    SetGLESContextHooks(GLESContextHooks());
    GetGraphicsCaps().InitDefaults();
  }

  int requestedLevel;
  int level = 0;
  bool ok = false;
  std::string error;
  std::unique_ptr<ApiLayerGLES> api;
};

}  // namespace gles_test

#define ORVEX_REQUIRE_GL(fixture) ASSERT_TRUE((fixture).ok) << "no GL context: " << (fixture).error
