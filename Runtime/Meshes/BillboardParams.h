#pragma once
// The values billboard shaders turn their quads with: the camera-plane normal and tangent, the camera
// position with the view's heading angle, and the keyword that makes billboards face the camera
// position instead of the camera plane. Main thread only.
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

struct ShaderKeywordSet;

// Writes the keyword bit and the three vectors from the view matrix; returns the heading in [0, 2 pi).
float SetBillboardShaderParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params, bool faceCameraPosition,
                               const Matrix4x4f& view, const Vector3f& position);
// The keyword's index in the keyword table as it is now (the name is registered at start-up).
int GetBillboardFaceCameraPosKeyword();

// Sets the values for one rendering and puts back what was there when it ends, if it set anything.
class BillboardParamsScope {
 public:
  BillboardParamsScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params);
  ~BillboardParamsScope();
  BillboardParamsScope(const BillboardParamsScope&) = delete;
  BillboardParamsScope& operator=(const BillboardParamsScope&) = delete;

  float Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position);

 private:
  ShaderKeywordSet& m_Keywords;
  BuiltinShaderParamValues& m_Params;
  Vector4f m_Saved[3];
  // Found once a scope: the keyword table is not made anew while a camera renders.
  int m_Keyword;
  bool m_SavedKeyword;
  bool m_Changed = false;
};
