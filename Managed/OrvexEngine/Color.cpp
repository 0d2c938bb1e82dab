// Color (four floats) and Color32 (four bytes).
#include "OrvexEngine.h"
#include "ValueHelpers.h"

using namespace orvex_engine;

namespace {

constexpr float kEqualityThreshold = 9.99999944e-11f;

OrvexEngine_Color_t C(float r, float g, float b, float a) { return {r, g, b, a}; }
float Clamp01(float value) {
  if (value < 0.0f) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}
// Clamped, scaled to 0..255 and truncated; NaN gives 0.
uint8_t ToByte(float channel) { return static_cast<uint8_t>(SaturatingToInt32(Clamp01(channel) * 255.0f) & 0xFF); }

}  // namespace

void OrvexEngine_Color_ctor(OrvexEngine_Color_t* self, float r, float g, float b, float a, const MethodInfo*) { *self = C(r, g, b, a); }
void OrvexEngine_Color_ctor_RGB(OrvexEngine_Color_t* self, float r, float g, float b, const MethodInfo*) { *self = C(r, g, b, 1.0f); }
OrvexEngine_Color_t OrvexEngine_Color_get_red(TravikObject*, const MethodInfo*) { return C(1.0f, 0.0f, 0.0f, 1.0f); }
OrvexEngine_Color_t OrvexEngine_Color_get_green(TravikObject*, const MethodInfo*) { return C(0.0f, 1.0f, 0.0f, 1.0f); }
OrvexEngine_Color_t OrvexEngine_Color_get_blue(TravikObject*, const MethodInfo*) { return C(0.0f, 0.0f, 1.0f, 1.0f); }
OrvexEngine_Color_t OrvexEngine_Color_get_white(TravikObject*, const MethodInfo*) { return C(1.0f, 1.0f, 1.0f, 1.0f); }
OrvexEngine_Color_t OrvexEngine_Color_get_black(TravikObject*, const MethodInfo*) { return C(0.0f, 0.0f, 0.0f, 1.0f); }
OrvexEngine_Color_t OrvexEngine_Color_get_yellow(TravikObject*, const MethodInfo*) { return C(1.0f, 0.921568632f, 0.0156862754f, 1.0f); }
OrvexEngine_Color_t OrvexEngine_Color_get_magenta(TravikObject*, const MethodInfo*) { return C(1.0f, 0.0f, 1.0f, 1.0f); }
OrvexEngine_Color_t OrvexEngine_Color_get_grey(TravikObject*, const MethodInfo*) { return C(0.5f, 0.5f, 0.5f, 1.0f); }
OrvexEngine_Color_t OrvexEngine_Color_get_clear(TravikObject*, const MethodInfo*) { return C(0.0f, 0.0f, 0.0f, 0.0f); }
OrvexEngine_Color_t OrvexEngine_Color_Lerp(TravikObject*, OrvexEngine_Color_t a, OrvexEngine_Color_t b, float t, const MethodInfo*) {
  t = Clamp01(t);
  return C(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}
OrvexEngine_Color_t OrvexEngine_Color_op_Multiply(TravikObject*, OrvexEngine_Color_t a, float b, const MethodInfo*) {
  return C(a.r * b, a.g * b, a.b * b, a.a * b);
}
OrvexEngine_Color_t OrvexEngine_Color_op_Multiply_Scalar(TravikObject*, float b, OrvexEngine_Color_t a, const MethodInfo*) {
  return C(a.r * b, a.g * b, a.b * b, a.a * b);
}
bool OrvexEngine_Color_op_Equality(TravikObject*, OrvexEngine_Color_t lhs, OrvexEngine_Color_t rhs, const MethodInfo*) {
  // Compared as Vector4s.
  const float dr = lhs.r - rhs.r, dg = lhs.g - rhs.g, db = lhs.b - rhs.b, da = lhs.a - rhs.a;
  return dr * dr + dg * dg + db * db + da * da < kEqualityThreshold;
}
bool OrvexEngine_Color_Equals(OrvexEngine_Color_t* self, TravikObject* other, const MethodInfo*) {
  OrvexEngine_Color_Equals_ResolveUsages();
  if (other == nullptr || other->klass != OrvexEngine_Color_Equals_use_colorClass) return false;
  const OrvexEngine_Color_t* o = Unboxed<OrvexEngine_Color_t>(other);
  return FloatEquals(self->r, o->r) && FloatEquals(self->g, o->g) && FloatEquals(self->b, o->b) && FloatEquals(self->a, o->a);
}
int32_t OrvexEngine_Color_GetHashCode(OrvexEngine_Color_t* self, const MethodInfo*) { return HashOf4(self->r, self->g, self->b, self->a); }
OrvexEngine_Vector4_t OrvexEngine_Color_op_Implicit(TravikObject*, OrvexEngine_Color_t c, const MethodInfo*) { return {c.r, c.g, c.b, c.a}; }
TravikString* OrvexEngine_Color_ToString(OrvexEngine_Color_t* self, const MethodInfo*) {
  return NewString("RGBA" + FormatTuple(&self->r, 4, 3));
}

void OrvexEngine_Color32_ctor(OrvexEngine_Color32_t* self, uint8_t r, uint8_t g, uint8_t b, uint8_t a, const MethodInfo*) {
  *self = {r, g, b, a};
}
OrvexEngine_Color32_t OrvexEngine_Color32_op_Implicit(TravikObject*, OrvexEngine_Color_t c, const MethodInfo*) {
  return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}
OrvexEngine_Color_t OrvexEngine_Color32_op_Implicit_ToColor(TravikObject*, OrvexEngine_Color32_t c, const MethodInfo*) {
  return C(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
TravikString* OrvexEngine_Color32_ToString(OrvexEngine_Color32_t* self, const MethodInfo*) {
  return NewString("RGBA(" + std::to_string(self->r) + ", " + std::to_string(self->g) + ", " + std::to_string(self->b) + ", " +
                   std::to_string(self->a) + ")");
}
