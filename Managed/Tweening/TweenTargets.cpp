// The target preparation (the start, end and working slots each kind and mode fills when its tween
// begins, and the duration a `speed` gives) and the apply steps that write the eased value to the object
// at every step, with the end snap, the shakes' random offsets, the punches' damped swing and the hand-over
// of moves and turns to a rigid body.
#include <algorithm>
#include <cmath>

#include "TweenSupport.h"

namespace tweening {
namespace {

// Turns a tween's argument table into slot arrays once, then writes an eased value from them at
// each step. PrepareTargets picks a Prepare function by kind and mode and stores the Step it
// returns in self->apply; RunApply switches on that number, so preparation has to come first. Slot
// 0 is the start or rest value, 1 the end or amplitude, 2 the current value, and 3 and 4 hold a
// running offset or a saved orientation; path moves keep spline control points instead. Position
// steps, and rotation steps other than the look, record beforeStep before writing and finish with
// a hand-over.
enum Step : int32_t {
  // Also the result for a mode its kind does not handle and for a refused tween; RunApply then
  // writes nothing.
  kNoStep,
  kValueFloat,
  kValueVector2,
  kValueVector3,
  kValueColor,
  kValueRect,
  kColorTo,
  kAudioTo,
  kSound,
  kMoveAlongPath,
  kMoveTo,
  kMoveBy,
  kScale,
  kLookTo,
  kRotateTo,
  kRotateBy,
  kShakePosition,
  kShakeScale,
  kShakeRotation,
  kPunchPosition,
  kPunchRotation,
  kPunchScale,
};

Tf* T(TweenObj* self) { return self->cachedTransform; }
V3 WorldPos(TweenObj* self) { return OrvexEngine_Transform_get_position(T(self), nullptr); }
// Reads in the space that SetSpacePos writes, so a value from one can go to the other without
// conversion. SpaceEuler and SetSpaceRotation pair up in the same way.
V3 SpacePos(TweenObj* self) {
  return self->useLocal ? OrvexEngine_Transform_get_localPosition(T(self), nullptr) : WorldPos(self);
}
void SetSpacePos(TweenObj* self, V3 p) {
  if (self->useLocal) OrvexEngine_Transform_set_localPosition(T(self), p, nullptr);
  else OrvexEngine_Transform_set_position(T(self), p, nullptr);
}
V3 WorldEuler(TweenObj* self) { return OrvexEngine_Transform_get_eulerAngles(T(self), nullptr); }
V3 SpaceEuler(TweenObj* self) {
  return self->useLocal ? OrvexEngine_Transform_get_localEulerAngles(T(self), nullptr) : WorldEuler(self);
}
void SetWorldEuler(TweenObj* self, V3 e) { OrvexEngine_Transform_set_eulerAngles(T(self), e, nullptr); }
V3 LocalScale(TweenObj* self) { return OrvexEngine_Transform_get_localScale(T(self), nullptr); }
void SetLocalScale(TweenObj* self, V3 s) { OrvexEngine_Transform_set_localScale(T(self), s, nullptr); }

// Points into the array the tween holds now, so it has to be fetched after vec3Slots is assigned
// and again if that field is replaced.
V3* Slots3(TweenObj* self) { return Points(self->vec3Slots); }
V2* Slots2(TweenObj* self) { return static_cast<V2*>(TravikArrayElements(self->vec2Slots)); }
Col* SlotsC(TweenObj* self) { return static_cast<Col*>(TravikArrayElements(self->colorSlots)); }

TravikArray* NewArray(TravikClass* element, int32_t n) { return travik_array_new(element, n); }

// Each of x, y, z present replaces (or, by `combine`, changes) that component.
template <class F>
void Components(Table* args, V3& v, F combine) {
  // A component without its key keeps the value it came with. With v = {1, 2, 3} and only y = 5 in
  // the table, Replace gives {1, 5, 3} and an adding combine gives {1, 7, 3}. The present value is
  // the first argument of combine, the table's the second.
  if (Has(args, TW(kX))) v.x = combine(v.x, GetFloat(args, TW(kX)));
  if (Has(args, TW(kY))) v.y = combine(v.y, GetFloat(args, TW(kY)));
  if (Has(args, TW(kZ))) v.z = combine(v.z, GetFloat(args, TW(kZ)));
}
float Replace(float, float value) { return value; }

// Derives the duration from a length, so it has to run once the start and end are final. A measure
// of 10 at speed 4 gives 2.5; without a speed key the duration stays as it was.
void SpeedRule(TweenObj* self, float measure) {
  Table* args = self->arguments;
  if (!Has(args, TW(kSpeed))) return;
  const float speed = GetFloat(args, TW(kSpeed));
  // Written as a negated test so that NaN is refused along with zero and negative speeds. The old
  // duration is kept and only a warning is logged.
  if (!(speed > 0.0f)) {
    LogWarning(TW(mSpeed));
    return;
  }
  // PrepareValue passes a signed difference for floats, hence the absolute value.
  self->duration = std::fabs(measure) / speed;
}

bool FaceAlong(Table* args) { return Has(args, TW(kFaceAlong)) && GetBool(args, TW(kFaceAlong)); }

OrvexEngine_AudioSource_o* SourceOf(TweenObj* self) { return AudioSourceOf(self->arguments, OwnerOf(self)); }

// Shakes and punches: `amount`, else the present x, y, z with 0 for the others.
V3 Amplitude(Table* args) {
  if (Has(args, TW(kAmount))) return GetV3(args, TW(kAmount));
  V3 v{0, 0, 0};
  Components(args, v, Replace);
  return v;
}

V3 Up(Table* args) {
  if (Has(args, TW(kUp))) return GetV3(args, TW(kUp));
  return Defaults()->up;
}

// ---------------------------------------------------------------------------------------------------
// Preparation.

int32_t PrepareValue(TweenObj* self) {
  Table* args = self->arguments;
  // Both are fetched untyped; the As read of the chosen mode raises if either is missing or has
  // another type than the mode calls for.
  TravikObject* from = Get(args, TW(kFrom));
  TravikObject* to = Get(args, TW(kTo));
  switch (self->modeCode) {
    case kModeFloat: {
      // Three items: start, end, and a working value that ApplyValue fills at each step.
      self->floatSlots = NewArray(g_CoreClasses.singleClass, 3);
      float* s = static_cast<float*>(TravikArrayElements(self->floatSlots));
      s[0] = AsFloat(from);
      s[1] = AsFloat(to);
      SpeedRule(self, s[0] - s[1]);
      return kValueFloat;
    }
    case kModeVector2: {
      self->vec2Slots = NewArray(TW(vector2Class), 3);
      V2* s = Slots2(self);
      s[0] = AsV2(from);
      s[1] = AsV2(to);
      // Lifted to z = 0 so that Distance can measure it: from (0, 0) to (3, 4) gives 5.
      SpeedRule(self, Distance(V3{s[0].x, s[0].y, 0}, V3{s[1].x, s[1].y, 0}));
      return kValueVector2;
    }
    case kModeVector3: {
      self->vec3Slots = NewPoints(3);
      V3* s = Slots3(self);
      s[0] = AsV3(from);
      s[1] = AsV3(to);
      SpeedRule(self, Distance(s[0], s[1]));
      return kValueVector3;
    }
    case kModeColor: {
      self->colorSlots = NewArray(TW(colorClass), 3);
      Col* s = SlotsC(self);
      s[0] = AsColor(from);
      s[1] = AsColor(to);
      // No length is measured for colours and rectangles, so a speed key does not change their
      // duration.
      return kValueColor;
    }
    case kModeRect: {
      self->rectSlots = NewArray(TW(rectClass), 3);
      RectV* s = static_cast<RectV*>(TravikArrayElements(self->rectSlots));
      s[0] = AsRect(from);
      s[1] = AsRect(to);
      return kValueRect;
    }
    default:
      return kNoStep;
  }
}

int32_t PrepareColorTo(TweenObj* self) {
  Table* args = self->arguments;
  Go* own = OwnerOf(self);
  int32_t rows = 1;
  TravikArray* materials = nullptr;
  Col single{0, 0, 0, 0};
  // The order text, renderer, light decides which component is tweened when the object has
  // several. WriteColors searches in the same order and must go on doing so, or the colours would
  // be written to another component than the one read here.
  if (auto* text = reinterpret_cast<OrvexEngine_GUIText_o*>(Find(own, TW(guiTextClass)))) {
    single = OrvexEngine_Material_get_color(OrvexEngine_GUIText_get_material(text, nullptr), nullptr);
  } else if (auto* renderer = reinterpret_cast<OrvexEngine_Renderer_o*>(Find(own, TW(rendererClass)))) {
    materials = OrvexEngine_Renderer_get_materials(renderer, nullptr);
    rows = static_cast<int32_t>(materials->length);
  } else if (auto* light = reinterpret_cast<OrvexEngine_Light_o*>(Find(own, TW(lightClass)))) {
    single = OrvexEngine_Light_get_color(light, nullptr);
  }
  // Each row is start, end, current. Two materials give six colours, and the second material's
  // start, end and current sit at 3, 4 and 5.
  self->colorSlots = NewArray(TW(colorClass), 3 * rows);
  Col* s = SlotsC(self);
  // The clamp keeps the index inside the four names: -1 gives the first and 7 the last.
  TravikString* property = Text(kColorProperties[std::clamp(self->colorProperty, 0, 3)]);
  for (int32_t j = 0; j < rows; ++j) {
    Col start = single;
    if (materials != nullptr) {
      auto* material = static_cast<OrvexEngine_Material_o**>(TravikArrayElements(materials))[j];
      start = OrvexEngine_Material_GetColor_Name(material, property, nullptr);
    }
    // Beginning from the start colour leaves every channel without a key unchanged through the
    // tween.
    Col end = start;
    if (Has(args, TW(kColor))) {
      end = AsColor(Get(args, TW(kColor)));
    } else {
      if (Has(args, TW(kRed))) end.r = GetFloat(args, TW(kRed));
      if (Has(args, TW(kGreen))) end.g = GetFloat(args, TW(kGreen));
      if (Has(args, TW(kBlue))) end.b = GetFloat(args, TW(kBlue));
      if (Has(args, TW(kAlpha))) end.a = GetFloat(args, TW(kAlpha));
    }
    // Applied after the colour and channel keys, so it overrides the alpha they gave; kAmount wins
    // over kOpacity when both are present.
    if (Has(args, TW(kAmount))) end.a = GetFloat(args, TW(kAmount));
    else if (Has(args, TW(kOpacity))) end.a = GetFloat(args, TW(kOpacity));
    s[3 * j] = start;
    s[3 * j + 1] = end;
    s[3 * j + 2] = start;
  }
  return kColorTo;
}

int32_t PrepareAudioTo(TweenObj* self) {
  Table* args = self->arguments;
  // Kept on the tween because ApplyAudioTo writes through this pointer at each step without
  // searching again.
  self->audioSource = SourceOf(self);
  // With nothing to write to, the tween is disposed of and left without a step.
  if (self->audioSource == nullptr) {
    LogError(TW(mNoSource));
    Tweening_Tween_Dispose(self, nullptr);
    return kNoStep;
  }
  self->vec2Slots = NewArray(TW(vector2Class), 3);
  V2* s = Slots2(self);
  // The pair carries volume in x and pitch in y, so both are eased as one vector. The end begins
  // as a copy, and a missing key holds its value steady.
  s[0] = V2{OrvexEngine_AudioSource_get_volume(self->audioSource, nullptr), OrvexEngine_AudioSource_get_pitch(self->audioSource, nullptr)};
  s[1] = s[0];
  s[2] = s[0];
  if (Has(args, TW(kVolume))) s[1].x = GetFloat(args, TW(kVolume));
  if (Has(args, TW(kPitch))) s[1].y = GetFloat(args, TW(kPitch));
  return kAudioTo;
}

int32_t PrepareSound(TweenObj* self) {
  Table* args = self->arguments;
  OrvexEngine_AudioSource_o* source = SourceOf(self);
  if (source == nullptr) {
    source = reinterpret_cast<OrvexEngine_AudioSource_o*>(
        OrvexEngine_GameObject_AddComponent(OwnerOf(self), orvex_engine::TypeOf(TW(audioSourceClass)), nullptr));
    // A source added here is kept from playing by itself.
    OrvexEngine_AudioSource_set_playOnAwake(source, false, nullptr);
  }
  self->audioSource = source;
  TravikObject* clip = Get(args, TW(kClip));
  if (clip == nullptr) {
    // No clip, no length: the tween is refused rather than left running for ever.
    LogError(TW(mNoClip));
    Tweening_Tween_Dispose(self, nullptr);
    // Raised after the disposal, so the exception leaves no running tween behind; PrepareTargets
    // does not get to store a step.
    travik::vm::Exception::RaiseNullReferenceException();
  }
  if (!IsA(clip, TW(audioClipClass))) InvalidCast();
  OrvexEngine_AudioSource_set_clip(source, reinterpret_cast<OrvexEngine_AudioClip_o*>(clip), nullptr);
  if (Has(args, TW(kPitch))) OrvexEngine_AudioSource_set_pitch(source, GetFloat(args, TW(kPitch)), nullptr);
  if (Has(args, TW(kVolume))) OrvexEngine_AudioSource_set_volume(source, GetFloat(args, TW(kVolume)), nullptr);
  // The pitch is read back from the source after any kPitch has been set, so the order of these
  // lines matters. A clip of 6 seconds at pitch 1.5 gives a duration of 4.
  self->duration = OrvexEngine_AudioClip_get_length(reinterpret_cast<OrvexEngine_AudioClip_o*>(clip), nullptr) /
                   OrvexEngine_AudioSource_get_pitch(source, nullptr);
  return kSound;
}

int32_t PrepareMoveTo(TweenObj* self) {
  Table* args = self->arguments;
  self->vec3Slots = NewPoints(3);
  V3* s = Slots3(self);
  // The end begins at the present position, so axes without a key do not move.
  s[0] = s[1] = s[2] = SpacePos(self);
  if (Has(args, TW(kPosition))) {
    TravikObject* target = Get(args, TW(kPosition));
    // A value that is neither a transform nor a vector, null included, leaves the end equal to the
    // start. A transform's position is read once here, so the tween does not follow it afterwards.
    if (IsA(target, TW(transformClass))) s[1] = OrvexEngine_Transform_get_position(reinterpret_cast<Tf*>(target), nullptr);
    else if (IsA(target, TW(vector3Class))) s[1] = AsV3(target);
  } else {
    Components(args, s[1], Replace);
  }
  // Needs the final end position, so it comes after the branches above. The key is what KeyFlags
  // reports as kHasLookAt.
  if (FaceAlong(args)) Set(args, TW(kLookAt), BoxV3(s[1]));
  SpeedRule(self, Distance(s[0], s[1]));
  return kMoveTo;
}

int32_t PrepareMoveAlongPath(TweenObj* self) {
  Table* args = self->arguments;
  TravikArray* points = PointsOf(Get(args, TW(kPath)));
  const int32_t n = static_cast<int32_t>(points->length);
  // A curve needs two points at least; a shorter path is logged, disposed of and left without a
  // step.
  if (n < 2) {
    LogError(TW(mShortPath));
    Tweening_Tween_Dispose(self, nullptr);
    return kNoStep;
  }
  const V3 p = SpacePos(self);
  // Leading in from the present position is the default; only a kApproachPath of false turns it
  // off.
  const bool approach = !Has(args, TW(kApproachPath)) || GetBool(args, TW(kApproachPath));
  TravikArray* working = points;
  // When the object does not already stand on the first point, its position is put in front, so a
  // path of 3 points becomes 4 and the move begins where the object is.
  if (!Same(p, Points(points)[0]) && approach) {
    working = NewPoints(n + 1);
    Points(working)[0] = p;
    for (int32_t i = 0; i < n; ++i) Points(working)[i + 1] = Points(points)[i];
  }
  self->vec3Slots = Tweening_Tween_BuildControlPoints(nullptr, working, nullptr);
  auto* spline = reinterpret_cast<Tweening_PathSpline_o*>(travik_object_new(TW(splineClass)));
  Tweening_PathSpline_ctor(spline, self->vec3Slots, nullptr);
  self->pathSpline = spline;
  // The length is measured on the control points, not between the two ends. The key is tested here
  // as well as in SpeedRule so that tweens without a speed skip the measuring.
  if (Has(args, TW(kSpeed))) SpeedRule(self, Tweening_Tween_MeasurePathLength(nullptr, self->vec3Slots, nullptr));
  return kMoveAlongPath;
}

int32_t PrepareMoveBy(TweenObj* self) {
  Table* args = self->arguments;
  self->vec3Slots = NewPoints(5);
  V3* s = Slots3(self);
  // Slot 3 is the position reached by the step before. It begins equal to the start, so the first
  // translation in ApplyMoveBy is just the growth since the beginning.
  s[0] = s[1] = s[3] = WorldPos(self);
  // The beginning orientation, which ApplyMoveBy puts back around each translation when there is a
  // look target.
  s[4] = WorldEuler(self);
  if (Has(args, TW(kAmount))) s[1] = Add(s[0], GetV3(args, TW(kAmount)));
  else Components(args, s[1], [](float a, float b) { return a + b; });
  if (FaceAlong(args)) Set(args, TW(kLookAt), BoxV3(s[1]));
  SpeedRule(self, Distance(s[0], s[1]));
  return kMoveBy;
}

int32_t PrepareScale(TweenObj* self) {
  Table* args = self->arguments;
  self->vec3Slots = NewPoints(3);
  V3* s = Slots3(self);
  s[0] = s[1] = s[2] = LocalScale(self);
  // The mode decides how the table's values meet the present scale: for scale 2 and value 3,
  // kModeTo ends at 3, kModeBy at 6 and kModeAdd at 5. The last branch can stand for kModeAdd
  // because PrepareTargets lets only these three modes through.
  if (self->modeCode == kModeTo) {
    if (Has(args, TW(kScale))) {
      TravikObject* target = Get(args, TW(kScale));
      if (IsA(target, TW(transformClass))) s[1] = OrvexEngine_Transform_get_localScale(reinterpret_cast<Tf*>(target), nullptr);
      else if (IsA(target, TW(vector3Class))) s[1] = AsV3(target);
    } else {
      Components(args, s[1], Replace);
    }
  } else if (self->modeCode == kModeBy) {
    if (Has(args, TW(kAmount))) {
      const V3 a = GetV3(args, TW(kAmount));
      s[1] = V3{s[1].x * a.x, s[1].y * a.y, s[1].z * a.z};
    } else {
      Components(args, s[1], [](float a, float b) { return a * b; });
    }
  } else {
    if (Has(args, TW(kAmount))) s[1] = Add(s[1], GetV3(args, TW(kAmount)));
    else Components(args, s[1], [](float a, float b) { return a + b; });
  }
  SpeedRule(self, Distance(s[0], s[1]));
  return kScale;
}

// Replaces each end angle by what WrapLerpDegrees returns at fraction 1, measured from the start
// angle. Slot 0 therefore has to be set first, and slot 1 need not keep the number the table gave.
void Wrap(V3* s) {
  s[1].x = Tweening_Tween_WrapLerpDegrees(nullptr, s[0].x, s[1].x, 1.0f, nullptr);
  s[1].y = Tweening_Tween_WrapLerpDegrees(nullptr, s[0].y, s[1].y, 1.0f, nullptr);
  s[1].z = Tweening_Tween_WrapLerpDegrees(nullptr, s[0].z, s[1].z, 1.0f, nullptr);
}

int32_t PrepareRotateTo(TweenObj* self) {
  Table* args = self->arguments;
  self->vec3Slots = NewPoints(3);
  V3* s = Slots3(self);
  s[0] = s[1] = s[2] = SpaceEuler(self);
  if (Has(args, TW(kRotation))) {
    TravikObject* target = Get(args, TW(kRotation));
    if (IsA(target, TW(transformClass))) s[1] = OrvexEngine_Transform_get_eulerAngles(reinterpret_cast<Tf*>(target), nullptr);
    else if (IsA(target, TW(vector3Class))) s[1] = AsV3(target);
  } else {
    Components(args, s[1], Replace);
  }
  // Comes before the speed rule so that the duration is worked out from the same end angles the
  // steps will ease to.
  Wrap(s);
  SpeedRule(self, Distance(s[0], s[1]));
  return kRotateTo;
}

int32_t PrepareRotateBy(TweenObj* self) {
  Table* args = self->arguments;
  self->vec3Slots = NewPoints(4);
  V3* s = Slots3(self);
  s[0] = s[1] = s[3] = WorldEuler(self);
  // kModeBy counts whole turns and kModeAdd degrees: 0.25 becomes 90 degrees under the first and
  // stays 0.25 under the second. The end is not passed through Wrap, so 2 turns remain 720 degrees
  // rather than collapsing to none.
  const float turn = self->modeCode == kModeBy ? 360.0f : 1.0f;
  if (Has(args, TW(kAmount))) s[1] = Add(s[1], Mul(GetV3(args, TW(kAmount)), turn));
  else Components(args, s[1], [turn](float a, float b) { return a + b * turn; });
  SpeedRule(self, Distance(s[0], s[1]));
  return kRotateBy;
}

// Slot 1 holds an amplitude here, not an end value. Shakes start from a rest value in slot 0 at
// each step; position and rotation punches instead apply differences against slot 3, which starts
// at zero in the new array.
int32_t PrepareShakeOrPunch(TweenObj* self) {
  Table* args = self->arguments;
  self->vec3Slots = NewPoints(5);
  V3* s = Slots3(self);
  const bool shake = self->kindCode == kKindShake;
  switch (self->modeCode) {
    case kModePosition:
      if (shake) {
        s[0] = SpacePos(self);
        s[3] = WorldEuler(self);
      } else {
        // Slot 3 is taken by the punch's running offset, so the orientation goes to slot 4, where
        // ApplyPunchPosition reads it; the shake keeps its own in slot 3.
        s[4] = WorldEuler(self);
      }
      break;
    case kModeScale:
      // Needed by shake and punch alike, since both write the rest scale plus an offset.
      s[0] = LocalScale(self);
      break;
    case kModeRotation:
      if (shake) s[0] = WorldEuler(self);
      break;
    default:
      return kNoStep;
  }
  s[1] = Amplitude(args);
  if (shake) return self->modeCode == kModePosition ? kShakePosition : self->modeCode == kModeScale ? kShakeScale : kShakeRotation;
  return self->modeCode == kModePosition ? kPunchPosition : self->modeCode == kModeScale ? kPunchScale : kPunchRotation;
}

// Only the angle the axis text names turns; the others keep `from`'s.
V3 KeepAxis(Table* args, V3 turned, V3 from) {
  // With no axis, a null one or any text other than the three names, all angles turn.
  if (!Has(args, TW(kAxis))) return turned;
  TravikString* axis = AsText(Get(args, TW(kAxis)));
  if (axis == nullptr) return turned;
  if (System_String_Equals_Pair(nullptr, axis, TW(kX), nullptr)) return V3{turned.x, from.y, from.z};
  if (System_String_Equals_Pair(nullptr, axis, TW(kY), nullptr)) return V3{from.x, turned.y, from.z};
  if (System_String_Equals_Pair(nullptr, axis, TW(kZ), nullptr)) return V3{from.x, from.y, turned.z};
  return turned;
}

// A target of any other type leaves the transform as it is.
void TurnTowards(Tf* transform, TravikObject* target, V3 up) {
  if (IsA(target, TW(transformClass))) OrvexEngine_Transform_LookAt(transform, reinterpret_cast<Tf*>(target), up, nullptr);
  else if (IsA(target, TW(vector3Class))) OrvexEngine_Transform_LookAt_Position(transform, AsV3(target), up, nullptr);
}

int32_t PrepareLookTo(TweenObj* self) {
  Table* args = self->arguments;
  self->vec3Slots = NewPoints(3);
  V3* s = Slots3(self);
  s[0] = SpaceEuler(self);
  // The end angles are found by really turning the transform, reading it and turning it back, so
  // the rotation has to be saved before TurnTowards.
  const Quat before = OrvexEngine_Transform_get_rotation(T(self), nullptr);
  if (Has(args, TW(kLookAt))) {
    TurnTowards(T(self), Get(args, TW(kLookAt)), Up(args));
  } else {
    LogError(TW(mNoLookTarget));
    Tweening_Tween_Dispose(self, nullptr);
  }
  s[1] = SpaceEuler(self);
  // Put back before the first step, otherwise the object would already face the target when the
  // tween begins.
  OrvexEngine_Transform_set_rotation(T(self), before, nullptr);
  // Axes that are held take the start angle first, so Wrap and the speed rule then see no turn on
  // them.
  s[1] = KeepAxis(args, s[1], s[0]);
  Wrap(s);
  s[2] = s[0];
  SpeedRule(self, Distance(s[0], s[1]));
  return kLookTo;
}

// ---------------------------------------------------------------------------------------------------
// Apply steps.

OrvexEngine_Rigidbody_o* Body(TweenObj* self) {
  return reinterpret_cast<OrvexEngine_Rigidbody_o*>(Find(OwnerOf(self), TW(rigidbodyClass)));
}

// With physics on, the transform is returned to where it stood and the body is asked to make the
// move itself. restoreInSpace must match how the caller read beforeStep: ApplyShakePosition stores
// it in the tween's space and passes true, the other position steps store a world position and
// pass false.
void HandOverPosition(TweenObj* self, bool restoreInSpace) {
  self->afterStep = WorldPos(self);
  if (!self->physics) return;
  if (restoreInSpace) SetSpacePos(self, self->beforeStep);
  else OrvexEngine_Transform_set_position(T(self), self->beforeStep, nullptr);
  if (OrvexEngine_Rigidbody_o* body = Body(self)) OrvexEngine_Rigidbody_MovePosition(body, self->afterStep, nullptr);
}

// The rotation counterpart; its callers all record world angles, so no choice of space is needed.
// The body takes a quaternion, hence the conversion.
void HandOverRotation(TweenObj* self) {
  self->afterStep = WorldEuler(self);
  if (!self->physics) return;
  SetWorldEuler(self, self->beforeStep);
  if (OrvexEngine_Rigidbody_o* body = Body(self))
    OrvexEngine_Rigidbody_MoveRotation(body, OrvexEngine_Quaternion_Euler_Vector3(nullptr, self->afterStep, nullptr), nullptr);
}

// Looks the curve up once for all three components, where Ease would be called for each. Without a
// curve the start value is returned and the object holds still.
V3 EaseV3(TweenObj* self, V3 a, V3 b) {
  const float p = self->progress;
  const CurveFn curve = CurveOf(self->curveFunction);
  if (curve == nullptr) return a;
  return V3{curve(a.x, b.x, p), curve(a.y, b.y, p), curve(a.z, b.z, p)};
}

void ApplyValue(TweenObj* self) {
  Table* args = self->arguments;
  const float p = self->progress;
  // The end value is handed out as it was given, free of any rounding in the curve. The test is
  // exact, so progress has to arrive at precisely 1.
  const bool snap = p == 1.0f;
  TravikObject* value = nullptr;
  switch (self->apply) {
    case kValueFloat: {
      float* s = static_cast<float*>(TravikArrayElements(self->floatSlots));
      s[2] = Ease(self, s[0], s[1], p);
      value = BoxFloat(snap ? s[1] : s[2]);
      break;
    }
    case kValueVector2: {
      V2* s = Slots2(self);
      s[2] = V2{Ease(self, s[0].x, s[1].x, p), Ease(self, s[0].y, s[1].y, p)};
      value = BoxV2(snap ? s[1] : s[2]);
      break;
    }
    case kValueVector3: {
      V3* s = Slots3(self);
      s[2] = EaseV3(self, s[0], s[1]);
      value = BoxV3(snap ? s[1] : s[2]);
      break;
    }
    case kValueColor: {
      Col* s = SlotsC(self);
      s[2] = Col{Ease(self, s[0].r, s[1].r, p), Ease(self, s[0].g, s[1].g, p), Ease(self, s[0].b, s[1].b, p), Ease(self, s[0].a, s[1].a, p)};
      value = BoxColor(snap ? s[1] : s[2]);
      break;
    }
    case kValueRect: {
      RectV* s = static_cast<RectV*>(TravikArrayElements(self->rectSlots));
      s[2] = RectV{Ease(self, s[0].m_XMin, s[1].m_XMin, p), Ease(self, s[0].m_YMin, s[1].m_YMin, p),
                   Ease(self, s[0].m_Width, s[1].m_Width, p), Ease(self, s[0].m_Height, s[1].m_Height, p)};
      value = BoxRect(snap ? s[1] : s[2]);
      break;
    }
    default:
      return;
  }
  // A value tween touches no object: its result goes into the table under kOnStepParam, freshly
  // boxed at each step.
  Set(args, TW(kOnStepParam), value);
}

// The column picks a colour in every row: 1 the end, 2 the current one. The components are
// searched again at each call rather than kept from the preparation.
void WriteColors(TweenObj* self, int32_t column) {
  Go* own = OwnerOf(self);
  Col* s = SlotsC(self);
  const int32_t rows = static_cast<int32_t>(self->colorSlots->length / 3);
  if (auto* text = reinterpret_cast<OrvexEngine_GUIText_o*>(Find(own, TW(guiTextClass)))) {
    OrvexEngine_Material_set_color(OrvexEngine_GUIText_get_material(text, nullptr), s[column], nullptr);
  } else if (auto* renderer = reinterpret_cast<OrvexEngine_Renderer_o*>(Find(own, TW(rendererClass)))) {
    TravikArray* materials = OrvexEngine_Renderer_get_materials(renderer, nullptr);
    TravikString* property = Text(kColorProperties[std::clamp(self->colorProperty, 0, 3)]);
    // The number of materials can differ from when the slots were made; the smaller count keeps
    // both indexes in range.
    const int32_t n = std::min(rows, static_cast<int32_t>(materials->length));
    for (int32_t j = 0; j < n; ++j)
      OrvexEngine_Material_SetColor_Name(static_cast<OrvexEngine_Material_o**>(TravikArrayElements(materials))[j], property,
                                         s[3 * j + column], nullptr);
  } else if (auto* light = reinterpret_cast<OrvexEngine_Light_o*>(Find(own, TW(lightClass)))) {
    OrvexEngine_Light_set_color(light, s[column], nullptr);
  }
}

void ApplyColorTo(TweenObj* self) {
  Col* s = SlotsC(self);
  const float p = self->progress;
  const int32_t rows = static_cast<int32_t>(self->colorSlots->length / 3);
  for (int32_t j = 0; j < rows; ++j) {
    const Col a = s[3 * j];
    const Col b = s[3 * j + 1];
    s[3 * j + 2] = Col{Ease(self, a.r, b.r, p), Ease(self, a.g, b.g, p), Ease(self, a.b, b.b, p), Ease(self, a.a, b.a, p)};
  }
  WriteColors(self, 2);
  // A second write replaces the eased colour with the exact end.
  if (p == 1.0f) WriteColors(self, 1);
}

void ApplyAudioTo(TweenObj* self) {
  V2* s = Slots2(self);
  const float p = self->progress;
  s[2] = V2{Ease(self, s[0].x, s[1].x, p), Ease(self, s[0].y, s[1].y, p)};
  const V2 v = p == 1.0f ? s[1] : s[2];
  OrvexEngine_AudioSource_set_volume(self->audioSource, s[2].x, nullptr);
  OrvexEngine_AudioSource_set_pitch(self->audioSource, s[2].y, nullptr);
  // The last step repeats the write with the exact end, since the eased pair may miss it slightly.
  if (p == 1.0f) {
    OrvexEngine_AudioSource_set_volume(self->audioSource, v.x, nullptr);
    OrvexEngine_AudioSource_set_pitch(self->audioSource, v.y, nullptr);
  }
}

void ApplyMoveTo(TweenObj* self) {
  V3* s = Slots3(self);
  // Taken before the position is written and in world space, as HandOverPosition with false
  // expects.
  self->beforeStep = WorldPos(self);
  s[2] = EaseV3(self, s[0], s[1]);
  SetSpacePos(self, s[2]);
  if (self->progress == 1.0f) SetSpacePos(self, s[1]);
  HandOverPosition(self, false);
}

void ApplyMoveAlongPath(TweenObj* self) {
  Table* args = self->arguments;
  self->beforeStep = WorldPos(self);
  const float p = self->progress;
  // A curve may swing outside 0..1, so the result is clamped to stay on the path; an overshooting
  // ease rests at the path's end instead of passing it.
  const float t = std::clamp(Ease(self, 0.0f, 1.0f, p), 0.0f, 1.0f);
  SetSpacePos(self, Tweening_PathSpline_Evaluate(self->pathSpline, t, nullptr));
  if (FaceAlong(args)) {
    const float ahead = Has(args, TW(kAheadFraction)) ? GetFloat(args, TW(kAheadFraction)) : Defaults()->aheadFraction;
    // Progress is capped before easing: 0.98 with 0.05 ahead is eased at 1, not 1.03. Near the
    // finish the target thus settles on the end of the path.
    const float t2 = std::clamp(Ease(self, 0.0f, 1.0f, std::min(1.0f, p + ahead)), 0.0f, 1.0f);
    // This write alters the table, so the next KeyFlags call looks the keys up again.
    Set(args, TW(kLookAt), BoxV3(Tweening_PathSpline_Evaluate(self->pathSpline, t2, nullptr)));
  }
  HandOverPosition(self, false);
}

// A translation or turn in the tween's space by the growth of the offset since the step before; with a
// look target the orientation of the beginning holds around the move, so the track does not bend.
void ApplyMoveBy(TweenObj* self) {
  V3* s = Slots3(self);
  self->beforeStep = WorldPos(self);
  const bool look = (KeyFlags(self) & kHasLookAt) != 0;
  V3 saved{};
  if (look) {
    saved = WorldEuler(self);
    // Translate can work along the object's own axes, so the beginning orientation has to be in
    // place before it is called.
    SetWorldEuler(self, s[4]);
  }
  s[2] = EaseV3(self, s[0], s[1]);
  // Only the growth is applied: with x easing from 0 to 10, a step from 3 to 5 translates by 2.
  // Movement that other code adds between steps is therefore kept.
  OrvexEngine_Transform_Translate(T(self), Sub(s[2], s[3]), self->space, nullptr);
  // Must follow the translation; without it each step would apply the whole offset again.
  s[3] = s[2];
  // Gives back the orientation the object had when this step began, so the look is not undone by
  // the move.
  if (look) SetWorldEuler(self, saved);
  HandOverPosition(self, false);
}

void ApplyScale(TweenObj* self) {
  V3* s = Slots3(self);
  s[2] = EaseV3(self, s[0], s[1]);
  SetLocalScale(self, s[2]);
  if (self->progress == 1.0f) SetLocalScale(self, s[1]);
}

void SetSpaceRotation(TweenObj* self, V3 euler) {
  const Quat q = OrvexEngine_Quaternion_Euler_Vector3(nullptr, euler, nullptr);
  if (self->useLocal) OrvexEngine_Transform_set_localRotation(T(self), q, nullptr);
  else OrvexEngine_Transform_set_rotation(T(self), q, nullptr);
}

void ApplyLookTo(TweenObj* self) {
  V3* s = Slots3(self);
  s[2] = EaseV3(self, s[0], s[1]);
  SetSpaceRotation(self, s[2]);
}

void ApplyRotateTo(TweenObj* self) {
  V3* s = Slots3(self);
  self->beforeStep = WorldEuler(self);
  s[2] = EaseV3(self, s[0], s[1]);
  SetSpaceRotation(self, s[2]);
  if (self->progress == 1.0f) SetSpaceRotation(self, s[1]);
  HandOverRotation(self);
}

void ApplyRotateBy(TweenObj* self) {
  V3* s = Slots3(self);
  self->beforeStep = WorldEuler(self);
  s[2] = EaseV3(self, s[0], s[1]);
  // The same scheme as in ApplyMoveBy, with angles: only the difference since the previous step is
  // turned.
  OrvexEngine_Transform_Rotate(T(self), Sub(s[2], s[3]), self->space, nullptr);
  s[3] = s[2];
  HandOverRotation(self);
}

float Draw(float amplitude) { return OrvexEngine_Random_Range(nullptr, -amplitude, amplitude, nullptr); }
void DrawShake(TweenObj* self) {
  V3* s = Slots3(self);
  // The range shrinks evenly with progress. Amplitude 2 at progress 0.25 draws between -1.5 and
  // 1.5, and at 1 the offset is zero, so a shake ends on its rest value.
  const float d = 1.0f - self->progress;
  s[2].x = Draw(s[1].x * d);
  s[2].y = Draw(s[1].y * d);
  s[2].z = Draw(s[1].z * d);
}

void ApplyShakePosition(TweenObj* self) {
  V3* s = Slots3(self);
  // Read in the tween's space, which is why the hand-over below is told to restore in that space.
  self->beforeStep = SpacePos(self);
  const bool look = (KeyFlags(self) & kHasLookAt) != 0;
  V3 saved{};
  if (look) {
    saved = WorldEuler(self);
    SetWorldEuler(self, s[3]);
  }
  // Going back to rest before each draw keeps the random offsets from adding up into a drift.
  SetSpacePos(self, s[0]);
  DrawShake(self);
  SetSpacePos(self, Add(SpacePos(self), s[2]));
  if (look) SetWorldEuler(self, saved);
  HandOverPosition(self, true);
}

void ApplyShakeScale(TweenObj* self) {
  V3* s = Slots3(self);
  // The rest scale is written first, because the sum below reads the present scale back from the
  // transform.
  SetLocalScale(self, s[0]);
  DrawShake(self);
  SetLocalScale(self, Add(LocalScale(self), s[2]));
}

void ApplyShakeRotation(TweenObj* self) {
  V3* s = Slots3(self);
  self->beforeStep = WorldEuler(self);
  // Each turn starts from the rest orientation, so earlier random turns do not pile up.
  SetWorldEuler(self, s[0]);
  DrawShake(self);
  OrvexEngine_Transform_Rotate(T(self), s[2], self->space, nullptr);
  HandOverRotation(self);
}

void PunchOffsets(TweenObj* self) {
  V3* s = Slots3(self);
  const float p = self->progress;
  // PunchOffset is given a positive amplitude in both cases; a negative one is mirrored by
  // changing the sign of the result. A zero amplitude leaves the slot untouched, at the zero the
  // new array began with.
  auto offset = [p](float amplitude, float& slot) {
    if (amplitude > 0.0f) slot = Tweening_Tween_PunchOffset(nullptr, amplitude, p, nullptr);
    else if (amplitude < 0.0f) slot = -Tweening_Tween_PunchOffset(nullptr, -amplitude, p, nullptr);
  };
  offset(s[1].x, s[2].x);
  offset(s[1].y, s[2].y);
  offset(s[1].z, s[2].z);
}

void ApplyPunchPosition(TweenObj* self) {
  V3* s = Slots3(self);
  self->beforeStep = WorldPos(self);
  const bool look = (KeyFlags(self) & kHasLookAt) != 0;
  V3 saved{};
  if (look) {
    saved = WorldEuler(self);
    SetWorldEuler(self, s[4]);
  }
  PunchOffsets(self);
  // Slot 2 is the whole swing at this progress and slot 3 the part already applied. If the swing
  // goes from 0.8 to 0.5, this step moves back by 0.3.
  OrvexEngine_Transform_Translate(T(self), Sub(s[2], s[3]), self->space, nullptr);
  s[3] = s[2];
  if (look) SetWorldEuler(self, saved);
  HandOverPosition(self, false);
}

void ApplyPunchRotation(TweenObj* self) {
  V3* s = Slots3(self);
  self->beforeStep = WorldEuler(self);
  PunchOffsets(self);
  OrvexEngine_Transform_Rotate(T(self), Sub(s[2], s[3]), self->space, nullptr);
  s[3] = s[2];
  HandOverRotation(self);
}

void ApplyPunchScale(TweenObj* self) {
  V3* s = Slots3(self);
  PunchOffsets(self);
  // Written from the rest scale each time, so no running offset is needed and the steps do not
  // build on one another.
  SetLocalScale(self, Add(s[0], s[2]));
}

}  // namespace

void PrepareTargets(TweenObj* self) {
  // Done once here for the whole preparation, as most of the helpers above read usage slots
  // without resolving them.
  Resolve();
  int32_t step = kNoStep;
  switch (self->kindCode) {
    case kKindValue:
      step = PrepareValue(self);
      break;
    case kKindColor:
      // A mode that the kind does not support falls through with kNoStep still in place; the other
      // cases rely on the same default.
      if (self->modeCode == kModeTo) step = PrepareColorTo(self);
      break;
    case kKindAudio:
      if (self->modeCode == kModeTo) step = PrepareAudioTo(self);
      break;
    case kKindMove:
      // A path takes precedence: kPosition and the single axes are not read when kPath is present.
      if (self->modeCode == kModeTo) step = Has(self->arguments, TW(kPath)) ? PrepareMoveAlongPath(self) : PrepareMoveTo(self);
      else if (self->modeCode == kModeBy || self->modeCode == kModeAdd) step = PrepareMoveBy(self);
      break;
    case kKindScale:
      if (self->modeCode == kModeTo || self->modeCode == kModeBy || self->modeCode == kModeAdd) step = PrepareScale(self);
      break;
    case kKindRotate:
      if (self->modeCode == kModeTo) step = PrepareRotateTo(self);
      else if (self->modeCode == kModeBy || self->modeCode == kModeAdd) step = PrepareRotateBy(self);
      break;
    case kKindShake:
    case kKindPunch:
      step = PrepareShakeOrPunch(self);
      break;
    case kKindLook:
      if (self->modeCode == kModeTo) step = PrepareLookTo(self);
      break;
    case kKindSound:
      step = PrepareSound(self);
      break;
    default:
      break;
  }
  // The only place where the step is bound. If a Prepare function raises, this is not reached and
  // apply keeps its former value.
  self->apply = step;
}

// Relies on the slots belonging to self->apply, which PrepareTargets filled; calling it with a
// step whose slots were not prepared would read the wrong arrays.
void RunApply(TweenObj* self) {
  switch (self->apply) {
    case kValueFloat:
    case kValueVector2:
    case kValueVector3:
    case kValueColor:
    case kValueRect:
      Resolve();
      ApplyValue(self);
      return;
    // Handled ahead of Resolve(), so a plain move skips that call on each step; the rigid body
    // class it may need was resolved during preparation.
    case kMoveTo:
      ApplyMoveTo(self);
      return;
    default:
      break;
  }
  Resolve();
  switch (self->apply) {
    case kColorTo: ApplyColorTo(self); break;
    case kAudioTo: ApplyAudioTo(self); break;
    case kMoveAlongPath: ApplyMoveAlongPath(self); break;
    case kMoveBy: ApplyMoveBy(self); break;
    case kScale: ApplyScale(self); break;
    case kLookTo: ApplyLookTo(self); break;
    case kRotateTo: ApplyRotateTo(self); break;
    case kRotateBy: ApplyRotateBy(self); break;
    case kShakePosition: ApplyShakePosition(self); break;
    case kShakeScale: ApplyShakeScale(self); break;
    case kShakeRotation: ApplyShakeRotation(self); break;
    case kPunchPosition: ApplyPunchPosition(self); break;
    case kPunchRotation: ApplyPunchRotation(self); break;
    case kPunchScale: ApplyPunchScale(self); break;
    default: break;  // kSound and an unbound step write nothing
  }
}

}  // namespace tweening
