// The path geometry (control points, the Catmull-Rom point at a fraction, the measured length, placing,
// gizmo drawing), the per-frame smoothing operations and the three sample components.
#include <cmath>
#include <limits>

#include "TweenSupport.h"

namespace tweening {
namespace {

// Every smoothing and approach method below steps by the duration of the current frame, so each is
// meant to be called again every frame until the value arrives.
float FrameTime() { return OrvexEngine_Time_get_deltaTime(nullptr, nullptr); }
// Moves current one frame towards target. The velocity starts at zero and is dropped on return, so
// nothing is carried between frames: the next call works only from the value the object then
// shows. The infinite maximum speed leaves time as the only limit on the step.
float Damp(float current, float target, float time) {
  float velocity = 0.0f;
  return OrvexEngine_Mathf_SmoothDamp(nullptr, current, target, &velocity, time, std::numeric_limits<float>::infinity(), FrameTime(), nullptr);
}
// Like Damp, but for degrees: the difference is wrapped to the shorter way round, so going from
// 350 to 10 turns 20 degrees forwards instead of 340 back.
float DampAngle(float current, float target, float time) {
  float velocity = 0.0f;
  return OrvexEngine_Mathf_SmoothDampAngle(nullptr, current, target, &velocity, time, std::numeric_limits<float>::infinity(), FrameTime(),
                                           nullptr);
}
// Each component is damped on its own with the same time; no component affects another.
V3 DampV3(V3 c, V3 t, float time) { return V3{Damp(c.x, t.x, time), Damp(c.y, t.y, time), Damp(c.z, t.z, time)}; }
V3 DampAngles(V3 c, V3 t, float time) { return V3{DampAngle(c.x, t.x, time), DampAngle(c.y, t.y, time), DampAngle(c.z, t.z, time)}; }

// The numbers of the caller's table become floats in place.
void ConvertNumbers(Table* args) { Tweening_Tween_NormalizeArgs(nullptr, args, nullptr); }

// A duration given by the caller is scaled by smoothFactor, while the default smoothTime is used
// as it stands. With a smoothFactor of 0.05, for example, a duration of 2 gives a smoothing time
// of 0.1. Callers convert the table's numbers first.
float SmoothTime(Table* args) {
  Tweening_TweenDefaults_StaticFields* d = Defaults();
  return Has(args, TW(kDuration)) ? GetFloat(args, TW(kDuration)) * d->smoothFactor : d->smoothTime;
}

// Raises the managed null reference exception for a null target, so the public methods that start
// with this call fail before they change the table or the object.
Tf* TransformOf(Go* target) {
  if (target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return OrvexEngine_GameObject_get_transform(target, nullptr);
}

// Takes a path as a plain object because both the point overloads and the Transforms overloads
// arrive here; PointsOf has to yield positions for either kind of array.
TravikArray* Controls(TravikObject* path) { return Tweening_Tween_BuildControlPoints(nullptr, PointsOf(path), nullptr); }

enum DrawMethod { kGizmo, kEditor };

// Draws one straight segment between each pair of neighbours. A null or empty array draws nothing
// and leaves the gizmo colour alone; a single point sets the colour but has no segment.
void DrawPolylineWith(TravikObject* points, Col color, DrawMethod method) {
  if (points == nullptr || reinterpret_cast<TravikArray*>(points)->length == 0) return;
  TravikArray* p = PointsOf(points);
  OrvexEngine_Gizmos_set_color(nullptr, color, nullptr);
  // Length is unsigned, so the test adds one to k instead of subtracting one from length, which
  // would wrap round for an empty array.
  for (uint32_t k = 0; k + 1 < p->length; ++k) {
    if (method == kGizmo) OrvexEngine_Gizmos_DrawLine(nullptr, Points(p)[k], Points(p)[k + 1], nullptr);
    else LogError(TW(mEditorDraw));
  }
}

// Draws the curve as short chords, 20 for each path point, so 4 points give 80 chords. A null or
// empty path is skipped, but a path of a single point raises in BuildControlPoints.
void DrawCurveWith(TravikObject* path, Col color, DrawMethod method) {
  if (path == nullptr || reinterpret_cast<TravikArray*>(path)->length == 0) return;
  const int32_t n = static_cast<int32_t>(reinterpret_cast<TravikArray*>(path)->length);
  // The control points are built once and reused for every sample; calling PathPoint inside the
  // loop would rebuild them each time.
  TravikArray* cp = Controls(path);
  V3 previous = Tweening_Tween_InterpolatePath(nullptr, cp, 0.0f, nullptr);
  OrvexEngine_Gizmos_set_color(nullptr, color, nullptr);
  const int32_t steps = 20 * n;
  for (int32_t k = 1; k <= steps; ++k) {
    // Dividing k by steps makes the last sample exactly 1, so the drawn curve reaches the final
    // path point.
    const V3 current = Tweening_Tween_InterpolatePath(nullptr, cp, static_cast<float>(k) / static_cast<float>(steps), nullptr);
    if (method == kGizmo) OrvexEngine_Gizmos_DrawLine(nullptr, current, previous, nullptr);
    else LogError(TW(mEditorDraw));
    previous = current;
  }
}

Col DrawColor() { return Defaults()->drawColor; }

// The colour an object shows: GUI text material, renderer material, light; (0, 0, 0, 0) for none.
bool ReadColor(Go* target, Col& color) {
  // The first component found wins. WriteColor tests in the same order, and the two must stay in
  // step, or a colour read from one component would be written to another.
  if (auto* text = reinterpret_cast<OrvexEngine_GUIText_o*>(Find(target, TW(guiTextClass)))) {
    color = OrvexEngine_Material_get_color(OrvexEngine_GUIText_get_material(text, nullptr), nullptr);
  } else if (auto* renderer = reinterpret_cast<OrvexEngine_Renderer_o*>(Find(target, TW(rendererClass)))) {
    color = OrvexEngine_Material_get_color(OrvexEngine_Renderer_get_material(renderer, nullptr), nullptr);
  } else if (auto* light = reinterpret_cast<OrvexEngine_Light_o*>(Find(target, TW(lightClass)))) {
    color = OrvexEngine_Light_get_color(light, nullptr);
  } else {
    color = Col{0, 0, 0, 0};
    return false;
  }
  return true;
}
// An object with none of the three components is left untouched, so callers may ignore the result
// of ReadColor.
void WriteColor(Go* target, Col color) {
  if (auto* text = reinterpret_cast<OrvexEngine_GUIText_o*>(Find(target, TW(guiTextClass))))
    OrvexEngine_Material_set_color(OrvexEngine_GUIText_get_material(text, nullptr), color, nullptr);
  else if (auto* renderer = reinterpret_cast<OrvexEngine_Renderer_o*>(Find(target, TW(rendererClass))))
    OrvexEngine_Material_set_color(OrvexEngine_Renderer_get_material(renderer, nullptr), color, nullptr);
  else if (auto* light = reinterpret_cast<OrvexEngine_Light_o*>(Find(target, TW(lightClass))))
    OrvexEngine_Light_set_color(light, color, nullptr);
}

// The smoothing methods treat a null result as "no physics body" and then leave the transform as
// they have set it.
OrvexEngine_Rigidbody_o* BodyOf(Go* target) { return reinterpret_cast<OrvexEngine_Rigidbody_o*>(Find(target, TW(rigidbodyClass))); }

Table* Pair2(TravikString* k1, TravikObject* v1, TravikString* k2, TravikObject* v2) {
  auto* table = reinterpret_cast<Table*>(travik_object_new(TW(tableClass)));
  System_Collections_Hashtable_ctor_Capacity(table, 2, nullptr);
  System_Collections_Hashtable_Add(table, reinterpret_cast<TravikObject*>(k1), v1, nullptr);
  System_Collections_Hashtable_Add(table, reinterpret_cast<TravikObject*>(k2), v2, nullptr);
  return table;
}

}  // namespace

// Turns the target one frame towards a Transform or a point. It lies outside the anonymous
// namespace and so calls Resolve itself, but it does not convert the table's numbers: LookSmooth
// and MoveSmooth do that before calling it.
void LookSmoothTable(Go* target, Table* args) {
  Resolve();
  Tf* transform = TransformOf(target);
  Tweening_TweenDefaults_StaticFields* d = Defaults();
  float time = d->smoothTime;
  // The look speed takes precedence over the duration, and only the duration is also multiplied by
  // 0.15. With a smoothFactor of 0.05, a look speed of 2 gives a time of 0.1 and a duration of 2
  // gives 0.015.
  if (Has(args, TW(kLookSpeed))) time = GetFloat(args, TW(kLookSpeed)) * d->smoothFactor;
  else if (Has(args, TW(kDuration))) time = GetFloat(args, TW(kDuration)) * 0.15f * d->smoothFactor;
  const V3 current = OrvexEngine_Transform_get_eulerAngles(transform, nullptr);
  if (!Has(args, TW(kLookAt))) {
    LogError(TW(mNoLookTarget));
    return;
  }
  TravikObject* upValue = Has(args, TW(kUp)) ? Get(args, TW(kUp)) : nullptr;
  // An up value that is missing or is not a Vector3 falls back to the default up direction.
  const V3 up = IsA(upValue, TW(vector3Class)) ? AsV3(upValue) : d->up;
  TravikObject* look = Get(args, TW(kLookAt));
  // The engine works out the goal angles by really turning the transform. If the look value is
  // neither a Transform nor a Vector3, nothing turns, the goal equals the current angles and the
  // object stays as it is.
  if (IsA(look, TW(transformClass))) OrvexEngine_Transform_LookAt(transform, reinterpret_cast<Tf*>(look), up, nullptr);
  else if (IsA(look, TW(vector3Class))) OrvexEngine_Transform_LookAt_Position(transform, AsV3(look), up, nullptr);
  const V3 target3 = OrvexEngine_Transform_get_eulerAngles(transform, nullptr);
  // Undoes the trial turn once its angles have been read, so that the smoothing starts from the
  // rotation the object had on entry.
  OrvexEngine_Transform_set_eulerAngles(transform, current, nullptr);
  V3 next = DampAngles(current, target3, time);
  OrvexEngine_Transform_set_eulerAngles(transform, next, nullptr);
  // An axis limits the turn to one angle and puts the other two back to their values on entry.
  // With the y axis, current (10, 20, 30) and next (12, 25, 33) give (10, 25, 30). Text other than
  // the three axis names leaves all three angles smoothed.
  if (Has(args, TW(kAxis))) {
    TravikString* axis = AsText(Get(args, TW(kAxis)));
    if (axis != nullptr && System_String_Equals_Pair(nullptr, axis, TW(kX), nullptr)) next = V3{next.x, current.y, current.z};
    else if (axis != nullptr && System_String_Equals_Pair(nullptr, axis, TW(kY), nullptr)) next = V3{current.x, next.y, current.z};
    else if (axis != nullptr && System_String_Equals_Pair(nullptr, axis, TW(kZ), nullptr)) next = V3{current.x, current.y, next.z};
    OrvexEngine_Transform_set_eulerAngles(transform, next, nullptr);
  }
}

}  // namespace tweening

using namespace tweening;

// Adds one extra point at each end, since a Catmull-Rom section needs a neighbour on both sides.
// The path's points move to indices 1 to n, and the result holds n + 2 points, which
// InterpolatePath reads as n - 1 sections.
TravikArray* Tweening_Tween_BuildControlPoints(TravikObject*, TravikArray* path, const MethodInfo*) {
  if (path == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t n = static_cast<int32_t>(path->length);
  if (n < 2) travik::vm::Exception::RaiseArgumentException("path", "A path needs at least two points.");
  TravikArray* controls = NewPoints(n + 2);
  V3* cp = Points(controls);
  for (int32_t i = 0; i < n; ++i) cp[i + 1] = Points(path)[i];
  // The outer points mirror the first and last segments. For x values 0, 10, 20 the controls
  // become -10, 0, 10, 20, 30, so the curve leaves and arrives in the direction of those segments.
  cp[0] = Add(cp[1], Sub(cp[1], cp[2]));
  cp[n + 1] = Add(cp[n], Sub(cp[n], cp[n - 1]));
  // A path that ends where it starts is a loop, so each end borrows its neighbour from the other
  // side. For A, B, C, A the controls are C, A, B, C, A, B; the tangent is then the same on both
  // sides of the seam and the curve has no kink there.
  if (Same(cp[1], cp[n])) {
    cp[0] = cp[n - 1];
    cp[n + 1] = cp[2];
  }
  return controls;
}

// Evaluates the curve at fraction t. Each section gets an equal share of t whatever its length, so
// evenly spaced values of t do not give evenly spaced points when the segments differ in length.
V3 Tweening_Tween_InterpolatePath(TravikObject*, TravikArray* controlPoints, float t, const MethodInfo*) {
  if (controlPoints == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t sections = static_cast<int32_t>(controlPoints->length) - 3;
  if (sections < 1) travik::vm::Exception::RaiseArgumentException("controlPoints", "A spline needs at least four points.");
  // Six control points make 3 sections: t = 0.5 gives 1.5, hence section 1 with u = 0.5. At t = 1
  // the floor is 3, one past the last section, so it is held at 2 and u becomes 1, which lands on
  // the last path point.
  const int32_t i = std::min<int32_t>(static_cast<int32_t>(std::floor(t * static_cast<float>(sections))), sections - 1);
  // A negative t gives a negative section and is refused, as it would index before the array. A t
  // above 1 is accepted: the section stays the last one and u grows beyond 1, which extends that
  // section's cubic past the end.
  if (i < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("t");
  const float u = t * static_cast<float>(sections) - static_cast<float>(i);
  const V3* p = Points(controlPoints);
  const V3 a = p[i], b = p[i + 1], c = p[i + 2], d = p[i + 3];
  const float u2 = u * u, u3 = u2 * u;
  auto axis = [&](float A, float B, float C, float D) {
    // The uniform Catmull-Rom cubic for one coordinate. At u = 0 only 2B remains, giving B, and at
    // u = 1 the terms cancel to C, so the curve passes through the path points and neighbouring
    // sections meet.
    return 0.5f * ((-A + 3.0f * B - 3.0f * C + D) * u3 + (2.0f * A - 5.0f * B + 4.0f * C - D) * u2 + (-A + C) * u + 2.0f * B);
  };
  return V3{axis(a.x, b.x, c.x, d.x), axis(a.y, b.y, c.y, d.y), axis(a.z, b.z, c.z, d.z)};
}

// Approximates the arc length by adding up 20 chords per path point. Chords cut across bends, so a
// curved path measures slightly short; more steps bring the sum closer at the cost of more
// evaluations. Fewer than two points raise in BuildControlPoints.
float Tweening_Tween_MeasurePathLength(TravikObject*, TravikArray* path, const MethodInfo*) {
  if (path == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t n = static_cast<int32_t>(path->length);
  TravikArray* cp = Tweening_Tween_BuildControlPoints(nullptr, path, nullptr);
  V3 previous = Tweening_Tween_InterpolatePath(nullptr, cp, 0.0f, nullptr);
  const int32_t steps = 20 * n;
  float length = 0.0f;
  for (int32_t k = 1; k <= steps; ++k) {
    const V3 current = Tweening_Tween_InterpolatePath(nullptr, cp, static_cast<float>(k) / static_cast<float>(steps), nullptr);
    length += Distance(previous, current);
    previous = current;
  }
  return length;
}
float Tweening_Tween_MeasurePathLength_Transforms(TravikObject*, TravikArray* path, const MethodInfo*) {
  return Tweening_Tween_MeasurePathLength(nullptr, PointsOf(reinterpret_cast<TravikObject*>(path)), nullptr);
}

// Builds a new control array on every call. Code that samples one path many times should build the
// controls once and call InterpolatePath, as MeasurePathLength does.
V3 Tweening_Tween_PathPoint(TravikObject*, TravikArray* path, float t, const MethodInfo*) {
  return Tweening_Tween_InterpolatePath(nullptr, Controls(reinterpret_cast<TravikObject*>(path)), t, nullptr);
}
V3 Tweening_Tween_PathPoint_Transforms(TravikObject*, TravikArray* path, float t, const MethodInfo*) {
  return Tweening_Tween_PathPoint(nullptr, path, t, nullptr);
}
// Sets the world position at once, without smoothing and without going through a Rigidbody. The
// limits on t are those of InterpolatePath.
void Tweening_Tween_PlaceOnPath(TravikObject*, Go* target, TravikArray* path, float t, const MethodInfo*) {
  Tf* transform = TransformOf(target);
  OrvexEngine_Transform_set_position(transform, Tweening_Tween_PathPoint(nullptr, path, t, nullptr), nullptr);
}
void Tweening_Tween_PlaceOnPath_Transform(TravikObject*, Tf* target, TravikArray* path, float t, const MethodInfo*) {
  if (target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_Transform_set_position(target, Tweening_Tween_PathPoint(nullptr, path, t, nullptr), nullptr);
}
void Tweening_Tween_PlaceOnPath_ObjectTransforms(TravikObject*, Go* target, TravikArray* path, float t, const MethodInfo*) {
  Tweening_Tween_PlaceOnPath(nullptr, target, path, t, nullptr);
}
void Tweening_Tween_PlaceOnPath_TransformTransforms(TravikObject*, Tf* target, TravikArray* path, float t, const MethodInfo*) {
  Tweening_Tween_PlaceOnPath_Transform(nullptr, target, path, t, nullptr);
}

// Generates four entry points for each name: points or Transforms, each with the default colour or
// a given one. The pairs share their bodies because the drawing helpers convert the array
// themselves. Resolve has to come before DrawColor, which reads the defaults.
#define TWEENING_DRAW(Name, With, method)                                                                              \
  void Tweening_Tween_##Name(TravikObject*, TravikArray* points, const MethodInfo*) {                                  \
    Resolve();                                                                                                         \
    With(reinterpret_cast<TravikObject*>(points), DrawColor(), method);                                                \
  }                                                                                                                    \
  void Tweening_Tween_##Name##_Color(TravikObject*, TravikArray* points, Col color, const MethodInfo*) {                \
    Resolve();                                                                                                         \
    With(reinterpret_cast<TravikObject*>(points), color, method);                                                      \
  }                                                                                                                    \
  void Tweening_Tween_##Name##_Transforms(TravikObject*, TravikArray* points, const MethodInfo*) {                     \
    Resolve();                                                                                                         \
    With(reinterpret_cast<TravikObject*>(points), DrawColor(), method);                                                \
  }                                                                                                                    \
  void Tweening_Tween_##Name##_TransformsColor(TravikObject*, TravikArray* points, Col color, const MethodInfo*) {     \
    Resolve();                                                                                                         \
    With(reinterpret_cast<TravikObject*>(points), color, method);                                                      \
  }
TWEENING_DRAW(DrawPolyline, DrawPolylineWith, kGizmo)
TWEENING_DRAW(DrawPolylineGizmo, DrawPolylineWith, kGizmo)
TWEENING_DRAW(DrawPolylineEditor, DrawPolylineWith, kEditor)
TWEENING_DRAW(DrawCurve, DrawCurveWith, kGizmo)
TWEENING_DRAW(DrawCurveGizmo, DrawCurveWith, kGizmo)
TWEENING_DRAW(DrawCurveEditor, DrawCurveWith, kEditor)
#undef TWEENING_DRAW

// ---------------------------------------------------------------------------------------------------
// Per-frame smoothing.

float Tweening_Tween_ApproachFloat(TravikObject*, float current, float target, float speed, const MethodInfo*) {
  // Covers the share speed * frame time of the remaining distance, so steps shrink near the
  // target. From 10 to 20 at speed 5 with a frame of 0.02 the share is 0.1 and the result 11. The
  // share must stay at or below 1 for the value not to pass the target.
  return current + (target - current) * speed * FrameTime();
}
V2 Tweening_Tween_ApproachVector2(TravikObject*, V2 current, V2 target, float speed, const MethodInfo*) {
  // One share for both components keeps the movement on the straight line to the target.
  const float k = speed * FrameTime();
  return V2{current.x + (target.x - current.x) * k, current.y + (target.y - current.y) * k};
}
V3 Tweening_Tween_ApproachVector3(TravikObject*, V3 current, V3 target, float speed, const MethodInfo*) {
  const float k = speed * FrameTime();
  return V3{current.x + (target.x - current.x) * k, current.y + (target.y - current.y) * k, current.z + (target.z - current.z) * k};
}
RectV Tweening_Tween_ApproachRect(TravikObject*, RectV current, RectV target, float speed, const MethodInfo*) {
  // Position and size use the same share, so the rectangle moves and resizes in step.
  const float k = speed * FrameTime();
  return RectV{current.m_XMin + (target.m_XMin - current.m_XMin) * k, current.m_YMin + (target.m_YMin - current.m_YMin) * k,
               current.m_Width + (target.m_Width - current.m_Width) * k, current.m_Height + (target.m_Height - current.m_Height) * k};
}

// Smooths the colour of the target and, unless the children entry is false, of its whole subtree.
// The recursion passes the same table on, so every descendant gets the same goal, while each
// starts from its own colour.
void Tweening_Tween_ColorSmooth(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  Tf* transform = TransformOf(target);
  ConvertNumbers(args);
  if (!Has(args, TW(kChildren)) || GetBool(args, TW(kChildren))) {
    const int32_t count = OrvexEngine_Transform_get_childCount(transform, nullptr);
    for (int32_t i = 0; i < count; ++i) {
      Tf* child = OrvexEngine_Transform_GetChild(transform, i, nullptr);
      Tweening_Tween_ColorSmooth(nullptr, OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(child), nullptr), args,
                                 nullptr);
    }
  }
  const float time = SmoothTime(args);
  Col current;
  // The result can be ignored: without a coloured component, current is all zeros and WriteColor
  // later finds nothing to write to.
  ReadColor(target, current);
  Col goal = current;
  // A full colour overrides the single channels. Without one, channels that are not given keep
  // their current value, so passing only red leaves green, blue and alpha where they are.
  if (Has(args, TW(kColor))) {
    goal = AsColor(Get(args, TW(kColor)));
  } else {
    if (Has(args, TW(kRed))) goal.r = GetFloat(args, TW(kRed));
    if (Has(args, TW(kGreen))) goal.g = GetFloat(args, TW(kGreen));
    if (Has(args, TW(kBlue))) goal.b = GetFloat(args, TW(kBlue));
    if (Has(args, TW(kAlpha))) goal.a = GetFloat(args, TW(kAlpha));
  }
  WriteColor(target, Col{Damp(current.r, goal.r, time), Damp(current.g, goal.g, time), Damp(current.b, goal.b, time), Damp(current.a, goal.a, time)});
}

void Tweening_Tween_FadeSmooth(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  if (args == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Fading is colour smoothing with only alpha given, so the opacity is copied to the alpha entry
  // of the caller's own table, replacing one already there. If the table also holds a full colour,
  // ColorSmooth uses that and ignores this alpha.
  Set(args, TW(kAlpha), Get(args, TW(kOpacity)));
  Tweening_Tween_ColorSmooth(nullptr, target, args, nullptr);
}

void Tweening_Tween_AudioSmooth(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  ConvertNumbers(args);
  const float time = SmoothTime(args);
  OrvexEngine_AudioSource_o* source = AudioSourceOf(args, target);
  // Without an audio source the call logs an error and returns before anything is changed.
  if (source == nullptr) {
    LogError(TW(mNoSource));
    return;
  }
  const float volume = OrvexEngine_AudioSource_get_volume(source, nullptr);
  const float pitch = OrvexEngine_AudioSource_get_pitch(source, nullptr);
  // A volume or pitch that is not given has its current value as goal and therefore stays put.
  const float goalVolume = Has(args, TW(kVolume)) ? GetFloat(args, TW(kVolume)) : volume;
  const float goalPitch = Has(args, TW(kPitch)) ? GetFloat(args, TW(kPitch)) : pitch;
  OrvexEngine_AudioSource_set_volume(source, DampAngle(volume, goalVolume, time), nullptr);
  OrvexEngine_AudioSource_set_pitch(source, DampAngle(pitch, goalPitch, time), nullptr);
}

void Tweening_Tween_RotateSmooth(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  Tf* transform = TransformOf(target);
  ConvertNumbers(args);
  // The world rotation is read before any change, because the Rigidbody branch at the end has to
  // restore it even when the smoothing is done in local space.
  const V3 before = OrvexEngine_Transform_get_eulerAngles(transform, nullptr);
  const float time = SmoothTime(args);
  const bool local = Has(args, TW(kLocal)) ? GetBool(args, TW(kLocal)) : Defaults()->useLocal;
  const V3 current = local ? OrvexEngine_Transform_get_localEulerAngles(transform, nullptr) : before;
  V3 goal = current;
  TravikObject* rotation = Has(args, TW(kRotation)) ? Get(args, TW(kRotation)) : nullptr;
  if (IsA(rotation, TW(transformClass))) goal = OrvexEngine_Transform_get_eulerAngles(reinterpret_cast<Tf*>(rotation), nullptr);
  else if (IsA(rotation, TW(vector3Class))) goal = AsV3(rotation);
  const V3 next = DampAngles(current, goal, time);
  if (local) OrvexEngine_Transform_set_localEulerAngles(transform, next, nullptr);
  else OrvexEngine_Transform_set_eulerAngles(transform, next, nullptr);
  // With a Rigidbody the turn must go through physics. The new angles were written to the
  // transform only so that they could be read back in world space; the transform is then put back
  // and the body is asked to make the turn.
  if (OrvexEngine_Rigidbody_o* body = BodyOf(target)) {
    const V3 turned = OrvexEngine_Transform_get_eulerAngles(transform, nullptr);
    OrvexEngine_Transform_set_eulerAngles(transform, before, nullptr);
    OrvexEngine_Rigidbody_MoveRotation(body, OrvexEngine_Quaternion_Euler_Vector3(nullptr, turned, nullptr), nullptr);
  }
}

void Tweening_Tween_ScaleSmooth(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  Tf* transform = TransformOf(target);
  ConvertNumbers(args);
  const float time = SmoothTime(args);
  const V3 current = OrvexEngine_Transform_get_localScale(transform, nullptr);
  V3 goal = current;
  // A scale entry, either a Transform whose local scale is copied or a Vector3, rules out the
  // single axes. Otherwise each axis given replaces its part of the goal, and the rest keep their
  // current scale.
  if (Has(args, TW(kScale))) {
    TravikObject* scale = Get(args, TW(kScale));
    if (IsA(scale, TW(transformClass))) goal = OrvexEngine_Transform_get_localScale(reinterpret_cast<Tf*>(scale), nullptr);
    else if (IsA(scale, TW(vector3Class))) goal = AsV3(scale);
  } else {
    if (Has(args, TW(kX))) goal.x = GetFloat(args, TW(kX));
    if (Has(args, TW(kY))) goal.y = GetFloat(args, TW(kY));
    if (Has(args, TW(kZ))) goal.z = GetFloat(args, TW(kZ));
  }
  OrvexEngine_Transform_set_localScale(transform, DampV3(current, goal, time), nullptr);
}

void Tweening_Tween_MoveSmooth(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  Tf* transform = TransformOf(target);
  ConvertNumbers(args);
  // Kept in world space whatever the local setting is, since the Rigidbody branch restores this
  // position before it moves the body.
  const V3 before = OrvexEngine_Transform_get_position(transform, nullptr);
  const float time = SmoothTime(args);
  const bool local = Has(args, TW(kLocal)) ? GetBool(args, TW(kLocal)) : Defaults()->useLocal;
  const V3 current = local ? OrvexEngine_Transform_get_localPosition(transform, nullptr) : before;
  V3 goal = current;
  // A position entry takes precedence over x, y and z. If its value is neither a Transform nor a
  // Vector3, the goal stays at the current position and the object does not move.
  if (Has(args, TW(kPosition))) {
    TravikObject* position = Get(args, TW(kPosition));
    if (IsA(position, TW(transformClass))) goal = OrvexEngine_Transform_get_position(reinterpret_cast<Tf*>(position), nullptr);
    else if (IsA(position, TW(vector3Class))) goal = AsV3(position);
  } else {
    if (Has(args, TW(kX))) goal.x = GetFloat(args, TW(kX));
    if (Has(args, TW(kY))) goal.y = GetFloat(args, TW(kY));
    if (Has(args, TW(kZ))) goal.z = GetFloat(args, TW(kZ));
  }
  const V3 next = DampV3(current, goal, time);
  // To face along the movement, the next position becomes the look target. It is stored in the
  // caller's table, replacing any look target there, and it remains after the call.
  if (Has(args, TW(kFaceAlong)) && GetBool(args, TW(kFaceAlong))) Set(args, TW(kLookAt), BoxV3(next));
  // The turn comes before the move: once the object stood at next, a look target equal to next
  // would give no direction to face.
  if (Has(args, TW(kLookAt))) LookSmoothTable(target, args);
  if (local) OrvexEngine_Transform_set_localPosition(transform, next, nullptr);
  else OrvexEngine_Transform_set_position(transform, next, nullptr);
  // As in RotateSmooth, the transform serves to convert the step to world space and is then put
  // back, so that the body makes the move itself.
  if (OrvexEngine_Rigidbody_o* body = BodyOf(target)) {
    const V3 moved = OrvexEngine_Transform_get_position(transform, nullptr);
    OrvexEngine_Transform_set_position(transform, before, nullptr);
    OrvexEngine_Rigidbody_MovePosition(body, moved, nullptr);
  }
}

void Tweening_Tween_LookSmooth(TravikObject*, Go* target, Table* args, const MethodInfo*) {
  Resolve();
  ConvertNumbers(args);
  LookSmoothTable(target, args);
}

// Generates the short overloads, which pack one value and a duration into a new table and call the
// full method. The box argument must match Type, because the full methods choose their branch by
// the boxed value's class.
#define TWEENING_SMOOTH_SHORT(Name, key, Type, box)                                                                \
  void Tweening_Tween_##Name##_Short(TravikObject*, Go* target, Type value, float duration, const MethodInfo*) {   \
    Resolve();                                                                                                     \
    Tweening_Tween_##Name(nullptr, target, Pair2(TW(key), box(value), TW(kDuration), BoxFloat(duration)), nullptr); \
  }
TWEENING_SMOOTH_SHORT(FadeSmooth, kOpacity, float, BoxFloat)
TWEENING_SMOOTH_SHORT(ColorSmooth, kColor, Col, BoxColor)
TWEENING_SMOOTH_SHORT(RotateSmooth, kRotation, V3, BoxV3)
TWEENING_SMOOTH_SHORT(ScaleSmooth, kScale, V3, BoxV3)
TWEENING_SMOOTH_SHORT(MoveSmooth, kPosition, V3, BoxV3)
TWEENING_SMOOTH_SHORT(LookSmooth, kLookAt, V3, BoxV3)
#undef TWEENING_SMOOTH_SHORT

void Tweening_Tween_AudioSmooth_Short(TravikObject*, Go* target, float volume, float pitch, float duration, const MethodInfo*) {
  Resolve();
  auto* table = reinterpret_cast<Table*>(travik_object_new(TW(tableClass)));
  // Three entries are needed here, one more than Pair2 can hold, so the table is filled by hand.
  System_Collections_Hashtable_ctor_Capacity(table, 3, nullptr);
  System_Collections_Hashtable_Add(table, reinterpret_cast<TravikObject*>(TW(kVolume)), BoxFloat(volume), nullptr);
  System_Collections_Hashtable_Add(table, reinterpret_cast<TravikObject*>(TW(kPitch)), BoxFloat(pitch), nullptr);
  System_Collections_Hashtable_Add(table, reinterpret_cast<TravikObject*>(TW(kDuration)), BoxFloat(duration), nullptr);
  Tweening_Tween_AudioSmooth(nullptr, target, table, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The samples.

namespace {
// Creates a managed object array whose length and order follow the list. The samples rely on that
// order, as they pass each key directly followed by its value.
TravikArray* Items(std::initializer_list<TravikObject*> items) {
  TravikArray* array = travik_array_new(g_CoreClasses.objectClass, static_cast<int32_t>(items.size()));
  int32_t i = 0;
  for (TravikObject* item : items) static_cast<TravikObject**>(TravikArrayElements(array))[i++] = item;
  return array;
}
TravikObject* O(void* p) { return static_cast<TravikObject*>(p); }
}  // namespace

void Tweening_TweenDemoMover_ctor(Tweening_TweenDemoMover_o* self, const MethodInfo*) {
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
}
// Starts a relative move on the component's own game object, by 2 on x with a delay of 0.1.
void Tweening_TweenDemoMover_Start(Tweening_TweenDemoMover_o* self, const MethodInfo*) {
  Tweening_TweenDemoMover_Start_ResolveUsages();
  Resolve();
  const int32_t two = 2;
  const double delay = 0.1;
  // Box reads the value through a pointer, so the variable's type must match the class given:
  // int32 for the distance and double for the delay.
  Table* args = Tweening_Tween_BuildTweenArgs(
      nullptr,
      Items({O(TW(kX)), travik::vm::Object::Box(Tweening_TweenDemoMover_Start_use_int32Class, const_cast<int32_t*>(&two)),
             O(Tweening_TweenDemoMover_Start_use_kEasingKey), O(Tweening_TweenDemoMover_Start_use_kEasingValue),
             O(Tweening_TweenDemoMover_Start_use_kLoopKey), O(Tweening_TweenDemoMover_Start_use_kLoopValue), O(TW(kDelay)),
             travik::vm::Object::Box(Tweening_TweenDemoMover_Start_use_doubleClass, const_cast<double*>(&delay))}),
      nullptr);
  Tweening_Tween_PositionBy(nullptr, OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr), args,
                            nullptr);
}

void Tweening_TweenDemoSpinner_ctor(Tweening_TweenDemoSpinner_o* self, const MethodInfo*) {
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
}
// Same pattern as the mover, but with a relative rotation of 0.25 on x and a delay of 0.4; both
// numbers are doubles and share one box class.
void Tweening_TweenDemoSpinner_Start(Tweening_TweenDemoSpinner_o* self, const MethodInfo*) {
  Tweening_TweenDemoSpinner_Start_ResolveUsages();
  Resolve();
  const double quarter = 0.25;
  const double delay = 0.4;
  Table* args = Tweening_Tween_BuildTweenArgs(
      nullptr,
      Items({O(TW(kX)), travik::vm::Object::Box(Tweening_TweenDemoSpinner_Start_use_doubleClass, const_cast<double*>(&quarter)),
             O(Tweening_TweenDemoSpinner_Start_use_kEasingKey), O(Tweening_TweenDemoSpinner_Start_use_kEasingValue),
             O(Tweening_TweenDemoSpinner_Start_use_kLoopKey), O(Tweening_TweenDemoSpinner_Start_use_kLoopValue), O(TW(kDelay)),
             travik::vm::Object::Box(Tweening_TweenDemoSpinner_Start_use_doubleClass, const_cast<double*>(&delay))}),
      nullptr);
  Tweening_Tween_RotationBy(nullptr, OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr), args,
                            nullptr);
}

void Tweening_TweenDemoInfo_ctor(Tweening_TweenDemoInfo_o* self, const MethodInfo*) {
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
}
void Tweening_TweenDemoInfo_OnGUI(Tweening_TweenDemoInfo_o*, const MethodInfo*) {
  Tweening_TweenDemoInfo_OnGUI_ResolveUsages();
  // One empty options array serves all the layout calls below, as none of them needs any options.
  TravikArray* none = travik_array_new(Tweening_TweenDemoInfo_OnGUI_use_optionClass, 0);
  OrvexEngine_GUILayout_Label_Text(nullptr, Tweening_TweenDemoInfo_OnGUI_use_kIntro, none, nullptr);
  // The label and button up to EndHorizontal share one row. Begin and End must stay paired on
  // every pass, so no early return may be placed between them.
  OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, none, nullptr);
  OrvexEngine_GUILayout_Label_Text(nullptr, Tweening_TweenDemoInfo_OnGUI_use_kMore, none, nullptr);
  // The same string is both the button's caption and the address opened, so changing it changes
  // the two together. Button returns true only on the pass in which it is clicked.
  if (OrvexEngine_GUILayout_Button_Text(nullptr, Tweening_TweenDemoInfo_OnGUI_use_kAddress, none, nullptr))
    OrvexEngine_Application_OpenURL(nullptr, Tweening_TweenDemoInfo_OnGUI_use_kAddress, nullptr);
  OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);
}
