// The image: a sprite drawn simple, sliced into nine, tiled or filled (cut along an axis or swept around a
// corner, an edge's middle or the centre), its sizes for the layout, its native size, and the alpha hit
// test over the sprite's texels.
#include <cmath>

#include "UI/GraphicSupport.h"
#include "vm/Runtime.h"

using namespace orvex_engine::ui;

namespace {

using Image = OrvexEngine_UI_Image_o;
using Statics = OrvexEngine_UI_Image_StaticFields;
using Vector2 = OrvexEngine_Vector2_t;
using Vector3 = OrvexEngine_Vector3_t;
using Vector4 = OrvexEngine_Vector4_t;
using Rect = OrvexEngine_Rect_t;
using Helper = OrvexEngine_UI_VertexHelper_o;
using Sprite = OrvexEngine_Sprite_o;

// These values are compared with the raw integer in m_Type, so they must keep matching the stored
// numbers. A value outside the four reaches the default branch of OnPopulateMesh and adds no
// geometry.
enum ImageType : int32_t { kSimple = 0, kSliced = 1, kTiled = 2, kFilled = 3 };
// The meaning of m_FillOrigin depends on this value. Horizontal and vertical fills tell only
// origin 1 from the rest, while the radial ones use 0 to 3 as a corner, an edge or a starting
// quarter.
enum FillMethod : int32_t { kHorizontal = 0, kVertical = 1, kRadial90 = 2, kRadial180 = 3, kRadial360 = 4 };

// Stands in for both the sprite's and the canvas's density when either object is not alive. With
// both absent the ratio in get_pixelsPerUnit is 100 / 100 = 1.
constexpr float kDefaultPixelsPerUnit = 100.0f;
// Half of pi, in radians. RadialCut scales a fill of 0 to 1 by it, so a fill of 0.5 becomes an
// angle of 45 degrees.
constexpr float kQuarterTurn = 1.5707964f;
// The vertex builder refuses a mesh of this many vertices; tiling stops before it.
constexpr int32_t kVertexLimit = 65000;

// Looks the method up on the Graphic class but calls it through the object's own table, so an
// override in a derived class is the one that runs. Name and parameter count must match a Graphic
// method, or the first call raises MissingMethodException.
#define GRAPHIC_VIRTUAL(Result, self, name, count, ...) ORVEX_UI_VIRTUAL(Result, self, "OrvexEngine.UI", "Graphic", name, count __VA_OPT__(, ) __VA_ARGS__)

// The scratch arrays exist only once the static constructor has run, so it is run before the
// fields are handed out. Reading staticFields directly could give null arrays to the sliced and
// filled generators.
Statics* ImageStatics(TravikClass* imageClass) {
  travik::vm::Runtime::RunStaticConstructor(imageClass);
  return static_cast<Statics*>(imageClass->staticFields);
}

// Both comparisons are false for NaN, so NaN comes out unchanged.
float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
// The fraction is clamped, so the result stays between a and b and does not extrapolate. The hit
// test leans on this: a point past the sprite's edge reads the edge's texel.
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

uint8_t Channel(float value) { return static_cast<uint8_t>(Clamp01(value) * 255.0f); }

OrvexEngine_Color32_t VertexColour(Image* self) {
  const OrvexEngine_Color_t c = GRAPHIC_VIRTUAL(OrvexEngine_Color_t, self, "get_color", 0);
  return OrvexEngine_Color32_t{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// The override wins while it is alive; a null or destroyed one falls back to the assigned sprite.
// The result may itself be null or dead, so callers test it with Alive before reading from it.
Sprite* ActiveSprite(Image* self) { return Alive(Checked(self)->m_OverrideSprite) ? self->m_OverrideSprite : self->m_Sprite; }

// In the two UV vectors x and y are the lower left corner and z and w the upper right. Padding and
// border use the same slots as widths measured inwards from the left, bottom, right and top.
Vector4 OuterUV(Sprite* sprite) { return OrvexEngine_Sprites_DataUtility_GetOuterUV(nullptr, sprite, nullptr); }
Vector4 InnerUV(Sprite* sprite) { return OrvexEngine_Sprites_DataUtility_GetInnerUV(nullptr, sprite, nullptr); }
Vector4 Padding(Sprite* sprite) { return OrvexEngine_Sprites_DataUtility_GetPadding(nullptr, sprite, nullptr); }
Vector4 Border(Sprite* sprite) { return OrvexEngine_Sprite_get_border(sprite, nullptr); }
Rect SpriteRect(Sprite* sprite) { return OrvexEngine_Sprite_get_rect(sprite, nullptr); }

Vector4 Divided(Vector4 v, float by) { return Vector4{v.x / by, v.y / by, v.z / by, v.w / by}; }

// Four corners in the builder's order, from the lower left clockwise, and its two triangles.
void AddQuad(Helper* vh, Vector2 posMin, Vector2 posMax, OrvexEngine_Color32_t colour, Vector2 uvMin, Vector2 uvMax) {
  // Triangle indices count from the start of the whole mesh, so the vertex count must be read
  // before the four vertices are added. With 8 vertices present, the new quad uses 8 to 11.
  const int32_t start = OrvexEngine_UI_VertexHelper_get_currentVertCount(vh, nullptr);
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {posMin.x, posMin.y, 0.0f}, colour, {uvMin.x, uvMin.y}, nullptr);
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {posMin.x, posMax.y, 0.0f}, colour, {uvMin.x, uvMax.y}, nullptr);
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {posMax.x, posMax.y, 0.0f}, colour, {uvMax.x, uvMax.y}, nullptr);
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {posMax.x, posMin.y, 0.0f}, colour, {uvMax.x, uvMin.y}, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(vh, start, start + 1, start + 2, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(vh, start + 2, start + 3, start, nullptr);
}

// Takes corners that need not form a rectangle, as a radial cut leaves them. Both arrays must hold
// four entries in the same order as above: lower left, upper left, upper right, lower right. The z
// values are dropped.
void AddQuad(Helper* vh, const Vector3* xy, OrvexEngine_Color32_t colour, const Vector3* uv) {
  const int32_t start = OrvexEngine_UI_VertexHelper_get_currentVertCount(vh, nullptr);
  for (int i = 0; i < 4; ++i) OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {xy[i].x, xy[i].y, 0.0f}, colour, {uv[i].x, uv[i].y}, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(vh, start, start + 1, start + 2, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(vh, start + 2, start + 3, start, nullptr);
}

// Borders that together pass the rectangle on an axis shrink by one factor, so that they meet.
Vector4 AdjustedBorders(Vector4 border, const Rect& rect) {
  // Reads the vector as four consecutive floats, so that b[axis] and b[axis + 2] are the two
  // opposite borders of one axis: left and right, then bottom and top.
  float* b = &border.x;
  const float size[2] = {rect.m_Width, rect.m_Height};
  for (int axis = 0; axis < 2; ++axis) {
    const float combined = b[axis] + b[axis + 2];
    // Borders of 30 and 10 on a width of 20 add up to 40, so the ratio is 0.5 and they become 15
    // and 5, which fill the width exactly. The test against zero keeps the division valid when an
    // axis has no borders.
    if (combined != 0.0f && size[axis] < combined) {
      const float ratio = size[axis] / combined;
      b[axis] *= ratio;
      b[axis + 2] *= ratio;
    }
  }
  return border;
}

// The rectangle the sprite's opaque part covers: its packed margins cut off, and, to keep the aspect,
// shrunk on one axis about the pivot.
Vector4 DrawingDimensions(Image* self, bool preserveAspect) {
  Sprite* sprite = ActiveSprite(self);
  Vector4 padding{};
  Vector2 size{};
  if (Alive(sprite)) {
    padding = Padding(sprite);
    const Rect r = SpriteRect(sprite);
    size = {r.m_Width, r.m_Height};
  }
  Rect r = OrvexEngine_UI_Graphic_GetPixelAdjustedRect(self, nullptr);
  // The fractions in d are taken from the rounded size: a sprite 100 wide with a padding of 10 on
  // the left and 20 on the right draws from 0.1 to 0.8 of the rectangle.
  const float w = std::nearbyint(size.x), h = std::nearbyint(size.y);
  const Vector4 d{padding.x / w, padding.y / h, (w - padding.z) / w, (h - padding.w) / h};
  // A sprite size of zero has no ratio, so the rectangle is then left as it is.
  if (preserveAspect && size.x * size.x + size.y * size.y > 0.0f) {
    const float spriteRatio = size.x / size.y;
    const float rectRatio = r.m_Width / r.m_Height;
    const Vector2 pivot = OrvexEngine_RectTransform_get_pivot(OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr), nullptr);
    // The wider shape keeps its width and loses height. A 200 by 100 sprite in a 100 by 100
    // rectangle gets a height of 50, and with a pivot of 0.5 the bottom moves up by 25, so the
    // freed space is split about the pivot.
    if (spriteRatio > rectRatio) {
      const float oldHeight = r.m_Height;
      r.m_Height = r.m_Width * (1.0f / spriteRatio);
      r.m_YMin += (oldHeight - r.m_Height) * pivot.y;
    } else {
      const float oldWidth = r.m_Width;
      r.m_Width = r.m_Height * spriteRatio;
      r.m_XMin += (oldWidth - r.m_Width) * pivot.x;
    }
  }
  // The result is two corners, minimum in x and y and maximum in z and w, not a position and a
  // size. The padding fractions apply to the rectangle after the aspect has shrunk it.
  return Vector4{r.m_XMin + r.m_Width * d.x, r.m_YMin + r.m_Height * d.y, r.m_XMin + r.m_Width * d.z, r.m_YMin + r.m_Height * d.w};
}

// Also serves as the fallback for a sliced image without borders, which is why the aspect choice
// comes in as a parameter instead of being read from the image.
void GenerateSimple(Image* self, Helper* vh, bool preserveAspect) {
  const Vector4 v = DrawingDimensions(self, preserveAspect);
  Sprite* sprite = ActiveSprite(self);
  const Vector4 uv = Alive(sprite) ? OuterUV(sprite) : Vector4{};
  OrvexEngine_UI_VertexHelper_Clear(vh, nullptr);
  AddQuad(vh, {v.x, v.y}, {v.z, v.w}, VertexColour(self), {uv.x, uv.y}, {uv.z, uv.w});
}

void GenerateSliced(Image* self, Helper* vh, Statics* statics) {
  if (!OrvexEngine_UI_Image_get_hasBorder(self, nullptr)) {
    GenerateSimple(self, vh, false);
    return;
  }
  Sprite* sprite = ActiveSprite(self);
  Vector4 outer{}, inner{}, padding{}, border{};
  if (Alive(sprite)) {
    outer = OuterUV(sprite);
    inner = InnerUV(sprite);
    padding = Padding(sprite);
    border = Border(sprite);
  }
  const Rect rect = OrvexEngine_UI_Graphic_GetPixelAdjustedRect(self, nullptr);
  const float ppu = OrvexEngine_UI_Image_get_pixelsPerUnit(self, nullptr);
  // The division has to come first: borders are stored in sprite pixels, while the rectangle they
  // are compared with is in local units.
  border = AdjustedBorders(Divided(border, ppu), rect);
  padding = Divided(padding, ppu);

  // These arrays are static and shared by all images, so their contents hold only within this
  // call. They are filled completely here and used up before returning. Entries 0 to 3 are the
  // grid lines: outer minimum, inner minimum, inner maximum, outer maximum.
  auto* vert = static_cast<Vector2*>(TravikArrayElements(statics->s_VertScratch));
  auto* uv = static_cast<Vector2*>(TravikArrayElements(statics->s_UVScratch));
  vert[0] = {padding.x, padding.y};
  vert[3] = {rect.m_Width - padding.z, rect.m_Height - padding.w};
  vert[1] = {border.x, border.y};
  vert[2] = {rect.m_Width - border.z, rect.m_Height - border.w};
  // The lines were measured from the rectangle's lower left corner; this moves them to its real
  // position, which depends on the pivot.
  for (int i = 0; i < 4; ++i) {
    vert[i].x += rect.m_XMin;
    vert[i].y += rect.m_YMin;
  }
  uv[0] = {outer.x, outer.y};
  uv[1] = {inner.x, inner.y};
  uv[2] = {inner.z, inner.w};
  uv[3] = {outer.z, outer.w};

  const OrvexEngine_Color32_t colour = VertexColour(self);
  OrvexEngine_UI_VertexHelper_Clear(vh, nullptr);
  // Cell (x, y) lies between lines x and x + 1 and lines y and y + 1, so 3 by 3 cells need four
  // lines on each axis. Cell (1, 1) is the centre, dropped when m_FillCenter is off to leave a
  // frame of eight quads.
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) {
      if (!self->m_FillCenter && x == 1 && y == 1) continue;
      AddQuad(vh, {vert[x].x, vert[y].y}, {vert[x + 1].x, vert[y + 1].y}, colour, {uv[x].x, uv[y].y}, {uv[x + 1].x, uv[y + 1].y});
    }
  }
}

// Appends the tiled image's quads, offset by the rectangle's position, until the next one would reach the
// vertex builder's limit: then nothing more is added, so the loops over a tiny tile end.
class TiledQuads {
 public:
  // Callers work in coordinates that start at the rectangle's lower left corner, and Add shifts
  // them, so the tiling loops need not carry the offset.
  TiledQuads(Helper* vh, const Rect& rect, OrvexEngine_Color32_t colour) : m_Helper(vh), m_Offset{rect.m_XMin, rect.m_YMin}, m_Colour(colour) {}
  bool full() const { return m_Full; }
  void Add(Vector2 posMin, Vector2 posMax, Vector2 uvMin, Vector2 uvMax) {
    if (m_Full) return;
    // The comparison counts the four vertices about to be added: at 64992 the sum is 64996 and the
    // quad goes in, at 64996 the sum is 65000 and the mesh is full. The flag then stays set, and
    // later calls return at once.
    if (OrvexEngine_UI_VertexHelper_get_currentVertCount(m_Helper, nullptr) + 4 >= kVertexLimit) {
      m_Full = true;
      return;
    }
    AddQuad(m_Helper, {posMin.x + m_Offset.x, posMin.y + m_Offset.y}, {posMax.x + m_Offset.x, posMax.y + m_Offset.y}, m_Colour, uvMin, uvMax);
  }

 private:
  Helper* m_Helper;
  Vector2 m_Offset;
  OrvexEngine_Color32_t m_Colour;
  bool m_Full = false;
};

// A tile that passes the region's end is cut there, and so is its texture coordinate.
float ClippedEnd(float start, float& end, float limit, float uvStart, float uvEnd) {
  // The clipped coordinate has to be computed before end is overwritten, as it needs the tile's
  // full length. A tile from 80 to 120 with a limit of 100 and coordinates 0 to 1 ends at 100 with
  // coordinate 0.5.
  if (end <= limit) return uvEnd;
  const float clipped = uvStart + (uvEnd - uvStart) * (limit - start) / (end - start);
  end = limit;
  return clipped;
}

void GenerateTiled(Image* self, Helper* vh) {
  Sprite* sprite = ActiveSprite(self);
  Vector4 outer{}, inner{}, border{};
  Vector2 spriteSize{100.0f, 100.0f};
  if (Alive(sprite)) {
    outer = OuterUV(sprite);
    inner = InnerUV(sprite);
    border = Border(sprite);
    const Rect r = SpriteRect(sprite);
    spriteSize = {r.m_Width, r.m_Height};
  }
  const Rect rect = OrvexEngine_UI_Graphic_GetPixelAdjustedRect(self, nullptr);
  const float ppu = OrvexEngine_UI_Image_get_pixelsPerUnit(self, nullptr);
  // The tile size comes from the sprite's own borders, before they are shrunk to the rectangle, so
  // a small image repeats tiles of the usual size. A 64 pixel sprite with borders of 8 on both
  // sides gives a tile of 48 pixels, divided by the density.
  float tileWidth = (spriteSize.x - border.x - border.z) / ppu;
  float tileHeight = (spriteSize.y - border.y - border.w) / ppu;
  border = AdjustedBorders(Divided(border, ppu), rect);

  const Vector2 uvMin{inner.x, inner.y}, uvMax{inner.z, inner.w};
  // The region between the borders, relative to the rectangle's lower left corner. When the
  // borders meet after the adjustment it is empty, and the loops over that axis do not run.
  const float xMin = border.x, xMax = rect.m_Width - border.z;
  const float yMin = border.y, yMax = rect.m_Height - border.w;

  OrvexEngine_UI_VertexHelper_Clear(vh, nullptr);
  // Borders past the sprite's size in stored data make a negative tile, which would never reach the
  // region's end: it counts as none, one tile over the whole region.
  if (!(tileWidth > 0.0f) && !std::isnan(tileWidth)) tileWidth = xMax - xMin;
  if (!(tileHeight > 0.0f) && !std::isnan(tileHeight)) tileHeight = yMax - yMin;

  TiledQuads quads(vh, rect, VertexColour(self));
  // A row without room for a tile adds nothing, so the centre is walked only when both axes have room.
  if (self->m_FillCenter && xMin < xMax && yMin < yMax) {
    // Testing full() in both loops ends the walk as soon as the limit is hit. Without it a tiny
    // tile in a large rectangle would go on stepping while Add discards each quad.
    for (float y1 = yMin; y1 < yMax && !quads.full(); y1 += tileHeight) {
      float y2 = y1 + tileHeight;
      const float clippedY = ClippedEnd(y1, y2, yMax, uvMin.y, uvMax.y);
      for (float x1 = xMin; x1 < xMax && !quads.full(); x1 += tileWidth) {
        float x2 = x1 + tileWidth;
        const float clippedX = ClippedEnd(x1, x2, xMax, uvMin.x, uvMax.x);
        quads.Add({x1, y1}, {x2, y2}, uvMin, {clippedX, clippedY});
      }
    }
  }
  // Without borders there are no edges or corners to add, so an image that also has m_FillCenter
  // off ends with an empty mesh.
  if (!OrvexEngine_UI_Image_get_hasBorder(self, nullptr)) return;

  // The left and right edges repeat upwards with the centre's tile height, so their pattern lines
  // up with the centre rows. Across, they take the whole border width and the strip between the
  // outer and inner coordinates.
  for (float y1 = yMin; y1 < yMax && !quads.full(); y1 += tileHeight) {
    float y2 = y1 + tileHeight;
    const float clippedY = ClippedEnd(y1, y2, yMax, uvMin.y, uvMax.y);
    quads.Add({0.0f, y1}, {xMin, y2}, {outer.x, uvMin.y}, {uvMin.x, clippedY});
    quads.Add({xMax, y1}, {rect.m_Width, y2}, {uvMax.x, uvMin.y}, {outer.z, clippedY});
  }
  // The same for the bottom and top edges, repeating along x with the centre's tile width.
  for (float x1 = xMin; x1 < xMax && !quads.full(); x1 += tileWidth) {
    float x2 = x1 + tileWidth;
    const float clippedX = ClippedEnd(x1, x2, xMax, uvMin.x, uvMax.x);
    quads.Add({x1, 0.0f}, {x2, yMin}, {uvMin.x, outer.y}, {clippedX, uvMin.y});
    quads.Add({x1, yMax}, {x2, rect.m_Height}, {uvMin.x, uvMax.y}, {clippedX, outer.w});
  }
  // Corners are placed once and do not repeat. They come last, so they are the first pieces to be
  // missing when the vertex limit has been reached.
  quads.Add({0.0f, 0.0f}, {xMin, yMin}, {outer.x, outer.y}, {uvMin.x, uvMin.y});
  quads.Add({xMax, 0.0f}, {rect.m_Width, yMin}, {uvMax.x, outer.y}, {outer.z, uvMin.y});
  quads.Add({0.0f, yMax}, {xMin, rect.m_Height}, {outer.x, uvMax.y}, {uvMin.x, outer.w});
  quads.Add({xMax, yMax}, {rect.m_Width, rect.m_Height}, {uvMax.x, uvMax.y}, {outer.z, outer.w});
}

// Moves the corners of one quad so that it shows the part of a quarter turn about the corner given by
// the cosine and sine: the corners on the far side slide along the quad's edges.
void RadialCut(Vector3* xy, float cos, float sin, bool invert, int corner) {
  // The corner given is the pivot and stays put; i2 is the one opposite. The helpers measure from
  // the pivot towards i2 as it stands at the time of the call. A branch moves i2 on one axis at
  // most, and the closing line reads the other axis, so the order of the writes does no harm.
  const int i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
  auto lx = [&](float t) { return Lerp(xy[i0].x, xy[i2].x, t); };
  auto ly = [&](float t) { return Lerp(xy[i0].y, xy[i2].y, t); };
  // Going clockwise, the next corner lies above or below the pivot when the pivot is even, and
  // beside it when odd. The two halves therefore do the same work with the neighbours i1 and i3 in
  // swapped roles.
  if ((corner & 1) == 1) {
    if (sin > cos) {
      // Dividing by the larger of the two stretches the ray from the unit circle out to the quad's
      // border. At 60 degrees, cos 0.5 and sin 0.866 become 0.577 and 1, the point where the ray
      // meets the far edge.
      cos /= sin;
      sin = 1.0f;
      if (invert) {
        xy[i1].x = lx(cos);
        xy[i2].x = xy[i1].x;
      }
    } else if (cos > sin) {
      sin /= cos;
      cos = 1.0f;
      if (!invert) {
        xy[i2].y = ly(sin);
        xy[i3].y = xy[i2].y;
      }
    } else {
      cos = 1.0f;
      sin = 1.0f;
    }
    if (!invert) xy[i3].x = lx(cos);
    else xy[i1].y = ly(sin);
  } else {
    // On a unit quad with pivot 0, not inverted, at 30 degrees: i1 and i2 both get y 0.577, then
    // i1 gets x 1. The quad collapses to the triangle (0, 0), (1, 0.577), (1, 0), the part below
    // the ray.
    if (cos > sin) {
      sin /= cos;
      cos = 1.0f;
      if (!invert) {
        xy[i1].y = ly(sin);
        xy[i2].y = xy[i1].y;
      }
    } else if (sin > cos) {
      cos /= sin;
      sin = 1.0f;
      if (invert) {
        xy[i2].x = lx(cos);
        xy[i3].x = xy[i2].x;
      }
    } else {
      cos = 1.0f;
      sin = 1.0f;
    }
    if (invert) xy[i3].y = ly(sin);
    else xy[i1].x = lx(cos);
  }
}

// Whether anything of the quad is left to draw once the fill is cut out of it.
// A corner outside the quad's four is the corner arrays' index error, as a script-set origin can make it.
bool RadialCut(Vector3* xy, Vector3* uv, float fill, bool invert, int corner) {
  if (fill < 0.001f) return false;
  // At odd corners the neighbours swap axes, so the direction is flipped to keep one sense of
  // rotation for all four pivots.
  if ((corner & 1) == 1) invert = !invert;
  if (!invert && fill > 0.999f) return true;
  // The check stands before the arrays are indexed with the corner. A nearly full fill that is not
  // inverted has already returned above, uncut, without using the corner.
  if (corner < 0 || corner > 3) travik::vm::Exception::RaiseIndexOutOfRangeException();
  float angle = Clamp01(fill);
  // An inverted sweep starts from the vertical edge, so the ray is placed from the other end. A
  // fill of a third gives 60 degrees, and the part kept is the 30 degrees between the ray and the
  // vertical.
  if (invert) angle = 1.0f - angle;
  angle *= kQuarterTurn;
  const float c = std::cos(angle), s = std::sin(angle);
  // Positions and texture coordinates get the same cut, so the picture is trimmed rather than
  // squeezed into the remaining shape.
  RadialCut(xy, c, s, invert, corner);
  RadialCut(uv, c, s, invert, corner);
  return true;
}

// One piece of the quad between fractions of its width and height, positions and texture coordinates alike.
void SetPiece(Vector3* xy, Vector3* uv, const Vector4& v, const Vector4& t, float fx0, float fx1, float fy0, float fy1) {
  // Writes the x and y of four corners in the order AddQuad expects. The whole quad is rebuilt
  // from v and t, which matters because the radial cut before it has moved the corners of the
  // previous piece.
  xy[0].x = xy[1].x = Lerp(v.x, v.z, fx0);
  xy[2].x = xy[3].x = Lerp(v.x, v.z, fx1);
  xy[0].y = xy[3].y = Lerp(v.y, v.w, fy0);
  xy[1].y = xy[2].y = Lerp(v.y, v.w, fy1);
  uv[0].x = uv[1].x = Lerp(t.x, t.z, fx0);
  uv[2].x = uv[3].x = Lerp(t.x, t.z, fx1);
  uv[0].y = uv[3].y = Lerp(t.y, t.w, fy0);
  uv[1].y = uv[2].y = Lerp(t.y, t.w, fy1);
}

void GenerateFilled(Image* self, Helper* vh, Statics* statics) {
  // Clearing comes before the early return, so an image with almost no fill ends with an empty
  // mesh instead of keeping old geometry.
  OrvexEngine_UI_VertexHelper_Clear(vh, nullptr);
  const float amount = self->m_FillAmount;
  if (amount < 0.001f) return;
  Vector4 v = DrawingDimensions(self, self->m_PreserveAspect);
  Sprite* sprite = ActiveSprite(self);
  Vector4 t = Alive(sprite) ? OuterUV(sprite) : Vector4{};
  const int32_t method = self->m_FillMethod, origin = self->m_FillOrigin;
  // A linear fill shortens the rectangle and its texture coordinates by the same fraction. With
  // amount 0.25 and origin 0, the right side moves to a quarter of the width; origin 1 keeps the
  // right side and moves the left one.
  if (method == kHorizontal) {
    const float fill = (t.z - t.x) * amount;
    if (origin == 1) {
      v.x = v.z - (v.z - v.x) * amount;
      t.x = t.z - fill;
    } else {
      v.z = v.x + (v.z - v.x) * amount;
      t.z = t.x + fill;
    }
  } else if (method == kVertical) {
    const float fill = (t.w - t.y) * amount;
    if (origin == 1) {
      v.y = v.w - (v.w - v.y) * amount;
      t.y = t.w - fill;
    } else {
      v.w = v.y + (v.w - v.y) * amount;
      t.w = t.y + fill;
    }
  }
  // Shared static scratch, like the arrays of the sliced image: valid for this call only, and
  // refilled for each radial piece.
  auto* xy = static_cast<Vector3*>(TravikArrayElements(statics->s_Xy));
  auto* uv = static_cast<Vector3*>(TravikArrayElements(statics->s_Uv));
  xy[0] = {v.x, v.y, 0.0f};
  xy[1] = {v.x, v.w, 0.0f};
  xy[2] = {v.z, v.w, 0.0f};
  xy[3] = {v.z, v.y, 0.0f};
  uv[0] = {t.x, t.y, 0.0f};
  uv[1] = {t.x, t.w, 0.0f};
  uv[2] = {t.z, t.w, 0.0f};
  uv[3] = {t.z, t.y, 0.0f};

  const OrvexEngine_Color32_t colour = VertexColour(self);
  const bool clockwise = self->m_FillClockwise;
  // A linear fill has already been cut above, and a full amount needs no cut whatever the method,
  // so both go out as one quad.
  if (amount >= 1.0f || method == kHorizontal || method == kVertical) {
    AddQuad(vh, xy, colour, uv);
    return;
  }
  if (method == kRadial90) {
    // The whole quad is a single quarter turn here, and the origin is directly the index of the
    // pivot corner.
    if (RadialCut(xy, uv, amount, clockwise, origin)) AddQuad(vh, xy, colour, uv);
    return;
  }
  if (method == kRadial180) {
    for (int side = 0; side < 2; ++side) {
      // Origins 2 and 3 swap the halves, so that side 0 remains the first half of a clockwise
      // sweep seen from the opposite edge.
      const int even = origin > 1 ? 1 : 0;
      float fx0, fx1, fy0, fy1;
      if (origin == 0 || origin == 2) {
        fy0 = 0.0f;
        fy1 = 1.0f;
        fx0 = side == even ? 0.0f : 0.5f;
        fx1 = side == even ? 0.5f : 1.0f;
      } else {
        fx0 = 0.0f;
        fx1 = 1.0f;
        fy0 = side == even ? 0.5f : 0.0f;
        fy1 = side == even ? 1.0f : 0.5f;
      }
      SetPiece(xy, uv, v, t, fx0, fx1, fy0, fy1);
      // The amount is spread over two quarter turns. At 0.75 clockwise, side 0 gets 1.5, clamped
      // to 1, and side 1 gets 0.5. With origin 0 the pivots are corner 3 of the left half and
      // corner 0 of the right half, which are both the middle of the bottom edge.
      const float fill = Clamp01(clockwise ? amount * 2.0f - static_cast<float>(side) : amount * 2.0f - static_cast<float>(1 - side));
      if (RadialCut(xy, uv, fill, clockwise, (side + origin + 3) % 4)) AddQuad(vh, xy, colour, uv);
    }
    return;
  }
  if (method == kRadial360) {
    for (int corner = 0; corner < 4; ++corner) {
      // Piece 0 is the lower left quarter, then upper left, upper right and lower right, the same
      // clockwise order as a quad's corners.
      const float fx0 = corner < 2 ? 0.0f : 0.5f, fx1 = corner < 2 ? 0.5f : 1.0f;
      const float fy0 = (corner == 0 || corner == 3) ? 0.0f : 0.5f, fy1 = (corner == 0 || corner == 3) ? 0.5f : 1.0f;
      SetPiece(xy, uv, v, t, fx0, fx1, fy0, fy1);
      const int turned = (corner + origin) % 4;
      // The piece's place in the sweep: the origin shifts which quarter comes first, and a
      // counterclockwise sweep counts backwards. At amount 0.625 clockwise from origin 0, the
      // fills are 1, 1, 0.5 and 0, and the last quarter is not drawn.
      const float k = static_cast<float>(clockwise ? turned : 3 - turned);
      const float fill = Clamp01(amount * 4.0f - k);
      // The corner opposite the piece's own index is the one touching the centre of the image, so
      // all four quarters turn about the same point.
      if (RadialCut(xy, uv, fill, clockwise, (corner + 2) % 4)) AddQuad(vh, xy, colour, uv);
    }
  }
  // Any other method draws nothing short of a full amount.
}

float LayoutSize(Image* self, bool horizontal) {
  Sprite* sprite = ActiveSprite(self);
  if (!Alive(sprite)) return 0.0f;
  const float ppu = OrvexEngine_UI_Image_get_pixelsPerUnit(self, nullptr);
  // Sliced and tiled images can stretch or repeat their middle, so they ask for the sprite's
  // minimum size; the other types ask for its full size. Both are pixels divided by the density.
  if (self->m_Type == kSliced || self->m_Type == kTiled) {
    const Vector2 min = OrvexEngine_Sprites_DataUtility_GetMinSize(nullptr, sprite, nullptr);
    return (horizontal ? min.x : min.y) / ppu;
  }
  const Rect r = SpriteRect(sprite);
  return (horizontal ? r.m_Width : r.m_Height) / ppu;
}

// A point of the image's rectangle (from its lower left corner) in pixels of the assigned sprite: the
// borders keep their size, the middle is stretched back (sliced) or wrapped (tiled).
Vector2 MapCoordinate(Image* self, Vector2 local, const Rect& rect) {
  // Reads the assigned sprite without testing it, so the caller must have checked that it is
  // alive. The density used below comes from the same sprite.
  Sprite* sprite = self->m_Sprite;
  const Rect spriteRect = SpriteRect(sprite);
  if (self->m_Type == kSimple || self->m_Type == kFilled)
    return Vector2{local.x * spriteRect.m_Width / rect.m_Width, local.y * spriteRect.m_Height / rect.m_Height};
  const Vector4 rawBorder = Border(sprite);
  const Vector4 adjusted = AdjustedBorders(Divided(rawBorder, OrvexEngine_UI_Image_get_pixelsPerUnit(self, nullptr)), rect);
  // Both vectors are read as four floats so that one loop serves both axes: index i is the near
  // border and i + 2 the far one.
  const float* border = &rawBorder.x;
  const float* adjustedBorder = &adjusted.x;
  const float rectSize[2] = {rect.m_Width, rect.m_Height};
  const float spriteSize[2] = {spriteRect.m_Width, spriteRect.m_Height};
  float* point = &local.x;
  for (int i = 0; i < 2; ++i) {
    if (point[i] <= adjustedBorder[i]) continue;
    // In the far border the distance to the far end is what counts. With a rectangle 200 wide and
    // a sprite of 64, point 195 becomes 195 - 136 = 59, still 5 short of the end.
    if (rectSize[i] - point[i] <= adjustedBorder[i + 2]) {
      point[i] -= rectSize[i] - spriteSize[i];
      continue;
    }
    if (self->m_Type == kSliced) {
      const float low = adjustedBorder[i], high = rectSize[i] - adjustedBorder[i + 2];
      // With borders of 10, a 200 wide rectangle and a 64 pixel sprite, point 100 lies halfway
      // between 10 and 190 and maps to halfway between 10 and 54, which is 32. When the middle has
      // no width, t is set to 0 to avoid dividing by zero.
      const float t = low == high ? 0.0f : Clamp01((point[i] - low) / (high - low));
      point[i] = Lerp(border[i], spriteSize[i] - border[i + 2], t);
    } else {
      // With the same numbers the tile is 44 long: point 100 is 90 past the border, two whole
      // tiles are taken off to leave 2, and adding the border back gives 12.
      const float length = spriteSize[i] - border[i] - border[i + 2];
      const float value = point[i] - adjustedBorder[i];
      point[i] = value - std::floor(value / length) * length + border[i];
    }
  }
  return local;
}

}  // namespace

void OrvexEngine_UI_Image_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_UI_Image_cctor_ResolveUsages();
  // Takes the fields straight from its own class and not through ImageStatics, which would ask the
  // runtime to run this same constructor.
  auto* statics = static_cast<Statics*>(method->klass->staticFields);
  // Four entries in each array match the indices 0 to 3 used by the generators, which write
  // through raw element pointers without a bounds check.
  statics->s_VertScratch = travik_array_new(OrvexEngine_UI_Image_cctor_use_vector2Class, 4);
  statics->s_UVScratch = travik_array_new(OrvexEngine_UI_Image_cctor_use_vector2Class, 4);
  statics->s_Xy = travik_array_new(OrvexEngine_UI_Image_cctor_use_vector3Class, 4);
  statics->s_Uv = travik_array_new(OrvexEngine_UI_Image_cctor_use_vector3Class, 4);
}

void OrvexEngine_UI_Image_ctor(Image* self, const MethodInfo*) {
  Checked(self);
  self->m_Type = kSimple;
  self->m_PreserveAspect = false;
  self->m_FillCenter = true;
  self->m_FillMethod = kRadial360;
  self->m_FillAmount = 1.0f;
  self->m_FillClockwise = true;
  self->m_FillOrigin = 0;
  // A threshold of 1 makes the hit test accept any point before it touches the texture, so reading
  // texels is something an image has to opt into.
  self->m_AlphaHitThreshold = 1.0f;
  OrvexEngine_UI_MaskableGraphic_ctor(self, nullptr);
  OrvexEngine_UI_Graphic_set_useLegacyMeshGeneration(self, false, nullptr);
}

Sprite* OrvexEngine_UI_Image_get_sprite(Image* self, const MethodInfo*) { return Checked(self)->m_Sprite; }
void OrvexEngine_UI_Image_set_sprite(Image* self, Sprite* value, const MethodInfo*) {
  // Assigning the same sprite costs no rebuild. A different one changes the texture and the layout
  // size as well as the vertices, hence SetAllDirty and not just the vertices.
  if (SameObject(Checked(self)->m_Sprite, value)) return;
  self->m_Sprite = value;
  GRAPHIC_VIRTUAL(void, self, "SetAllDirty", 0);
}

// Returns the sprite being shown, so without a live override it gives the assigned sprite and not
// null. The setter compares with the raw field instead.
Sprite* OrvexEngine_UI_Image_get_overrideSprite(Image* self, const MethodInfo*) { return ActiveSprite(self); }
void OrvexEngine_UI_Image_set_overrideSprite(Image* self, Sprite* value, const MethodInfo*) {
  if (SameObject(Checked(self)->m_OverrideSprite, value)) return;
  self->m_OverrideSprite = value;
  GRAPHIC_VIRTUAL(void, self, "SetAllDirty", 0);
}

namespace {

// The field is passed by reference, so the comparison, the store and the dirty call stay together
// in one place. An equal value returns early and causes no rebuild.
template <class T>
void SetVertexProperty(Image* self, T& field, T value) {
  if (field == value) return;
  field = value;
  GRAPHIC_VIRTUAL(void, self, "SetVerticesDirty", 0);
}

}  // namespace

int32_t OrvexEngine_UI_Image_get_type(Image* self, const MethodInfo*) { return Checked(self)->m_Type; }
void OrvexEngine_UI_Image_set_type(Image* self, int32_t value, const MethodInfo*) { SetVertexProperty(Checked(self), self->m_Type, value); }
bool OrvexEngine_UI_Image_get_preserveAspect(Image* self, const MethodInfo*) { return Checked(self)->m_PreserveAspect; }
void OrvexEngine_UI_Image_set_preserveAspect(Image* self, bool value, const MethodInfo*) {
  SetVertexProperty(Checked(self), self->m_PreserveAspect, value);
}
bool OrvexEngine_UI_Image_get_fillCenter(Image* self, const MethodInfo*) { return Checked(self)->m_FillCenter; }
void OrvexEngine_UI_Image_set_fillCenter(Image* self, bool value, const MethodInfo*) { SetVertexProperty(Checked(self), self->m_FillCenter, value); }
int32_t OrvexEngine_UI_Image_get_fillMethod(Image* self, const MethodInfo*) { return Checked(self)->m_FillMethod; }
// The origins of one method mean other places under another, so a new method starts from origin 0.
void OrvexEngine_UI_Image_set_fillMethod(Image* self, int32_t value, const MethodInfo*) {
  // Setting the current method again keeps the origin; only a real change resets it. That extra
  // reset is why this setter does not go through SetVertexProperty.
  if (Checked(self)->m_FillMethod == value) return;
  self->m_FillMethod = value;
  GRAPHIC_VIRTUAL(void, self, "SetVerticesDirty", 0);
  self->m_FillOrigin = 0;
}
float OrvexEngine_UI_Image_get_fillAmount(Image* self, const MethodInfo*) { return Checked(self)->m_FillAmount; }
void OrvexEngine_UI_Image_set_fillAmount(Image* self, float value, const MethodInfo*) {
  // Clamping comes before the comparison, so setting 1.5 on a full image counts as no change.
  SetVertexProperty(Checked(self), self->m_FillAmount, Clamp01(value));
}
bool OrvexEngine_UI_Image_get_fillClockwise(Image* self, const MethodInfo*) { return Checked(self)->m_FillClockwise; }
void OrvexEngine_UI_Image_set_fillClockwise(Image* self, bool value, const MethodInfo*) {
  SetVertexProperty(Checked(self), self->m_FillClockwise, value);
}
int32_t OrvexEngine_UI_Image_get_fillOrigin(Image* self, const MethodInfo*) { return Checked(self)->m_FillOrigin; }
void OrvexEngine_UI_Image_set_fillOrigin(Image* self, int32_t value, const MethodInfo*) { SetVertexProperty(Checked(self), self->m_FillOrigin, value); }
float OrvexEngine_UI_Image_get_alphaHitThreshold(Image* self, const MethodInfo*) { return Checked(self)->m_AlphaHitThreshold; }
// Nothing is marked dirty, because the threshold affects the hit test and not the mesh.
void OrvexEngine_UI_Image_set_alphaHitThreshold(Image* self, float value, const MethodInfo*) { Checked(self)->m_AlphaHitThreshold = value; }

OrvexEngine_Texture_o* OrvexEngine_UI_Image_get_mainTexture(Image* self, const MethodInfo*) {
  Sprite* sprite = ActiveSprite(self);
  // The shown sprite's texture comes first, then the material's main texture, then the base
  // graphic's. The material is asked for through the virtual getter, so a derived class can supply
  // its own.
  if (Alive(sprite)) return reinterpret_cast<OrvexEngine_Texture_o*>(OrvexEngine_Sprite_get_texture(sprite, nullptr));
  if (OrvexEngine_Material_o* material = GRAPHIC_VIRTUAL(OrvexEngine_Material_o*, self, "get_material", 0); Alive(material)) {
    if (OrvexEngine_Texture_o* texture = OrvexEngine_Material_get_mainTexture(material, nullptr); Alive(texture)) return texture;
  }
  return OrvexEngine_UI_Graphic_get_mainTexture(self, nullptr);
}

bool OrvexEngine_UI_Image_get_hasBorder(Image* self, const MethodInfo*) {
  Sprite* sprite = ActiveSprite(self);
  if (!Alive(sprite)) return false;
  const Vector4 b = Border(sprite);
  // The sum of squares is above zero as soon as one border is non-zero, so a sprite with a border
  // on a single side still counts as sliceable.
  return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

// The assigned sprite's, even while an override is shown, against the canvas's reference.
float OrvexEngine_UI_Image_get_pixelsPerUnit(Image* self, const MethodInfo*) {
  const float spritePixels = Alive(Checked(self)->m_Sprite) ? OrvexEngine_Sprite_get_pixelsPerUnit(self->m_Sprite, nullptr) : kDefaultPixelsPerUnit;
  OrvexEngine_Canvas_o* canvas = OrvexEngine_UI_Graphic_get_canvas(self, nullptr);
  const float reference = Alive(canvas) ? OrvexEngine_Canvas_get_referencePixelsPerUnit(canvas, nullptr) : kDefaultPixelsPerUnit;
  // A ratio rather than a plain density: 200 for the sprite against a reference of 100 gives 2,
  // and a 64 pixel sprite then measures 32 units.
  return spritePixels / reference;
}

void OrvexEngine_UI_Image_OnBeforeSerialize(Image*, const MethodInfo*) {}

// Stored data may hold an origin the method has no place for, or an amount past the ends.
void OrvexEngine_UI_Image_OnAfterDeserialize(Image* self, const MethodInfo*) {
  Checked(self);
  // The checks run from the strictest case on: an origin of 3 is reset to 0 for a horizontal or
  // vertical fill but kept for a radial one, where 3 is the last valid place.
  if (self->m_FillOrigin < 0) self->m_FillOrigin = 0;
  else if ((self->m_FillMethod == kHorizontal || self->m_FillMethod == kVertical) && self->m_FillOrigin > 1) self->m_FillOrigin = 0;
  else if (self->m_FillOrigin > 3) self->m_FillOrigin = 0;
  self->m_FillAmount = Clamp01(self->m_FillAmount);
}

void OrvexEngine_UI_Image_OnPopulateMesh(Image* self, Helper* toFill, const MethodInfo*) {
  OrvexEngine_UI_Image_OnPopulateMesh_ResolveUsages();
  Checked(toFill);
  // Without a live sprite the base class builds the mesh. Past this point the generators can count
  // on a live shown sprite, and DrawingDimensions on having a size to divide by.
  if (!Alive(ActiveSprite(self))) {
    OrvexEngine_UI_Graphic_OnPopulateMesh(self, toFill, nullptr);
    return;
  }
  Statics* statics = ImageStatics(OrvexEngine_UI_Image_OnPopulateMesh_use_imageClass);
  switch (self->m_Type) {
    // Only the simple and filled types take m_PreserveAspect into account; sliced and tiled images
    // use the rectangle's full size.
    case kSimple: GenerateSimple(self, toFill, self->m_PreserveAspect); break;
    case kSliced: GenerateSliced(self, toFill, statics); break;
    case kTiled: GenerateTiled(self, toFill); break;
    case kFilled: GenerateFilled(self, toFill, statics); break;
    default: break;
  }
}

void OrvexEngine_UI_Image_SetNativeSize(Image* self, const MethodInfo*) {
  Sprite* sprite = ActiveSprite(self);
  if (!Alive(sprite)) return;
  const float ppu = OrvexEngine_UI_Image_get_pixelsPerUnit(self, nullptr);
  const Rect r = SpriteRect(sprite);
  OrvexEngine_RectTransform_o* rect = Checked(OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr));
  // Bringing the anchors together makes sizeDelta the size itself, and not a difference from the
  // distance between the anchors. A 64 by 32 sprite at a ratio of 2 then becomes 32 by 16.
  OrvexEngine_RectTransform_set_anchorMax(rect, OrvexEngine_RectTransform_get_anchorMin(rect, nullptr), nullptr);
  OrvexEngine_RectTransform_set_sizeDelta(rect, Vector2{r.m_Width / ppu, r.m_Height / ppu}, nullptr);
  GRAPHIC_VIRTUAL(void, self, "SetAllDirty", 0);
}

// Nothing is gathered in advance: the preferred sizes are worked out by LayoutSize whenever they
// are read.
void OrvexEngine_UI_Image_CalculateLayoutInputHorizontal(Image*, const MethodInfo*) {}
void OrvexEngine_UI_Image_CalculateLayoutInputVertical(Image*, const MethodInfo*) {}
float OrvexEngine_UI_Image_get_minWidth(Image*, const MethodInfo*) { return 0.0f; }
float OrvexEngine_UI_Image_get_preferredWidth(Image* self, const MethodInfo*) { return LayoutSize(self, true); }
float OrvexEngine_UI_Image_get_flexibleWidth(Image*, const MethodInfo*) { return -1.0f; }
float OrvexEngine_UI_Image_get_minHeight(Image*, const MethodInfo*) { return 0.0f; }
float OrvexEngine_UI_Image_get_preferredHeight(Image* self, const MethodInfo*) { return LayoutSize(self, false); }
float OrvexEngine_UI_Image_get_flexibleHeight(Image*, const MethodInfo*) { return -1.0f; }
int32_t OrvexEngine_UI_Image_get_layoutPriority(Image*, const MethodInfo*) { return 0; }

// A texture whose pixels cannot be read counts the image as hit, after saying why; other errors pass.
// Without an assigned sprite the mapping to sprite pixels has nothing to read, so that counts as hit too.
bool OrvexEngine_UI_Image_IsRaycastLocationValid(Image* self, Vector2 screenPoint, OrvexEngine_Camera_o* eventCamera, const MethodInfo*) {
  OrvexEngine_UI_Image_IsRaycastLocationValid_ResolveUsages();
  if (Checked(self)->m_AlphaHitThreshold >= 1.0f) return true;
  Sprite* sprite = ActiveSprite(self);
  // Both sprites are needed: the mapping reads the assigned one, and the texel comes from the one
  // being shown.
  if (!Alive(sprite) || !Alive(self->m_Sprite)) return true;
  OrvexEngine_RectTransform_o* rectTransform = Checked(OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr));
  Vector2 local{0.0f, 0.0f};
  OrvexEngine_RectTransformUtility_ScreenPointToLocalPointInRectangle(nullptr, rectTransform, screenPoint, eventCamera, &local, nullptr);
  const Rect rect = OrvexEngine_UI_Graphic_GetPixelAdjustedRect(self, nullptr);
  const Vector2 pivot = OrvexEngine_RectTransform_get_pivot(rectTransform, nullptr);
  // The local point is measured from the pivot, while MapCoordinate expects it from the lower left
  // corner. With a width of 200 and a pivot of 0.5, a point at -100 becomes 0.
  local.x += pivot.x * rect.m_Width;
  local.y += pivot.y * rect.m_Height;
  local = MapCoordinate(self, local, rect);

  const Rect spriteRect = OrvexEngine_Sprite_get_textureRect(sprite, nullptr);
  OrvexEngine_Texture2D_o* texture = Checked(OrvexEngine_Sprite_get_texture(sprite, nullptr));
  // The point becomes a fraction of the sprite's area, then a place in the whole texture. For an
  // area starting at 128 and 64 wide in a 512 wide texture, pixel 16 gives 0.25, then 144, then u
  // = 0.28125.
  const Vector2 normalised{local.x / spriteRect.m_Width, local.y / spriteRect.m_Height};
  const float u = Lerp(spriteRect.m_XMin, spriteRect.m_XMin + spriteRect.m_Width, normalised.x) /
                  static_cast<float>(OrvexEngine_Texture_get_width(texture, nullptr));
  const float v = Lerp(spriteRect.m_YMin, spriteRect.m_YMin + spriteRect.m_Height, normalised.y) /
                  static_cast<float>(OrvexEngine_Texture_get_height(texture, nullptr));
  try {
    // The comparison includes the threshold itself, so a threshold of 0 accepts fully transparent
    // texels too.
    return OrvexEngine_Texture2D_GetPixelBilinear(texture, u, v, nullptr).a >= self->m_AlphaHitThreshold;
  } catch (const TravikExceptionWrapper& thrown) {
    auto* exception = reinterpret_cast<System_Exception_o*>(thrown.exception);
    if (!orvex_engine::IsAssignableInstance(reinterpret_cast<TravikObject*>(exception), OrvexEngine_UI_Image_IsRaycastLocationValid_use_exceptionClass))
      throw;
    TravikString* text = System_String_Concat(nullptr, OrvexEngine_UI_Image_IsRaycastLocationValid_use_opening, exception->message, nullptr);
    text = System_String_Concat(nullptr, text, OrvexEngine_UI_Image_IsRaycastLocationValid_use_closing, nullptr);
    // The image is passed along as the context object, so the logged error can be traced to the
    // element that caused it.
    OrvexEngine_Debug_LogError_Context(nullptr, reinterpret_cast<TravikObject*>(text), AsEngineObject(self), nullptr);
    return true;
  }
}
