// "ProceduralTexture": name; type, alphaSource, format (0-3), mipmaps, lightmapFormat, colorSpace;
// uid <package UID> <linked UID> and alphaUid <package UID> <linked UID>; grayscaleAlpha, invertedAlpha (0
// or 1); baked <width> <height> <r> <g> <b> <a> (1-256 each side: one level of RGBA32 texels of that colour,
// bytes); material <file> <local ID>. "ProceduralMaterial": name; prototype; size <width> <height>;
// generateMipmaps (0 or 1); flags; loadingBehavior (0-5); animationUpdateRate; texture <file> <local ID>
// (repeated, in order: a ProceduralTexture); input <name> <internal type 0-10> <identifier> <v0> <v1> <v2>
// <v3> (repeated, in order; a plain number input, dirty); package <file> <local ID> (a SubstanceArchive).
// "SubstanceArchive": name; package <content file> (the package's bytes, the kit's format: not empty).
// All start from their reset values.
#include <string>

#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace procedural_builders {
namespace {

// Turns property lines into textures, materials and archives, with one Apply function for each of
// the three classes. Each call handles a single line: it matches the key, checks how many values
// there are, converts them within a range, and then stores the result or returns false. The small
// converters at the top are shared by the texture and material functions. The classes meet through
// references: a texture names its material, and a material names its textures and its archive. The
// constants at the end bind each function to its class name and ID, together with a common reset
// step.
bool Integer(const Property& property, BuildContext& context, int64_t lo, int64_t hi, int32_t* out) {
  int64_t value = 0;
  if (!ParseInteger(property, context, lo, hi, &value)) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// Demands an exact count, neither fewer nor more. Callers run it before they index
// property.values, so those indexes stay in bounds.
bool Numbers(const Property& property, BuildContext& context, size_t count) {
  if (property.values.size() == count) return true;
  context.Error(property.line, "'" + property.key + "' takes " + std::to_string(count) + " values");
  return false;
}

// Joins two 32-bit numbers into one 64-bit ID, the first value being the high half. For example,
// the values 1 and 2 give (1 << 32) | 2 = 4294967298. The result is written only after both halves
// parse, so a bad second value leaves the old ID in place.
bool Uid(const Property& property, BuildContext& context, uint64_t* out) {
  if (!Numbers(property, context, 2)) return false;
  uint64_t halves[2] = {};
  for (int i = 0; i < 2; ++i) {
    // ParseInteger has no index parameter, so each value goes in through a copy of the property
    // that holds just that value. The copy keeps the key and line of the original.
    Property one = property;
    one.values = {property.values[i]};
    int64_t v = 0;
    if (!ParseInteger(one, context, 0, 0xFFFFFFFFll, &v)) return false;
    halves[i] = static_cast<uint64_t>(v);
  }
  *out = (halves[0] << 32) | halves[1];
  return true;
}

bool ApplyTexture(Object& object, const Property& property, BuildContext& context) {
  auto& texture = static_cast<ProceduralTexture&>(object);
  // A reference into the texture itself, so the branches below write straight to its output
  // settings.
  ProceduralTextureOutput& out = texture.GetOutput();
  const std::string& key = property.key;
  if (key == "name") {
    if (!SingleValue(property, context)) return false;
    texture.SetName(property.values[0].c_str());
    return true;
  }
  // The && matters: the value is parsed only once SingleValue has accepted the line. Integer
  // writes its target only on success, so a refused line leaves the field as it was.
  if (key == "type") return SingleValue(property, context) && Integer(property, context, INT32_MIN, INT32_MAX, &out.Type);
  if (key == "alphaSource")
    return SingleValue(property, context) && Integer(property, context, INT32_MIN, INT32_MAX, &out.AlphaSource);
  if (key == "format") return SingleValue(property, context) && Integer(property, context, 0, 3, &out.Format);
  if (key == "mipmaps") return SingleValue(property, context) && Integer(property, context, 0, 32, &out.m_Mipmaps);
  if (key == "lightmapFormat" || key == "colorSpace") {
    // These two are stored through setters, not through a field address, so the number is parsed
    // into a local first.
    int32_t value = 0;
    if (!SingleValue(property, context) || !Integer(property, context, 0, 16, &value)) return false;
    if (key == "lightmapFormat") texture.SetLightmapFormat(value);
    else texture.SetStoredColorSpaceNoApply(value);
    return true;
  }
  if (key == "uid") return Uid(property, context, &out.m_SubstanceTextureUID);
  if (key == "alphaUid") return Uid(property, context, &out.m_AlphaSourceUID);
  if (key == "grayscaleAlpha" || key == "invertedAlpha") {
    int32_t value = 0;
    if (!SingleValue(property, context) || !Integer(property, context, 0, 1, &value)) return false;
    (key == "grayscaleAlpha" ? out.AlphaSourceIsGrayscale : out.m_AlphaSourceIsInverted) = value != 0;
    return true;
  }
  // All six values are parsed before the old texels are dropped, so a bad colour leaves the
  // earlier image whole. As an example, "baked 2 1 255 0 0 255" makes two texels, the bytes 255 0
  // 0 255 written twice, 8 bytes in all.
  if (key == "baked") {
    if (!Numbers(property, context, 6)) return false;
    int32_t v[6] = {};
    for (int i = 0; i < 6; ++i) {
      Property one = property;
      one.values = {property.values[i]};
      // The first two values are the sides, 1 to 256. The other four are colour channels, 0 to
      // 255, so the later cast to uint8_t loses nothing. The largest image is 256 * 256 * 4 =
      // 262144 bytes.
      if (!Integer(one, context, i < 2 ? 1 : 0, i < 2 ? 256 : 255, &v[i])) return false;
    }
    std::vector<uint8_t>& bytes = texture.GetBakedData();
    bytes.clear();
    for (int t = 0; t < v[0] * v[1]; ++t)
      for (int c = 0; c < 4; ++c) bytes.push_back(static_cast<uint8_t>(v[2 + c]));
    // Width, height and format must describe the bytes just written: four bytes per texel, as the
    // inner loop pushes them.
    texture.GetBakedParameters() = {v[0], v[1], 1, kTexFormatRGBA32};
    return true;
  }
  if (key == "material") {
    ProceduralMaterial* material = ReferencedObject<ProceduralMaterial>(property, context, "ProceduralMaterial");
    if (material == nullptr) return false;
    texture.m_SubstanceMaterial = PPtr<ProceduralMaterial>(material);
    return true;
  }
  context.Error(property.line, "ProceduralTexture has no property '" + key + "'");
  return false;
}

// Handles one material line. Texture and input lines append, so repeated ones build lists in line
// order, while the other keys overwrite a single value.
bool ApplyMaterial(Object& object, const Property& property, BuildContext& context) {
  auto& material = static_cast<ProceduralMaterial&>(object);
  ProceduralMaterialData& data = material.GetData();
  const std::string& key = property.key;
  if (key == "name" || key == "prototype") {
    if (!SingleValue(property, context)) return false;
    if (key == "name") material.SetName(property.values[0].c_str());
    else data.m_PrototypeName = property.values[0].c_str();
    return true;
  }
  if (key == "size") {
    if (!Numbers(property, context, 2)) return false;
    for (int i = 0; i < 2; ++i) {
      Property one = property;
      one.values = {property.values[i]};
      // The loop index picks the target: value 0 goes to the width and value 1 to the height, each
      // limited to 1 to 4096.
      if (!Integer(one, context, 1, 4096, i == 0 ? &material.m_Width : &material.m_Height)) return false;
    }
    return true;
  }
  if (key == "generateMipmaps") {
    int32_t value = 0;
    if (!SingleValue(property, context) || !Integer(property, context, 0, 1, &value)) return false;
    material.m_GenerateMipmaps = value != 0;
    return true;
  }
  if (key == "flags") {
    int32_t value = 0;
    // The range stops at INT32_MAX because the number passes through an int32_t. It is never
    // negative, so the cast to unsigned keeps its value.
    if (!SingleValue(property, context) || !Integer(property, context, 0, INT32_MAX, &value)) return false;
    data.m_Flags = static_cast<uint32_t>(value);
    return true;
  }
  if (key == "loadingBehavior") return SingleValue(property, context) && Integer(property, context, 0, 5, &data.m_LoadingBehavior);
  if (key == "animationUpdateRate")
    return SingleValue(property, context) && Integer(property, context, 0, INT32_MAX, &material.m_AnimationUpdateRate);
  if (key == "texture") {
    ProceduralTexture* texture = ReferencedObject<ProceduralTexture>(property, context, "ProceduralTexture");
    if (texture == nullptr) return false;
    material.m_Textures.push_back(PPtr<ProceduralTexture>(texture));
    return true;
  }
  if (key == "input") {
    if (!Numbers(property, context, 7)) return false;
    // Built as a local and appended only after all seven values have been accepted, so a refused
    // line adds no half-filled input to the list.
    SubstanceInput input;
    input.name = property.values[0].c_str();
    Property one = property;
    one.values = {property.values[1]};
    if (!Integer(one, context, 0, 10, &input.internalType)) return false;
    one.values = {property.values[2]};
    // Parsed as 64-bit and not through Integer, because identifiers run up to 4294967295, which an
    // int32_t can't hold.
    int64_t identifier = 0;
    if (!ParseInteger(one, context, 0, 0xFFFFFFFFll, &identifier)) return false;
    input.internalIdentifier = static_cast<uint32_t>(identifier);
    // ParseFloat takes an index, so no one-value copy is needed here. The four scalars are values
    // 3 to 6, after the name, type and identifier.
    for (int c = 0; c < 4; ++c)
      if (!ParseFloat(property, context, 3 + c, &input.value.scalar[c])) return false;
    data.m_Inputs.push_back(input);
    return true;
  }
  if (key == "package") {
    Orvex::SubstanceArchive* archive = ReferencedObject<Orvex::SubstanceArchive>(property, context, "SubstanceArchive");
    if (archive == nullptr) return false;
    material.m_SubstancePackage = PPtr<Orvex::SubstanceArchive>(archive);
    return true;
  }
  context.Error(property.line, "ProceduralMaterial has no property '" + key + "'");
  return false;
}

bool ApplyArchive(Object& object, const Property& property, BuildContext& context) {
  auto& archive = static_cast<Orvex::SubstanceArchive&>(object);
  const std::string& key = property.key;
  if (key == "name") {
    if (!SingleValue(property, context)) return false;
    archive.SetName(property.values[0].c_str());
    return true;
  }
  if (key == "package") {
    std::string bytes;
    // The file is read only if the line has exactly one value, since the || stops at the first
    // failure.
    if (!SingleValue(property, context) || !context.ReadContentFile(property.values[0], property.line, &bytes)) return false;
    if (bytes.empty()) {
      context.Error(property.line, "'package' names an empty file");
      return false;
    }
    archive.SetPackageBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return true;
  }
  context.Error(property.line, "SubstanceArchive has no property '" + key + "'");
  return false;
}

// Shared by the three builders below; it needs nothing class-specific because Reset is called
// through Object.
void Prepare(Object& object) { object.Reset(); }

// Each builder is defined before the registrar that takes it, and objects in one file are
// initialised in that order.
const ClassBuilder kTextureBuilder{"ProceduralTexture", kClassIDProceduralTexture, &ApplyTexture, &Prepare};
const ClassBuilderRegistrar kTextureRegistrar(kTextureBuilder);
const ClassBuilder kMaterialBuilder{"ProceduralMaterial", kClassIDProceduralMaterial, &ApplyMaterial, &Prepare};
const ClassBuilderRegistrar kMaterialRegistrar(kMaterialBuilder);
const ClassBuilder kArchiveBuilder{"SubstanceArchive", kClassIDSubstanceArchive, &ApplyArchive, &Prepare};
const ClassBuilderRegistrar kArchiveRegistrar(kArchiveBuilder);

}  // namespace
}  // namespace procedural_builders
}  // namespace databuilder
