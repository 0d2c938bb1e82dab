// The line-up: 22 copies of the player, each with one body, on two lines, the ball between them and the
// camera over them.
#include <cmath>
#include <vector>

#include "GameTestScripts.h"
#include "OrvexEngine.h"

namespace {

using V3 = OrvexEngine_Vector3_t;
using Q = OrvexEngine_Quaternion_t;

constexpr int kPlayers = 22;
// With places 0 to 10 centred on 5, x runs from -22.5 to 22.5.
constexpr float kSpacing = 4.5f;
constexpr float kLineZ = 7.0f;

OrvexEngine_Transform_o* TransformOf(OrvexEngine_GameObject_o* object) { return OrvexEngine_GameObject_get_transform(object, nullptr); }

// A turn of `degrees` about x then `yaw` about y.
Q Turn(float pitch, float yaw) {
  // A quaternion takes half angles, here in radians: pitch 0 and yaw 180 give about (0, 1, 0, 0).
  const float hp = pitch * 0.5f * 0.017453293f, hy = yaw * 0.5f * 0.017453293f;
  // q = yaw(y) * pitch(x)
  return Q{std::cos(hy) * std::sin(hp), std::sin(hy) * std::cos(hp), -std::sin(hy) * std::sin(hp), std::cos(hy) * std::cos(hp)};
}

// The name sought must not be null; an object without a name matches nothing. Equal lengths are
// checked first, so the loop stays inside both strings.
bool Named(void* object, TravikString* name) {
  TravikString* own = OrvexEngine_Object_get_name(static_cast<OrvexEngine_Object_o*>(object), nullptr);
  if (own == nullptr || own->length != name->length) return false;
  for (int32_t i = 0; i < name->length; ++i)
    if (TravikStringChars(own)[i] != TravikStringChars(name)[i]) return false;
  return true;
}

}  // namespace

void Game_Tests_Lineup_Start(Game_Tests_Lineup_o*, const MethodInfo*) {
  Game_Tests_Lineup_Start_ResolveUsages();
  OrvexEngine_GameObject_o* player = OrvexEngine_GameObject_Find(nullptr, Game_Tests_Lineup_Start_use_playerName, nullptr);
  // Each player keeps one body, the first (the outfield one), as the match's team set-up leaves him.
  OrvexEngine_Transform_o* root = TransformOf(player);
  // Gathered first and destroyed afterwards, since destroying a child during the walk would shift
  // the indexes still to be visited.
  std::vector<OrvexEngine_Transform_o*> bodies;
  for (int32_t i = 0; i < OrvexEngine_Transform_get_childCount(root, nullptr); ++i) {
    OrvexEngine_Transform_o* child = OrvexEngine_Transform_GetChild(root, i, nullptr);
    if (Named(child, Game_Tests_Lineup_Start_use_bodyName)) bodies.push_back(child);
  }
  // Starts at 1 to spare the first body. The removal is immediate because the player is cloned
  // further down in this same call, and bodies still waiting to be destroyed would be copied
  // along.
  for (size_t i = 1; i < bodies.size(); ++i)
    OrvexEngine_Object_DestroyImmediate_NoAssets(
        nullptr,
        reinterpret_cast<OrvexEngine_Object_o*>(
            OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(bodies[i]), nullptr)),
        nullptr);
  for (int i = 0; i < kPlayers; ++i) {
    // For i = 13, side is 1 and place is 2, so the copy stands at x = -13.5, z = 7, turned by 180
    // degrees.
    const int side = i < kPlayers / 2 ? 0 : 1;
    const int place = i % (kPlayers / 2);
    const V3 at{(static_cast<float>(place) - 5.0f) * kSpacing, 0.0f, side == 0 ? -kLineZ : kLineZ};
    const Q facing = Turn(0.0f, side == 0 ? 0.0f : 180.0f);
    OrvexEngine_GameObject_o* copy = player;
    // The player himself takes the first place, so 21 clones are made.
    if (i > 0)
      copy = reinterpret_cast<OrvexEngine_GameObject_o*>(OrvexEngine_Object_Instantiate(
          nullptr, reinterpret_cast<OrvexEngine_Object_o*>(player), at, facing, nullptr));
    // Needed for the player himself, who is not instantiated with a pose; for the clones it sets
    // the same pose again.
    OrvexEngine_Transform_set_position(TransformOf(copy), at, nullptr);
    OrvexEngine_Transform_set_rotation(TransformOf(copy), facing, nullptr);
  }
  OrvexEngine_GameObject_o* ball = OrvexEngine_GameObject_Find(nullptr, Game_Tests_Lineup_Start_use_ballName, nullptr);
  // x = -9 is the column of place 3, midway between the two lines.
  OrvexEngine_Transform_set_position(TransformOf(ball), V3{-9.0f, 0.25f, 0.0f}, nullptr);
  OrvexEngine_GameObject_o* holder = OrvexEngine_GameObject_Find(nullptr, Game_Tests_Lineup_Start_use_cameraName, nullptr);
  OrvexEngine_Transform_set_position(TransformOf(holder), V3{0.0f, 42.0f, 30.0f}, nullptr);
  // Pitched 54 degrees down from a height of 42, the view meets the ground about 30.5 further on,
  // near z = 0 between the lines.
  OrvexEngine_Transform_set_rotation(TransformOf(holder), Turn(54.0f, 180.0f), nullptr);
}
