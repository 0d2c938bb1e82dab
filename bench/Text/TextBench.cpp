// Text generation's fill of a script generator (TextGenerator's Populate) over 2,000 characters whose glyphs
// the dynamic font already holds, against a loop that asks FreeType for each character's glyph and sums
// their advances (FT_Get_Advance), the least that measuring the text takes (aim: at most 3x). Before the
// runs the program checks that laying the unchanged text out again, and asking the generator cache for it,
// keeps no heap bytes or blocks frame after frame.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "bench/Common/HeapHeld.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr size_t kCharacters = 2000;

Font* gFont;
std::string* gText;
std::vector<uint16_t>* gUnits;
NativeTextGenerator* gGenerator;

bool Populate() {
  return PopulateTextGenerator(*gGenerator, gText->data(), gText->size(), gFont, ColorRGBAf(1, 1, 1, 1), 16, 1, 1, 0,
                               true, false, 10, 40, 1, 0, false, 0, 600, 400, 0, 1, true, false);
}

void Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Populate());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCharacters));
}

void Peer(benchmark::State& state) {
  FT_Face face = gFont->m_Faces[0].face;
  FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
  for (auto _ : state) {
    FT_Fixed sum = 0;
    for (uint16_t unit : *gUnits) {
      FT_Fixed advance = 0;
      FT_Get_Advance(face, FT_Get_Char_Index(face, unit), FT_LOAD_NO_HINTING, &advance);
      sum += advance;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCharacters));
}


// A frame of unchanged text: the script generator filled again, the cache asked for the same text.
void TextFrame() {
  Populate();
  GetITextRendering()->GetTextMeshGenerator(gUnits->data(), static_cast<int32_t>(gUnits->size()), gFont, 0, 0, true,
                                            false, ColorRGBA32(255, 255, 255, 255), 0, 600, 4, 1, 1, 0);
  TextGeneratorCacheCleanupHook();
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per character, ours as a ratio of the peer's (aim: at most 3)\n");
  PrintRatioSpreadLine(reporter, "Populate of 2,000 cached characters vs summing FT_Get_Advance", "populate/ours",
                       "populate/peer");
  RecordAim(reporter, "text generation, 2,000 cached characters", "<= 3", "populate/ours", "populate/peer",
            "a loop summing FreeType's advances");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  InitializeFontEngine();
  Texture::InitializeClass();
  SetGfxDevice(new RecordingGfxDevice);
  GetGraphicsCaps().maxTextureSize = 4096;
  InitializeTextRenderingModule(nullptr);
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "no DejaVu Sans: scripts/setup.sh installs fonts-dejavu-core\n");
    return 1;
  }
  auto* texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  gFont = static_cast<Font*>(ProduceObject(kClassIDFont, 0, kMemBaseObject, CreationMode::Register));
  gFont->m_ConvertCase = Font::kDynamicFont;
  gFont->m_Tracking = 1;
  gFont->m_FontSize = 16;
  gFont->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
  gFont->m_Texture = decltype(gFont->m_Texture)(texture->GetInstanceID());
  LoadFontFromMemory(*gFont);
  if (gFont->m_Faces.empty() || !gFont->RebuildDynamicTexture()) {
    std::fprintf(stderr, "the font did not open\n");
    return 1;
  }
  // Words of lower-case letters and digits with spaces and line ends, cut at 2,000 characters.
  gText = new std::string;
  const char* kWords[] = {"kick", "off", "at", "seven", "the", "keeper", "saves", "2", "corners", "and", "a", "goal"};
  for (size_t i = 0; gText->size() < kCharacters; ++i) {
    *gText += kWords[i % std::size(kWords)];
    *gText += i % 9 == 8 ? '\n' : ' ';
  }
  gText->resize(kCharacters);
  gUnits = new std::vector<uint16_t>(gText->begin(), gText->end());
  gGenerator = new NativeTextGenerator;
  // Warm-up: the glyphs go into the texture, the lists and the cache entry reach their size.
  for (int i = 0; i < 3; ++i) TextFrame();
  if (gGenerator->characters.size() != kCharacters + 1) {
    std::fprintf(stderr, "the text was not laid out whole: %zu characters\n", gGenerator->characters.size());
    return 1;
  }
  const int64_t before = HeapHeld(/*withFallback=*/true);
  for (int i = 0; i < 10; ++i) TextFrame();
  const int64_t held = HeapHeld(/*withFallback=*/true) - before;
  std::printf("heap bytes and blocks kept by 10 frames of unchanged text after warm-up: %lld\n",
              static_cast<long long>(held));
  if (held != 0) return 1;
  for (auto* b : {benchmark::RegisterBenchmark("populate/ours", Ours), benchmark::RegisterBenchmark("populate/peer", Peer)})
    b->Unit(benchmark::kMicrosecond);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
