// Material's by-name forms (the name's property ID, then the by-ID call; no cache, the engine's table is
// the one place a name maps to its ID) and the main colour and texture shortcuts.
#include "OrvexEngine.h"
#include "TravikApi.h"

namespace {

// Adapts Material's managed methods to the engine's calls, which want a property ID or a struct's
// address where scripts pass a name or a value. Most by-name forms resolve the name here and then
// go through the by-ID method, so a change to the by-ID form reaches both. Texture offset and
// scale are the exception: their engine calls take the name itself. The main colour and texture
// shortcuts read their property names from usage slots, which each of them resolves before
// reading.
int32_t PropertyIdOf(TravikString* propertyName) { return OrvexEngine_Shader_PropertyToID(nullptr, propertyName, nullptr); }

}  // namespace

void OrvexEngine_Material_SetColor(OrvexEngine_Material_o* self, int32_t nameID, OrvexEngine_Color_t color, const MethodInfo*) {
  // Passes the address of the by-value parameter, which lives only until this call returns.
  OrvexEngine_Material_INTERNAL_CALL_SetColor(nullptr, self, nameID, &color, nullptr);
}

void OrvexEngine_Material_SetColor_Name(OrvexEngine_Material_o* self, TravikString* propertyName, OrvexEngine_Color_t color,
                                        const MethodInfo*) {
  OrvexEngine_Material_SetColor(self, PropertyIdOf(propertyName), color, nullptr);
}

OrvexEngine_Color_t OrvexEngine_Material_GetColor(OrvexEngine_Material_o* self, int32_t nameID, const MethodInfo*) {
  // Zeroed first, so a call that writes nothing back yields zeros and not leftover stack contents.
  OrvexEngine_Color_t color{};
  OrvexEngine_Material_INTERNAL_CALL_GetColor(nullptr, self, nameID, &color, nullptr);
  return color;
}

OrvexEngine_Color_t OrvexEngine_Material_GetColor_Name(OrvexEngine_Material_o* self, TravikString* propertyName, const MethodInfo*) {
  return OrvexEngine_Material_GetColor(self, PropertyIdOf(propertyName), nullptr);
}

// A vector travels as a colour: there is no vector path of its own.
void OrvexEngine_Material_SetVector(OrvexEngine_Material_o* self, TravikString* propertyName, OrvexEngine_Vector4_t vector,
                                    const MethodInfo*) {
  // The components keep their order: (1, 2, 3, 4) becomes a colour with 1 in its first component
  // and 4 in its last. The name is resolved once, inside SetColor_Name.
  OrvexEngine_Material_SetColor_Name(self, propertyName, OrvexEngine_Color_t{vector.x, vector.y, vector.z, vector.w}, nullptr);
}

void OrvexEngine_Material_SetTexture_Name(OrvexEngine_Material_o* self, TravikString* propertyName, OrvexEngine_Texture_o* texture,
                                          const MethodInfo*) {
  OrvexEngine_Material_SetTexture(self, PropertyIdOf(propertyName), texture, nullptr);
}

OrvexEngine_Texture_o* OrvexEngine_Material_GetTexture_Name(OrvexEngine_Material_o* self, TravikString* propertyName,
                                                            const MethodInfo*) {
  return OrvexEngine_Material_GetTexture(self, PropertyIdOf(propertyName), nullptr);
}

void OrvexEngine_Material_SetTextureOffset(OrvexEngine_Material_o* self, TravikString* propertyName, OrvexEngine_Vector2_t offset,
                                           const MethodInfo*) {
  // No PropertyIdOf here, as this engine call looks the property up by name.
  OrvexEngine_Material_INTERNAL_CALL_SetTextureOffset(nullptr, self, propertyName, &offset, nullptr);
}

void OrvexEngine_Material_SetTextureScale(OrvexEngine_Material_o* self, TravikString* propertyName, OrvexEngine_Vector2_t scale,
                                          const MethodInfo*) {
  OrvexEngine_Material_INTERNAL_CALL_SetTextureScale(nullptr, self, propertyName, &scale, nullptr);
}

// The record is scale x, scale y, offset x, offset y.
OrvexEngine_Vector2_t OrvexEngine_Material_GetTextureScale(OrvexEngine_Material_o* self, TravikString* propertyName,
                                                           const MethodInfo*) {
  OrvexEngine_Vector4_t record{};
  OrvexEngine_Material_Internal_GetTextureScaleAndOffset(nullptr, self, propertyName, &record, nullptr);
  // Keeps the first half only: a record of (2, 3, 0.5, 0) gives scale (2, 3), and the offset (0.5,
  // 0) is dropped.
  return OrvexEngine_Vector2_t{record.x, record.y};
}

void OrvexEngine_Material_SetMatrix(OrvexEngine_Material_o* self, int32_t nameID, OrvexEngine_Matrix4x4_t matrix, const MethodInfo*) {
  // The matrix is handed over by address too, sparing a second copy of its sixteen floats.
  OrvexEngine_Material_INTERNAL_CALL_SetMatrix(nullptr, self, nameID, &matrix, nullptr);
}

void OrvexEngine_Material_SetMatrix_Name(OrvexEngine_Material_o* self, TravikString* propertyName, OrvexEngine_Matrix4x4_t matrix,
                                         const MethodInfo*) {
  OrvexEngine_Material_SetMatrix(self, PropertyIdOf(propertyName), matrix, nullptr);
}

// Integers are stored as floats.
void OrvexEngine_Material_SetInt(OrvexEngine_Material_o* self, TravikString* propertyName, int32_t value, const MethodInfo*) {
  // A float holds integers exactly only up to 2^24, so 16777217 is stored as 16777216; values
  // within that range keep their exact number.
  OrvexEngine_Material_SetFloat(self, PropertyIdOf(propertyName), static_cast<float>(value), nullptr);
}

bool OrvexEngine_Material_HasProperty_Name(OrvexEngine_Material_o* self, TravikString* propertyName, const MethodInfo*) {
  // The name is turned into an ID even when the material lacks the property; the by-ID call gives
  // the answer.
  return OrvexEngine_Material_HasProperty(self, PropertyIdOf(propertyName), nullptr);
}

OrvexEngine_Color_t OrvexEngine_Material_get_color(OrvexEngine_Material_o* self, const MethodInfo*) {
  // Has to run before the name is read on the next line, as it is what fills the usage slot.
  OrvexEngine_Material_get_color_ResolveUsages();
  return OrvexEngine_Material_GetColor_Name(self, OrvexEngine_Material_get_color_use_mainColor, nullptr);
}

void OrvexEngine_Material_set_color(OrvexEngine_Material_o* self, OrvexEngine_Color_t value, const MethodInfo*) {
  OrvexEngine_Material_set_color_ResolveUsages();
  OrvexEngine_Material_SetColor_Name(self, OrvexEngine_Material_set_color_use_mainColor, value, nullptr);
}

OrvexEngine_Texture_o* OrvexEngine_Material_get_mainTexture(OrvexEngine_Material_o* self, const MethodInfo*) {
  OrvexEngine_Material_get_mainTexture_ResolveUsages();
  // Takes the same two steps as GetTexture_Name, so both read the same property when given the
  // same name.
  return OrvexEngine_Material_GetTexture(self, PropertyIdOf(OrvexEngine_Material_get_mainTexture_use_mainTexture), nullptr);
}

void OrvexEngine_Material_set_mainTexture(OrvexEngine_Material_o* self, OrvexEngine_Texture_o* value, const MethodInfo*) {
  OrvexEngine_Material_set_mainTexture_ResolveUsages();
  // A null texture is passed on unchanged; nothing on this side tests for it.
  OrvexEngine_Material_SetTexture(self, PropertyIdOf(OrvexEngine_Material_set_mainTexture_use_mainTexture), value, nullptr);
}

void OrvexEngine_Material_set_mainTextureOffset(OrvexEngine_Material_o* self, OrvexEngine_Vector2_t value, const MethodInfo*) {
  OrvexEngine_Material_set_mainTextureOffset_ResolveUsages();
  // Calls the engine directly with the main texture's name, the same call SetTextureOffset makes
  // for a name the script supplies.
  OrvexEngine_Material_INTERNAL_CALL_SetTextureOffset(nullptr, self, OrvexEngine_Material_set_mainTextureOffset_use_mainTexture,
                                                      &value, nullptr);
}

void OrvexEngine_Material_set_mainTextureScale(OrvexEngine_Material_o* self, OrvexEngine_Vector2_t value, const MethodInfo*) {
  OrvexEngine_Material_set_mainTextureScale_ResolveUsages();
  // Sets the scale alone; the offset has its own call and is not read or rewritten here.
  OrvexEngine_Material_INTERNAL_CALL_SetTextureScale(nullptr, self, OrvexEngine_Material_set_mainTextureScale_use_mainTexture,
                                                     &value, nullptr);
}
