/*
 * Turns a camera's view matrix and position into the normal, tangent and camera vectors that
 * billboard shaders read, along with the keyword bit that selects facing the camera position. Both
 * the free function and the scope class end in one shared helper; they differ only in where the
 * keyword index comes from. The scope copies the three vectors and the keyword state when it is
 * built, and its destructor writes them back if its setter ran.
 */
#include "Runtime/Meshes/BillboardParams.h"

#include <cmath>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

namespace {

// Registered for billboard materials; no engine code sets them.
struct BillboardPropertyNames {
  FastPropertyName tangent, normal, cameraParams, info, size;
  FastPropertyName imageTexCoords[16];
  BillboardPropertyNames() {
    tangent.Init("orvex_BillboardTangent");
    normal.Init("orvex_BillboardNormal");
    cameraParams.Init("orvex_BillboardCameraParams");
    info.Init("orvex_BillboardInfo");
    size.Init("orvex_BillboardSize");
    // Position in this list is the array index, so entry i must keep the suffix i.
    static const char* const kTexCoordNames[16] = {
        "orvex_BillboardImageTexCoords0",  "orvex_BillboardImageTexCoords1",  "orvex_BillboardImageTexCoords2",
        "orvex_BillboardImageTexCoords3",  "orvex_BillboardImageTexCoords4",  "orvex_BillboardImageTexCoords5",
        "orvex_BillboardImageTexCoords6",  "orvex_BillboardImageTexCoords7",  "orvex_BillboardImageTexCoords8",
        "orvex_BillboardImageTexCoords9",  "orvex_BillboardImageTexCoords10", "orvex_BillboardImageTexCoords11",
        "orvex_BillboardImageTexCoords12", "orvex_BillboardImageTexCoords13", "orvex_BillboardImageTexCoords14",
        "orvex_BillboardImageTexCoords15"};
    for (int i = 0; i < 16; ++i) imageTexCoords[i].Init(kTexCoordNames[i]);
  }
};
// Its constructor makes the Init calls during static initialisation.
BillboardPropertyNames gBillboardNames;

constexpr const char* kFaceCameraPosKeyword = "BILLBOARD_FACE_CAMERA_POS";

// Registered at start-up so that its number comes before those of keywords first met in stored data.
void RegisterBillboardKeyword(void*) { GetShaderKeywordIndex(kFaceCameraPosKeyword); }
const StaticInitRegistrar gBillboardKeywordRegistrar(&RegisterBillboardKeyword, nullptr, 1, nullptr);

}  // namespace

// Asked of the table each time, not kept: a number is only good in the table that gave it, and a shut-down
// and start-up of the shader system's tables (or a table made anew on first use after the shut-down)
// numbers the name afresh.
int GetBillboardFaceCameraPosKeyword() { return GetShaderKeywordIndex(kFaceCameraPosKeyword); }

namespace {

// The keyword bit is written either way, so no earlier state survives. With an identity view the
// third row is (0, 0, 1), giving tangent (-1, 0, 0), normal (0, 0, 1) and an angle of pi / 2.
float SetParamsWithKeyword(ShaderKeywordSet& keywords, int keyword, BuiltinShaderParamValues& params,
                           bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position) {
  if (faceCameraPosition)
    keywords.Enable(keyword);
  else
    keywords.Disable(keyword);
  const float fx = view.Get(2, 0), fz = view.Get(2, 2);
  // The view's third row flattened to the ground plane and turned a quarter, so the tangent is
  // level.
  float tx = -fz, ty = 0.0f, tz = fx;
  const float lengthSquared = tx * tx + tz * tz;
  // The length is squared: this catches a horizontal part of 0.001 or less, too short to divide by
  // reliably.
  if (lengthSquared <= 1e-6f) {
    // Looking straight up or down: the view's own right axis, as it is.
    tx = view.Get(0, 0);
    ty = view.Get(0, 1);
    tz = view.Get(0, 2);
  } else {
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    tx *= inverse;
    tz *= inverse;
  }
  float nx = tz, nz = -tx;
  const float normalLength = std::sqrt(nx * nx + nz * nz);
  // The right axis taken above can have a vertical part, leaving this pair shorter than 1; if it
  // is zero, the normal stays zero.
  if (normalLength > 0.0f) {
    nx /= normalLength;
    nz /= normalLength;
  }
  // The same as atan2(nz, nx): the normal's heading, from +x towards +z. A tangent of (1, 0, 0)
  // gives -pi / 2, which becomes 3 pi / 2 below.
  float angle = std::atan2(-tx, tz);
  if (angle < 0.0f) angle += 6.2831855f;
  params.vectors[kBuiltinVectorBillboardNormal] = Vector4f(nx, 0.0f, nz, 0.0f);
  params.vectors[kBuiltinVectorBillboardTangent] = Vector4f(tx, ty, tz, 0.0f);
  params.vectors[kBuiltinVectorBillboardCameraParams] = Vector4f(position.x, position.y, position.z, angle);
  return angle;
}

}  // namespace

float SetBillboardShaderParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params, bool faceCameraPosition,
                               const Matrix4x4f& view, const Vector3f& position) {
  return SetParamsWithKeyword(keywords, GetBillboardFaceCameraPosKeyword(), params, faceCameraPosition, view, position);
}

// Both references must outlive the scope, since the destructor writes through them. m_Keyword is
// declared before m_SavedKeyword, so it is ready when the latter's initialiser reads it.
BillboardParamsScope::BillboardParamsScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params)
    : m_Keywords(keywords),
      m_Params(params),
      m_Saved{params.vectors[kBuiltinVectorBillboardNormal], params.vectors[kBuiltinVectorBillboardTangent],
              params.vectors[kBuiltinVectorBillboardCameraParams]},
      m_Keyword(GetBillboardFaceCameraPosKeyword()),
      m_SavedKeyword(keywords.IsEnabled(m_Keyword)) {}

BillboardParamsScope::~BillboardParamsScope() {
  // Without a Set call, whatever others wrote meanwhile is left alone.
  if (!m_Changed) return;
  if (m_SavedKeyword)
    m_Keywords.Enable(m_Keyword);
  else
    m_Keywords.Disable(m_Keyword);
  m_Params.vectors[kBuiltinVectorBillboardNormal] = m_Saved[0];
  m_Params.vectors[kBuiltinVectorBillboardTangent] = m_Saved[1];
  m_Params.vectors[kBuiltinVectorBillboardCameraParams] = m_Saved[2];
}

float BillboardParamsScope::Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position) {
  // Repeated calls still roll back to the constructor's copy, not to the previous call's values.
  m_Changed = true;
  return SetParamsWithKeyword(m_Keywords, m_Keyword, m_Params, faceCameraPosition, view, position);
}
