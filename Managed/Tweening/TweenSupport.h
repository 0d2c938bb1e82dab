#pragma once
// What the tweening bodies share: the usage slots of `Tween.Usages` by short names, the argument table's
// reads with their exact type tests, boxing, the engine calls the bodies repeat, and the operations one
// body file hands another.
#include <cstdint>

#include "EventCalls.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "Tweening.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/CoreClassTable.h"
#include "vm/Object.h"

#define TW(name) Tweening_Tween_Usages_use_##name

namespace tweening {

using travik::vm::g_CoreClasses;
using V2 = OrvexEngine_Vector2_t;
using V3 = OrvexEngine_Vector3_t;
using Quat = OrvexEngine_Quaternion_t;
using Col = OrvexEngine_Color_t;
using RectV = OrvexEngine_Rect_t;
using Table = System_Collections_Hashtable_o;
using TweenObj = Tweening_Tween_o;
using Go = OrvexEngine_GameObject_o;
using Tf = OrvexEngine_Transform_o;

inline void Resolve() { Tweening_Tween_Usages_ResolveUsages(); }

// Lower case as the invariant culture has it for the Latin letters.
inline char16_t Lower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

// The MaterialColorProperty members' names, in member order: the material properties a colour tween drives.
inline constexpr const char* kColorProperties[] = {"_Color", "_SpecColor", "_Emission", "_ReflectColor"};

// The kinds and modes as numbers, compared on the per-frame paths instead of their texts.
enum Kind : int32_t { kKindNone, kKindValue, kKindColor, kKindAudio, kKindMove, kKindScale, kKindRotate, kKindShake, kKindPunch,
                      kKindLook, kKindSound };
enum Mode : int32_t { kModeNone, kModeTo, kModeBy, kModeAdd, kModePosition, kModeRotation, kModeScale, kModeFloat, kModeVector2,
                      kModeVector3, kModeColor, kModeRect };
int32_t KindCode(TravikString* kind);
int32_t ModeCode(TravikString* mode);

// Engine values.
inline V3 Vec(float x, float y, float z) { return V3{x, y, z}; }
inline V3 Add(V3 a, V3 b) { return V3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 Sub(V3 a, V3 b) { return V3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 Mul(V3 a, float k) { return V3{a.x * k, a.y * k, a.z * k}; }
float Distance(V3 a, V3 b);
// The engine's approximate vector equality (squared distance below 9.9999994e-11).
bool Same(V3 a, V3 b);

// The argument table: exact-type reads (another type is an invalid cast).
bool Has(Table* table, TravikString* key);
TravikObject* Get(Table* table, TravikString* key);
void Set(Table* table, TravikString* key, TravikObject* value);
bool IsA(TravikObject* value, TravikClass* klass);
bool IsArrayOf(TravikObject* value, TravikClass* element);
[[noreturn]] void InvalidCast();
float AsFloat(TravikObject* value);
bool AsBool(TravikObject* value);
V3 AsV3(TravikObject* value);
V2 AsV2(TravikObject* value);
Col AsColor(TravikObject* value);
RectV AsRect(TravikObject* value);
TravikString* AsText(TravikObject* value);
float GetFloat(Table* table, TravikString* key);
bool GetBool(Table* table, TravikString* key);
V3 GetV3(Table* table, TravikString* key);

TravikObject* BoxFloat(float value);
TravikObject* BoxBool(bool value);
TravikObject* BoxV3(V3 value);
TravikObject* BoxV2(V2 value);
TravikObject* BoxColor(Col value);
TravikObject* BoxRect(RectV value);
TravikObject* BoxInt(TravikClass* enumClass, int32_t value);

// Engine objects.
bool Alive(void* object);
OrvexEngine_Component_o* Find(Go* object, TravikClass* klass);
// The audio source a table names (an error if it names something else), else the one the object holds.
OrvexEngine_AudioSource_o* AudioSourceOf(Table* args, Go* object);
Go* OwnerOf(TweenObj* tween);
void LogError(TravikString* message);
void LogWarning(TravikString* message);
TravikString* Text(const char* utf8);

// A vector array's items, or a transform array's world positions, as a new vector array.
TravikArray* PointsOf(TravikObject* path);
V3* Points(TravikArray* array);
TravikArray* NewPoints(int32_t count);

// The per-frame keys the tween's table holds, recomputed only when the table has changed.
enum KeyFlag : int32_t { kHasOnStep = 1, kHasChildCopy = 2, kHasLookAt = 4 };
int32_t KeyFlags(TweenObj* self);

// The operations one body file hands another.
System_Collections_ArrayList_o* Registry();
Tweening_TweenDefaults_StaticFields* Defaults();
void ReadArguments(TweenObj* self);
void PrepareTargets(TweenObj* self);
void RunApply(TweenObj* self);
float Ease(TweenObj* self, float s, float e, float t);
using CurveFn = float (*)(float, float, float);
CurveFn CurveOf(int32_t member);
void LookSmoothTable(Go* target, Table* args);

}  // namespace tweening
