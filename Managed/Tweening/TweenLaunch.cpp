// The launch path: the argument table's pairing and normalization, the registration that puts the table
// at the front of the registry and adds the component, the entry points of every family (their full and
// shortcut forms) and the from-entry points that jump the object to a given state and tween it back.
#include <random>

#include "TweenSupport.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/String.h"

namespace tweening {
namespace {

// Index 21 in kEasingNames, CircOut. AddDefaultEasing stores it for colour, audio and value
// launches that name no easing.
constexpr int32_t kDefaultLaunchEasing = 21;
// Index 32, None. It lies outside the 0 to 31 range ReadArguments accepts, so a tween given this
// value has no curve function selected.
constexpr int32_t kNoEasing = 32;

Table* NewTable(int32_t capacity) {
  Resolve();
  auto* table = reinterpret_cast<Table*>(travik_object_new(TW(tableClass)));
  System_Collections_Hashtable_ctor_Capacity(table, capacity, nullptr);
  return table;
}

// Visits the table's pairs in its entries' order.
template <class F>
void EachPair(Table* table, F visit) {
  // Walks the table's raw slots, where a hash of -1 marks one without an entry. The visitor should
  // not change the table being walked, which is why NormalizeArgs works from a copy.
  for (int32_t entry = 0; entry < table->_used; ++entry) {
    if (static_cast<int32_t*>(TravikArrayElements(table->_hashes))[entry] == -1) continue;
    visit(static_cast<TravikObject**>(TravikArrayElements(table->_keys))[entry],
          static_cast<TravikObject**>(TravikArrayElements(table->_values))[entry]);
  }
}


// Gives the lower-case form of a key, so callers may write "Position" or "position". A key that is
// not a string is converted with its own ToString first, and a null result raises.
TravikString* LowerKey(TravikObject* key) {
  auto* text = reinterpret_cast<TravikString*>(key);
  if (!IsA(key, g_CoreClasses.stringClass)) text = classlib::CallVirtual<TravikString*>(key, TW(toString));
  if (text == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const char16_t* chars = TravikStringChars(text);
  bool lower = true;
  for (int32_t i = 0; i < text->length && lower; ++i) lower = Lower(chars[i]) == chars[i];
  // The usual key is already lower case and is returned as it is, without allocating.
  if (lower) return text;
  std::u16string copy(chars, static_cast<size_t>(text->length));
  for (char16_t& c : copy) c = Lower(c);
  return travik::vm::String::NewUtf16(copy.data(), static_cast<int32_t>(copy.size()));
}

// Uses Add rather than the indexer, so a key that is already in the table raises instead of being
// overwritten.
void AddPair(Table* table, TravikString* key, TravikObject* value) {
  System_Collections_Hashtable_Add(table, reinterpret_cast<TravikObject*>(key), value, nullptr);
}

TravikClass* EnumOf(TravikClass* klass) { return klass; }

// Overwrites any kind the caller supplied. With a null mode the mode entry is left as it was,
// which is how sound launches go without one.
void SetKindMode(Table* args, TravikString* kind, TravikString* mode) {
  Set(args, TW(kKind), reinterpret_cast<TravikObject*>(kind));
  if (mode != nullptr) Set(args, TW(kMode), reinterpret_cast<TravikObject*>(mode));
}

void AddDefaultEasing(Table* args) {
  // The entry stored here takes precedence over the configured default easing, which ReadArguments
  // uses only when the key is missing.
  if (!Has(args, TW(kEasing))) AddPair(args, TW(kEasing), BoxInt(EnumOf(TW(easingClass)), kDefaultLaunchEasing));
}

void CheckTarget(Go* target) {
  if (target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
}

// The common full form: normalize, the family's own step, the kind and mode, register.
template <class F>
void Launch(Go* target, Table* args, TravikString* kind, TravikString* mode, F family) {
  // The order matters: the family step looks keys up in lower case, so normalizing comes first,
  // and kind and mode are set after it so that nothing in the caller's table can replace them.
  // RegisterTween comes last because adding the component makes it read the finished table.
  Table* table = Tweening_Tween_NormalizeArgs(nullptr, args, nullptr);
  family(table);
  SetKindMode(table, kind, mode);
  Tweening_Tween_RegisterTween(nullptr, target, table, nullptr);
}
void Plain(Table*) {}

// A `Transform` under the family's key becomes the plain values read from it now.
void TransformTarget(Table* table, TravikString* key) {
  if (!Has(table, key)) return;
  TravikObject* value = Get(table, key);
  // Plain vectors are left alone.
  if (!IsA(value, TW(transformClass))) return;
  auto* from = reinterpret_cast<Tf*>(value);
  // All three values are written whichever key was given. The Transform itself is replaced, as the
  // key is one of these three in the launches that call this, so later movement of that Transform
  // is not followed. Position and rotation are in world space, the scale is local.
  Set(table, TW(kPosition), BoxV3(OrvexEngine_Transform_get_position(from, nullptr)));
  Set(table, TW(kRotation), BoxV3(OrvexEngine_Transform_get_eulerAngles(from, nullptr)));
  Set(table, TW(kScale), BoxV3(OrvexEngine_Transform_get_localScale(from, nullptr)));
}

// Builds the argument table of the shortcut forms, sized for its pairs. A repeated key would raise
// in AddPair.
Table* Pairs(std::initializer_list<std::pair<TravikString*, TravikObject*>> pairs) {
  Table* table = NewTable(static_cast<int32_t>(pairs.size()));
  for (const auto& pair : pairs) AddPair(table, pair.first, pair.second);
  return table;
}

// The children's copies of a colour launch, each marked as a copy, before the target's own steps.
template <class F>
void IncludeChildren(Go* target, Table* table, F launch) {
  // Children are included by default; only an explicit false turns this off.
  if (Has(table, TW(kChildren)) && !GetBool(table, TW(kChildren))) return;
  Tf* transform = OrvexEngine_GameObject_get_transform(target, nullptr);
  const int32_t children = OrvexEngine_Transform_get_childCount(transform, nullptr);
  for (int32_t i = 0; i < children; ++i) {
    Tf* child = OrvexEngine_Transform_GetChild(transform, i, nullptr);
    // Each child needs its own table, as the launches write into theirs. Copying before the
    // target's own steps also keeps the parent's id and owner, which RegisterTween adds later, out
    // of the copies.
    auto* copy = reinterpret_cast<Table*>(System_Collections_Hashtable_Clone(table, nullptr));
    // SendCallback returns early for tables with this mark, so the callbacks are sent once, by the
    // parent.
    Set(copy, TW(kChildCopy), BoxBool(true));
    // The launch passed in is the full colour form, which includes the children of this child in
    // turn; the whole subtree is reached that way.
    launch(OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(child), nullptr), copy);
  }
}

// An entry in the table wins over the configured default.
bool LocalOf(Table* table) { return Has(table, TW(kLocal)) ? GetBool(table, TW(kLocal)) : Defaults()->useLocal; }

// The colour a colour tween drives: the GUI text's material, else the renderer's, else the light.
struct ColorTarget {
  // At most one of the two pointers is set by ColorTargetOf. With neither, Read gives a colour of
  // four zeros and Write does nothing.
  OrvexEngine_Material_o* material = nullptr;
  OrvexEngine_Light_o* light = nullptr;
  Col Read() const {
    if (material != nullptr) return OrvexEngine_Material_get_color(material, nullptr);
    if (light != nullptr) return OrvexEngine_Light_get_color(light, nullptr);
    return Col{0, 0, 0, 0};
  }
  void Write(Col c) const {
    if (material != nullptr) OrvexEngine_Material_set_color(material, c, nullptr);
    else if (light != nullptr) OrvexEngine_Light_set_color(light, c, nullptr);
  }
};
// Takes the first component found in a fixed order, so an object with both a renderer and a light
// has its material coloured and its light left alone.
ColorTarget ColorTargetOf(Go* target) {
  ColorTarget t;
  if (auto* text = reinterpret_cast<OrvexEngine_GUIText_o*>(Find(target, TW(guiTextClass)))) {
    t.material = OrvexEngine_GUIText_get_material(text, nullptr);
  } else if (auto* renderer = reinterpret_cast<OrvexEngine_Renderer_o*>(Find(target, TW(rendererClass)))) {
    t.material = OrvexEngine_Renderer_get_material(renderer, nullptr);
  } else {
    // May stay null, which the Read and Write methods allow for.
    t.light = reinterpret_cast<OrvexEngine_Light_o*>(Find(target, TW(lightClass)));
  }
  return t;
}

// Reads the static field directly without running the static constructor, so callers go through
// ScreenFadeAlive first.
Go* ScreenFade() {
  Resolve();
  return static_cast<Tweening_Tween_StaticFields*>(TW(tweenClass)->staticFields)->ScreenFadeObject;
}
// Tells the fade launches whether there is still an object to work on; if not, it logs an error
// and they do nothing.
bool ScreenFadeAlive() {
  Registry();  // the class's statics are set up
  if (Alive(ScreenFade())) return true;
  LogError(TW(mNoFade));
  return false;
}

}  // namespace
}  // namespace tweening

using namespace tweening;

Table* Tweening_Tween_BuildTweenArgs(TravikObject*, TravikArray* items, const MethodInfo*) {
  if (items == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Resolve();
  const int32_t n = static_cast<int32_t>(items->length);
  Table* table = NewTable(n / 2);
  // An odd count cannot be split into keys and values, so an error is logged and null returned.
  // Passing that null on to a launch raises in NormalizeArgs.
  if (n % 2 != 0) {
    LogError(TW(mPairs));
    return nullptr;
  }
  auto** values = static_cast<TravikObject**>(TravikArrayElements(items));
  // Even positions are keys and odd ones their values: four items give the pairs (0, 1) and (2,
  // 3). An empty array gives an empty table, and a repeated key raises.
  for (int32_t i = 0; i < n - 1; i += 2) System_Collections_Hashtable_Add(table, values[i], values[i + 1], nullptr);
  return table;
}

// Returns a new table with lower-case keys in which whole and double numbers have become floats,
// the type the tweens read. The caller's own table is changed too: {"Duration": 2} becomes
// {"Duration": 2.0} in place, and the result holds {"duration": 2.0}.
Table* Tweening_Tween_NormalizeArgs(TravikObject*, Table* args, const MethodInfo*) {
  if (args == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Resolve();
  const int32_t count = System_Collections_Hashtable_get_Count(args, nullptr);
  Table* copy = NewTable(count);
  Table* result = NewTable(count);
  // The pass below writes to `args`, so it walks this copy instead of the table it is changing.
  EachPair(args, [&](TravikObject* key, TravikObject* value) { System_Collections_Hashtable_Add(copy, key, value, nullptr); });
  EachPair(copy, [&](TravikObject* key, TravikObject* value) {
    if (value == nullptr) return;
    // Compares the exact class, so a boxed enumeration member is not mistaken for an integer and
    // stays readable by ReadEnum.
    if (value->klass == g_CoreClasses.int32Class) {
      System_Collections_Hashtable_set_Item(args, key, BoxFloat(static_cast<float>(*static_cast<int32_t*>(travik::vm::Object::Unbox(value)))),
                                            nullptr);
    } else if (value->klass == g_CoreClasses.doubleClass) {
      System_Collections_Hashtable_set_Item(args, key, BoxFloat(static_cast<float>(*static_cast<double*>(travik::vm::Object::Unbox(value)))),
                                            nullptr);
    }
  });
  // Runs after the conversion so that the result picks up the floats. Two keys that differ only in
  // letter case, such as "Time" and "time", become the same key here and raise.
  EachPair(args, [&](TravikObject* key, TravikObject* value) { AddPair(result, LowerKey(key), value); });
  return result;
}

TravikString* Tweening_Tween_NewTweenId(TravikObject*, const MethodInfo*) {
  // A random (version 4) identifier in its standard text form.
  static std::mt19937_64 generator{std::random_device{}()};
  uint8_t bytes[16];
  // Two 64-bit words fill the 16 bytes, lowest byte first.
  for (int i = 0; i < 16; i += 8) {
    const uint64_t word = generator();
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  // Puts the version 4 in the upper half of byte 6 and keeps the random lower half: 0xAB becomes
  // 0x4B.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  // Sets the top two bits to binary 10, the standard variant: 0xFF becomes 0xBF.
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  static const char kHex[] = "0123456789abcdef";
  // Holds 32 hex digits, 4 hyphens and the closing zero.
  char text[37];
  int at = 0;
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = '-';
    text[at++] = kHex[bytes[i] >> 4];
    text[at++] = kHex[bytes[i] & 15];
  }
  text[at] = 0;
  return Text(text);
}

// The common end of the launches: completes the table, puts it in the registry and adds the
// component that will run it.
void Tweening_Tween_RegisterTween(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  CheckTarget(target);
  if (args == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Resolve();
  // An id already in the table is kept. Tweening_Tween_Dispose later finds the registry entry by
  // this id.
  if (!Has(args, TW(kUid))) Set(args, TW(kUid), reinterpret_cast<TravikObject*>(Tweening_Tween_NewTweenId(nullptr, nullptr)));
  // Likewise keeps an owner that is already present. ReadArguments matches this entry against the
  // component's object.
  if (!Has(args, TW(kOwner))) Set(args, TW(kOwner), reinterpret_cast<TravikObject*>(target));
  // Has to happen before the component is added, and at the front: the waking component takes the
  // first table that names its object, and an older tween's table may still be further back.
  System_Collections_ArrayList_Insert(Registry(), 0, reinterpret_cast<TravikObject*>(args), nullptr);
  OrvexEngine_GameObject_AddComponent(target, orvex_engine::TypeOf(TW(tweenClass)), nullptr);
}

void Tweening_Tween_PrimeTarget(TravikObject*, Go* target, const MethodInfo*) {
  // Launches a move by zero over zero time, which leaves the position as it is but takes the
  // object through the whole launch path once.
  Tweening_Tween_PositionBy_Short(nullptr, target, V3{0, 0, 0}, 0.0f, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Full forms.

#define TWEENING_LAUNCH(Name, kindKey, modeKey, family)                              \
  void Tweening_Tween_##Name(TravikObject*, Go* target, Table* args, const MethodInfo*) { \
    Resolve();                                                                       \
    Launch(target, args, TW(kindKey), TW(modeKey), family);                          \
  }

// Each row names the function, the kind, the mode and the step run on the normalized table. The
// to-forms resolve a Transform into plain values. Shakes and punches use the mode for the property
// they act on, not for to, by or add. Punches overwrite any easing with None, so a caller's choice
// has no effect there, while SoundTo only fills in a missing one.
TWEENING_LAUNCH(PositionTo, kMove, kTo, [](Table* t) { TransformTarget(t, TW(kPosition)); })
TWEENING_LAUNCH(PositionBy, kMove, kBy, Plain)
TWEENING_LAUNCH(PositionAdd, kMove, kAdd, Plain)
TWEENING_LAUNCH(LocalScaleTo, kScale, kTo, [](Table* t) { TransformTarget(t, TW(kScale)); })
TWEENING_LAUNCH(LocalScaleBy, kScale, kBy, Plain)
TWEENING_LAUNCH(LocalScaleAdd, kScale, kAdd, Plain)
TWEENING_LAUNCH(RotationTo, kRotate, kTo, [](Table* t) { TransformTarget(t, TW(kRotation)); })
TWEENING_LAUNCH(RotationBy, kRotate, kBy, Plain)
TWEENING_LAUNCH(RotationAdd, kRotate, kAdd, Plain)
TWEENING_LAUNCH(PositionShake, kShake, kPosition, Plain)
TWEENING_LAUNCH(RotationShake, kShake, kRotation, Plain)
TWEENING_LAUNCH(LocalScaleShake, kShake, kScale, Plain)
TWEENING_LAUNCH(PositionPunch, kPunch, kPosition, [](Table* t) { Set(t, TW(kEasing), BoxInt(TW(easingClass), kNoEasing)); })
TWEENING_LAUNCH(RotationPunch, kPunch, kRotation, [](Table* t) { Set(t, TW(kEasing), BoxInt(TW(easingClass), kNoEasing)); })
TWEENING_LAUNCH(LocalScalePunch, kPunch, kScale, [](Table* t) { Set(t, TW(kEasing), BoxInt(TW(easingClass), kNoEasing)); })
TWEENING_LAUNCH(SoundTo, kAudio, kTo, AddDefaultEasing)
TWEENING_LAUNCH(FaceTo, kLook, kTo, [](Table* t) {
  // Without a look target, or with one given as a vector, the table stays as it is.
  if (!Has(t, TW(kLookAt))) return;
  TravikObject* value = Get(t, TW(kLookAt));
  if (!IsA(value, TW(transformClass))) return;
  // Adds the position and rotation read now from the Transform; the look entry itself stays in the
  // table.
  Set(t, TW(kPosition), BoxV3(OrvexEngine_Transform_get_position(reinterpret_cast<Tf*>(value), nullptr)));
  Set(t, TW(kRotation), BoxV3(OrvexEngine_Transform_get_eulerAngles(reinterpret_cast<Tf*>(value), nullptr)));
})
#undef TWEENING_LAUNCH

void Tweening_Tween_TintTo(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  // Checked here because IncludeChildren uses the target's transform before RegisterTween would
  // test it.
  CheckTarget(target);
  Table* table = Tweening_Tween_NormalizeArgs(nullptr, args, nullptr);
  // Recurses through the full form, so each child also handles its own children. It comes before
  // the target's easing, kind and id are written.
  IncludeChildren(target, table, [](Go* child, Table* copy) { Tweening_Tween_TintTo(nullptr, child, copy, nullptr); });
  AddDefaultEasing(table);
  SetKindMode(table, TW(kColor), TW(kTo));
  Tweening_Tween_RegisterTween(nullptr, target, table, nullptr);
}

// Shares the colour path; an opacity entry in the table is what makes the difference to a plain
// tint.
void Tweening_Tween_OpacityTo(TravikObject*, Go* target, Table* args, const MethodInfo*) { Tweening_Tween_TintTo(nullptr, target, args, nullptr); }
void Tweening_Tween_OpacityFrom(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Tweening_Tween_TintFrom(nullptr, target, args, nullptr);
}

void Tweening_Tween_ScreenFadeTo(TravikObject*, Table* args, const MethodInfo*) {
  // The check comes first because it also sets up the class statics that ScreenFade reads.
  if (ScreenFadeAlive()) Tweening_Tween_TintTo(nullptr, ScreenFade(), args, nullptr);
}
void Tweening_Tween_ScreenFadeFrom(TravikObject*, Table* args, const MethodInfo*) {
  if (ScreenFadeAlive()) Tweening_Tween_TintFrom(nullptr, ScreenFade(), args, nullptr);
}

void Tweening_Tween_PlayClipOnce(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  Table* table = Tweening_Tween_NormalizeArgs(nullptr, args, nullptr);
  // A sound has no mode and gets no default easing. BeginTween plays the clip when the pass
  // begins, after any delay.
  SetKindMode(table, TW(kSound), nullptr);
  Tweening_Tween_RegisterTween(nullptr, target, table, nullptr);
}

void Tweening_Tween_InterpolateValue(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  Table* table = Tweening_Tween_NormalizeArgs(nullptr, args, nullptr);
  // A value tween acts on no component, so without a step callback its values would go nowhere;
  // both ends are needed as well. A missing key logs an error and nothing is registered.
  if (!Has(table, TW(kOnStep)) || !Has(table, TW(kFrom)) || !Has(table, TW(kTo))) {
    LogError(TW(mValueKeys));
    return;
  }
  TravikObject* from = Get(table, TW(kFrom));
  TravikString* mode = nullptr;
  // The type of the start value alone selects the mode. Whole and double numbers are floats since
  // the normalization, so from 1 to 5 runs in the float mode.
  if (IsA(from, TW(vector2Class))) mode = TW(kVector2);
  else if (IsA(from, TW(vector3Class))) mode = TW(kVector3);
  else if (IsA(from, TW(rectClass))) mode = TW(kRect);
  else if (IsA(from, g_CoreClasses.singleClass)) mode = TW(kFloat);
  else if (IsA(from, TW(colorClass))) mode = TW(kColor);
  // Any other type, a text for example, is logged and not launched.
  if (mode == nullptr) {
    LogError(TW(mValueType));
    return;
  }
  SetKindMode(table, TW(kValue), mode);
  AddDefaultEasing(table);
  Tweening_Tween_RegisterTween(nullptr, target, table, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// From forms: the object jumps to the table's state now, and the tween runs back to where it was.

void Tweening_Tween_PositionFrom(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  CheckTarget(target);
  Table* table = Tweening_Tween_NormalizeArgs(nullptr, args, nullptr);
  Tf* transform = OrvexEngine_GameObject_get_transform(target, nullptr);
  // Decides once which space is read and written, so the jump and the recorded goal agree.
  const bool local = LocalOf(table);
  auto place = [&](V3 p) {
    if (local) OrvexEngine_Transform_set_localPosition(transform, p, nullptr);
    else OrvexEngine_Transform_set_position(transform, p, nullptr);
  };
  if (Has(table, TW(kPath))) {
    TravikArray* points = PointsOf(Get(table, TW(kPath)));
    const int32_t n = static_cast<int32_t>(points->length);
    // An empty path has no first point to jump to and raises.
    if (n == 0) travik::vm::Exception::RaiseIndexOutOfRangeException();
    const V3 world = OrvexEngine_Transform_get_position(transform, nullptr);
    // The tween should end where the object stands now. If the path does not already finish there,
    // a longer copy gets that place as its last point: 3 points become 4, with the current place
    // at index 3. The caller's array is not changed.
    if (!Same(Points(points)[n - 1], world)) {
      TravikArray* longer = NewPoints(n + 1);
      for (int32_t i = 0; i < n; ++i) Points(longer)[i] = Points(points)[i];
      Points(longer)[n] = local ? OrvexEngine_Transform_get_localPosition(transform, nullptr) : world;
      points = longer;
    }
    // The jump happens after the current place was recorded above; the other way round the path
    // would end at its own start.
    place(Points(points)[0]);
    Set(table, TW(kPath), reinterpret_cast<TravikObject*>(points));
  } else {
    const V3 snapshot = local ? OrvexEngine_Transform_get_localPosition(transform, nullptr) : OrvexEngine_Transform_get_position(transform, nullptr);
    // Starting from the snapshot means that whatever the table does not give stays as it is. An
    // object at (1, 2, 3) launched with only y = 10 jumps to (1, 10, 3) and runs back to (1, 2,
    // 3).
    V3 start = snapshot;
    if (Has(table, TW(kPosition))) {
      TravikObject* value = Get(table, TW(kPosition));
      if (IsA(value, TW(transformClass))) start = OrvexEngine_Transform_get_position(reinterpret_cast<Tf*>(value), nullptr);
      else if (IsA(value, TW(vector3Class))) start = AsV3(value);
    } else {
      // Single axes count only when there is no position entry.
      if (Has(table, TW(kX))) start.x = GetFloat(table, TW(kX));
      if (Has(table, TW(kY))) start.y = GetFloat(table, TW(kY));
      if (Has(table, TW(kZ))) start.z = GetFloat(table, TW(kZ));
    }
    place(start);
    // Replaces the start given by the caller with the goal, which turns the from form into an
    // ordinary move-to.
    Set(table, TW(kPosition), BoxV3(snapshot));
  }
  SetKindMode(table, TW(kMove), TW(kTo));
  Tweening_Tween_RegisterTween(nullptr, target, table, nullptr);
}

namespace {
// The start a from form jumps to: the key's `Transform` (read by `read`) or vector, else x, y, z.
template <class Read>
V3 FromStart(Table* table, TravikString* key, V3 snapshot, Read read) {
  // A value under the key that is neither a Transform nor a vector leaves the snapshot unchanged,
  // so there is no jump. The single axes are read only when the key is missing, and an axis not
  // given keeps its current value.
  V3 start = snapshot;
  if (Has(table, key)) {
    TravikObject* value = Get(table, key);
    if (IsA(value, TW(transformClass))) start = read(reinterpret_cast<Tf*>(value));
    else if (IsA(value, TW(vector3Class))) start = AsV3(value);
  } else {
    if (Has(table, TW(kX))) start.x = GetFloat(table, TW(kX));
    if (Has(table, TW(kY))) start.y = GetFloat(table, TW(kY));
    if (Has(table, TW(kZ))) start.z = GetFloat(table, TW(kZ));
  }
  return start;
}
}  // namespace

void Tweening_Tween_LocalScaleFrom(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  CheckTarget(target);
  Table* table = Tweening_Tween_NormalizeArgs(nullptr, args, nullptr);
  Tf* transform = OrvexEngine_GameObject_get_transform(target, nullptr);
  // Must be read before the scale is set below, since it becomes the goal of the tween.
  const V3 snapshot = OrvexEngine_Transform_get_localScale(transform, nullptr);
  const V3 start = FromStart(table, TW(kScale), snapshot, [](Tf* t) { return OrvexEngine_Transform_get_localScale(t, nullptr); });
  OrvexEngine_Transform_set_localScale(transform, start, nullptr);
  // Overwrites the start under the same key, so the registered table describes a plain scale-to.
  Set(table, TW(kScale), BoxV3(snapshot));
  SetKindMode(table, TW(kScale), TW(kTo));
  Tweening_Tween_RegisterTween(nullptr, target, table, nullptr);
}

void Tweening_Tween_RotationFrom(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  CheckTarget(target);
  Table* table = Tweening_Tween_NormalizeArgs(nullptr, args, nullptr);
  Tf* transform = OrvexEngine_GameObject_get_transform(target, nullptr);
  const bool local = LocalOf(table);
  // Read in the same space as the write below, and kept as the goal.
  const V3 snapshot = local ? OrvexEngine_Transform_get_localEulerAngles(transform, nullptr) : OrvexEngine_Transform_get_eulerAngles(transform, nullptr);
  const V3 start = FromStart(table, TW(kRotation), snapshot, [](Tf* t) { return OrvexEngine_Transform_get_eulerAngles(t, nullptr); });
  if (local) OrvexEngine_Transform_set_localEulerAngles(transform, start, nullptr);
  else OrvexEngine_Transform_set_eulerAngles(transform, start, nullptr);
  Set(table, TW(kRotation), BoxV3(snapshot));
  SetKindMode(table, TW(kRotate), TW(kTo));
  Tweening_Tween_RegisterTween(nullptr, target, table, nullptr);
}

void Tweening_Tween_FaceFrom(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  CheckTarget(target);
  Table* table = Tweening_Tween_NormalizeArgs(nullptr, args, nullptr);
  Tf* transform = OrvexEngine_GameObject_get_transform(target, nullptr);
  const V3 snapshot = OrvexEngine_Transform_get_eulerAngles(transform, nullptr);
  // The look target is required here: a missing or null one raises, where FaceTo accepts its
  // absence.
  TravikObject* look = Get(table, TW(kLookAt));
  if (look == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const V3 up = Has(table, TW(kUp)) ? GetV3(table, TW(kUp)) : Defaults()->up;
  // The turn is made at once. A target of another type leaves the object as it is.
  if (IsA(look, TW(transformClass))) OrvexEngine_Transform_LookAt(transform, reinterpret_cast<Tf*>(look), up, nullptr);
  else if (IsA(look, TW(vector3Class))) OrvexEngine_Transform_LookAt_Position(transform, AsV3(look), up, nullptr);
  if (Has(table, TW(kAxis))) {
    TravikString* axis = AsText(Get(table, TW(kAxis)));
    const V3 turned = OrvexEngine_Transform_get_eulerAngles(transform, nullptr);
    // Holds the full turn unless an axis is recognised. The names are compared exactly, since
    // NormalizeArgs lowers keys but not values.
    V3 kept = turned;
    // Keeps the turn about one axis and restores the other two. With a snapshot of (0, 0, 0), a
    // turn to (20, 90, 0) and the y axis, the object ends up at (0, 90, 0).
    if (axis != nullptr && System_String_Equals_Pair(nullptr, axis, TW(kX), nullptr)) kept = V3{turned.x, snapshot.y, snapshot.z};
    else if (axis != nullptr && System_String_Equals_Pair(nullptr, axis, TW(kY), nullptr)) kept = V3{snapshot.x, turned.y, snapshot.z};
    else if (axis != nullptr && System_String_Equals_Pair(nullptr, axis, TW(kZ), nullptr)) kept = V3{snapshot.x, snapshot.y, turned.z};
    OrvexEngine_Transform_set_eulerAngles(transform, kept, nullptr);
  }
  Set(table, TW(kRotation), BoxV3(snapshot));
  // Registered as a rotation, not as a look, because the goal is now the set of angles recorded
  // before the turn.
  SetKindMode(table, TW(kRotate), TW(kTo));
  Tweening_Tween_RegisterTween(nullptr, target, table, nullptr);
}

void Tweening_Tween_TintFrom(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  CheckTarget(target);
  Table* table = Tweening_Tween_NormalizeArgs(nullptr, args, nullptr);
  // The children must be launched before the colour entry is replaced by this object's snapshot
  // below: they need the caller's start colour, and each returns to its own colour.
  IncludeChildren(target, table, [](Go* child, Table* copy) { Tweening_Tween_TintFrom(nullptr, child, copy, nullptr); });
  AddDefaultEasing(table);
  const ColorTarget colorTarget = ColorTargetOf(target);
  // With nothing to colour on the object this is four zeros, and the write below has no effect.
  const Col snapshot = colorTarget.Read();
  Col start = snapshot;
  if (Has(table, TW(kColor))) {
    start = AsColor(Get(table, TW(kColor)));
  } else {
    // Channels are read only without a colour entry, and those not given keep their current value.
    if (Has(table, TW(kRed))) start.r = GetFloat(table, TW(kRed));
    if (Has(table, TW(kGreen))) start.g = GetFloat(table, TW(kGreen));
    if (Has(table, TW(kBlue))) start.b = GetFloat(table, TW(kBlue));
    if (Has(table, TW(kAlpha))) start.a = GetFloat(table, TW(kAlpha));
  }
  // Replaces the alpha even when a full colour was given, and is preferred to an opacity entry.
  // With a current alpha of 1 and an amount of 0 the object turns transparent at once and fades
  // back to 1.
  if (Has(table, TW(kAmount))) {
    start.a = GetFloat(table, TW(kAmount));
    // Taken out because it described the start; the goal's alpha comes from the snapshot stored
    // below.
    System_Collections_Hashtable_Remove(table, reinterpret_cast<TravikObject*>(TW(kAmount)), nullptr);
  } else if (Has(table, TW(kOpacity))) {
    start.a = GetFloat(table, TW(kOpacity));
    System_Collections_Hashtable_Remove(table, reinterpret_cast<TravikObject*>(TW(kOpacity)), nullptr);
  }
  colorTarget.Write(start);
  Set(table, TW(kColor), BoxColor(snapshot));
  SetKindMode(table, TW(kColor), TW(kTo));
  Tweening_Tween_RegisterTween(nullptr, target, table, nullptr);
}

void Tweening_Tween_SoundFrom(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  CheckTarget(target);
  Table* table = Tweening_Tween_NormalizeArgs(nullptr, args, nullptr);
  OrvexEngine_AudioSource_o* source = AudioSourceOf(table, target);
  // Without an audio source there is nothing to change, so an error is logged and no tween
  // registered.
  if (source == nullptr) {
    LogError(TW(mNoSource));
    return;
  }
  const float volume = OrvexEngine_AudioSource_get_volume(source, nullptr);
  const float pitch = OrvexEngine_AudioSource_get_pitch(source, nullptr);
  // A value not given starts and ends at the current one: at volume 0.8 and pitch 1, a launch with
  // volume 0 jumps to silence and rises to 0.8 while the pitch stays at 1.
  const float startVolume = Has(table, TW(kVolume)) ? GetFloat(table, TW(kVolume)) : volume;
  const float startPitch = Has(table, TW(kPitch)) ? GetFloat(table, TW(kPitch)) : pitch;
  OrvexEngine_AudioSource_set_volume(source, startVolume, nullptr);
  OrvexEngine_AudioSource_set_pitch(source, startPitch, nullptr);
  // Both goals are written, whether or not the caller gave a start for them.
  Set(table, TW(kVolume), BoxFloat(volume));
  Set(table, TW(kPitch), BoxFloat(pitch));
  AddDefaultEasing(table);
  SetKindMode(table, TW(kAudio), TW(kTo));
  Tweening_Tween_RegisterTween(nullptr, target, table, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Shortcut forms: exactly the listed pairs, then the full form.

#define TWEENING_SHORT_V3(Name, key)                                                                      \
  void Tweening_Tween_##Name##_Short(TravikObject*, Go* target, V3 value, float duration, const MethodInfo*) { \
    Resolve();                                                                                            \
    Tweening_Tween_##Name(nullptr, target, Pairs({{TW(key), BoxV3(value)}, {TW(kDuration), BoxFloat(duration)}}), nullptr); \
  }
// Each row pairs a full form with the key its vector is stored under: the to and from forms use
// their own property, the by, add, shake and punch forms an amount, and the face forms the look
// target. All other settings come from the defaults when the tween wakes.
TWEENING_SHORT_V3(PositionTo, kPosition)
TWEENING_SHORT_V3(PositionFrom, kPosition)
TWEENING_SHORT_V3(PositionBy, kAmount)
TWEENING_SHORT_V3(PositionAdd, kAmount)
TWEENING_SHORT_V3(LocalScaleTo, kScale)
TWEENING_SHORT_V3(LocalScaleFrom, kScale)
TWEENING_SHORT_V3(LocalScaleBy, kAmount)
TWEENING_SHORT_V3(LocalScaleAdd, kAmount)
TWEENING_SHORT_V3(RotationTo, kRotation)
TWEENING_SHORT_V3(RotationFrom, kRotation)
TWEENING_SHORT_V3(RotationBy, kAmount)
TWEENING_SHORT_V3(RotationAdd, kAmount)
TWEENING_SHORT_V3(FaceTo, kLookAt)
TWEENING_SHORT_V3(FaceFrom, kLookAt)
TWEENING_SHORT_V3(PositionShake, kAmount)
TWEENING_SHORT_V3(RotationShake, kAmount)
TWEENING_SHORT_V3(LocalScaleShake, kAmount)
TWEENING_SHORT_V3(PositionPunch, kAmount)
TWEENING_SHORT_V3(RotationPunch, kAmount)
TWEENING_SHORT_V3(LocalScalePunch, kAmount)
#undef TWEENING_SHORT_V3

void Tweening_Tween_TintTo_Short(TravikObject*, Go* target, Col color, float duration, const MethodInfo*) {
  Resolve();
  // The table has no entry about children, so they are tinted along with the target.
  Tweening_Tween_TintTo(nullptr, target, Pairs({{TW(kColor), BoxColor(color)}, {TW(kDuration), BoxFloat(duration)}}), nullptr);
}
void Tweening_Tween_TintFrom_Short(TravikObject*, Go* target, Col color, float duration, const MethodInfo*) {
  Resolve();
  Tweening_Tween_TintFrom(nullptr, target, Pairs({{TW(kColor), BoxColor(color)}, {TW(kDuration), BoxFloat(duration)}}), nullptr);
}
void Tweening_Tween_OpacityTo_Short(TravikObject*, Go* target, float opacity, float duration, const MethodInfo*) {
  Resolve();
  // Gives only an opacity, without a colour.
  Tweening_Tween_OpacityTo(nullptr, target, Pairs({{TW(kOpacity), BoxFloat(opacity)}, {TW(kDuration), BoxFloat(duration)}}), nullptr);
}
void Tweening_Tween_OpacityFrom_Short(TravikObject*, Go* target, float opacity, float duration, const MethodInfo*) {
  Resolve();
  Tweening_Tween_OpacityFrom(nullptr, target, Pairs({{TW(kOpacity), BoxFloat(opacity)}, {TW(kDuration), BoxFloat(duration)}}), nullptr);
}
void Tweening_Tween_ScreenFadeTo_Short(TravikObject*, float amount, float duration, const MethodInfo*) {
  Resolve();
  // Tested before the table is built. The call below goes straight to the tint form, so a missing
  // fade object is logged once and not twice.
  if (!ScreenFadeAlive()) return;
  Tweening_Tween_TintTo(nullptr, ScreenFade(), Pairs({{TW(kAmount), BoxFloat(amount)}, {TW(kDuration), BoxFloat(duration)}}), nullptr);
}
void Tweening_Tween_ScreenFadeFrom_Short(TravikObject*, float amount, float duration, const MethodInfo*) {
  Resolve();
  if (!ScreenFadeAlive()) return;
  // The amount is the alpha the fade object jumps to before it returns to its current one.
  Tweening_Tween_TintFrom(nullptr, ScreenFade(), Pairs({{TW(kAmount), BoxFloat(amount)}, {TW(kDuration), BoxFloat(duration)}}), nullptr);
}
void Tweening_Tween_SoundTo_Short(TravikObject*, Go* target, float volume, float pitch, float duration, const MethodInfo*) {
  Resolve();
  // Sets both volume and pitch; to change just one of them, use the full form and leave the other
  // key out.
  Tweening_Tween_SoundTo(nullptr, target,
                         Pairs({{TW(kVolume), BoxFloat(volume)}, {TW(kPitch), BoxFloat(pitch)}, {TW(kDuration), BoxFloat(duration)}}), nullptr);
}
void Tweening_Tween_SoundFrom_Short(TravikObject*, Go* target, float volume, float pitch, float duration, const MethodInfo*) {
  Resolve();
  // The volume and pitch are the starting values here; the source's current ones become the goal.
  Tweening_Tween_SoundFrom(nullptr, target,
                           Pairs({{TW(kVolume), BoxFloat(volume)}, {TW(kPitch), BoxFloat(pitch)}, {TW(kDuration), BoxFloat(duration)}}), nullptr);
}
void Tweening_Tween_PlayClipOnce_Short(TravikObject*, Go* target, OrvexEngine_AudioClip_o* clip, float delay, const MethodInfo*) {
  Resolve();
  // Takes a delay in place of a duration. A null clip is still stored as an entry, because a
  // hashtable accepts null values, and NormalizeArgs carries it over unchanged.
  Tweening_Tween_PlayClipOnce(nullptr, target, Pairs({{TW(kClip), reinterpret_cast<TravikObject*>(clip)}, {TW(kDelay), BoxFloat(delay)}}),
                              nullptr);
}
