// The typed equality of the selectable controls' value records (colour set, navigation, sprite set),
// which the controls' property setters compare a new record by.
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"

namespace {

template <class A, class B>
bool SameNeighbour(A* a, B* b) {
  return OrvexEngine_Object_op_Equality(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(a), reinterpret_cast<OrvexEngine_Object_o*>(b), nullptr);
}

bool SameColor(OrvexEngine_Color_t a, OrvexEngine_Color_t b) { return OrvexEngine_Color_op_Equality(nullptr, a, b, nullptr); }

}  // namespace

// Colours by the colour's own equality, which allows the least rounding difference; the two numbers
// exactly, so a NaN multiplier or duration never equals.
bool OrvexEngine_UI_ColorBlock_Equals(OrvexEngine_UI_ColorBlock_t* self, OrvexEngine_UI_ColorBlock_t other, const MethodInfo*) {
  return SameColor(self->m_NormalColor, other.m_NormalColor) && SameColor(self->m_HighlightedColor, other.m_HighlightedColor) &&
         SameColor(self->m_PressedColor, other.m_PressedColor) && SameColor(self->m_DisabledColor, other.m_DisabledColor) &&
         self->m_ColorMultiplier == other.m_ColorMultiplier && self->m_FadeDuration == other.m_FadeDuration;
}

// Neighbours by the engine rule: a destroyed neighbour equals none.
bool OrvexEngine_UI_Navigation_Equals(OrvexEngine_UI_Navigation_t* self, OrvexEngine_UI_Navigation_t other, const MethodInfo*) {
  return self->m_Mode == other.m_Mode && SameNeighbour(self->m_SelectOnUp, other.m_SelectOnUp) &&
         SameNeighbour(self->m_SelectOnDown, other.m_SelectOnDown) && SameNeighbour(self->m_SelectOnLeft, other.m_SelectOnLeft) &&
         SameNeighbour(self->m_SelectOnRight, other.m_SelectOnRight);
}

bool OrvexEngine_UI_SpriteState_Equals(OrvexEngine_UI_SpriteState_t* self, OrvexEngine_UI_SpriteState_t other, const MethodInfo*) {
  auto sprite = [](OrvexEngine_Sprite_o* s) { return reinterpret_cast<OrvexEngine_Object_o*>(s); };
  return SameNeighbour(sprite(self->m_HighlightedSprite), sprite(other.m_HighlightedSprite)) &&
         SameNeighbour(sprite(self->m_PressedSprite), sprite(other.m_PressedSprite)) &&
         SameNeighbour(sprite(self->m_DisabledSprite), sprite(other.m_DisabledSprite));
}
