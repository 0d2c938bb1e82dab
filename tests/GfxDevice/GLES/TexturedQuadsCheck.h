#pragma once
// What the draws checked against numpy's picture of textured, tinted quads (textured_quads_check.py)
// share: the built-in shader's text, the pixel projection they draw under and the check's run.
#include <fstream>
#include <sstream>
#include <string>

#include "Foundation/Utilities/CommandRun.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "tests/Common/BuildPaths.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"

namespace gles_test {

inline std::string ReadBuiltinShaderText(const char* fileName) {
  std::ifstream in(std::string(build_paths::kBuiltinShaderDir) + "/" + fileName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// numpy's picture of <base>.scene against the read-back <base>.rgba: empty when they agree, else the
// check's report. Both pictures land beside the base as PNGs.
inline std::string RunTexturedQuadsCheck(const std::string& base) {
  const std::string command = std::string("/usr/bin/python3 -B ") + build_paths::kTestsSourceDir +
                              "/GfxDevice/GLES/textured_quads_check.py " + base + ".rgba " +
                              std::to_string(kDeviceDisplaySize) + " " + std::to_string(kDeviceDisplaySize) + " " + base +
                              " " + base + ".scene";
  int status = 0;
  const std::string output = command_run::RunCommand(command, &status);
  return status == 0 ? std::string() : "python failed (" + std::to_string(status) + "): " + output;
}

// Pixels to clip space: x and y in [0, display size] map to [-1, 1], z passes.
inline Matrix4x4f PixelToClipProjection() {
  Matrix4x4f m = Matrix4x4f::identity;
  m.Get(0, 0) = m.Get(1, 1) = 2.0f / kDeviceDisplaySize;
  m.Get(0, 3) = m.Get(1, 3) = -1.0f;
  return m;
}

}  // namespace gles_test
