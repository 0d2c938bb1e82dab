#pragma once
// One Box2D scene stepped through a shared library of its own, built twice: against our patched Box2D
// and against the stock sources, each library keeping its Box2D private (hidden symbols), so one program
// can step both and compare them. The scene: a ground and a stack of boxes falling onto it and each other.
#define ORVEX_BOX2D_RUNNER_API extern "C" __attribute__((visibility("default")))

ORVEX_BOX2D_RUNNER_API void* OrvexPatchedBox2DCreate(int boxes);
ORVEX_BOX2D_RUNNER_API void OrvexPatchedBox2DStep(void* scene);
ORVEX_BOX2D_RUNNER_API void OrvexPatchedBox2DDestroy(void* scene);
ORVEX_BOX2D_RUNNER_API void* OrvexStockBox2DCreate(int boxes);
ORVEX_BOX2D_RUNNER_API void OrvexStockBox2DStep(void* scene);
ORVEX_BOX2D_RUNNER_API void OrvexStockBox2DDestroy(void* scene);
