#pragma once
// Warming shader variants up ahead of gameplay: one invisible triangle is drawn with every listed
// (shader, pass type, keyword set), so that each GPU program involved is created and used once. A
// collection warms up at most once per load; on the null device nothing is drawn but it still counts
// as warmed up. Main thread only.
#include <cstdint>

#include "Runtime/Camera/ShaderVariantCollection.h"

// Stride of the zero-filled triangle's vertices: the default layout of every mesh channel.
inline constexpr uint32_t kWarmupVertexStride = 60;

void ShaderVariantWarmup(ShaderVariantCollection& collection);
