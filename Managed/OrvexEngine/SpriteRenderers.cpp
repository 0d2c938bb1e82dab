// SpriteRenderer: the sprite and colour properties go through the internal calls (the colour by reference).
#include "OrvexEngine.h"
#include "TravikApi.h"

OrvexEngine_Sprite_o* OrvexEngine_SpriteRenderer_get_sprite(OrvexEngine_SpriteRenderer_o* self, const MethodInfo*) {
  return OrvexEngine_SpriteRenderer_GetSprite_INTERNAL(self, nullptr);
}

void OrvexEngine_SpriteRenderer_set_sprite(OrvexEngine_SpriteRenderer_o* self, OrvexEngine_Sprite_o* value, const MethodInfo*) {
  OrvexEngine_SpriteRenderer_SetSprite_INTERNAL(self, value, nullptr);
}

OrvexEngine_Color_t OrvexEngine_SpriteRenderer_get_color(OrvexEngine_SpriteRenderer_o* self, const MethodInfo*) {
  OrvexEngine_Color_t value;
  OrvexEngine_SpriteRenderer_INTERNAL_get_color(self, &value, nullptr);
  return value;
}

void OrvexEngine_SpriteRenderer_set_color(OrvexEngine_SpriteRenderer_o* self, OrvexEngine_Color_t value, const MethodInfo*) {
  OrvexEngine_SpriteRenderer_INTERNAL_set_color(self, &value, nullptr);
}
