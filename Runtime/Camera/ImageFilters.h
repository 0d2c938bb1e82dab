#pragma once
// A camera's image filters as the blit code runs them: two lists of entries (those that run after the
// opaque geometry and the final ones), each entry a component with its image callback, which receives
// the picture so far as its source and writes its destination; and the three render textures of the
// camera's chain (the first and second temporaries and the last target). Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;
class RenderTexture;

struct ImageFilterEntry {
  using Callback = void (*)(Object* component, RenderTexture* source, RenderTexture* destination);
  Object* component = nullptr;
  Callback callback = nullptr;
  bool transformsToLDR = false;  // gives LDR output from HDR input
  bool afterOpaque = false;
};

class ImageFilterLists {
 public:
  ImageFilterLists() = default;
  ImageFilterLists(const ImageFilterLists&) = delete;
  ImageFilterLists& operator=(const ImageFilterLists&) = delete;

  // The temporaries of a camera's render, taken in its set-up; nothing without filters or an
  // intermediate target.
  void PrepareTargets(bool intermediate, bool hdr, int antiAliasing);
  // Runs one list into destination (null: the back buffer), ping-ponging through scratch textures.
  void Run(RenderTexture* destination, bool intermediate, bool opaque, bool copied, bool hdr);

  // A temporary of the current camera's size (or half of it), named "ImageEffects Temp".
  static RenderTexture* GetTempTexture(bool depth, bool hdr, int antiAliasing, bool halfWidth = false,
                                       bool halfHeight = false);
  // A new LDR temporary in place of texture, which goes back to the pool (and which the first or second
  // reference then no longer names: it names the new one).
  RenderTexture* ReplaceWithLDRTemp(RenderTexture* texture);
  // Back to the pool, clearing a first or second reference that names it.
  void ReleaseTemp(RenderTexture* texture);

  dynamic_array<ImageFilterEntry> opaqueFilters{kMemRenderer};
  dynamic_array<ImageFilterEntry> finalFilters{kMemRenderer};
  RenderTexture* firstTemporary = nullptr;
  RenderTexture* secondTemporary = nullptr;
  RenderTexture* lastTarget = nullptr;
};
