#pragma once
// The tight mesh of a sprite: the sprite's rectangle of its texture's CPU pixels (mip 0), its opaque
// region traced into outlines by the foundation's outline generator and triangulated, in sprite space.
// A sprite traces its tight mesh with it. Main thread only.
#include "Runtime/Textures/Sprite.h"

// False, writing nothing, when the rectangle lies outside the texture (by more than a pixel on the far
// sides), when the pixels cannot be read (reported) and when the tracing gives no triangles.
bool GenerateSpriteOutlineMesh(const SpriteTightMeshRequest& request, dynamic_array<SpriteVertex>& vertices,
                               dynamic_array<uint16_t>& indices, Rectf& tightRect, Vector4f& uvTransform);
