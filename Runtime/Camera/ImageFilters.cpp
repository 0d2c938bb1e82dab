/*
 * Carries a camera's picture through its chain of image filters. PrepareTargets takes the two
 * temporaries, then Run is called for the opaque list and later for the final one, handing the
 * picture from filter to filter. The first and second temporaries link the two runs, so they
 * outlive the opaque run; the final run returns them to the pool and clears both references.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace {

bool FiltersSupported() {
  const GraphicsCaps& caps = GetGraphicsCaps();
  return caps.supportsRenderTextures && caps.npotRenderTextureSupport != 0;
}

void ReturnToPool(RenderTexture* texture) {
  if (texture == nullptr) return;
  if (TempRenderTexturePool* pool = GetTempRenderTexturePool()) pool->ReleaseTempBuffer(texture);
}

}  // namespace

// The negative sizes are relative to the camera: -1 is its full size and -2 half of it. Returns
// null without a pool or a device, or when the pool gives nothing, so callers have to expect null.
RenderTexture* ImageFilterLists::GetTempTexture(bool depth, bool hdr, int antiAliasing, bool halfWidth,
                                                bool halfHeight) {
  TempRenderTexturePool* pool = GetTempRenderTexturePool();
  if (pool == nullptr || !HasGfxDevice()) return nullptr;
  GfxDevice& device = GetGfxDevice();
  const int format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
  RenderTexture* texture =
      pool->GetTempBuffer(halfWidth ? -2 : -1, halfHeight ? -2 : -1, depth ? 2 : 0, format, 0, 0, antiAliasing);
  if (texture == nullptr) return nullptr;
  texture->CorrectVerticalTexelSize(true);
  texture->SetName("ImageEffects Temp");
  return texture;
}

RenderTexture* ImageFilterLists::ReplaceWithLDRTemp(RenderTexture* texture) {
  // Taken before the old texture goes back, so the pool cannot hand out that same texture again.
  RenderTexture* replacement = GetTempTexture(false, false, 1);
  // Without this test a null texture would match an empty first or second reference and fill it
  // with the replacement.
  if (texture != nullptr) {
    ReturnToPool(texture);
    if (firstTemporary == texture) firstTemporary = replacement;
    if (secondTemporary == texture) secondTemporary = replacement;
  }
  return replacement;
}

void ImageFilterLists::ReleaseTemp(RenderTexture* texture) {
  if (texture == nullptr) return;
  ReturnToPool(texture);
  if (firstTemporary == texture) firstTemporary = nullptr;
  if (secondTemporary == texture) secondTemporary = nullptr;
}

void ImageFilterLists::PrepareTargets(bool intermediate, bool hdr, int antiAliasing) {
  if (opaqueFilters.empty() && finalFilters.empty() && !intermediate) return;
  if (!FiltersSupported()) {
    static bool reported = false;
    if (!reported) {
      reported = true;
      ORVEX_LOG_ERROR("can't use image filters (npot-RT are not supported or RT are disabled completely)");
    }
    return;
  }
  // Only the first temporary has depth, as the scene is drawn into it. The second holds the opaque
  // filters' result, so a single opaque filter that gives LDR output is enough to make it LDR.
  firstTemporary = GetTempTexture(true, hdr, antiAliasing);
  bool secondHDR = hdr;
  for (const ImageFilterEntry& entry : opaqueFilters)
    if (entry.transformsToLDR) secondHDR = false;
  secondTemporary = GetTempTexture(false, secondHDR, antiAliasing);
}

void ImageFilterLists::Run(RenderTexture* destination, bool intermediate, bool opaque, bool copied, bool hdr) {
  if (!FiltersSupported() || !HasGfxDevice()) return;
  GfxDevice& device = GetGfxDevice();
  lastTarget = RenderTexture::GetActive(0);

  RenderTexture* source;
  if (opaque) {
    source = firstTemporary;
    // The result goes to the second temporary when a later step still needs it: an intermediate
    // target, or final filters whose picture was not already copied.
    if (intermediate || (!copied && !finalFilters.empty())) destination = secondTemporary;
  } else {
    // With opaque filters present this is the exact opposite of the condition in the opaque
    // branch, so the final run reads the texture that the opaque run wrote. Change both together.
    // Without opaque filters nothing wrote the second, and the first is read.
    const bool fromFirst = opaqueFilters.empty() || (finalFilters.empty() && !intermediate) || (!intermediate && copied);
    source = fromFirst ? firstTemporary : secondTemporary;
  }

  ImageFilterState& state = GetImageFilterState();
  const ImageFilterState saved = state;
  state.insideFilter = false;
  state.currentSource = source;
  state.currentFinalTarget = destination;

  // A copy: a callback may change the lists.
  dynamic_array<ImageFilterEntry> entries(opaque ? opaqueFilters : finalFilters);
  RenderTexture* scratch = nullptr;
  bool stillHDR = hdr;
  // The last filter writes the destination, earlier ones the scratch texture; afterwards the old
  // source becomes the next scratch. Two filters go from first temporary to scratch, then from
  // scratch to destination.
  for (size_t i = 0; i < entries.size(); ++i) {
    const ImageFilterEntry& entry = entries[i];
    RenderTexture* target;
    if (i + 1 == entries.size()) {
      target = destination;
    } else {
      // From this filter on the chain is LDR, so its target must be LDR too. The last filter never
      // gets here, because the destination's format is given.
      if (entry.transformsToLDR && stillHDR) {
        scratch = ReplaceWithLDRTemp(scratch);
        stillHDR = false;
      }
      if (scratch == nullptr) scratch = GetTempTexture(false, stillHDR, 1);
      target = scratch;
    }

    state.insideFilter = true;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (GetRenderTargetSurfaces(target, color, depth)) {
      if (color != nullptr && color != device.GetBackBufferColorSurface()) device.DiscardContents(color);
      if (depth != nullptr) {
        // Depth that belongs to the source or the back buffer may still be needed, so it is not
        // discarded.
        const bool sharedDepth = (source != nullptr && depth == source->GetDepthSurface()) ||
                                 depth == device.GetBackBufferDepthSurface();
        if (sharedDepth)
          device.SetSurfaceHint(depth, 1, 1);
        else
          device.DiscardContents(depth);
      }
      if (entry.callback != nullptr) entry.callback(entry.component, source, target);
    }
    state.insideFilter = false;

    RenderTexture* previous = source;
    // The HDR source must not return as scratch for the LDR part of the chain. Dropping it makes
    // the next round take a fresh LDR texture.
    if (hdr && entry.transformsToLDR && source != nullptr && !stillHDR) {
      ReleaseTemp(source);
      previous = nullptr;
    }
    if (previous != nullptr) previous->CorrectVerticalTexelSize(true);
    source = target;
    scratch = previous;
  }

  bool blitted = false;
  // With no final filter to write the destination, the picture would otherwise stay in the
  // temporary.
  if (!opaque && intermediate && entries.empty()) {
    if (destination == nullptr) {
      if (RenderSurfaceBase* backDepth = device.GetBackBufferDepthSurface()) backDepth->loadAction = 1;
    }
    BlitTexture(source, destination);
    blitted = true;
  }

  // Later drawing keeps testing against the scene's depth.
  if (state.currentSource != nullptr && state.currentFinalTarget != nullptr) {
    RenderSurfaceBase* sourceDepth = state.currentSource->GetDepthSurface();
    RenderSurfaceBase* activeDepth = device.GetActiveRenderDepthSurface();
    RenderSurfaceBase* activeColor = device.GetActiveRenderColorSurface(0);
    // Colour and depth can only be bound together if size and sample count agree; otherwise the
    // targets stay as they are.
    if (sourceDepth != nullptr && sourceDepth != activeDepth && activeColor != nullptr &&
        sourceDepth->samples == activeColor->samples && sourceDepth->width == activeColor->width &&
        sourceDepth->height == activeColor->height) {
      RenderTexture* owners[1] = {RenderTexture::FindBySurface(activeColor)};
      SetRenderTargets(1, &activeColor, sourceDepth, owners, 0, -1, 0);
    }
  }

  if (!entries.empty() || blitted) lastTarget = destination;

  // The chain's own textures go back; the destination never does.
  auto isChainTemporary = [&](RenderTexture* texture) {
    return texture == firstTemporary || texture == secondTemporary || texture == destination;
  };
  if (source != nullptr && !isChainTemporary(source)) ReturnToPool(source);
  if (scratch != nullptr && scratch != source && !isChainTemporary(scratch)) ReturnToPool(scratch);
  if (!opaque) {
    // The second temporary is about to go back to the pool, so lastTarget must not go on naming
    // it.
    if (lastTarget == secondTemporary) lastTarget = nullptr;
    ReturnToPool(firstTemporary);
    if (secondTemporary != firstTemporary) ReturnToPool(secondTemporary);
    firstTemporary = secondTemporary = nullptr;
  }
  state = saved;
}
