// GI data files written by the independent Python writer (gi_files.py), found under a scene's GI folder
// and read through the engine's stream by the kit's block readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Platform/GI/EnlightenData.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/MemoryFileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/GI/GIFiles.h"

namespace {

using namespace Enlighten;

// The listed bytes come first and fill pads the rest, so HashOf({0x7F}, 0x10) is 7f followed by
// fifteen times 10. The list may hold at most 16 bytes.
Hash128 HashOf(std::initializer_list<int> bytes, int fill) {
  Hash128 h;
  size_t i = 0;
  for (int b : bytes) h.bytes[i++] = static_cast<uint8_t>(b);
  for (; i < 16; ++i) h.bytes[i] = static_cast<uint8_t>(fill);
  return h;
}

// The bytes count from 01 to 10 hexadecimal, the hash under which the writer stores its sample
// system.
Hash128 SampleSystem() {
  Hash128 h;
  for (int i = 0; i < 16; ++i) h.bytes[i] = static_cast<uint8_t>(i + 1);
  return h;
}

// Each test gets its own folder, filled by running the Python writer before the body. The tests
// only name a hash and an extension and pass a block reader to Read.
class GIDataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_Folder.Path().empty());
    const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                             "/GI/gi_files.py samples " + m_Folder.Path();
    // A failed assertion in SetUp keeps the test body from running, so no test goes on to read
    // files that were not written.
    ASSERT_EQ(std::system(line.c_str()), 0);
  }

  // Opens the file of hash and extension and reads it with reader.
  template <class F>
  auto Read(const Hash128& hash, const char* extension, F reader) {
    // The accessor and the stream end with this call, while the blocks read are used afterwards. A
    // reader must therefore return something that doesn't lean on the stream.
    FileAccessor accessor;
    // This is EXPECT and not ASSERT because a fatal assertion returns void, which a function with
    // a result can't do.
    EXPECT_TRUE(OpenGIFile(accessor, m_Folder.Path().c_str(), MakeGIFileName(hash, extension).c_str(), false));
    OrvexGeoStream stream(accessor);
    return reader(stream);
  }

  TemporaryFolder m_Folder{"orvex_gi_"};
};

std::string SectionText(const DataSection& s) {
  return s.data != nullptr ? std::string(static_cast<const char*>(s.data), s.length) : std::string("<none>");
}

TEST_F(GIDataFiles, ReadsEverySystemFileOfTheSample) {
  RadSystemCore* core = Read(SampleSystem(), "rsc.neo", [](auto& s) { return ReadRadSystemCore(s, 4); });
  ASSERT_NE(core, nullptr);
  const Geo::GeoGuid guid = GetSystemGuid(*core);
  EXPECT_EQ(guid.A, 0xA1A1A1A1A1A1A1A1ull);
  EXPECT_EQ(guid.B, 0xB2B2B2B2B2B2B2B2ull);
  EXPECT_EQ(GetOutputWidth(*core), 4u);
  EXPECT_EQ(GetOutputHeight(*core), 2u);
  EXPECT_TRUE(HasDirectionalOutput(*core));
  EXPECT_STREQ(GetRadSystemCoreSolverName(core), "neo");
  // Mask 4: the first section always, the second never, the third by 4, the fourth by 1.
  EXPECT_EQ(SectionText(core->sections[0]), "core");
  EXPECT_EQ(SectionText(core->sections[1]), "<none>");
  EXPECT_EQ(SectionText(core->sections[2]), "four");
  EXPECT_EQ(SectionText(core->sections[3]), "<none>");
  FreeRadSystemCore(core);

  // The mask 2 | 8 asks for two optional sections. Sections[1] comes in by 2 and sections[3] by 8,
  // while sections[4] stays null.
  InputWorkspace* ws = Read(SampleSystem(), "iws.neo", [](auto& s) { return ReadInputWorkspace(s, 2 | 8); });
  ASSERT_NE(ws, nullptr);
  ASSERT_EQ(GetNumberOfPointsInInputWorkspace(ws), 8u);
  // Eight points make a grid of 4 x 2, so index 5 is 1 * 4 + 1, column 1 of row 1. Its position
  // 1.5 is the middle of that column.
  const InputPoint& p = GetInputPoints(*ws)[5];
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 1);
  EXPECT_FLOAT_EQ(p.position[0], 1.5f);
  EXPECT_FLOAT_EQ(p.normal[1], 1.0f);
  EXPECT_EQ(SectionText(ws->sections[1]), "m2");
  EXPECT_EQ(SectionText(ws->sections[3]), "m8");
  EXPECT_EQ(SectionText(ws->sections[4]), "<none>");
  EXPECT_STREQ(GetInputWorkspaceSolverName(ws), "neo");
  FreeInputWorkspace(ws);

  PrecomputedVisibilityData* vis =
      Read(SampleSystem(), "vis", [](auto& s) { return ReadPrecomputedVisibilityData(s); });
  ASSERT_NE(vis, nullptr);
  // Visibility is stored as a byte and scaled by 1 / 255, so 128 reads as about 0.502. An index
  // past the data, such as 99, counts as fully visible instead of failing.
  EXPECT_FLOAT_EQ(GetPointVisibility(vis, 1), 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(GetPointVisibility(vis, 2), 0.0f);
  EXPECT_FLOAT_EQ(GetPointVisibility(vis, 99), 1.0f);
  FreePrecomputedVisibilityData(vis);

  ClusterAlbedoWorkspaceMaterialData* caw =
      Read(SampleSystem(), "caw", [](auto& s) { return ReadClusterAlbedoWorkspaceMaterialData(s); });
  ASSERT_NE(caw, nullptr);
  EXPECT_EQ(GetMaterialCount(*caw), 2u);
  EXPECT_EQ(GetMaterialKey(*caw, 1)[0], 0x22);
  EXPECT_EQ(GetPointMaterial(*caw, 2), 1u);
  // A point without a material answers all ones. Check for that value before using the result as a
  // material index.
  EXPECT_EQ(GetPointMaterial(*caw, 8), 0xFFFFFFFFu);
  EXPECT_EQ(caw->sections[0].data, nullptr);
  FreeClusterAlbedoWorkspaceMaterialData(caw);

  Geo::GeoRGBXTexture* rgb = Read(SampleSystem(), "rgb", [](auto& s) {
    // The texture is created inside the reader and handed out, so the test has to release it.
    Geo::GeoRGBXTexture* t = Geo::GeoRGBXTexture::Create();
    EXPECT_TRUE(t->Read(s, -1));
    return t;
  });
  EXPECT_EQ(rgb->GetWidth(), 2u);
  EXPECT_EQ(rgb->GetPixels()[7], 8);
  rgb->Release();

  // The image starts at 0 x 0 and takes its size from the file. Its owner creates and destroys it,
  // and the reader only fills it.
  GITextureData* ecm = CreateGITextureData(0, 0);
  EXPECT_TRUE(Read(SampleSystem(), "ecm", [&](auto& s) { return ReadGITextureData(*ecm, s); }));
  ASSERT_EQ(ecm->width, 4);
  int32_t id;
  // The pixels are plain bytes with a 32-bit id per texel, so the id of texel 3 starts at byte 12.
  // Copying it out avoids reading an int through a byte pointer.
  std::memcpy(&id, ecm->pixels + 4 * 3, 4);
  EXPECT_EQ(id, 1);
  DestroyGITextureData(ecm);
}

TEST_F(GIDataFiles, ReadsTheSampleProbeSet) {
  const Hash128 probes = HashOf({0x7F}, 0x10);
  RadProbeSetCore* core =
      Read(probes, "rpc.neo", [](auto& s) { return ReadRadProbeSetCore(s, kAllSections); });
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(GetProbeCount(*core), 3u);
  EXPECT_EQ(GetProbeSetGuid(*core).A, 0xB2B2B2B2B2B2B2B2ull);
  EXPECT_EQ(SectionText(core->sections[0]), "a");
  // Asking for every section still leaves this one without data, so code must test a section for
  // null whatever mask it passed.
  EXPECT_EQ(SectionText(core->sections[1]), "<none>");
  EXPECT_EQ(SectionText(core->sections[5]), "f");
  FreeRadProbeSetCore(core);
}

TEST_F(GIDataFiles, RefusesWrongVersionsAndTruncatedBlocks) {
  const Hash128 bad = HashOf({}, 0xEE);
  // A refused block gives null, and there is nothing for the caller to free.
  EXPECT_EQ(Read(bad, "rsc.neo", [](auto& s) { return ReadRadSystemCore(s, kAllSections); }), nullptr);
  EXPECT_EQ(Read(bad, "iws.neo", [](auto& s) { return ReadInputWorkspace(s, kAllSections); }), nullptr);
  // An empty chart map reads as a success and allocates nothing.
  GITextureData* ecm = CreateGITextureData(0, 0);
  EXPECT_TRUE(Read(bad, "ecm", [&](auto& s) { return ReadGITextureData(*ecm, s); }));
  EXPECT_EQ(ecm->pixels, nullptr);
  DestroyGITextureData(ecm);
}

TEST(GIFileNames, NameByHashInATwoDigitSubfolder) {
  const Hash128 h = HashOf({0x01, 0xAB}, 0x00);
  // The subfolder is the first byte in hexadecimal. The name repeats it and goes on to all 32
  // digits, here 01ab and 28 zeros.
  EXPECT_EQ(std::string(MakeGIFileName(h, "rgb").c_str()), "01/01ab" + std::string(28, '0') + ".rgb");
  struct Case {
    int type;
    const char* name;
  };
  // Both -1 and 5 mean "neo". Numbers without a solver give "nil" and not a null pointer, so the
  // result can be used as a string at once.
  for (const Case& c : {Case{-1, "neo"}, Case{0, "ref"}, Case{1, "sse"}, Case{2, "nil"}, Case{3, "ps3"},
                        Case{4, "nil"}, Case{5, "neo"}, Case{6, "nil"}, Case{-2, "nil"}})
    EXPECT_STREQ(GetSolverTypeName(c.type), c.name) << c.type;
  // A missing workspace is named like solver type 0.
  EXPECT_STREQ(GetInputWorkspaceSolverName(nullptr), "ref");
}

TEST(GIFileNames, ArchiveScenesFallBackToTheBundleLightmapsFolder) {
  // The file system is a local object that the global one points to while mounted, so it has to be
  // unmounted before the test ends.
  MemoryFileSystem archive("archive:/");
  GetFileSystem().Mount(&archive);
  const Hash128 h = HashOf({0x42}, 0x01);
  const EngineString name = MakeGIFileName(h, "vis");
  archive.CreateNode("archive:/CAB-1/Lightmaps", true);
  // The first two characters of the name are its subfolder, here "42". Folders are made from the
  // outside in, before the file is written.
  archive.CreateNode((std::string("archive:/CAB-1/Lightmaps/") + std::string(name.c_str(), 2)).c_str(), true);
  const uint8_t bytes[] = {1, 0, 0, 0, 7};
  ASSERT_TRUE(WriteBytesToFile(bytes, sizeof(bytes), (std::string("archive:/CAB-1/Lightmaps/") + name.c_str()).c_str()));
  {
    FileAccessor accessor;
    // The scene's own folder, GI/Level, doesn't hold the file. It is found in the Lightmaps folder
    // of the same archive, CAB-1.
    ASSERT_TRUE(OpenGIFile(accessor, "archive:/CAB-1/GI/Level", name.c_str(), false));
    OrvexGeoStream stream(accessor);
    PrecomputedVisibilityData* vis = ReadPrecomputedVisibilityData(stream);
    ASSERT_NE(vis, nullptr);
    EXPECT_EQ(vis->bytes[0], 7);
    FreePrecomputedVisibilityData(vis);
  }
  {
    // Outside an archive there is no second place, and the failure names the relative file.
    LogCapture log;
    FileAccessor accessor;
    EXPECT_FALSE(OpenGIFile(accessor, "mem:/nowhere/GI/Level", name.c_str(), false));
    EXPECT_TRUE(log.Contains(std::string("Failed opening GI file: '") + name.c_str() + "'."));
    FileAccessor quiet;
    LogCapture none;
    // The last argument silences the message only; the call still returns false.
    EXPECT_FALSE(OpenGIFile(quiet, "mem:/nowhere/GI/Level", name.c_str(), true));
    EXPECT_FALSE(none.Contains("Failed opening GI file"));
  }
  GetFileSystem().Unmount(&archive);
}

TEST(OrvexGeoStream, ServesWholePageReadsFromItsBufferAndLongerOnesFromTheFile) {
  GetFileSystem().AcquireMemoryFileSystem();
  std::vector<uint8_t> first(8192), second(8192);
  for (size_t i = 0; i < first.size(); ++i) {
    first[i] = static_cast<uint8_t>(i * 7);
    // The second contents are the complement of the first, so every byte differs and a comparison
    // shows which version a read came from.
    second[i] = static_cast<uint8_t>(~first[i]);
  }
  const char* path = "mem:/gi_stream/paging.bin";
  ASSERT_TRUE(WriteBytesToFile(first.data(), first.size(), path));
  FileAccessor accessor;
  ASSERT_TRUE(accessor.OpenPath(path, 0, 3));
  OrvexGeoStream stream(accessor);
  uint8_t got[16];
  // 10 bytes at 4080 fit the page at 0, which is loaded.
  stream.SetPosition(4080);
  // The result counts whole elements, as fread does. Bytes 4080 to 4089 end before the page
  // boundary at 4096.
  ASSERT_EQ(stream.Read(got, 1, 10), 10u);
  EXPECT_EQ(0, std::memcmp(got, first.data() + 4080, 10));
  EXPECT_EQ(stream.GetPosition(), 4090u);
  // The file changes under the stream: the page keeps serving reads inside it, while 10 bytes at 4090
  // cross the page end and come from the file directly.
  ASSERT_TRUE(WriteBytesToFile(second.data(), second.size(), path));
  stream.SetPosition(100);
  ASSERT_EQ(stream.Read(got, 4, 2), 2u);
  EXPECT_EQ(0, std::memcmp(got, first.data() + 100, 8));
  stream.SetPosition(4090);
  ASSERT_EQ(stream.Read(got, 1, 10), 10u);
  // Bytes 4090 to 4099 lie on both sides of 4096. They show the new contents although the page at
  // 0 was loaded with the old ones.
  EXPECT_EQ(0, std::memcmp(got, second.data() + 4090, 10));
  // Zero-sized reads move nothing; a read past the end fails the stream and keeps the position.
  EXPECT_EQ(stream.Read(got, 0, 5), 0u);
  EXPECT_EQ(stream.Read(got, 4, 0), 0u);
  EXPECT_EQ(stream.GetPosition(), 4100u);
  EXPECT_TRUE(stream.IsOk());
  stream.SetPosition(8188);
  // Only 4 bytes are left at 8188, so one of the two elements is complete and the result is 1. A
  // caller that needs all of them must compare the count or ask IsOk.
  EXPECT_EQ(stream.Read(got, 4, 2), 1u);
  EXPECT_FALSE(stream.IsOk());
  EXPECT_EQ(stream.GetPosition(), 8188u);
  // The kept position is still before the end of the file, so the end-of-file test doesn't reveal
  // the short read; IsOk does.
  EXPECT_FALSE(stream.IsEof());
  accessor.Close();
}

}  // namespace
