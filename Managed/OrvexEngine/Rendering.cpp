// The rendering classes' managed members: the constructors that make their native objects and the
// by-name forms of the material setters.
#include "OrvexEngine.h"
#include "TravikApi.h"

void OrvexEngine_Mesh_ctor(OrvexEngine_Mesh_o* self, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
  OrvexEngine_Mesh_Internal_Create(nullptr, self, nullptr);
}

void OrvexEngine_Material_ctor(OrvexEngine_Material_o* self, OrvexEngine_Shader_o* shader, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
  OrvexEngine_Material_Internal_CreateWithShader(nullptr, self, shader, nullptr);
}

void OrvexEngine_Material__ctor_Copy(OrvexEngine_Material_o* self, OrvexEngine_Material_o* source, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
  OrvexEngine_Material_Internal_CreateWithMaterial(nullptr, self, source, nullptr);
}

void OrvexEngine_Material_SetFloat_Name(OrvexEngine_Material_o* self, TravikString* propertyName, float value,
                                        const MethodInfo*) {
  OrvexEngine_Material_SetFloat(self, OrvexEngine_Shader_PropertyToID(nullptr, propertyName, nullptr), value, nullptr);
}
