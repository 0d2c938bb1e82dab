// The shared helpers of the tweening bodies, the defaults, the registry's creation and the path spline.
#include "TweenSupport.h"

#include <cmath>
#include <cstring>

#include "vm/Array.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace tweening {
namespace {

// Gives the tweening bodies their common ground: kind and mode texts turned into numbers,
// exact-type reads and boxing of argument values, component lookups, point arrays, and the setup
// of the defaults, the registry and the path spline. Reads go from Get through an As function,
// which checks the class before it hands out the value. Class and literal slots are usable only
// after Resolve(); several helpers call it themselves, while others, such as AudioSourceOf, count
// on the caller having done so.
bool TextIs(TravikString* text, TravikString* literal) {
  return text != nullptr && text->length == literal->length &&
         std::memcmp(TravikStringChars(text), TravikStringChars(literal), sizeof(char16_t) * static_cast<size_t>(text->length)) == 0;
}

}  // namespace

// Compares by content and case-sensitively: the first equal entry gives the code, while null or
// unknown text gives kKindNone. The table is rebuilt on each call, after Resolve(), because its
// texts come from the usage slots.
int32_t KindCode(TravikString* kind) {
  Resolve();
  const struct {
    TravikString* text;
    int32_t code;
  } kinds[] = {{TW(kValue), kKindValue}, {TW(kColor), kKindColor}, {TW(kAudio), kKindAudio}, {TW(kMove), kKindMove},
               {TW(kScale), kKindScale}, {TW(kRotate), kKindRotate}, {TW(kShake), kKindShake}, {TW(kPunch), kKindPunch},
               {TW(kLook), kKindLook}, {TW(kSound), kKindSound}};
  for (const auto& k : kinds)
    if (TextIs(kind, k.text)) return k.code;
  return kKindNone;
}

// Works as KindCode does. The kScale and kColor texts stand in both tables, so one word can be a
// kind or a mode depending on which function reads it.
int32_t ModeCode(TravikString* mode) {
  Resolve();
  const struct {
    TravikString* text;
    int32_t code;
  } modes[] = {{TW(kTo), kModeTo},         {TW(kBy), kModeBy},           {TW(kAdd), kModeAdd},         {TW(kPosition), kModePosition},
               {TW(kRotation), kModeRotation}, {TW(kScale), kModeScale}, {TW(kFloat), kModeFloat},   {TW(kVector2), kModeVector2},
               {TW(kVector3), kModeVector3}, {TW(kColor), kModeColor},     {TW(kRect), kModeRect}};
  for (const auto& m : modes)
    if (TextIs(mode, m.text)) return m.code;
  return kModeNone;
}

float Distance(V3 a, V3 b) {
  const V3 d = Sub(a, b);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
bool Same(V3 a, V3 b) {
  const V3 d = Sub(a, b);
  return d.x * d.x + d.y * d.y + d.z * d.z < 9.9999994e-11f;
}

bool Has(Table* table, TravikString* key) { return System_Collections_Hashtable_ContainsKey(table, reinterpret_cast<TravikObject*>(key), nullptr); }
TravikObject* Get(Table* table, TravikString* key) {
  return System_Collections_Hashtable_get_Item(table, reinterpret_cast<TravikObject*>(key), nullptr);
}
void Set(Table* table, TravikString* key, TravikObject* value) {
  System_Collections_Hashtable_set_Item(table, reinterpret_cast<TravikObject*>(key), value, nullptr);
}
// The class must match exactly: an instance of a derived class fails, and so does null.
bool IsA(TravikObject* value, TravikClass* klass) { return value != nullptr && value->klass == klass; }
bool IsArrayOf(TravikObject* value, TravikClass* element) {
  return value != nullptr && value->klass == travik_array_class_get(element, 1);
}
void InvalidCast() { travik::vm::Exception::RaiseInvalidCastException("Specified cast is not valid."); }

namespace {
// Null raises a null reference and another class an invalid cast, before any bytes are read as T.
// No numeric conversion takes place, so a boxed integer 1 is refused where a float is wanted. T
// must have the same layout as klass, since the unboxed pointer is simply read as T.
template <class T>
T Unboxed(TravikObject* value, TravikClass* klass) {
  if (value == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (value->klass != klass) InvalidCast();
  return *static_cast<T*>(travik::vm::Object::Unbox(value));
}
}  // namespace

float AsFloat(TravikObject* value) { return Unboxed<float>(value, g_CoreClasses.singleClass); }
bool AsBool(TravikObject* value) { return Unboxed<bool>(value, g_CoreClasses.booleanClass); }
V3 AsV3(TravikObject* value) {
  Resolve();
  return Unboxed<V3>(value, TW(vector3Class));
}
V2 AsV2(TravikObject* value) {
  Resolve();
  return Unboxed<V2>(value, TW(vector2Class));
}
Col AsColor(TravikObject* value) {
  Resolve();
  return Unboxed<Col>(value, TW(colorClass));
}
RectV AsRect(TravikObject* value) {
  Resolve();
  return Unboxed<RectV>(value, TW(rectClass));
}
// Unlike the value reads above, null is passed through, so callers such as KeepAxis test the
// result.
TravikString* AsText(TravikObject* value) {
  if (value != nullptr && value->klass != g_CoreClasses.stringClass) InvalidCast();
  return reinterpret_cast<TravikString*>(value);
}
// The key has to be present: a missing one reaches AsFloat as null and raises, which is why
// optional arguments are tested with Has first.
float GetFloat(Table* table, TravikString* key) { return AsFloat(Get(table, key)); }
bool GetBool(Table* table, TravikString* key) { return AsBool(Get(table, key)); }
V3 GetV3(Table* table, TravikString* key) { return AsV3(Get(table, key)); }

TravikObject* BoxFloat(float value) { return travik::vm::Object::Box(g_CoreClasses.singleClass, &value); }
TravikObject* BoxBool(bool value) { return travik::vm::Object::Box(g_CoreClasses.booleanClass, &value); }
TravikObject* BoxV3(V3 value) {
  Resolve();
  return travik::vm::Object::Box(TW(vector3Class), &value);
}
TravikObject* BoxV2(V2 value) {
  Resolve();
  return travik::vm::Object::Box(TW(vector2Class), &value);
}
TravikObject* BoxColor(Col value) {
  Resolve();
  return travik::vm::Object::Box(TW(colorClass), &value);
}
TravikObject* BoxRect(RectV value) {
  Resolve();
  return travik::vm::Object::Box(TW(rectClass), &value);
}
TravikObject* BoxInt(TravikClass* enumClass, int32_t value) { return travik::vm::Object::Box(enumClass, &value); }

// Asks the engine's own conversion to bool instead of comparing the pointer with null, so the
// engine decides whether the object still counts. Find relies on this to give its callers a plain
// nullptr.
bool Alive(void* object) { return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr); }
OrvexEngine_Component_o* Find(Go* object, TravikClass* klass) {
  OrvexEngine_Component_o* found = OrvexEngine_GameObject_GetComponent(object, orvex_engine::TypeOf(klass), nullptr);
  return Alive(found) ? found : nullptr;
}
OrvexEngine_AudioSource_o* AudioSourceOf(Table* args, Go* object) {
  // A kSource key settles the matter even when its value is null: null is returned then, without a
  // look at the object's own component.
  if (Has(args, TW(kSource))) {
    TravikObject* source = Get(args, TW(kSource));
    if (source != nullptr && !IsA(source, TW(audioSourceClass))) InvalidCast();
    return reinterpret_cast<OrvexEngine_AudioSource_o*>(source);
  }
  return reinterpret_cast<OrvexEngine_AudioSource_o*>(Find(object, TW(audioSourceClass)));
}
Go* OwnerOf(TweenObj* tween) { return OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(tween), nullptr); }
void LogError(TravikString* message) { OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(message), nullptr); }
void LogWarning(TravikString* message) { OrvexEngine_Debug_LogWarning(nullptr, reinterpret_cast<TravikObject*>(message), nullptr); }
TravikString* Text(const char* utf8) { return travik::vm::String::New(utf8); }

V3* Points(TravikArray* array) { return static_cast<V3*>(TravikArrayElements(array)); }
TravikArray* NewPoints(int32_t count) {
  Resolve();
  return travik_array_new(TW(vector3Class), count);
}
// The result is a separate array, so later changes to the caller's path do not reach it, and
// transforms are sampled once here rather than followed.
TravikArray* PointsOf(TravikObject* path) {
  Resolve();
  if (path == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  auto* array = reinterpret_cast<TravikArray*>(path);
  const int32_t n = static_cast<int32_t>(array->length);
  TravikArray* points = NewPoints(n);
  if (IsArrayOf(path, TW(vector3Class))) {
    for (int32_t i = 0; i < n; ++i) Points(points)[i] = Points(array)[i];
    return points;
  }
  if (!IsArrayOf(path, TW(transformClass))) InvalidCast();
  auto** transforms = static_cast<Tf**>(TravikArrayElements(array));
  for (int32_t i = 0; i < n; ++i) {
    if (transforms[i] == nullptr) travik::vm::Exception::RaiseNullReferenceException();
    Points(points)[i] = OrvexEngine_Transform_get_position(transforms[i], nullptr);
  }
  return points;
}

// The flags stay valid while the tween holds the same table at the same version; a swapped table
// or a changed _version forces three new lookups. With kOnStep and kLookAt present the result is 1
// | 4 = 5.
int32_t KeyFlags(TweenObj* self) {
  Table* args = self->arguments;
  if (args == self->keysTable && args->_version == self->keysVersion) return self->keyFlags;
  Resolve();
  self->keyFlags = (Has(args, TW(kOnStep)) ? kHasOnStep : 0) | (Has(args, TW(kChildCopy)) ? kHasChildCopy : 0) |
                   (Has(args, TW(kLookAt)) ? kHasLookAt : 0);
  self->keysTable = args;
  self->keysVersion = args->_version;
  return self->keyFlags;
}

}  // namespace tweening

using namespace tweening;

void Tweening_Tween_Usages(TravikObject*, const MethodInfo*) {}

void Tweening_TweenDefaults_cctor(TravikObject*, const MethodInfo*) {
  Tweening_TweenDefaults_cctor_ResolveUsages();
  auto* d = static_cast<Tweening_TweenDefaults_StaticFields*>(Tweening_TweenDefaults_cctor_use_defaultsClass->staticFields);
  d->duration = 1.0f;
  d->delay = 0.0f;
  d->colorProperty = 0;
  d->easing = 16;
  d->useLocal = false;
  d->space = 1;
  d->drawColor = Col{1, 1, 1, 1};
  d->smoothFactor = 0.05f;
  d->smoothTime = 0.05f;
  d->fadeDepth = 999999;
  // Added to progress when the table gives no kAheadFraction: at progress 0.5 the face-along
  // target is taken at 0.55.
  d->aheadFraction = 0.05f;
  d->unscaledTime = false;
  d->up = V3{0, 1, 0};
}

void Tweening_Tween_cctor(TravikObject*, const MethodInfo*) {
  Tweening_Tween_cctor_ResolveUsages();
  Resolve();
  auto* list = reinterpret_cast<System_Collections_ArrayList_o*>(travik_object_new(Tweening_Tween_cctor_use_listClass));
  System_Collections_ArrayList_ctor(list, nullptr);
  static_cast<Tweening_Tween_StaticFields*>(TW(tweenClass)->staticFields)->Registry = list;
}

void Tweening_PathSpline_ctor(Tweening_PathSpline_o* self, TravikArray* points, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
  if (points == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t n = static_cast<int32_t>(points->length);
  // Copies the points, so the spline keeps its shape if the array passed in is written to later.
  // PrepareMoveAlongPath passes the tween's own slots.
  TravikArray* copy = NewPoints(n);
  for (int32_t i = 0; i < n; ++i) Points(copy)[i] = Points(points)[i];
  self->points = copy;
}

V3 Tweening_PathSpline_Evaluate(Tweening_PathSpline_o* self, float t, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return Tweening_Tween_InterpolatePath(nullptr, self->points, t, nullptr);
}
