// The texture scaler: the destination rows are cut into one band per core (at most one per row), the
// bands run on the engine's job system with the last one on the calling thread, and the texture is
// resized, filled and uploaded once every band is done.
//
// Both samples of a bilinear tap stay inside the source: a source one pixel wide or high has no second
// column or row, so the second sample is clamped to the edge, where it was read past the row before.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "Game.h"
#include "OrvexEngine.h"
#include "ShellSupport.h"
#include "TravikApi.h"
#include "vm/Exception.h"

namespace {

using Colour = OrvexEngine_Color_t;
using Range = Game_Shell_TextureScaler_RowRange_t;
using Statics = Game_Shell_TextureScaler_StaticFields;

Statics* ScalerStatics(TravikClass* scalerClass) { return static_cast<Statics*>(scalerClass->staticFields); }

Colour* Colours(TravikArray* colours) { return static_cast<Colour*>(TravikArrayElements(colours)); }

void CountFinishedBand(Statics* state) {
  std::atomic_ref<int32_t>(state->finishedBands).fetch_add(1, std::memory_order_acq_rel);
}

// Job entry: band i covers bandHeight rows from bandHeight x i; the last band runs to the bottom.
void RunBand(void* data, uint32_t band) {
  const auto* state = static_cast<const Statics*>(data);
  const int32_t first = state->bandHeight * static_cast<int32_t>(band);
  const int32_t end = static_cast<int32_t>(band) + 1 == state->bandCount ? state->destinationHeight : first + state->bandHeight;
  const Range range{first, end};
  if (state->bilinear)
    Game_Shell_TextureScaler_ScaleRowsBilinear(nullptr, range, nullptr);
  else
    Game_Shell_TextureScaler_ScaleRowsNearest(nullptr, range, nullptr);
}

}  // namespace

void Game_Shell_TextureScaler_ScaleNearest(TravikObject*, OrvexEngine_Texture2D_o* texture, int32_t newWidth, int32_t newHeight,
                                           const MethodInfo*) {
  Game_Shell_TextureScaler_Scale(nullptr, texture, newWidth, newHeight, false, nullptr);
}

void Game_Shell_TextureScaler_ScaleBilinear(TravikObject*, OrvexEngine_Texture2D_o* texture, int32_t newWidth, int32_t newHeight,
                                            const MethodInfo*) {
  Game_Shell_TextureScaler_Scale(nullptr, texture, newWidth, newHeight, true, nullptr);
}

void Game_Shell_TextureScaler_Scale(TravikObject*, OrvexEngine_Texture2D_o* texture, int32_t newWidth, int32_t newHeight, bool bilinear,
                                    const MethodInfo*) {
  Game_Shell_TextureScaler_Scale_ResolveUsages();
  // The band routines' slots are filled here, once, rather than first on a worker.
  Game_Shell_TextureScaler_ScaleRowsNearest_ResolveUsages();
  Game_Shell_TextureScaler_ScaleRowsBilinear_ResolveUsages();
  if (texture == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  auto* asTexture = reinterpret_cast<OrvexEngine_Texture_o*>(texture);
  const int32_t width = OrvexEngine_Texture_get_width(asTexture, nullptr);
  const int32_t height = OrvexEngine_Texture_get_height(asTexture, nullptr);
  // An empty destination has no band to cut (the band height divided by zero) and an empty source
  // nothing to sample: both are refused with the texture left as it was.
  if (newWidth < 1 || newHeight < 1 || width < 1 || height < 1) {
    travik::vm::Exception::RaiseArgumentException(nullptr, game_shell::Utf8(Game_Shell_TextureScaler_Scale_use_emptySize).c_str());
  }
  Statics* state = ScalerStatics(Game_Shell_TextureScaler_Scale_use_scalerClass);
  state->sourceColours = OrvexEngine_Texture2D_GetPixels_All(texture, nullptr);
  state->destinationColours = travik_array_new(Game_Shell_TextureScaler_Scale_use_colourClass, newWidth * newHeight);
  if (bilinear) {
    state->xRatio = 1.0f / (static_cast<float>(newWidth) / static_cast<float>(width - 1));
    state->yRatio = 1.0f / (static_cast<float>(newHeight) / static_cast<float>(height - 1));
  } else {
    state->xRatio = static_cast<float>(width) / static_cast<float>(newWidth);
    state->yRatio = static_cast<float>(height) / static_cast<float>(newHeight);
  }
  state->sourceWidth = width;
  state->sourceHeight = height;
  state->destinationWidth = newWidth;
  state->destinationHeight = newHeight;
  state->bilinear = bilinear;
  const int32_t cores = std::min(OrvexEngine_SystemInfo_get_processorCount(nullptr, nullptr), newHeight);
  state->bandCount = cores;
  state->bandHeight = newHeight / cores;
  std::atomic_ref<int32_t>(state->finishedBands).store(0, std::memory_order_release);
  // Returns once every band has run: the wait is on their completion, not on a polled counter.
  OrvexEngine_JobBands_Run(nullptr, reinterpret_cast<intptr_t>(&RunBand), reinterpret_cast<intptr_t>(state), cores, nullptr);
  OrvexEngine_Texture2D_Resize(texture, newWidth, newHeight, nullptr);
  OrvexEngine_Texture2D_SetPixels_All(texture, state->destinationColours, nullptr);
  OrvexEngine_Texture2D_Apply(texture, true, false, nullptr);
}

void Game_Shell_TextureScaler_ScaleRowsNearest(TravikObject*, Range range, const MethodInfo*) {
  Statics* state = ScalerStatics(Game_Shell_TextureScaler_ScaleRowsNearest_use_scalerClass);
  const Colour* source = Colours(state->sourceColours);
  Colour* destination = Colours(state->destinationColours);
  const int32_t w = state->sourceWidth;
  const int32_t w2 = state->destinationWidth;
  const float xRatio = state->xRatio;
  const float yRatio = state->yRatio;
  for (int32_t y = range.first; y < range.end; ++y) {
    const int32_t base = static_cast<int32_t>(static_cast<float>(y) * yRatio) * w;
    Colour* row = destination + static_cast<int64_t>(y) * w2;
    // The column's integer part is taken before the row's start is added: in single precision the sum
    // of a large row start and a column just below an integer rounds up to the next pixel, past the
    // last row's end.
    for (int32_t x = 0; x < w2; ++x) row[x] = source[base + static_cast<int32_t>(static_cast<float>(x) * xRatio)];
  }
  CountFinishedBand(state);
}

void Game_Shell_TextureScaler_ScaleRowsBilinear(TravikObject*, Range range, const MethodInfo*) {
  Statics* state = ScalerStatics(Game_Shell_TextureScaler_ScaleRowsBilinear_use_scalerClass);
  const Colour* source = Colours(state->sourceColours);
  Colour* destination = Colours(state->destinationColours);
  const int32_t w = state->sourceWidth;
  const int32_t lastColumn = w - 1;
  const int32_t lastRow = state->sourceHeight - 1;
  const int32_t w2 = state->destinationWidth;
  const float xRatio = state->xRatio;
  const float yRatio = state->yRatio;
  for (int32_t y = range.first; y < range.end; ++y) {
    const float sy = static_cast<float>(y) * yRatio;
    const int32_t y0 = static_cast<int32_t>(std::floor(sy));
    const Colour* row1 = source + static_cast<int64_t>(y0) * w;
    const Colour* row2 = source + static_cast<int64_t>(std::min(y0 + 1, lastRow)) * w;
    const float fy = sy - static_cast<float>(y0);
    Colour* out = destination + static_cast<int64_t>(y) * w2;
    for (int32_t x = 0; x < w2; ++x) {
      const float sx = static_cast<float>(x) * xRatio;
      const int32_t x0 = static_cast<int32_t>(std::floor(sx));
      const int32_t x1 = std::min(x0 + 1, lastColumn);
      const float fx = sx - static_cast<float>(x0);
      const Colour top = Game_Shell_TextureScaler_LerpColour(nullptr, row1[x0], row1[x1], fx, nullptr);
      const Colour bottom = Game_Shell_TextureScaler_LerpColour(nullptr, row2[x0], row2[x1], fx, nullptr);
      out[x] = Game_Shell_TextureScaler_LerpColour(nullptr, top, bottom, fy, nullptr);
    }
  }
  CountFinishedBand(state);
}

OrvexEngine_Color_t Game_Shell_TextureScaler_LerpColour(TravikObject*, OrvexEngine_Color_t a, OrvexEngine_Color_t b, float t, const MethodInfo*) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
