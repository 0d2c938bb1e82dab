#pragma once
// Small helpers the match bodies share: engine-object truth tests, a component's transform, the texts the
// game's assembly declares as constants, and the plain vector arithmetic of the per-frame steps.
#include <cmath>
#include <cstdint>

#include "EventCalls.h"
#include "Game.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"
#include "vm/Field.h"

namespace game_match {

using V2 = OrvexEngine_Vector2_t;
using V3 = OrvexEngine_Vector3_t;
using Quat = OrvexEngine_Quaternion_t;
using Colour = OrvexEngine_Color_t;

// The engine's truth test: none, or an object whose native side is gone, is false.
inline bool Present(const void* object) {
  return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(const_cast<void*>(object)), nullptr);
}

template <class T>
T* Checked(T* object) {
  if (object == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return object;
}

inline OrvexEngine_Component_o* AsComponent(void* object) { return static_cast<OrvexEngine_Component_o*>(object); }

inline OrvexEngine_Transform_o* TransformOf(void* component) {
  return OrvexEngine_Component_get_transform(AsComponent(Checked(component)), nullptr);
}

inline V3 PositionOf(OrvexEngine_Transform_o* transform) { return OrvexEngine_Transform_get_position(Checked(transform), nullptr); }

// The component of the class on the component's own game object, or none.
template <class T>
T* ComponentOf(void* component, TravikClass* klass) {
  return reinterpret_cast<T*>(OrvexEngine_Component_GetComponent_Type(AsComponent(Checked(component)), orvex_engine::TypeOf(klass), nullptr));
}

// The value of a string constant of a class of the assembly (a new text per call).
inline TravikString* ConstantText(TravikClass* klass, const char* name) {
  FieldInfo* field = travik_class_get_field_from_name(klass, name);
  if (field == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikString* text = nullptr;
  travik::vm::Field::StaticGetValue(field, &text);
  return text;
}

// The string begins with the prefix (char by char; the game's names are plain ASCII).
inline bool StartsWith(const TravikString* text, const TravikString* prefix) {
  if (text == nullptr || prefix == nullptr || prefix->length > text->length) return false;
  const char16_t* a = TravikStringChars(const_cast<TravikString*>(text));
  const char16_t* b = TravikStringChars(const_cast<TravikString*>(prefix));
  for (int32_t i = 0; i < prefix->length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

inline bool SameText(TravikString* a, TravikString* b) { return System_String_Equals_Pair(nullptr, a, b, nullptr); }

inline V3 Add(V3 a, V3 b) { return V3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 Sub(V3 a, V3 b) { return V3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 Scale(V3 a, float s) { return V3{a.x * s, a.y * s, a.z * s}; }
inline float Length(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
inline float SquaredLength(V3 a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
// The engine's normalising: a length of 1e-5 or less gives the zero vector.
inline V3 Normalised(V3 a) {
  const float m = Length(a);
  return m > 1e-5f ? Scale(a, 1.0f / m) : V3{0, 0, 0};
}
inline V2 Normalised(V2 a) {
  const float m = std::sqrt(a.x * a.x + a.y * a.y);
  return m > 1e-5f ? V2{a.x / m, a.y / m} : V2{0, 0};
}
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

// The players' animation states by value, as the enumeration of the game's assembly numbers them.
enum AnimState : int32_t { kIdle = 0, kRun, kWalk, kKick, kPowerShot, kThrow, kGetUp, kHop, kStepBack, kDive, kSlide, kJump, kCelebrate };

inline Colour White() { return Colour{1, 1, 1, 1}; }
inline Colour Black() { return Colour{0, 0, 0, 1}; }
// The engine's colour equality: the squared distance of the four channels below 1e-10.
inline bool SameColour(Colour a, Colour b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

}  // namespace game_match
