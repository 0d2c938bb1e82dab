// "Sprite": name, shape <texture file> <texture local ID> <x> <y> <width> <height> <pivot x> <pivot y>
// <pixels per unit> [<left> <bottom> <right> <top>] (the rectangle in texels of a Texture2D described before
// it, the pivot as a fraction of the rectangle, and the border in texels, none when left out: a
// full-rectangle sprite mesh).
// "SpriteRenderer": gameObject <file> <local ID> (first), material <file> <local ID> (repeated: one slot
// each, in order), sprite <file> <local ID>, color <r> <g> <b> <a> (numbers from 0 to 1), flipX and flipY
// (0 or 1), enabled (0 or 1).
#include <string>

#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace sprite_builders {
namespace {

bool ParseNumbers(const Property& property, BuildContext& context, size_t first, size_t count, float* out) {
  for (size_t i = 0; i < count; ++i)
    if (!ParseFloat(property, context, first + i, &out[i])) return false;
  return true;
}

bool ApplySprite(Object& object, const Property& property, BuildContext& context) {
  auto& sprite = static_cast<Sprite&>(object);
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    sprite.SetName(property.values[0].c_str());
    return true;
  }
  if (property.key == "shape") {
    if (property.values.size() != 9 && property.values.size() != 13) {
      context.Error(property.line,
                    "'shape' takes a texture (file and local ID), a rectangle, a pivot, the pixels per unit and maybe a border");
      return false;
    }
    Property texture = property;
    texture.values.assign(property.values.begin(), property.values.begin() + 2);
    Texture2D* found = ReferencedObject<Texture2D>(texture, context, "Texture2D");
    float numbers[11] = {};
    if (found == nullptr || !ParseNumbers(property, context, 2, property.values.size() - 2, numbers)) return false;
    if (numbers[2] <= 0 || numbers[3] <= 0 || numbers[6] <= 0) {
      context.Error(property.line, "'shape' needs a positive width, height and pixels per unit");
      return false;
    }
    if (numbers[7] < 0 || numbers[8] < 0 || numbers[9] < 0 || numbers[10] < 0) {
      context.Error(property.line, "'shape' needs a border of 0 or more");
      return false;
    }
    sprite.Initialize(found, Rectf(numbers[0], numbers[1], numbers[2], numbers[3]), Vector2f(numbers[4], numbers[5]), 0, 0,
                      Vector4f(numbers[7], numbers[8], numbers[9], numbers[10]), false, numbers[6]);
    return true;
  }
  context.Error(property.line, "Sprite has no property '" + property.key + "'");
  return false;
}

bool ApplyRenderer(Object& object, const Property& property, BuildContext& context) {
  auto& renderer = static_cast<SpriteRenderer&>(object);
  if (property.key == "gameObject") return AttachComponent(renderer, property, context);
  if (property.key == "material" || property.key == "sprite") {
    Object* target = property.key == "material" ? static_cast<Object*>(ReferencedObject<Material>(property, context, "Material"))
                                                : static_cast<Object*>(ReferencedObject<Sprite>(property, context, "Sprite"));
    if (target == nullptr) return false;
    if (property.key == "sprite") {
      renderer.SetSprite(target->GetInstanceID());
      return true;
    }
    const int32_t slot = renderer.GetMaterialCount();
    renderer.SetMaterialCount(slot + 1);
    renderer.SetMaterial(target->GetInstanceID(), slot);
    return true;
  }
  if (property.key == "color") {
    float rgba[4];
    if (property.values.size() != 4) {
      context.Error(property.line, "'color' takes four numbers");
      return false;
    }
    if (!ParseNumbers(property, context, 0, 4, rgba)) return false;
    renderer.SetColor(ColorRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]));
    return true;
  }
  if (property.key == "flipX" || property.key == "flipY" || property.key == "enabled") {
    int64_t flag = 0;
    if (!ParseInteger(property, context, 0, 1, &flag)) return false;
    if (property.key == "flipX") renderer.SetFlipX(flag != 0);
    if (property.key == "flipY") renderer.SetFlipY(flag != 0);
    if (property.key == "enabled") renderer.SetEnabled(flag != 0);
    return true;
  }
  context.Error(property.line, "SpriteRenderer has no property '" + property.key + "'");
  return false;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kSprite{"Sprite", kClassIDSprite, &ApplySprite, &Prepare};
const ClassBuilderRegistrar kSpriteRegistrar(kSprite);
const ClassBuilder kSpriteRenderer{"SpriteRenderer", kClassIDSpriteRenderer, &ApplyRenderer, &Prepare};
const ClassBuilderRegistrar kSpriteRendererRegistrar(kSpriteRenderer);

}  // namespace
}  // namespace sprite_builders
}  // namespace databuilder
