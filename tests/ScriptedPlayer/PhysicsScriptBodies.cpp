// The physics scene's script bodies: the prober and the contact logger act through the engine assembly's
// physics members and print what the test compares with its numpy model of the scene.
// The engine has no concrete 2D collider class yet, so the prober gives the glider's wing the tests' box
// collider (tests/Physics2D/TestCollider2D.h) natively; everything else goes through the managed API.
#include <cstdio>
#include <string>

#include "tests/Objects/ObjectTestHelpers.h"
#include "tests/Physics2D/TestCollider2D.h"
#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "TravikApi.h"
#include "TravikCodegen.h"
#include "mscorlib.h"

namespace {

using V3 = OrvexEngine_Vector3_t;

constexpr int32_t kForceModeImpulse = 1;
constexpr V3 kImpulse{1.5f, 0.0f, -2.0f};
// The crate's ray, onto the side the crate's turn tilts towards it; its direction is not of unit length
// (the cast normalises it).
constexpr V3 kRayOrigin{-1.5f, 0.4f, 2.6f};
// The length is sqrt(1 + 0.0025 + 0.04), about 1.021. The log prints the direction as given here,
// so a model has to normalise it before it compares distances.
constexpr V3 kRayDirection{1.0f, 0.05f, -0.2f};
constexpr int32_t kRayFrame = 3;
// The 2D cast straight up at the wing, from below the glider.
constexpr OrvexEngine_Vector2_t kCastOrigin{3.0f, 0.0f};
constexpr OrvexEngine_Vector2_t kCastDirection{0.0f, 1.0f};
constexpr int32_t kCastFrame = 3;
// Two updates after the glider's body is handed to Destroy, so both lines printed then come from a
// later frame than the destruction.
constexpr int32_t kAfterDeathFrame = 5;

// Narrows each character to one byte, so a name must be plain ASCII to print as written. A null
// string gives an empty one.
std::string Utf8(TravikString* text) {
  std::string utf8;
  for (int32_t i = 0; text != nullptr && i < text->length; ++i) utf8 += static_cast<char>(TravikStringChars(text)[i]);
  return utf8;
}

// Null becomes the word "null", so a hit with no collider or transform still fills its column in
// the line. The cast is unchecked: callers must pass an engine object.
std::string NameOf(void* object) {
  return object == nullptr ? "null" : Utf8(OrvexEngine_Object_get_name(static_cast<OrvexEngine_Object_o*>(object), nullptr));
}

// Goes through the body's game object for the name. Null is tested here, before the body is used
// to reach that object.
std::string BodyName(OrvexEngine_Rigidbody2D_o* body) {
  return body == nullptr ? "null"
                         : NameOf(OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(body), nullptr));
}

// The body, transform and point are asked for at the time of printing, not when the cast was made.
// This is why printing a kept hit again, after the body's destruction, is a check of its own. The
// reference is not const because the getters take a pointer to the struct.
void PrintCast(const char* label, OrvexEngine_RaycastHit2D_t& hit) {
  const OrvexEngine_Vector2_t point = OrvexEngine_RaycastHit2D_get_point(&hit, nullptr);
  std::printf("phys: %s rigidbody %s transform %s point %.9g %.9g\n", label,
              BodyName(OrvexEngine_RaycastHit2D_get_rigidbody(&hit, nullptr)).c_str(),
              NameOf(OrvexEngine_RaycastHit2D_get_transform(&hit, nullptr)).c_str(), point.x, point.y);
}

// Both casts of the scene come from here with the same arguments, so a difference between their
// lines comes from the scene and not from the ray.
OrvexEngine_RaycastHit2D_t CastAtWing() {
  return OrvexEngine_Physics2D_Raycast_AllDepths(nullptr, kCastOrigin, kCastDirection, 100.0f, -1, nullptr);
}

}  // namespace

void Match_Prober_Start(Match_Prober_o* self, const MethodInfo*) {
  // Comes ahead of the first read of a _use_ value in this method; keep it there when adding
  // lookups.
  Match_Prober_Start_ResolveUsages();
  OrvexEngine_GameObject_o* puck = OrvexEngine_GameObject_Find(nullptr, Match_Prober_Start_use_puckName, nullptr);
  OrvexEngine_GameObject_o* glider = OrvexEngine_GameObject_Find(nullptr, Match_Prober_Start_use_gliderName, nullptr);
  self->wing = OrvexEngine_GameObject_Find(nullptr, Match_Prober_Start_use_wingName, nullptr);
  // The lookup starts from a component, which a game object is not, so the object's transform
  // stands for it.
  auto componentOf = [](OrvexEngine_GameObject_o* object, TravikString* type) {
    return OrvexEngine_Component_GetComponent(
        reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_GameObject_get_transform(object, nullptr)), type, nullptr);
  };
  self->puck = reinterpret_cast<OrvexEngine_Rigidbody_o*>(componentOf(puck, Match_Prober_Start_use_rigidbodyName));
  self->glider = reinterpret_cast<OrvexEngine_Rigidbody2D_o*>(componentOf(glider, Match_Prober_Start_use_rigidbody2DName));
  OrvexEngine_Rigidbody_AddForce(self->puck, kImpulse, kForceModeImpulse, nullptr);

  GameObject* wing = ScriptingObjectToNative<GameObject>(reinterpret_cast<TravikObject*>(self->wing));
  // The half extents are set before the box joins the wing and before AfterLoad, so both steps see
  // the final size: 2 wide and 1 high.
  auto* box = NewRegisteredObject<TestBoxCollider2D>(kMemPhysics2D);
  box->m_HalfExtents = Vector2f(1.0f, 0.5f);
  wing->AddComponentInternal(box);
  box->AfterLoad(4);
  std::printf("phys: start impulse %.9g %.9g %.9g\n", kImpulse.x, kImpulse.y, kImpulse.z);
}

void Match_Prober_Update(Match_Prober_o* self, const MethodInfo*) {
  // Counts this script's own updates. The schedule below and the printed frame numbers use this
  // count, not the engine's.
  ++self->frame;
  const V3 v = OrvexEngine_Rigidbody_get_velocity(self->puck, nullptr);
  // Reports only the first update in which any component of the velocity differs from exactly
  // zero. The flag keeps later updates silent, so the line tells how many updates the impulse took
  // to show.
  if (!self->impulseSeen && (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f)) {
    self->impulseSeen = true;
    std::printf("phys: impulse velocity %.9g %.9g %.9g in frame %d\n", v.x, v.y, v.z, self->frame);
  }
  if (self->frame == kRayFrame) {
    // Zeroed because the getters below run whether or not the ray hits. The printed "hit" flag
    // tells the reader if the other numbers mean anything.
    OrvexEngine_RaycastHit_t hit{};
    const bool found = OrvexEngine_Physics_Raycast_Ray(nullptr, OrvexEngine_Ray_t{kRayOrigin, kRayDirection}, &hit, nullptr);
    const V3 p = OrvexEngine_RaycastHit_get_point(&hit, nullptr);
    const V3 n = OrvexEngine_RaycastHit_get_normal(&hit, nullptr);
    std::printf("phys: ray %.9g %.9g %.9g along %.9g %.9g %.9g hit %d collider %s point %.9g %.9g %.9g normal %.9g %.9g %.9g "
                "distance %.9g\n",
                kRayOrigin.x, kRayOrigin.y, kRayOrigin.z, kRayDirection.x, kRayDirection.y, kRayDirection.z, found ? 1 : 0,
                NameOf(OrvexEngine_RaycastHit_get_collider(&hit, nullptr)).c_str(), p.x, p.y, p.z, n.x, n.y, n.z,
                OrvexEngine_RaycastHit_get_distance(&hit, nullptr));
  }
  if (self->frame == kCastFrame) {
    // The hit is stored in the script so that it outlives this frame. Cast and print come before
    // Destroy, so this line describes a living body.
    self->kept = CastAtWing();
    PrintCast("cast alive", self->kept);
    OrvexEngine_Object_Destroy_NoDelay(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self->glider), nullptr);
  }
  // The kept hit is printed before the new cast, giving two separate answers: what an old hit says
  // of a destroyed body, and what a fresh query finds at the same place.
  if (self->frame == kAfterDeathFrame) {
    PrintCast("cast kept", self->kept);
    OrvexEngine_RaycastHit2D_t again = CastAtWing();
    PrintCast("cast dead", again);
  }
  std::fflush(stdout);
}

void Match_ContactLogger_Start(Match_ContactLogger_o* self, const MethodInfo*) {
  Match_ContactLogger_Start_ResolveUsages();
  // The script is itself a component, so the lookup can start from it. The result may be null,
  // which FixedUpdate tests for.
  self->body = reinterpret_cast<OrvexEngine_Rigidbody_o*>(
      OrvexEngine_Component_GetComponent(reinterpret_cast<OrvexEngine_Component_o*>(self), Match_ContactLogger_Start_use_rigidbodyName,
                                         nullptr));
}

void Match_ContactLogger_FixedUpdate(Match_ContactLogger_o* self, const MethodInfo*) {
  if (self->body == nullptr) return;
  const V3 v = OrvexEngine_Rigidbody_get_velocity(self->body, nullptr);
  // Not flushed here: the line waits in the buffer until the next contact or prober update flushes
  // the stream, and keeps its place among the other lines.
  std::printf("phys: fixed %s velocity %.9g %.9g %.9g\n", NameOf(self).c_str(), v.x, v.y, v.z);
}

// The logger's own name comes first and the other party's second, the latter found through the
// collision's transform.
void Match_ContactLogger_OnCollisionEnter(Match_ContactLogger_o* self, OrvexEngine_Collision_o* collision, const MethodInfo*) {
  const V3 relative = OrvexEngine_Collision_get_relativeVelocity(collision, nullptr);
  std::printf("phys: contact %s met %s relative %.9g %.9g %.9g\n", NameOf(self).c_str(),
              NameOf(OrvexEngine_Collision_get_transform(collision, nullptr)).c_str(), relative.x, relative.y, relative.z);
  std::fflush(stdout);
}
