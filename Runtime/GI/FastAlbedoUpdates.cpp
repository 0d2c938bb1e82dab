/*
 * Renders a system's albedo and emission at twice the stored size, dilates and halves the images,
 * and initialises the kit's buffers from them. UpdateSystemMaterials finds the system's
 * RadiosityData through the manager, has RenderInto fill a scratch image and copies that into the
 * record's textures before the kit reads them. SetInstanceEmissiveColor takes a shorter path: it
 * changes one material's colour in the record's workspace and rebuilds the emissive buffer alone.
 * Both use buffers that the record creates on demand, so its system core, input workspace and
 * material data must be loaded first.
 */
#include "Runtime/GI/FastAlbedoUpdates.h"

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GI/GIUpdateCommands.h"

// Neighbours are read from source alone, so a texel filled here does not feed others in the same
// pass and coverage grows by one texel per pass. The two buffers must not overlap.
void DilatePass(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const int32_t* chartIDs) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * width + x;
      const uint8_t* self = source + at * 4;
      if (self[3] != 0) {
        std::memcpy(destination + at * 4, self, 4);
        continue;
      }
      // Red 200 at alpha 255 and red 100 at alpha 51 give (200 + 100 x 0.2) / 1.2, stored as 183.
      // The new alpha is the plain mean over the covered neighbours, here 1.2 / 2, stored as 153.
      float sums[3] = {0, 0, 0}, coverage = 0.0f;
      int covered = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const size_t n = static_cast<size_t>(ny) * width + nx;
          if (chartIDs != nullptr && chartIDs[n] != chartIDs[at]) continue;
          const uint8_t* p = source + n * 4;
          if (p[3] == 0) continue;
          const float a = p[3] / 255.0f;
          coverage += a;
          ++covered;
          for (int c = 0; c < 3; ++c) sums[c] += p[c] / 255.0f * a;
        }
      // With nothing covered, coverage is 0 and the division below would fail. The destination
      // texel keeps whatever the caller's buffer held.
      if (covered == 0) continue;
      uint8_t* out = destination + at * 4;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sums[c] / coverage * 255.0f);
      out[3] = static_cast<uint8_t>(coverage / covered * 255.0f);
    }
}

// Works in place: input is read at the old row width and output packed at w, and a block's output
// index never passes its first input index, so no unread texel is overwritten. An odd last column
// or row is dropped.
void DownsampleHalf(uint8_t* pixels, int32_t width, int32_t height) {
  const int32_t w = width / 2, h = height / 2;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        const auto at = [&](int32_t sx, int32_t sy) { return pixels[(static_cast<size_t>(sy) * width + sx) * 4 + c]; };
        // Bytes 10, 20, 30 and 41 sum to 101 and give 25.
        const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
        pixels[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>(sum >> 2);
      }
}

void DilateAndDownsample(const uint8_t* image, int32_t width, int32_t height, int32_t halvings, int32_t passes,
                         uint8_t* destination, const int32_t* chartIDs) {
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  std::vector<uint8_t> a(image, image + bytes), b(bytes, 0);
  // Dilation has to come before halving, because chartIDs has one entry per texel of the full-size
  // image. After each swap a holds the newest pass; with zero passes it is still the plain copy.
  for (int32_t i = 0; i < passes; ++i) {
    DilatePass(a.data(), b.data(), width, height, chartIDs);
    a.swap(b);
  }
  for (int32_t i = 0; i < halvings; ++i) {
    DownsampleHalf(a.data(), width, height);
    width /= 2;
    height /= 2;
  }
  std::memcpy(destination, a.data(), static_cast<size_t>(width) * height * 4);
}

namespace {

// Renders one image at 2w x 2h and cleans it into w x h.
bool RenderInto(GIMaterialRenderer renderer, const Hash128& inputHash, int32_t w, int32_t h, bool emission,
                const RadiosityData& data, uint8_t* out) {
  if (renderer == nullptr) {
    if (!emission) ORVEX_LOG_ERROR("Error: Global Illumination requires a graphics device to render albedo.");
    return false;
  }
  // Sixteen bytes per output texel: four rendered texels of four bytes. Texels the renderer leaves
  // at zero have alpha 0 and so count as uncovered in the dilation.
  std::vector<uint8_t> image(static_cast<size_t>(w) * h * 16, 0);
  if (!renderer(inputHash, 2 * w, 2 * h, emission, image.data())) return false;
  // Chart IDs are one per texel of the rendered image; a map of another size is not used.
  const GITextureData* ecm = data.ecmTexture;
  const int32_t* charts = ecm != nullptr && ecm->pixels != nullptr && ecm->width == 2 * w && ecm->height == 2 * h
                              ? reinterpret_cast<const int32_t*>(ecm->pixels)
                              : nullptr;
  DilateAndDownsample(image.data(), 2 * w, 2 * h, 1, 1, out, charts);
  return true;
}

}  // namespace

bool UpdateSystemMaterials(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, bool renderEmission,
                           GIMaterialRenderer renderer) {
  // The store is keyed by radiosity hash, not by the system's GUID, so the manager translates
  // first. The renderer further down gets the GUID itself, turned into a hash.
  RadiosityData* data = manager.GetDataStore().FindSystemData(manager.GetRadiosityHash(system));
  if (data == nullptr) return false;
  uint8_t* albedoTexture = data->GetAlbedoTextureData();
  uint8_t* emissiveTexture = data->GetEmissiveTextureData();
  Enlighten::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
  Enlighten::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
  Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
  if (albedoTexture == nullptr || emissiveTexture == nullptr || albedo == nullptr || emissive == nullptr ||
      workspace == nullptr || data->materialData == nullptr)
    return false;
  int32_t w = 0, h = 0;
  if (!data->GetAlbedoSize(w, h)) return false;
  const size_t bytes = static_cast<size_t>(w) * h * 4;
  // Rendering goes to scratch first, so a failed render leaves the stored texture with its
  // previous pixels.
  std::vector<uint8_t> scratch(bytes, 0);
  const Hash128 inputHash = HashFromGuid(system);
  if (!RenderInto(renderer, inputHash, w, h, false, *data, scratch.data())) return false;
  std::memcpy(albedoTexture, scratch.data(), bytes);
  if (!renderEmission) {
    // Without emission the image is cleared rather than skipped, so that the buffer built below
    // does not keep an earlier emission.
    std::memset(emissiveTexture, 0, bytes);
  } else {
    if (!RenderInto(renderer, inputHash, w, h, true, *data, scratch.data())) return false;
    std::memcpy(emissiveTexture, scratch.data(), bytes);
  }
  Enlighten::TextureParameters albedoParams{albedoTexture, w, h, 4 * w};
  if (!Enlighten::InitialiseAlbedoBufferFromTexture(workspace, data->materialData, albedoParams, 1, albedo))
    return false;
  Enlighten::TextureParameters emissiveParams{emissiveTexture, w, h, 4 * w};
  return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, emissiveParams, 97.0f, emissive);
}

bool SetInstanceEmissiveColor(const uint8_t key[32], RadiosityData& data, const float colour[4]) {
  if (data.materialData == nullptr) return false;
  uint8_t* emissiveTexture = data.GetEmissiveTextureData();
  Enlighten::EmissiveBuffer* emissive = data.GetEmissiveBuffer();
  Enlighten::DynamicMaterialWorkspace* workspace = data.GetDynamicMaterialWorkspace();
  if (emissiveTexture == nullptr || emissive == nullptr || workspace == nullptr) return false;
  // Only the three colour channels are converted from gamma to linear; the fourth is passed on
  // unchanged.
  const float linear[4] = {GammaToLinearGI(colour[0]), GammaToLinearGI(colour[1]), GammaToLinearGI(colour[2]),
                           colour[3]};
  const size_t lookupSize = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data.materialData);
  void* lookup = GEO_ALLOC(lookupSize, 16, "material lookup");
  if (lookup == nullptr) return false;
  uint8_t all[16];
  std::memset(all, 0xFF, sizeof(all));
  // The colour is set only if the material could first be made dynamic. Both calls share the
  // lookup workspace, which is freed before their result is tested so that the failure path frees
  // it too.
  const bool dynamic = Enlighten::InitialiseMaterialEmissiveAsDynamic(workspace, data.materialData, key, all, all, lookup);
  const bool set = dynamic && Enlighten::SetMaterialEmissiveColour(workspace, data.materialData, key, linear, all, all, lookup);
  GEO_FREE(lookup, "material lookup");
  int32_t w = 0, h = 0;
  if (!set || !data.GetAlbedoSize(w, h)) return false;
  // The stored emissive texture is not altered here; the buffer is rebuilt from it together with
  // the workspace that now holds the new colour.
  Enlighten::TextureParameters params{emissiveTexture, w, h, 4 * w};
  return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data.materialData, params, 97.0f, emissive);
}
