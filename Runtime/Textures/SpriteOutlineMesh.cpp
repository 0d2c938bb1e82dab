/*
 * Turns a sprite's rectangle of its texture into a triangle mesh in units around the sprite's
 * pivot. The rectangle is widened to whole pixels, its pixels are copied into a crop, and the work
 * up to the vertices is then done in crop pixels. The generator keeps the outlines it traced, so
 * the triangulation and later the bounds both read from it. The caller's outputs are first touched
 * after the last failure test.
 */
#include "Runtime/Textures/SpriteOutlineMesh.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/SpriteOutline.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Textures/Texture2D.h"

bool GenerateSpriteOutlineMesh(const SpriteTightMeshRequest& request, dynamic_array<SpriteVertex>& vertices,
                               dynamic_array<uint16_t>& indices, Rectf& tightRect, Vector4f& uvTransform) {
  Texture2D* texture = request.texture;
  if (texture == nullptr) return false;
  const int textureWidth = texture->GetDataWidth(), textureHeight = texture->GetDataHeight();
  const Rectf& rect = request.rect;
  const int x0 = static_cast<int>(std::floor(rect.x)), y0 = static_cast<int>(std::floor(rect.y));
  int x1 = static_cast<int>(std::ceil(rect.x + rect.width)), y1 = static_cast<int>(std::ceil(rect.y + rect.height));
  // On the far sides one pixel of overshoot is accepted and then cut off: in a texture 64 wide a
  // right edge of 64.2 rounds up to 65 and becomes 64, while 65.2 gives 66 and fails.
  if (x0 < 0 || y0 < 0 || x1 > textureWidth + 1 || y1 > textureHeight + 1) return false;
  x1 = std::min(x1, textureWidth);
  y1 = std::min(y1, textureHeight);
  const int width = x1 - x0, height = y1 - y0;
  if (width <= 0 || height <= 0) return false;
  const float pivotX = width / 2.0f + request.offset.x - (rect.x - x0);
  const float pivotY = height / 2.0f + request.offset.y - (rect.y - y0);

  // The whole level is read, then the rectangle copied out of it.
  dynamic_array<ColorRGBA32> crop(kMemTempAlloc);
  {
    dynamic_array<ColorRGBA32> full(kMemTempAlloc);
    full.resize_uninitialized(static_cast<size_t>(textureWidth) * textureHeight);
    if (!texture->GetPixels32(0, full.data(), static_cast<int>(full.size()))) {
      ORVEX_LOG_ERROR(
          "Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture "
          "readable?");
      return false;
    }
    crop.resize_uninitialized(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row)
      std::copy_n(full.data() + static_cast<size_t>(y0 + row) * textureWidth + x0, width,
                  crop.data() + static_cast<size_t>(row) * width);
  }

  SpriteOutlineGenerator generator;
  // The unsigned minimum comes before the cast, so a huge extrude gives 32 rather than a negative
  // int; 0 is raised to 1.
  const int extrude = std::clamp(static_cast<int>(std::min<uint32_t>(request.extrude, 32)), 1, 32);
  generator.Generate(crop.data(), width, height, 0, extrude, 1.0f);
  dynamic_array<Vector2f> points(kMemTempAlloc);
  dynamic_array<uint16_t> triangles(kMemTempAlloc);
  TriangulateOutlines(generator, points, triangles, !request.isPolygon);
  if (triangles.empty()) return false;

  // The triangulation winds the other way round from the sprite's faces.
  indices.clear();
  for (size_t i = triangles.size(); i-- > 0;) indices.push_back(triangles[i]);
  vertices.clear();
  const float perUnit = request.pixelsToUnits;
  for (const Vector2f& p : points)
    vertices.push_back(SpriteVertex{Vector3f((p.x - pivotX) / perUnit, (p.y - pivotY) / perUnit, 0), Vector2f(0, 0)});
  Rectf bounds(0, 0, static_cast<float>(width), static_cast<float>(height));
  GetOutlineBounds(generator, bounds);
  tightRect = bounds;
  // Per axis a scale and an offset that undo the vertex formula: x * perUnit + pivotX + rect.x
  // gives p.x + rect.x.
  uvTransform = Vector4f(perUnit, pivotX + rect.x, perUnit, pivotY + rect.y);
  return true;
}
