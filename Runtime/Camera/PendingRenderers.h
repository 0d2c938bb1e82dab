#pragma once
// The renderers waiting for a scene update, apart from the renderer class so that the player loop's
// step can reach them without the scene's types.
#include <cstddef>

// Walks the renderers waiting for a scene update: each is unlinked and updates its registration.
// Renderers that queue themselves again meanwhile wait on the deferred list, which only a call with
// includeDeferred takes up.
void ProcessPendingRendererUpdates(bool includeDeferred);
size_t GetPendingRendererCount();
size_t GetDeferredRendererCount();

// The player loop's renderer update: lets particles finish their jobs, then brings every renderer
// waiting for a scene update (deferred ones included) into the scene or out of it.
void UpdatePendingRenderers();
