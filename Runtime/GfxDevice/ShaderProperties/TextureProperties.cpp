/*
 * Gives property sheets readable dimension names, a checked way to store a texture assignment, and
 * a decode vector for each HDR encoding kind. The functions keep no state of their own; the
 * assignment uses the dimension names for its error text.
 */
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"

const char* GetTextureDimensionName(int32_t dimension) {
  static constexpr const char* kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
  return dimension >= 0 && dimension <= kTexDimAny ? kNames[dimension] : "unknown";
}

void AssignTexturePropertyValue(TexturePropertyEntry& entry, int32_t textureID, int32_t dimension, int32_t nameID) {
  entry.textureID = textureID;
  entry.dimension = dimension;
  // Clearing with ID 0 and dimension 0 passes silently. A cubemap (4) given to a property declared
  // 2D (2) is reported, although the entry already holds it by now.
  if ((textureID != 0 || dimension != 0) && entry.declaredDimension != kTexDimAny &&
      dimension != entry.declaredDimension) {
    const EngineString message = FormatString(
        "Error assigning %s texture to %s texture property '%s': Dimensions must match",
        GetTextureDimensionName(dimension), GetTextureDimensionName(entry.declaredDimension),
        FastPropertyName::GetName(nameID));
    ReportLogMessage(message.c_str(), 0, "", 0, kLogModeError, 0, 0, nullptr);
  }
}

// Kind 4 yields the same vector in both colour spaces, and an unlisted kind gets the default one.
Vector4f GetTextureDecodeValues(int32_t encodingKind, bool linear) {
  switch (encodingKind) {
    case 1:
    case 7: return Vector4f(linear ? 4.594794f : 2.0f, 0.01f, 0.0f, 0.0f);
    case 2:
    case 5: return Vector4f(linear ? 34.493244f : 5.0f, linear ? 2.2f : 1.0f, 0.0f, 0.0f);
    case 4: return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
    default: return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
  }
}
