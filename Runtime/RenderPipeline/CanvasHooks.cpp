/*
 * Keeps one zero-initialised hook table, so both entries start out null.
 */
#include "Runtime/RenderPipeline/CanvasHooks.h"

namespace {
CanvasHooks gCanvasHooks = {};
}  // namespace

CanvasHooks& GetCanvasHooks() { return gCanvasHooks; }
