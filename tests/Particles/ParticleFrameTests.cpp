// The particle frame: orvex-player draws a burst of 500 particles of a known seed on llvmpipe and writes
// its screenshot; tests/Particles/particle_frame_check.py rasterises the quads the particles should make
// with numpy (the particles from the independent particle model, their corners from the independent quad
// model) and every pixel off the quads' edges must agree within 2/255. The billboard frame is the baked
// data folder; the other render modes, mesh particles among them, rebake its descriptions with the
// renderer's mode changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"

namespace {

using command_run::RunCommand;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

struct FrameCase {
  const char* name;
  int renderMode;
  float startSpeed;  // stretched particles need a velocity to point along
  const char* rendererLines;  // appended to the renderer, the descriptions' last object
  bool mesh = false;          // the shared assets get the fixture mesh, which the renderer draws
};

// The mesh particles' fixture: a flat arrow head of four triangles around the particle, in units of the
// particle's size.
const char* kMeshObject = R"(object 3 Mesh
  name Arrow
  vertex 0 0.6 0
  vertex -0.5 -0.4 0.1
  vertex 0 -0.1 -0.2
  vertex 0.5 -0.4 0.1
  submesh 0 0 1 2 0 2 3 0 3 1 1 3 2
)";
const char* kMeshJson = R"({"positions": [[0, 0.6, 0], [-0.5, -0.4, 0.1], [0, -0.1, -0.2], [0.5, -0.4, 0.1]],
 "triangles": [0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2]})";

// What Content/ParticleData/level0.desc says, as the models read it.
std::string CaseJson(const FrameCase& c) {
  char text[3072];
  std::snprintf(text, sizeof(text),
                R"({"system": {"name": "%s", "shape": 0, "shapeParams": [2, 25, 5, 1, 1, 1, 360], "randomDirection": 0,
 "scalars": [0, 0, 5, 0, 1, 0, 1], "looping": 1, "prewarm": 0, "moveWithTransform": 0, "scalingMode": 1,
 "maxParticles": 1000, "lifetime": [100, 100], "speed": [%.9g, %.9g], "size": [0.15, 0.35],
 "rotation": [0, 6.2831853], "colors": [4278200575, 4294932520], "bursts": [[0, 500, 500]],
 "gravity": [0, -9.81, 0], "seed": 24680, "position": [0, 0, 0], "scale": [1, 1, 1]},
 "camera": {"position": [0, 3.5, -6.0621778], "rotation": [0.25881905, 0, 0, 0.96592583], "fov": 60,
 "near": 0.3, "far": 50, "width": 256, "height": 256, "background": [20, 20, 40]},
 "renderer": {"renderMode": %d, "minParticleSize": 0, "maxParticleSize": 0.5, "cameraVelocityScale": 0,
 "velocityScale": 0, "lengthScale": 2, "normalDirection": 1, "renderAlignment": 0, "pivot": [0, 0, 0]},
 "mesh": %s})",
                c.name, static_cast<double>(c.startSpeed), static_cast<double>(c.startSpeed), c.renderMode,
                c.mesh ? kMeshJson : "null");
  return text;
}

// Bakes the particle frame's descriptions with the case's changes into folder/data.
bool BakeVariant(const TemporaryFolder& folder, const FrameCase& c, std::string* data, std::string* log) {
  const std::string content = folder / "content";
  const std::string source = build_paths::kParticleContentDir;
  std::string level = ReadText(source + "/level0.desc");
  const std::string still = "  startSpeed 0\n";
  const size_t at = level.find(still);
  if (at == std::string::npos) {
    *log = "level0.desc has no still start speed";
    return false;
  }
  char speed[64];
  std::snprintf(speed, sizeof(speed), "  startSpeed %.9g\n", static_cast<double>(c.startSpeed));
  level.replace(at, still.size(), speed);
  level += c.rendererLines;
  if (c.mesh) {
    const size_t scene = level.find("\nfile level0\n");
    if (scene == std::string::npos) {
      *log = "level0.desc has no scene file";
      return false;
    }
    level.insert(scene + 1, std::string(kMeshObject) + "\n");
  }
  int exitCode = -1;
  RunCommand("mkdir -p " + Quoted(content + "/Shaders"), &exitCode);
  if (exitCode != 0 || !WriteText(content + "/level0.desc", level) ||
      !WriteText(content + "/globalgamemanagers.desc", ReadText(source + "/globalgamemanagers.desc")) ||
      !WriteText(content + "/Shaders/VertexColour.shader", ReadText(source + "/Shaders/VertexColour.shader"))) {
    *log = "cannot write the descriptions";
    return false;
  }
  *data = folder / "data";
  *log = RunCommand(Quoted(build_paths::kDataBuilderExecutable) + " -builtins " + Quoted(build_paths::kBuiltinContentDir) +
                        " " + Quoted(content) + " " + Quoted(*data),
                    &exitCode);
  if (exitCode != 0) return false;
  // The player's runtime start-up reads the program's managed metadata from the data folder.
  const std::string metadata = "/Managed/Metadata/global-metadata.dat";
  RunCommand("mkdir -p " + Quoted(*data + "/Managed/Metadata") + " && cp " +
                 Quoted(std::string(build_paths::kParticleDataDir) + metadata) + " " + Quoted(*data + metadata),
             &exitCode);
  return exitCode == 0;
}

class ParticleFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ParticleFrame, TheScreenshotShowsTheModelsQuadsFarthestFirst) {
  const FrameCase& c = GetParam();
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  std::string data = build_paths::kParticleDataDir;
  if (c.rendererLines[0] != '\0') {
    std::string log;
    ASSERT_TRUE(BakeVariant(folder, c, &data, &log)) << log;
  }
  const std::string shot = folder / "shot.png";
  int exitCode = -1;
  const std::string output = RunCommand("LIBGL_ALWAYS_SOFTWARE=1 " + Quoted(build_paths::kPlayerExecutable) + " -data " +
                                            Quoted(data) + " -frames 3 -unpaced -virtual-clock -screen 256x256 -screenshot " +
                                            Quoted(shot),
                                        &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;

  const std::string json = folder / "case.json";
  ASSERT_TRUE(WriteText(json, CaseJson(c)));
  const std::string check = RunCommand(Quoted(build_paths::kPython) + " -B " + Quoted(build_paths::kParticleFrameCheck) + " " +
                                           Quoted(shot) + " " + Quoted(folder / "expected.png") + " " + Quoted(json),
                                       &exitCode);
  ASSERT_EQ(exitCode, 0) << check;
  int compared = 0, covered = 0, wrong = -1, particles = 0;
  ASSERT_EQ(std::sscanf(check.c_str(), "%d %d %d %d", &compared, &covered, &wrong, &particles), 4) << check;
  EXPECT_EQ(particles, 500);
  EXPECT_EQ(wrong, 0) << check;
  // Most of the frame is compared, and the particles cover a good part of what is.
  EXPECT_GT(compared, 256 * 256 * 3 / 4) << check;
  EXPECT_GT(covered, 1000) << check;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ParticleFrame,
    ::testing::Values(FrameCase{"billboard", 0, 0.0f, ""},
                      // Stretched along the outward start velocity, twice the particle's size long; the
                      // particles drift by less than a pixel in the frames drawn.
                      FrameCase{"stretched", 1, 0.05f, "  renderMode 1\n"},
                      FrameCase{"horizontal", 2, 0.0f, "  renderMode 2\n"},
                      FrameCase{"vertical", 3, 0.0f, "  renderMode 3\n"},
                      // Each particle a copy of the arrow head, turned about the world's up axis.
                      FrameCase{"mesh", 4, 0.0f, "  renderMode 4\n  mesh0 sharedassets0.assets 3\n", true}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

}  // namespace
