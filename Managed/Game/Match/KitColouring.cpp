// Kit colours on a body's three kit materials, a texture that slides between its halves now and then, and
// a marker kept flat on the ground under its object.
#include <algorithm>

#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

// A keeper body with five materials or more carries one more before its kit.
constexpr uint32_t kKeeperExtraMaterials = 4;
constexpr float kScrollEnd = 0.5f;
constexpr float kFirstWait = 1.0f;
constexpr float kLaterWait = 3.0f;
constexpr float kGroundMarkerHeight = 0.1f;
constexpr float kGroundMarkerTilt = 90.0f;

}  // namespace

void Game_Match_KitColouring_SetMaterialColours(TravikObject*, Game_Shell_CharacterRig_o* rig, bool keeper, Colour first,
                                                Colour second, Colour third, const MethodInfo*) {
  TravikArray* materials = OrvexEngine_Renderer_get_materials(Checked(Checked(rig)->Renderer), nullptr);
  Checked(materials);
  const uint32_t base = keeper && materials->length > kKeeperExtraMaterials ? 2 : 1;
  // Black is "no colour": greys in its place.
  if (SameColour(second, Black())) second = Colour{0.3f, 0.3f, 0.3f, 1};
  if (SameColour(first, Black())) first = Colour{0.2f, 0.2f, 0.2f, 1};
  if (SameColour(third, Black())) third = Colour{0.3f, 0.3f, 0.3f, 1};
  if (materials->length < base + 3) travik::vm::Exception::RaiseIndexOutOfRangeException();
  auto** slots = static_cast<OrvexEngine_Material_o**>(TravikArrayElements(materials));
  OrvexEngine_Material_set_color(Checked(slots[base]), second, nullptr);
  OrvexEngine_Material_set_color(Checked(slots[base + 1]), first, nullptr);
  OrvexEngine_Material_set_color(Checked(slots[base + 2]), third, nullptr);
}

void Game_Match_TextureScroller_ctor(Game_Match_TextureScroller_o* self, const MethodInfo*) {
  Checked(self);
  self->speed = 1.0f;
  self->waitTimer = kFirstWait;
  self->towardHalf = true;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Match_TextureScroller_Start(Game_Match_TextureScroller_o* self, const MethodInfo*) {
  Game_Match_TextureScroller_Start_ResolveUsages();
  Checked(self);
  self->offset = 0.0f;
  self->towardHalf = true;
  // The shared material: every object that uses it scrolls with it.
  auto* renderer = ComponentOf<OrvexEngine_Renderer_o>(self, Game_Match_TextureScroller_Start_use_rendererClass);
  self->material = OrvexEngine_Renderer_get_sharedMaterial(Checked(renderer), nullptr);
}

void Game_Match_TextureScroller_Update(Game_Match_TextureScroller_o* self, const MethodInfo*) {
  Checked(self);
  if (!self->scrolling) {
    // The wait runs in real time, also while the game is paused.
    self->waitTimer -= OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr);
    if (self->waitTimer < 0.0f) {
      self->waitTimer = kLaterWait;
      self->scrolling = true;
    }
    return;
  }
  const float step = OrvexEngine_Time_get_deltaTime(nullptr, nullptr) / self->speed;
  self->offset = self->towardHalf ? std::min(self->offset + step, kScrollEnd) : std::max(self->offset - step, 0.0f);
  OrvexEngine_Material_set_mainTextureOffset(Checked(self->material), V2{0.0f, self->offset}, nullptr);
  if (self->offset == kScrollEnd || self->offset == 0.0f) {
    self->towardHalf = !self->towardHalf;
    self->scrolling = false;
  }
}

void Game_Match_GroundMarker_Update(Game_Match_GroundMarker_o* self, const MethodInfo*) {
  OrvexEngine_Transform_o* own = TransformOf(Checked(self));
  const V3 p = PositionOf(own);
  OrvexEngine_Transform_set_position(Checked(self->marker), V3{p.x, kGroundMarkerHeight, p.z}, nullptr);
  // The rotation's y component taken as degrees: the marker's yaw stays within about a degree.
  const float r = OrvexEngine_Transform_get_rotation(own, nullptr).y;
  OrvexEngine_Transform_set_rotation(self->marker, OrvexEngine_Quaternion_Euler(nullptr, kGroundMarkerTilt, r, 0.0f, nullptr), nullptr);
}
