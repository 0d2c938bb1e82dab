#pragma once
// The render-loop entry of a camera: its visible nodes become draw items (one per renderer and material
// slot) split at queue 2500 into an opaque and a transparent list; the opaque list is drawn by the
// deferred shading loop on rendering path 3 (its items without a deferred pass forward after it) and by
// the forward loop otherwise (the legacy deferred path is not built: it draws forward), then the
// transparent list back to front, with the skybox between them. Image filters have no producer yet. Main thread only.
#include <cstdint>

#include "Runtime/Camera/CameraDrawContext.h"

struct CameraCullingResult;
struct ShaderPassContext;

void BeginCameraDraw(CameraDrawContext& context, bool skipRenderables, bool hasReplacement);
// Fills the two lists from the results' visible nodes.
void BuildDrawItems(CameraDrawContext& context, const CameraCullingResult& results);
void DrawCameraScene(CameraDrawContext& context, int32_t renderingPath, CameraCullingResult& results,
                     ShaderPassContext& state, bool skipRenderables);
