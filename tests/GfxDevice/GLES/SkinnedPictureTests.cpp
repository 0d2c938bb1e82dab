// A skinned arm bent by a moved bone, drawn by its skinned mesh renderer on the OpenGL ES device, against
// numpy's picture of it (skin_picture_check.py); its bounds from the bones against numpy's box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "BuildPaths.h"
#include "Camera/CameraTestSupport.h"
#include "GfxDevice/GLES/DeviceTestSupport.h"
#include "Meshes/SkinnedMeshTestSupport.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

using gles_test::ColorProgram;
using gles_test::DeviceFixture;
using gles_test::kDeviceDisplaySize;
using skin_test::SkinnedMeshSpec;

// A quaternion holds the sine and cosine of half the angle, hence the division by 360 and not 180.
// For 50 degrees, half is about 0.436 radians, giving z = 0.423 and w = 0.906.
Quaternionf AboutZ(float degrees) {
  const float half = degrees * 3.14159265358979f / 360.0f;
  return Quaternionf(0, 0, std::sin(half), std::cos(half));
}

// Returns what the command printed to standard output. If the command exits with anything but 0
// the text gets a prefix, so the caller's test of the first word fails and shows the output; a
// pipe that cannot be opened gives an empty string, which fails there too.
std::string RunCheck(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string output;
  char line[512];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) output += line;
  return pclose(pipe) == 0 ? output : "python failed: " + output;
}

// The scene text is written from the same numbers that are set on the mesh and the transforms, so
// the script can work out the picture and the box without the engine. A change to the mesh or the
// pose must go into both.
TEST(SkinnedPicture, ABentArmDrawsNumpysPictureAndItsBoneBoundsAreNumpysBox) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;

  // Two rows of five columns; the left two columns follow the upper arm, the right two the forearm, the
  // middle one both. Coordinates a quarter pixel off the grid keep the rest pose's edges off centres.
  std::ostringstream scene;
  SkinnedMeshSpec spec;
  const float columns[5] = {-0.7f, -0.35f, 0.0078125f, 0.35f, 0.7f};
  for (float y : {-0.1484375f, 0.1484375f})
    for (int c = 0; c < 5; ++c) {
      spec.positions.emplace_back(columns[c], y, 0.5f);
      // Columns 0 and 1 get the weights (1, 0), the middle column (0.5, 0.5), and columns 3 and 4
      // (0, 1).
      const float forearm = c < 2 ? 0.0f : c == 2 ? 0.5f : 1.0f;
      spec.influences.push_back(BoneInfluence{{1 - forearm, forearm, 0, 0}, {0, 1, 0, 0}});
    }
  // Each bind pose undoes the bone's rest position. The upper arm rests at x = -0.7, so it needs
  // +0.7; the forearm rests at -0.7 + 0.7 = 0 and needs no shift. In the rest pose the skinned
  // vertices then land where they started.
  spec.bindPoses = {skin_test::TranslationMatrix(0.7f, 0, 0), skin_test::TranslationMatrix(0, 0, 0)};
  Mesh* mesh = NewRegisteredObject<Mesh>();
  skin_test::BuildSkinnedMesh(*mesh, spec);
  std::vector<int32_t> triangles;
  // The second row starts at vertex 5, so the quad of column c has the corners c, c + 1, c + 6 and
  // c + 5. Column 0 gives the triangles (0, 1, 6) and (0, 6, 5); the four quads make 24 indices.
  for (int32_t c = 0; c < 4; ++c) triangles.insert(triangles.end(), {c, c + 1, c + 6, c, c + 6, c + 5});
  mesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0);
  mesh->ClearSkinCaches();
  mesh->AfterLoad(0);
  for (const Vector3f& p : spec.positions) scene << "vertex " << p.x << ' ' << p.y << ' ' << p.z << '\n';
  for (const BoneInfluence& i : spec.influences)
    scene << "skin " << i.weight[0] << ' ' << i.weight[1] << ' ' << i.boneIndex[0] << ' ' << i.boneIndex[1] << '\n';
  for (size_t t = 0; t < triangles.size(); t += 3)
    scene << "triangle " << triangles[t] << ' ' << triangles[t + 1] << ' ' << triangles[t + 2] << '\n';

  {
    // The world lives in its own block so that the renderer is gone before the mesh it draws is
    // destroyed at the end.
    camera_test::World world;
    GameObject& body = world.Make("body");
    GameObject& upper = world.Make("upper");
    GameObject& fore = world.Make("fore");
    upper.GetTransform()->SetParent(body.GetTransform(), false);
    fore.GetTransform()->SetParent(upper.GetTransform(), false);
    upper.GetTransform()->SetLocalPosition(Vector3f(-0.7f, 0, 0));
    fore.GetTransform()->SetLocalPosition(Vector3f(0.7f, 0, 0));
    // A bone line holds the parent's index (-1 for none), the local position and the degrees about
    // z. These two lines give the rest pose, and the two written after the bend give the same
    // bones in the moved pose, so their order matters.
    scene << "bone -1 -0.7 0 0 0\nbone 0 0.7 0 0 0\n";
    SkinnedMeshRenderer& renderer = world.Add<SkinnedMeshRenderer>(body);
    const int32_t bones[2] = {upper.GetTransform()->GetInstanceID(), fore.GetTransform()->GetInstanceID()};
    renderer.SetBones(bones, 2);
    renderer.SetQuality(2);
    renderer.SetUpdateWhenOffscreen(true);
    renderer.SetMesh(mesh->GetInstanceID());
    // What a script does: bend the elbow and lift the shoulder.
    upper.GetTransform()->SetLocalRotation(AboutZ(-10));
    fore.GetTransform()->SetLocalRotation(AboutZ(50));
    scene << "bone -1 -0.7 0 0 -10\nbone 0 0.7 0 0 50\n";
    // The bones have moved since the mesh was set, so the renderer is told before its box is asked
    // for.
    renderer.SetTransformDirty();
    AABB box;
    renderer.GetWorldAABB(box);

    ColorProgram program;
    ASSERT_TRUE(program.program.IsSupported());
    RasterStateDesc noCull;
    // Without culling and with a depth test that always passes, neither the winding of the
    // triangles nor their depth can remove pixels; only the shape is compared.
    noCull.cullMode = kCullOff;
    DepthStateDesc always;
    always.depthFunc = kFuncAlways;
    const float white[4] = {1, 1, 1, 1};
    device.BeginFrame();
    // With identity view and projection, world coordinates are clip coordinates: x = -0.7 falls at
    // (-0.7 + 1) / 2 = 0.15 of the width.
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetProjectionMatrix(Matrix4x4f::identity);
    device.SetRasterState(device.CreateRasterState(noCull));
    device.SetDepthState(device.CreateDepthState(always));
    device.SetBlendState(device.CreateBlendState(BlendStateDesc()));
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    program.Apply(device, white);
    device.SetWorldMatrix(renderer.GetTransformInfo().worldMatrix);
    renderer.Render(0, &program.program.GetChannels());
    device.EndFrame();
    std::vector<uint8_t> pixels(kDeviceDisplaySize * kDeviceDisplaySize * 4);
    ASSERT_TRUE(device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, pixels.data()));

    // mkstemp replaces the X characters in place and creates the file, which reserves a name of
    // its own for this run. The scene and pixel files add a suffix to that name, and all three are
    // unlinked after the script has run.
    char base[] = "/tmp/orvex_skin_picture_XXXXXX";
    const int fd = mkstemp(base);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string path = base;
    std::ofstream(path + ".scene") << scene.str();
    std::ofstream(path + ".pixels", std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    const std::string output = RunCheck("/usr/bin/python3 -B " + std::string(build_paths::kTestsSourceDir) +
                                   "/GfxDevice/GLES/skin_picture_check.py " + path + " " +
                                   std::to_string(kDeviceDisplaySize));
    for (const char* suffix : {"", ".scene", ".pixels"}) unlink((path + suffix).c_str());
    std::istringstream lines(output);
    std::string word;
    lines >> word;
    // The script prints the word box, six numbers for centre and extent, then the count of
    // differing pixels and the count of lit ones.
    ASSERT_EQ(word, "box") << output;
    float want[6];
    for (float& v : want) lines >> v;
    const float got[6] = {box.m_Center.x, box.m_Center.y, box.m_Center.z, box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "box value " << i;
    // Output that ends before the counts leaves differing at -1, which fails the comparison with
    // 0.
    int differing = -1, lit = 0;
    lines >> differing >> lit;
    EXPECT_EQ(differing, 0) << output;
    // Two black pictures would also agree, so a minimum of lit pixels is required.
    EXPECT_GT(lit, 150) << "the arm covers a good part of the frame";
  }
  DestroySingleObject(mesh);
}

}  // namespace
