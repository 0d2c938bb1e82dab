/*
 * Turns a parse result into line-based text that tests can compare byte for byte. Dump drives the
 * walk: it hands a pass's state to State and a sub-program to SubProgram, which append to the same
 * output string, while the small helpers format single values and return strings. Property, tag
 * and keyword IDs are turned into names through the global tables at the time of the dump, so the
 * text depends on what those tables hold then. The scanner token listing also uses Escape and
 * Number, so a change of their format shows there too.
 */
#pragma once
// A readable dump of a shader parse for the golden files: the error list, then the tree with property
// IDs by name, tags by name and, for each pass, only the state fields that differ from the default
// state (the defaults have their own test). Test-only.
#include <cstdio>
#include <string>

#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderParserTree.h"

namespace shader_dump {

// Keeps the output printable ASCII and a value on one line: a newline becomes \x0A and the byte
// 0xC3 becomes \xC3. The backslash is escaped as well, so source text that spells \x0A cannot be
// mistaken for an escaped newline.
inline std::string Escape(const char* data, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    // Where char is signed, 0xC3 would otherwise be negative and %02X would print it widened to
    // FFFFFFC3, which does not fit the buffer.
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (c < 0x20 || c >= 0x7F || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
inline std::string Quote(const EngineString& s) { return "\"" + Escape(s.data(), s.size()) + "\""; }

inline std::string Number(double v) {
  char text[32];
  // Nine significant digits are enough to tell two different floats apart. A float 0.7 therefore
  // prints as 0.699999988, while whole numbers stay short, as in 1.
  std::snprintf(text, sizeof(text), "%.9g", v);
  return text;
}

inline std::string Property(int32_t id) { return std::string("[") + FastPropertyName::GetName(id) + "]"; }

inline std::string Value(const Shadeform::ParserValue& v) {
  // A propertyID of -1 means a plain number. A bound value shows its number only when that is not
  // zero, so [_X] stands for zero and [_X]=2 keeps both parts.
  if (v.propertyID != -1) return v.value == 0 ? Property(v.propertyID) : Property(v.propertyID) + "=" + Number(v.value);
  return Number(v.value);
}

// A property bound to the whole vector follows the brackets, as in (0, 0, 0, 0) [_Tint]. One bound
// to a single component stands in its place, as in (1, [_G], 0, 0.5).
inline std::string Vector(const Shadeform::ParserVector& v) {
  std::string out = "(" + Value(v.x) + ", " + Value(v.y) + ", " + Value(v.z) + ", " + Value(v.w) + ")";
  if (v.vectorPropertyID != -1) out += " " + Property(v.vectorPropertyID);
  return out;
}

// Both parts count: a field bound to a property differs from the default even when its number is
// the same. A command that sets a field to exactly its default leaves no line in the dump.
inline bool Same(const Shadeform::ParserValue& a, const Shadeform::ParserValue& b) {
  return a.value == b.value && a.propertyID == b.propertyID;
}
inline bool Same(const Shadeform::ParserVector& a, const Shadeform::ParserVector& b) {
  return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z) && Same(a.w, b.w) && a.vectorPropertyID == b.vectorPropertyID;
}

inline std::string Tags(const Shadeform::ParserTagMap& tags) {
  std::string out = "{";
  for (const auto& [name, value] : tags) {
    // The string starts as the opening brace alone, so a size above 1 means an entry has already
    // been written.
    if (out.size() > 1) out += ", ";
    out += GetShaderTagName(name).c_str();
    out += "=";
    out += GetShaderTagName(value).c_str();
  }
  return out + "}";
}

inline std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", v);
  return text;
}

// 4<-3 reads as target component 4 fed by source channel 3. A target bound to an unknown channel
// has source -1 and gets no arrow, but its bit still shows in the target mask.
inline std::string Channels(const Shadeform::ParserChannelBindings& c) {
  std::string out = "target " + Hex(c.targetMask) + " source " + Hex(c.sourceMask);
  for (int i = 0; i < Shadeform::kParserVertexComponentCount; ++i)
    if (c.source[i] != -1) out += " " + std::to_string(i) + "<-" + std::to_string(c.source[i]);
  return out;
}

// A default-constructed ParserState is the baseline, so changing a default in that type changes
// which lines appear here.
inline void State(std::string& out, const Shadeform::ParserState& s, const char* indent) {
  const Shadeform::ParserState d;
  auto line = [&](const char* name, const std::string& text) { out += std::string(indent) + name + " " + text + "\n"; };
// The label is the member's own name made into a string, so renaming a field of ParserState
// changes the expected dumps.
#define DUMP_VALUE(field) \
  if (!Same(s.field, d.field)) line(#field, Value(s.field));
#define DUMP_VECTOR(field) \
  if (!Same(s.field, d.field)) line(#field, Vector(s.field));
#define DUMP_INT(field) \
  if (s.field != d.field) line(#field, std::to_string(s.field));
  if (!s.name.empty()) line("name", Quote(s.name));
  // This sequence fixes the order of the output, whatever order the shader used: LOD 5
  // GpuProgramID 3 prints gpuProgramID before lod. A new state field stays invisible in the dumps
  // until it is listed here.
  DUMP_VALUE(zTest) DUMP_VALUE(zWrite) DUMP_INT(alphaTestFunc) DUMP_VALUE(alphaTestRef) DUMP_VALUE(shininess)
  DUMP_VALUE(cull) DUMP_VALUE(offsetFactor) DUMP_VALUE(offsetUnits) DUMP_INT(lighting) DUMP_VALUE(alphaToMask)
  DUMP_VALUE(srcBlend) DUMP_VALUE(dstBlend) DUMP_VALUE(srcBlendAlpha) DUMP_VALUE(dstBlendAlpha) DUMP_VALUE(blendOp)
  DUMP_VALUE(blendOpAlpha) DUMP_VALUE(colorMask) DUMP_VECTOR(color) DUMP_VECTOR(diffuse) DUMP_VECTOR(ambient)
  DUMP_VECTOR(specular) DUMP_VECTOR(emission) DUMP_INT(separateSpecular)
  DUMP_VALUE(stencilPass) DUMP_VALUE(stencilFail) DUMP_VALUE(stencilZFail) DUMP_VALUE(stencilComp)
  DUMP_VALUE(stencilPassFront) DUMP_VALUE(stencilFailFront) DUMP_VALUE(stencilZFailFront) DUMP_VALUE(stencilCompFront)
  DUMP_VALUE(stencilPassBack) DUMP_VALUE(stencilFailBack) DUMP_VALUE(stencilZFailBack) DUMP_VALUE(stencilCompBack)
  DUMP_VALUE(stencilReadMask) DUMP_VALUE(stencilWriteMask) DUMP_VALUE(stencilRef)
  DUMP_VALUE(fogStart) DUMP_VALUE(fogEnd) DUMP_VALUE(fogDensity) DUMP_VECTOR(fogColor) DUMP_INT(fogMode)
  DUMP_INT(gpuProgramID) DUMP_INT(colorMaterial) DUMP_INT(lod)
#undef DUMP_VALUE
#undef DUMP_VECTOR
#undef DUMP_INT
  if (s.channels.targetMask != 0 || s.channels.sourceMask != 0) line("channels", Channels(s.channels));
  if (!s.tags.empty()) line("tags", Tags(s.tags));
}

// Shared by a sub-program's own list and those inside its constant buffers; only the indent tells
// them apart in the text.
template <class Params>
inline void ValueParams(std::string& out, const Params& params, const char* indent) {
  for (const auto& p : params)
    out += std::string(indent) + "value " + Quote(p.name) + " type " + std::to_string(p.type) + " index " +
           std::to_string(p.index) + " count " + std::to_string(p.count) + "\n";
}
template <class Params>
inline void MatrixParams(std::string& out, const Params& params, const char* indent) {
  for (const auto& p : params)
    out += std::string(indent) + "matrix " + Quote(p.name) + " type " + std::to_string(p.type) + " index " +
           std::to_string(p.index) + " rows " + std::to_string(p.rows) + "\n";
}

// The program index is printed as unsigned, so an index of -1 appears as 4294967295.
inline void SubProgram(std::string& out, const Shadeform::ParserSubProgram& sub) {
  out += "        subprogram type " + std::to_string(sub.programType) + " gpuProgramIndex " +
         std::to_string(static_cast<uint32_t>(sub.gpuProgramIndex)) + "\n";
  out += "          text \"" + Escape(reinterpret_cast<const char*>(sub.text.data()), sub.text.size()) + "\"\n";
  if (sub.channels.targetMask != 0 || sub.channels.sourceMask != 0)
    out += "          channels " + Channels(sub.channels) + "\n";
  if (!sub.keywords.IsEmpty()) {
    out += "          keywords";
    // Keywords come out in index order, not in the order the shader lists them.
    for (int i = 0; i < kMaxShaderKeywords; ++i)
      if (sub.keywords.IsEnabled(i)) out += std::string(" ") + GetShaderKeywordName(i);
    out += "\n";
  }
  ValueParams(out, sub.valueParams, "          ");
  MatrixParams(out, sub.matrixParams, "          ");
  for (const auto& t : sub.textureParams)
    out += "          texture " + Quote(t.name) + " index " + std::to_string(t.index) + " sampler " +
           std::to_string(t.samplerIndex) + " dimension " + std::to_string(t.dimension) + "\n";
  for (const auto& b : sub.bufferParams)
    out += "          buffer " + Quote(b.name) + " index " + std::to_string(b.index) + "\n";
  for (const auto& cb : sub.constantBuffers) {
    out += "          constbuffer " + Quote(cb.name) + " size " + std::to_string(cb.size) + "\n";
    ValueParams(out, cb.valueParams, "            ");
    MatrixParams(out, cb.matrixParams, "            ");
  }
  for (const auto& b : sub.constantBufferBindings)
    out += "          bindcb " + Quote(b.name) + " index " + std::to_string(b.index) + "\n";
}

// The errors are written before the null check, so a failed parse still shows its messages,
// followed by the line null.
inline std::string Dump(const Shadeform::ParserShader* shader, const ShaderErrors& errors) {
  std::string out;
  for (const ShaderError& e : errors)
    out += std::string(e.warning ? "warning" : "error") + " line " + std::to_string(e.line) + ": " +
           std::string(e.message.view()) + "\n";
  if (shader == nullptr) return out + "null\n";
  // Indexed directly by the property's kind, so the order must match the enumeration, and a new
  // kind needs a new entry.
  static const char* const kKinds[] = {"Color", "Vector", "Float", "Range", "Texture"};
  // Indexed by program slot: vp is 1, fp is 2 and gp is 3. The list must cover
  // kParserProgramSlotCount entries.
  static const char* const kProgramKinds[] = {"", "vp", "fp", "gp", "hp", "dp"};
  out += "shader " + Quote(shader->name) + "\n";
  for (const Shadeform::ParserProperty& p : shader->properties) {
    out += "  property " + Quote(p.name) + " " + Quote(p.description) + " " + kKinds[p.kind] + " flags " +
           std::to_string(p.flags) + " default (" + Number(p.defaultValue[0]) + ", " + Number(p.defaultValue[1]) + ", " +
           Number(p.defaultValue[2]) + ", " + Number(p.defaultValue[3]) + ")";
    if (p.kind == Shadeform::kParserPropertyTexture)
      out += " texture " + Quote(p.defaultTexture) + " dimension " + std::to_string(p.textureDimension);
    for (const EngineString& a : p.attributes) out += " attribute " + Quote(a);
    out += "\n";
  }
  for (const Shadeform::ParserSubShader* sub : shader->subShaders) {
    out += "  subshader lod " + std::to_string(sub->lod) + " tags " + Tags(sub->tags) + "\n";
    // The kind decides which derived type the pointer is cast to. What is neither a use nor a grab
    // pass is read as a ParserPass, so another kind would need its own branch before the last one.
    for (const Shadeform::ParserBasePass* base : sub->passes) {
      if (base->kind == Shadeform::kParserPassUse) {
        out += "    usepass " + Quote(static_cast<const Shadeform::ParserUsePass*>(base)->passName) + "\n";
      } else if (base->kind == Shadeform::kParserPassGrab) {
        const auto* grab = static_cast<const Shadeform::ParserGrabPass*>(base);
        out += "    grabpass name " + Quote(grab->name) + " texture " + Quote(grab->textureName) + " tags " +
               Tags(grab->tags) + "\n";
      } else {
        const auto* pass = static_cast<const Shadeform::ParserPass*>(base);
        out += "    pass\n";
        State(out, pass->state, "      ");
        for (const Shadeform::ParserTextureStage& t : pass->textureStages) {
          out += "      stage " + Property(t.texturePropertyID) + " color " + Hex(t.colorCombiner) + " alpha " +
                 Hex(t.alphaCombiner);
          if (t.hasConstantColor) out += " constant " + Vector(t.constantColor);
          if (t.usesLightmapMatrix) out += " lightmapMatrix";
          out += "\n";
        }
        for (int slot = 0; slot < Shadeform::kParserProgramSlotCount; ++slot) {
          // A null slot prints nothing, while a block without sub-programs prints "subprograms 0",
          // so the two stay distinct.
          if (pass->programs[slot] == nullptr) continue;
          out += std::string("      program ") + kProgramKinds[slot] + " subprograms " +
                 std::to_string(pass->programs[slot]->subPrograms.size()) + "\n";
          for (const Shadeform::ParserSubProgram* subProgram : pass->programs[slot]->subPrograms) SubProgram(out, *subProgram);
        }
      }
    }
  }
  for (const Shadeform::ParserDependency& d : shader->dependencies)
    out += "  dependency " + Quote(d.name) + " = " + Quote(d.shaderName) + "\n";
  if (!shader->customEditor.empty()) out += "  customeditor " + Quote(shader->customEditor) + "\n";
  // The fallback name and the off flag are independent, so a shader that gives both prints both
  // lines.
  if (!shader->fallback.empty()) out += "  fallback " + Quote(shader->fallback) + "\n";
  if (shader->fallbackOff) out += "  fallback off\n";
  return out;
}

}  // namespace shader_dump
