// "Texture2D": name; soft <width> <height> (1 to 256 each): an Alpha8 texture whose alpha falls from 1 at
// its centre to 0 at the edge of the inscribed circle, linearly with the distance (the default spot
// cookie of the built-in resource file is made so); frame <width> <height> <border> <r> <g> <b> <a> <r> <g>
// <b> <a> (1 to 256 each, the border up to half the smaller side: an RGBA32 texture whose texels within
// border of an edge have the first colour and the others the second, bytes each); filterMode (0 point, 1
// bilinear, 2 trilinear); pitch <width> <height> <world width> <world depth> <stripes> <r> <g> <b> <a> <r> <g>
// <b> <a> <r> <g> <b> <a> <line width> (texels 1 to 2048 each, world sizes and line width in world units,
// colours in bytes: a soccer pitch seen from above, texel rows along +z, mown in `stripes` bands across x
// of the first two colours, with the third colour's markings: see PitchMarkings.h); badge <size> <shape> <r>
// <g> <b> <a> <r> <g> <b> <a> (a square RGBA32 texture of 8 to 256 texels, colours in bytes, transparent
// outside the shape: see BadgeShape below). The texture keeps its pixels readable.
#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/PitchMarkings.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace texture2d_builder {
namespace {

bool ApplyFrame(Texture2D& texture, const Property& property, BuildContext& context) {
  if (property.values.size() != 11) {
    context.Error(property.line, "'frame' takes a width, a height, a border and two colours of four bytes");
    return false;
  }
  int64_t sizes[3];
  for (int i = 0; i < 3; ++i) {
    Property one{property.key, {property.values[static_cast<size_t>(i)]}, property.line};
    if (!ParseInteger(one, context, i < 2 ? 1 : 0, 256, &sizes[i])) return false;
  }
  const int width = static_cast<int>(sizes[0]), height = static_cast<int>(sizes[1]), border = static_cast<int>(sizes[2]);
  if (2 * border > std::min(width, height)) {
    context.Error(property.line, "'frame' needs a border of at most half the smaller side");
    return false;
  }
  uint8_t colours[2][4];
  for (int c = 0; c < 2; ++c) {
    Property one{property.key, std::vector<std::string>(property.values.begin() + 3 + 4 * c, property.values.begin() + 7 + 4 * c), property.line};
    if (!ParseColorBytes(one, context, colours[c])) return false;
  }
  if (!texture.InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr)) {
    context.Error(property.line, "the texture refused its size");
    return false;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool edge = x < border || y < border || x >= width - border || y >= height - border;
      const uint8_t* c = colours[edge ? 0 : 1];
      texture.SetPixel(0, x, y, ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f));
    }
  }
  texture.UpdateImageDataDontTouchMipmap();
  return true;
}

bool ApplyPitch(Texture2D& texture, const Property& property, BuildContext& context) {
  if (property.values.size() != 18) {
    context.Error(property.line,
                  "'pitch' takes a width, a height, a world width and depth, stripes, three colours of four bytes and a "
                  "line width");
    return false;
  }
  int64_t texels[2];
  for (int i = 0; i < 2; ++i) {
    Property one{property.key, {property.values[static_cast<size_t>(i)]}, property.line};
    if (!ParseInteger(one, context, 1, 2048, &texels[i])) return false;
  }
  PitchPicture picture;
  int64_t stripes;
  Property stripeCount{property.key, {property.values[4]}, property.line};
  if (!ParseFloat(property, context, 2, &picture.worldWidth) || !ParseFloat(property, context, 3, &picture.worldDepth) ||
      !ParseInteger(stripeCount, context, 1, 64, &stripes) || !ParseFloat(property, context, 17, &picture.lineWidth))
    return false;
  if (!(picture.worldWidth > 0.0f) || !(picture.worldDepth > 0.0f) || !(picture.lineWidth > 0.0f)) {
    context.Error(property.line, "'pitch' needs positive world sizes and line width");
    return false;
  }
  picture.stripes = static_cast<int>(stripes);
  uint8_t colours[3][4];
  for (int c = 0; c < 3; ++c) {
    Property one{property.key,
                 std::vector<std::string>(property.values.begin() + 5 + 4 * c, property.values.begin() + 9 + 4 * c),
                 property.line};
    if (!ParseColorBytes(one, context, colours[c])) return false;
  }
  const int width = static_cast<int>(texels[0]), height = static_cast<int>(texels[1]);
  if (!texture.InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr)) {
    context.Error(property.line, "the texture refused its size");
    return false;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float wx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * picture.worldWidth - 0.5f * picture.worldWidth;
      const float wz = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * picture.worldDepth - 0.5f * picture.worldDepth;
      const uint8_t* c = colours[static_cast<int>(PitchTexel(picture, wx, wz))];
      texture.SetPixel(0, x, y, ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f));
    }
  }
  texture.UpdateImageDataDontTouchMipmap();
  return true;
}

// Which colour a point of a badge takes, in units where the square spans -1 to 1 (y up): 0 outside, 1 the
// first colour, 2 the second. Shapes: 0 a shield (flat top, sides curving to a point below) whose upper
// half is the first colour and lower half the second, a band of the second colour along its rim; 1 a medal
// (a disc of the first colour inside a ring of the second); 2 a trophy (a cup over a stem and a base, the
// first colour, with a second-colour band across the cup); 3 an arrow up and 4 an arrow down (the first
// colour, a second-colour outline).
int BadgeShape(int shape, float x, float y) {
  const float ax = std::fabs(x);
  switch (shape) {
    case 0: {
      // Half-width at height y: 0.8 from the top down to y = -0.1, then closing to a point at y = -0.9.
      auto half = [](float h) { return h > 0.8f ? -1.0f : (h >= -0.1f ? 0.8f : 0.8f * std::sqrt(std::max(0.0f, 1.0f - ((-0.1f - h) / 0.8f) * ((-0.1f - h) / 0.8f)))); };
      const float w = half(y);
      if (w < 0.0f || ax > w || y < -0.9f) return 0;
      if (ax > w - 0.12f || y > 0.68f) return 2;
      return y >= 0.0f ? 1 : 2;
    }
    case 1: {
      const float r = std::sqrt(x * x + y * y);
      if (r > 0.9f) return 0;
      return r > 0.7f ? 2 : 1;
    }
    case 2: {
      if (y > 0.1f && y <= 0.8f && ax <= 0.25f + 0.4f * (y - 0.1f) / 0.7f) return y > 0.55f && y < 0.68f ? 2 : 1;
      if (y <= 0.1f && y > -0.55f && ax <= 0.12f) return 1;
      if (y <= -0.55f && y > -0.8f && ax <= 0.5f) return 1;
      return 0;
    }
    case 3:
    case 4: {
      const float h = shape == 3 ? y : -y;
      // A head (the triangle above h = 0) and a shaft below it.
      const bool head = h >= 0.0f && h <= 0.8f && ax <= 0.7f * (0.8f - h) / 0.8f;
      const bool shaft = h < 0.0f && h >= -0.8f && ax <= 0.25f;
      if (!head && !shaft) return 0;
      const bool inner = (h >= 0.1f && h <= 0.68f && ax <= 0.7f * (0.8f - h) / 0.8f - 0.12f) || (h < 0.1f && h >= -0.68f && ax <= 0.13f);
      return inner ? 1 : 2;
    }
    default:
      return 0;
  }
}

bool ApplyBadge(Texture2D& texture, const Property& property, BuildContext& context) {
  if (property.values.size() != 10) {
    context.Error(property.line, "'badge' takes a size, a shape and two colours of four bytes");
    return false;
  }
  int64_t size = 0, shape = 0;
  Property sizeValue{property.key, {property.values[0]}, property.line};
  Property shapeValue{property.key, {property.values[1]}, property.line};
  if (!ParseInteger(sizeValue, context, 8, 256, &size) || !ParseInteger(shapeValue, context, 0, 4, &shape)) return false;
  uint8_t colours[2][4];
  for (int c = 0; c < 2; ++c) {
    Property one{property.key, std::vector<std::string>(property.values.begin() + 2 + 4 * c, property.values.begin() + 6 + 4 * c), property.line};
    if (!ParseColorBytes(one, context, colours[c])) return false;
  }
  const int side = static_cast<int>(size);
  if (!texture.InitTexture(side, side, kTexFormatRGBA32, 0, 1, 1, nullptr)) {
    context.Error(property.line, "the texture refused its size");
    return false;
  }
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
      const int which = BadgeShape(static_cast<int>(shape), u, v);
      if (which == 0) {
        texture.SetPixel(0, x, y, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
        continue;
      }
      const uint8_t* c = colours[which - 1];
      texture.SetPixel(0, x, y, ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f));
    }
  }
  texture.UpdateImageDataDontTouchMipmap();
  return true;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& texture = static_cast<Texture2D&>(object);
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    texture.SetName(property.values[0].c_str());
    return true;
  }
  if (property.key == "filterMode") {
    int64_t mode = 0;
    if (!ParseInteger(property, context, 0, 2, &mode)) return false;
    texture.SetFilterMode(static_cast<int>(mode));
    return true;
  }
  if (property.key == "frame") return ApplyFrame(texture, property, context);
  if (property.key == "pitch") return ApplyPitch(texture, property, context);
  if (property.key == "badge") return ApplyBadge(texture, property, context);
  if (property.key != "soft") {
    context.Error(property.line, "Texture2D has no property '" + property.key + "'");
    return false;
  }
  if (property.values.size() != 2) {
    context.Error(property.line, "'soft' takes a width and a height");
    return false;
  }
  int64_t side[2];
  for (int i = 0; i < 2; ++i) {
    Property one{property.key, {property.values[static_cast<size_t>(i)]}, property.line};
    if (!ParseInteger(one, context, 1, 256, &side[i])) return false;
  }
  const int width = static_cast<int>(side[0]), height = static_cast<int>(side[1]);
  if (!texture.InitTexture(width, height, kTexFormatAlpha8, 0, 1, 1, nullptr)) {
    context.Error(property.line, "the texture refused its size");
    return false;
  }
  const float cx = 0.5f * static_cast<float>(width), cy = 0.5f * static_cast<float>(height);
  const float radius = std::min(cx, cy);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - cx) / radius, dy = (static_cast<float>(y) + 0.5f - cy) / radius;
      const float alpha = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      texture.SetPixel(0, x, y, ColorRGBAf(1.0f, 1.0f, 1.0f, alpha));
    }
  }
  texture.UpdateImageDataDontTouchMipmap();
  return true;
}

const ClassBuilder kTexture2D{"Texture2D", kClassIDTexture2D, &Apply};
const ClassBuilderRegistrar kTexture2DRegistrar(kTexture2D);

}  // namespace
}  // namespace texture2d_builder
}  // namespace databuilder
