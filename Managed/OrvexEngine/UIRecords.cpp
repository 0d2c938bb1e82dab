// UIVertex's defaults: opaque white, a tangent whose w is -1, and the vertex UI code starts from, its
// normal towards the viewer along negative z.
#include "OrvexEngine.h"

void OrvexEngine_UIVertex_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_UIVertex_cctor_ResolveUsages();
  auto* statics = static_cast<OrvexEngine_UIVertex_StaticFields*>(OrvexEngine_UIVertex_cctor_use_vertexClass->staticFields);
  statics->s_DefaultColor = OrvexEngine_Color32_t{255, 255, 255, 255};
  statics->s_DefaultTangent = OrvexEngine_Vector4_t{1.0f, 0.0f, 0.0f, -1.0f};
  OrvexEngine_UIVertex_t vertex{};
  vertex.normal = OrvexEngine_Vector3_t{0.0f, 0.0f, -1.0f};
  vertex.color = statics->s_DefaultColor;
  vertex.tangent = statics->s_DefaultTangent;
  statics->simpleVert = vertex;
}

void OrvexEngine_TextAreaLinesAttribute_ctor(OrvexEngine_TextAreaLinesAttribute_o* self, int32_t minLines, int32_t maxLines,
                                             const MethodInfo*) {
  OrvexEngine_PropertyAttribute_ctor(self, nullptr);
  self->minLines = minLines;
  self->maxLines = maxLines;
}
