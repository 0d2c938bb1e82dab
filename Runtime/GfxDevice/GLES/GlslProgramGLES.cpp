/*
 * Turns one combined GLSL text into a linked GL program, then feeds that program packed parameter
 * buffers. Construction splits the text, patches and compiles the stages, binds attributes, links,
 * and reads the uniforms back, in that order, because each step uses the result of the one before.
 * Reflection writes names and locations into the caller's parameter set; the uniform cache is
 * sized from that set, and the positions in a parameter buffer index its lists. A buffer must
 * therefore be applied with the set that was filled for this program. A failed construction is
 * reported through m_NotSupported, which stays true unless every step succeeds.
 */
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderChannelNames.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\t'; }
bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Strips spaces, newlines and tabs only; a carriage return at either end stays, unlike in
// GlslHeaderLength, which uses the wider IsWhite. Text made up only of blanks gives an empty
// string, and CompileAndLink takes that to mean the stage is absent.
EngineString Trimmed(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return EngineString(text.substr(begin, end - begin));
}

bool Contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// Counts matches that do not overlap. The search moves on by the length of what, so what must not
// be empty or the loop would never end.
size_t CountOf(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// GLSL wants #version ahead of everything else, so added lines go after the leading directives
// rather than at the start. When two inserts follow each other, the later one ends up in front:
// the header length is found again and stops at the text inserted first, unless that was itself a
// directive.
EngineString InsertAfterHeader(std::string_view text, std::string_view insert) {
  const size_t header = GlslHeaderLength(text);
  EngineString result(text.substr(0, header));
  result.append(insert);
  result.append(text.substr(header));
  return result;
}

bool AdrenoApplies(const GlslPrepareOptionsGLES& options) { return options.adreno && options.level == 2; }

constexpr const char* kAdrenoDefine = "#define ORVEX_ADRENO_ES3 1\n";

// Ties an attribute's two possible spellings to a GL location and to a vertex channel. The
// location goes to glBindAttribLocation, while input is the target number used in ChannelAssigns;
// the two are separate numberings.
struct AttributeRow {
  const char* legacy;
  const char* translated;
  int location;
  int input;
  const char* channel;
};
// Location and input agree up to the normal. Input 3 belongs to a row with location -1, which is
// never bound in GL, so from there on the location is input - 1: TEXCOORD0 is input 4 at location
// 3. The tangent search in BindAttributeLocations relies on the same offset.
constexpr AttributeRow kAttributeRows[] = {
    {"_glesVertex", "in_POSITION0", 0, 0, "Vertex"},
    {"_glesColor", "in_COLOR0", 1, 1, "Color"},
    {"_glesNormal", "in_NORMAL0", 2, 2, "Normal"},
    {"_gles_unused__", "_gles_unused__", -1, 3, ""},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", 3, 4, "TexCoord"},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", 4, 5, "TexCoord1"},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", 5, 6, "TexCoord2"},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", 6, 7, "TexCoord3"},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", 7, 8, "TexCoord4"},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", 8, 9, "TexCoord5"},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", 9, 10, "TexCoord6"},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", 10, 11, "TexCoord7"},
};

// A built-in GL uniform's engine name; null when the name is not one of them.
const char* BuiltinUniformName(std::string_view name) {
  static const struct {
    const char* gl;
    const char* engine;
  } kFixed[] = {
      {"gl_ProjectionMatrix", "glstate_matrix_projection"},
      {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
      {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
      {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
      {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
      {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
  };
  for (const auto& row : kFixed)
    if (name == row.gl) return row.engine;
  static const struct {
    const char* member;
    const char* engine;
  } kLights[] = {{"diffuse", "orvex_LightColor"},
                 {"position", "orvex_LightPosition"},
                 {"spotDirection", "orvex_SpotDirection"},
                 {"atten", "orvex_LightAtten"}};
  // One buffer for each pair of member and light, so a returned pointer stays valid and is only
  // ever rewritten with the same text. The longest result, orvex_SpotDirection plus a digit, takes
  // 21 bytes with its terminator and fits in 32.
  static char names[4][4][32];
  constexpr std::string_view prefix = "_glesLightSource[";
  // Requires the prefix plus at least four characters: a digit, the two characters "]." and one
  // character of member name. For example, _glesLightSource[2].diffuse has digit 2 and member
  // diffuse, and becomes orvex_LightColor2. Lights above 3 and unknown members give null, so the
  // caller keeps the reported name.
  if (name.size() < prefix.size() + 4 || name.substr(0, prefix.size()) != prefix) return nullptr;
  const char digit = name[prefix.size()];
  if (digit < '0' || digit > '3' || name.substr(prefix.size() + 1, 2) != "].") return nullptr;
  const std::string_view member = name.substr(prefix.size() + 3);
  for (int m = 0; m < 4; ++m) {
    if (member != kLights[m].member) continue;
    char* out = names[m][digit - '0'];
    std::snprintf(out, sizeof(names[m][0]), "%s%c", kLights[m].engine, digit);
    return out;
  }
  return nullptr;
}

// What FillParameters needs to know about a GL uniform type. A default-constructed value has
// kNone, which makes the caller register nothing.
struct UniformKind {
  enum Class { kNone, kVector, kMatrix, kTexture } what = kNone;
  int kind = 0;     // vector: 0 float, 1 int, 2 bool, 5 unsigned; texture: dimension
  int columns = 0;  // vector columns or matrix size
};

// Shadow and integer samplers share the dimension of the plain sampler, since only the dimension
// is recorded. A type without a case, such as a 2x2 matrix or an array sampler, comes back as
// kNone and the uniform gets no parameter.
UniformKind ClassifyUniform(GLenum type) {
  switch (type) {
    case GL_FLOAT: return {UniformKind::kVector, 0, 1};
    case GL_FLOAT_VEC2: return {UniformKind::kVector, 0, 2};
    case GL_FLOAT_VEC3: return {UniformKind::kVector, 0, 3};
    case GL_FLOAT_VEC4: return {UniformKind::kVector, 0, 4};
    case GL_INT: return {UniformKind::kVector, 1, 1};
    case GL_INT_VEC2: return {UniformKind::kVector, 1, 2};
    case GL_INT_VEC3: return {UniformKind::kVector, 1, 3};
    case GL_INT_VEC4: return {UniformKind::kVector, 1, 4};
    case GL_BOOL: return {UniformKind::kVector, 2, 1};
    case GL_BOOL_VEC2: return {UniformKind::kVector, 2, 2};
    case GL_BOOL_VEC3: return {UniformKind::kVector, 2, 3};
    case GL_BOOL_VEC4: return {UniformKind::kVector, 2, 4};
    case GL_UNSIGNED_INT: return {UniformKind::kVector, 5, 1};
    case GL_UNSIGNED_INT_VEC2: return {UniformKind::kVector, 5, 2};
    case GL_UNSIGNED_INT_VEC3: return {UniformKind::kVector, 5, 3};
    case GL_UNSIGNED_INT_VEC4: return {UniformKind::kVector, 5, 4};
    case GL_FLOAT_MAT3: return {UniformKind::kMatrix, 0, 3};
    case GL_FLOAT_MAT4: return {UniformKind::kMatrix, 0, 4};
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
    case GL_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D:
      return {UniformKind::kTexture, 2, 0};
    case GL_SAMPLER_3D:
    case GL_INT_SAMPLER_3D:
    case GL_UNSIGNED_INT_SAMPLER_3D:
      return {UniformKind::kTexture, 3, 0};
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_CUBE_SHADOW:
    case GL_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_CUBE:
      return {UniformKind::kTexture, 4, 0};
    default:
      return {};
  }
}

}  // namespace

// Source preparation

GlslStageTextsGLES SplitGlslStages(const char* source, size_t length) {
  GlslStageTextsGLES texts;
  if (source == nullptr) return texts;
  EngineString rest(std::string_view(source, length));
  EngineString blocks[5];
  const char* const names[5] = {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"};
  // Each pass searches what the previous one left over, so rest is the common text only after all
  // five passes. The stage texts must not be put together before this loop has finished.
  for (int i = 0; i < 5; ++i) {
    EngineString remaining;
    blocks[i] = ExtractIfdefBlocks(names[i], rest.c_str(), rest.size(), &remaining);
    rest = remaining;
  }
  // Captures rest by reference and puts it ahead of the block, so shared directives such as
  // #version lead every stage. Vertex and fragment are not optional: with an empty block they
  // still receive the common text, and are empty only if that is blank too.
  auto stage = [&](const EngineString& block, bool optional) {
    if (optional && block.size() <= 2) return EngineString();
    EngineString text = rest;
    text.append(block.view());
    return Trimmed(text.view());
  };
  texts.vertex = stage(blocks[0], false);
  texts.fragment = stage(blocks[1], false);
  texts.geometry = stage(blocks[2], true);
  texts.domain = stage(blocks[3], true);
  texts.hull = stage(blocks[4], true);
  return texts;
}

size_t GlslHeaderLength(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsWhite(text[at])) ++at;
  // Steps over whole lines that start with '#', together with the white space after them.
  // "#version 300 es", two newlines and then "void main" give 17: 15 characters and the two
  // newlines. A text that opens with a comment or a statement gives only its leading white space,
  // because the loop never starts.
  while (at < text.size() && text[at] == '#') {
    while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
    while (at < text.size() && IsWhite(text[at])) ++at;
  }
  return at;
}

EngineString PrepareGlslVertexSource(std::string_view text, const GlslPrepareOptionsGLES& options) {
  if (!AdrenoApplies(options)) return EngineString(text);
  return InsertAfterHeader(text, kAdrenoDefine);
}

EngineString PrepareGlslFragmentSource(std::string_view text, const GlslPrepareOptionsGLES& options, bool rewrite,
                                       bool* rewrote) {
  if (rewrote != nullptr) *rewrote = false;
  EngineString result(text);
  if (options.level >= 1 && options.level <= 4) {
    // A plain text search: either statement anywhere in the text, even in a comment, suppresses
    // the default. ES fragment shaders have no default float precision, so without one of these
    // lines their float declarations would not compile.
    if (!Contains(text, "precision highp float") && !Contains(text, "precision mediump float"))
      result = InsertAfterHeader(
          text, options.highPrecisionFragment ? "precision highp float;\n" : "precision mediump float;\n");
    // Runs on the result, not on the original text, so that the precision line is kept. The define
    // lands between the header and that line.
    if (AdrenoApplies(options)) result = InsertAfterHeader(result.view(), kAdrenoDefine);
  }
  if (options.fixTextureCubeLodEXT && rewrite &&
      (Contains(result.view(), "textureCubeLodEXT") || Contains(result.view(), "textureCubeGradEXT"))) {
    ConsolePrintf("textureCubeLodEXT or textureCubeGradEXT usage detected.\n");
    ConsolePrintf("GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n");
    ConsolePrintf(
        "replacing textureCubeLodEXT->textureCubeLod and textureCubeGradEXT->textureCubeGradARB as a workaround.\n");
    constexpr std::string_view cube = "textureCube";
    // Each replacement has the length of what it replaces, so the text is edited in place and the
    // search positions stay valid. textureCubeLodEXT( becomes textureCubeLod followed by three
    // spaces and the parenthesis, which GLSL accepts; textureCubeGradEXT becomes
    // textureCubeGradARB. Other textureCube calls are passed over.
    for (size_t at = result.find(cube); at != EngineString::npos; at = result.find(cube, at + cube.size())) {
      const std::string_view after = result.view().substr(at + cube.size());
      char* data = const_cast<char*>(result.c_str());
      if (after.substr(0, 6) == "LodEXT") std::memcpy(data + at + cube.size() + 3, "   ", 3);
      else if (after.substr(0, 7) == "GradEXT") std::memcpy(data + at + cube.size() + 4, "ARB", 3);
    }
    if (rewrote != nullptr) *rewrote = true;
  }
  return result;
}

// Uniform cache

UniformCacheGLES::~UniformCacheGLES() {
  if (m_Entries != nullptr) FreeWithLabel(m_Entries, kMemShader);
}

void UniformCacheGLES::Build(const GpuProgramParameters& parameters) {
  // Every vector parameter the stream can name is sent through the cache, the elements of arrays
  // among them, so the cache reaches the highest location of any of them.
  int highest = -1;
  // Matrices are left out because ApplyParameters sends them without the cache. Entries with zero
  // columns, such as the base entry of a vector array, are left out too. With no vector at all,
  // highest stays -1, the count is 0 and nothing is allocated.
  for (const ValueParameter& value : parameters.GetValueParams())
    if (!value.isMatrix && value.columnCount > 0) highest = std::max(highest, value.index);
  if (m_Entries != nullptr) FreeWithLabel(m_Entries, kMemShader);
  m_Entries = nullptr;
  m_Count = static_cast<uint32_t>(highest + 1);
  if (m_Count == 0) return;
  m_Entries = static_cast<uint8_t*>(NewWithLabel(size_t{16} * m_Count, kMemShader, 16, __FILE__, __LINE__));
  // As floats these bytes are NaN, so an ordinary value, zero included, differs from an entry that
  // has not been written yet.
  std::memset(m_Entries, 0xFF, size_t{16} * m_Count);
}

bool UniformCacheGLES::Update(int location, const void* values, int count) {
  // Out of range means "send it", with nothing stored, so such a location costs a GL call every
  // time. A true result inside the range has already updated the entry; the caller must then
  // really send the value, or the cache and GL disagree.
  if (location < 0 || static_cast<uint32_t>(location) >= m_Count || count < 1 || count > 4) return true;
  uint8_t* entry = m_Entries + size_t{16} * static_cast<uint32_t>(location);
  const size_t bytes = size_t{4} * static_cast<size_t>(count);
  // Compares bits, not numbers: 0.0 and -0.0 count as different. Only the first count words take
  // part, so the rest of the 16 byte entry keeps its earlier content.
  if (std::memcmp(entry, values, bytes) == 0) return false;
  std::memcpy(entry, values, bytes);
  return true;
}

// The program

GlslGpuProgramGLES::GlslGpuProgramGLES(const EngineString& source, GpuProgramParameters& parameters,
                                       const char* shaderName) {
  m_StageKind = 6;
  if (source.empty()) return;
  const char* name = shaderName != nullptr && shaderName[0] != '\0' ? shaderName : "<unknown>";
  // Set before any step that can fail, so each early return below leaves the program marked as
  // unsupported. Only the last line of the constructor clears it.
  m_NotSupported = true;
  if (GetApiLayerGLES() == nullptr) return;  // no GL context: the program can never run
  const GlslStageTextsGLES texts = SplitGlslStages(source.c_str(), source.size());
  if (!CompileAndLink(texts, name)) {
    ConsolePrintf("Note: Creation of internal variant of shader '%s' failed.\n", name);
    return;
  }
  // FillParameters assigns sampler units with glUniform1i, which acts on the program in use, so
  // this one has to be current first.
  MakeCurrent();
  FillParameters(m_Program, parameters, nullptr);
  if (HasGfxDevice()) {
    for (const ConstantBufferParameters& block : parameters.GetConstantBuffers())
      GetRealGfxDevice().RegisterConstantBuffer(block.nameID, block.size);
  }
  parameters.MakeReady();
  // Must follow FillParameters, because the cache takes its size from the locations registered
  // there.
  m_Cache.Build(parameters);
  // FillParameters numbers the units from the length of the texture list, so a list as long as the
  // limit still fits and only a longer one is refused.
  if (static_cast<int>(parameters.GetTextureParams().size()) > GetGraphicsCaps().maxTexUnits) {
    ConsolePrintf("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", name);
    return;
  }
  m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES() {
  // The GL objects can only be deleted through the API layer; when it is already gone, nothing is
  // done.
  ApiLayerGLES* api = GetApiLayerGLES();
  if (api == nullptr) return;
  for (uint32_t& shader : m_Shaders) api->DeleteShader(shader);
  api->DeleteProgram(m_Program);
}

void GlslGpuProgramGLES::MakeCurrent() const {
  ApiLayerGLES& api = *GetApiLayerGLES();
  api.UseProgram(m_Program, HasTessellation());
  // The patch size is state of the GL context, not of the program object, so it has to be set
  // again whenever this program becomes current.
  if (HasTessellation() && GetGraphicsCaps().gles.hasTessellationShaders) api.SetPatchVertices(m_PatchVertices);
}

bool GlslGpuProgramGLES::CompileAndLink(const GlslStageTextsGLES& texts, const char* shaderName) {
  (void)shaderName;
  ApiLayerGLES& api = *GetApiLayerGLES();
  const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
  GlslPrepareOptionsGLES options;
  options.level = caps.level;
  options.highPrecisionFragment = caps.hasFragmentHighPrecision;
  options.adreno = caps.isAdreno;
  options.fixTextureCubeLodEXT = false;  // no driver of this platform has the broken extension

  if (!texts.vertex.empty()) {
    if (caps.hasVertexTextures == 0 && (Contains(texts.vertex.view(), "texture2D") || Contains(texts.vertex.view(), "tex2D"))) {
      ORVEX_LOG_ERROR("GLES20: vprog textures are used, but not supported.\n");
    } else {
      // m_Shaders and m_StagePresent share one numbering: 1 vertex, 2 fragment, 3 geometry, 4
      // hull, 5 domain. The first argument of CreateShader follows another, in pipeline order: 0
      // vertex, 1 hull, 2 domain, 3 geometry, 4 fragment. Keep the two apart when adding or moving
      // a stage.
      m_Shaders[1] = api.CreateShader(0, PrepareGlslVertexSource(texts.vertex.view(), options).c_str());
    }
  }
  if (!texts.fragment.empty())
    m_Shaders[2] = api.CreateShader(4, PrepareGlslFragmentSource(texts.fragment.view(), options, false).c_str());
  if (!texts.geometry.empty() && caps.hasGeometryShaders) m_Shaders[3] = api.CreateShader(3, texts.geometry.c_str());
  if (!texts.hull.empty() && caps.hasTessellationShaders) m_Shaders[4] = api.CreateShader(1, texts.hull.c_str());
  if (!texts.domain.empty() && caps.hasTessellationShaders) m_Shaders[5] = api.CreateShader(2, texts.domain.c_str());

  bool ok = true;
  // Checks every shader that was created instead of stopping at the first failure, so one bad
  // stage does not keep the others from being checked. Empty slots are skipped.
  for (int stage = 1; stage < 6; ++stage) {
    if (m_Shaders[stage] == 0) continue;
    if (api.CheckShader(m_Shaders[stage])) continue;
    if (stage == 2 && options.fixTextureCubeLodEXT) {
      m_Shaders[2] = api.CreateShader(4, PrepareGlslFragmentSource(texts.fragment.view(), options, true).c_str());
      if (api.CheckShader(m_Shaders[2])) continue;
    }
    ok = false;
  }
  if (!ok) return false;

  // The arguments are in pipeline order: vertex, hull, domain, geometry, fragment. That is why the
  // slots read 1, 4, 5, 3, 2.
  m_Program = api.CreateProgram(m_Shaders[1], m_Shaders[4], m_Shaders[5], m_Shaders[3], m_Shaders[2]);
  // glBindAttribLocation takes effect at the next link, so this call has to stay ahead of
  // LinkProgram. It also fills m_Channels.
  BindAttributeLocations(texts.vertex.view(), m_Channels, m_Program);
  api.LinkProgram(m_Program);
  if (!api.CheckProgram(m_Program)) return false;

  // Reached only after a good link, so a program that fails to compile or link reports no stages.
  // HasTessellation reads these flags, and through it MakeCurrent does too.
  m_StagePresent[1] = true;
  m_StagePresent[2] = true;
  m_StagePresent[3] = !texts.geometry.empty();
  m_StagePresent[4] = !texts.hull.empty();
  m_StagePresent[5] = !texts.domain.empty();
  if (m_StagePresent[4]) {
    GLint vertices = 0;
    // The vertex count the hull stage declares for its output is kept here, and MakeCurrent passes
    // it on as the patch size.
    api.gl.GetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
    m_PatchVertices = vertices;
  }
  if (m_StagePresent[3]) {
    GLint input = 0;
    api.gl.GetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &input);
    // Translates the GL primitive into the engine's topology number. 0 means triangles but is also
    // the initial value, so it says something only when the geometry stage is present. Adjacency
    // inputs have no case and make the program fail.
    switch (input) {
      case GL_POINTS: m_GeometryInputTopology = 5; break;
      case GL_LINES: m_GeometryInputTopology = 3; break;
      case GL_LINE_STRIP: m_GeometryInputTopology = 4; break;
      case GL_TRIANGLES: m_GeometryInputTopology = 0; break;
      case GL_TRIANGLE_STRIP: m_GeometryInputTopology = 1; break;
      default:
        ORVEX_LOG_ERROR("GLSL shader program has a geometry shader with unsupported primitive input type");
        api.DeleteProgram(m_Program);
        return false;
    }
  }
  return true;
}

bool GlslGpuProgramGLES::BindAttributeLocations(std::string_view vertexText, ChannelAssigns& channels,
                                                uint32_t program) {
  ApiLayerGLES& api = *GetApiLayerGLES();
  const int maxAttributes = GetGraphicsCaps().gles.maxVertexAttributes;
  for (const AttributeRow& row : kAttributeRows) {
    for (const char* name : {row.legacy, row.translated}) {
      // Looks for the name anywhere in the text, whether or not it is declared as an input; GL
      // accepts a binding for a name that is not an active attribute. A text with in_TEXCOORD0
      // gets location 3, and its TexCoord channel is bound to input 4.
      if (!Contains(vertexText, name)) continue;
      if (row.location >= maxAttributes) {
        ORVEX_LOG_ERROR("Shader uses too many vertex attributes for this platform");
        return false;
      }
      if (row.location >= 0) api.gl.BindAttribLocation(program, static_cast<GLuint>(row.location), name);
      const int channel = GetShaderChannelFromName(row.channel);
      if (channel >= 0) channels.Bind(channel, row.input);
    }
  }
  // At least two mentions are required, as a declaration plus a use would give; a single mention
  // binds nothing. The tessellation position takes location 0 and input 0, the same pair as the
  // ordinary position.
  if (CountOf(vertexText, "INTERNALTESSPOS") >= 2) {
    channels.Bind(0, 0);
    api.gl.BindAttribLocation(program, 0,
                              Contains(vertexText, "in_INTERNALTESSPOS0") ? "in_INTERNALTESSPOS0" : "_glesInternalTessPos");
  }
  if (CountOf(vertexText, "TANGENT") >= 2) {
    // The tangent has no fixed place and takes the first free input from 6 up, so this must run
    // after the table has claimed its inputs. With only TEXCOORD0 and TEXCOORD1 in use (inputs 4
    // and 5), it gets input 6 at location 5; if TEXCOORD2 holds 6, it gets input 7 at location 6.
    for (int input = 6; input <= 26; ++input) {
      if (channels.GetSourceForTarget(input) != static_cast<int>(kShaderChannelNone)) continue;
      channels.Bind(7, input);
      api.gl.BindAttribLocation(program, static_cast<GLuint>(input - 1),
                                Contains(vertexText, "in_TANGENT0") ? "in_TANGENT0" : "_glesTANGENT");
      break;
    }
  }
  return true;
}

void GlslGpuProgramGLES::FillParameters(uint32_t program, GpuProgramParameters& parameters,
                                        dynamic_array<int32_t>* usedNames) {
  ApiLayerGLES& api = *GetApiLayerGLES();
  const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
  char name[1024];

  if (caps.hasUniformBuffers && api.gl.GetActiveUniformBlockiv != nullptr) {
    GLint blocks = 0;
    api.gl.GetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint block = 0; block < blocks; ++block) {
      GLsizei length = 0;
      api.gl.GetActiveUniformBlockName(program, static_cast<GLuint>(block), sizeof(name), &length, name);
      GLint size = 0;
      api.gl.GetActiveUniformBlockiv(program, static_cast<GLuint>(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
      // Each block is bound to the point that equals its own index, and the same number is stored
      // as the parameter set's bind index. The two must stay equal, or the block would read a
      // buffer meant for another.
      api.gl.UniformBlockBinding(program, static_cast<GLuint>(block), static_cast<GLuint>(block));
      FastPropertyName id;
      id.Init(name);
      const int32_t index = parameters.AddConstantBuffer(id.index, size);
      parameters.SetConstantBufferBindIndex(index, block);
    }
  }

  GLint uniforms = 0;
  api.gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
  for (GLint uniform = 0; uniform < uniforms; ++uniform) {
    GLsizei length = 0;
    GLint arraySize = 0;
    GLenum type = 0;
    api.gl.GetActiveUniform(program, static_cast<GLuint>(uniform), sizeof(name), &length, &arraySize, &type, name);
    const std::string_view reported(name, static_cast<size_t>(std::max(length, 0)));
    // Two names are carried from here on: reported is the spelling GL knows and must be used in GL
    // queries, registered is the one the parameter set sees. They differ for built-ins and for
    // names whose hlslcc_zcmp prefix is cut off.
    std::string registered(reported);
    if (const char* builtin = BuiltinUniformName(reported)) registered = builtin;
    else if (reported.substr(0, 11) == "hlslcc_zcmp") registered = std::string(reported.substr(11));
    // Runs after the translation on purpose: gl_ModelViewMatrix has become
    // glstate_matrix_modelview0 by now and passes, while built-ins without an engine name are
    // dropped.
    if (registered.compare(0, 3, "gl_") == 0) continue;

    int location = api.gl.GetUniformLocation(program, name);
    int constantBuffer = -1;
    // Members of a uniform block have no location. For them, location holds the byte offset inside
    // the block from here on, and constantBuffer the block's index. For a uniform outside any
    // block, GL reports block -1, so constantBuffer keeps its meaning of "none".
    if (location == -1 && caps.hasUniformBuffers && api.gl.GetActiveUniformsiv != nullptr) {
      const GLuint index = static_cast<GLuint>(uniform);
      GLint offset = -1, block = -1;
      api.gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
      api.gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
      location = offset;
      constantBuffer = block;
    }

    bool endsWithZero = false;
    const bool isArray = IsArrayUniformName(registered.c_str(), registered.size(), arraySize, &endsWithZero);
    if (isArray && arraySize > 99) {
      ORVEX_LOG_ERROR("GLSL: array sizes larger than 99 not supported");
      arraySize = 99;
    }
    // Taken before the next statement removes the bracket. For _Colors[0], base is _Colors and
    // registered then becomes _Colors0.
    const std::string base = registered.substr(0, registered.find('['));
    if (isArray && endsWithZero) registered.replace(registered.size() - 3, 3, "0");
    const UniformKind kind = ClassifyUniform(type);
    const std::string glBase(reported.substr(0, reported.find('[')));
    // Inside a block, the elements are taken to lie 16 bytes apart, the std140 stride for arrays
    // of scalars and vectors: with offset 32, element 2 is at 64. Outside a block, GL is asked
    // about each element by name instead of counting up from the base.
    auto elementLocation = [&](int i) {
      if (constantBuffer >= 0) return location + 16 * i;
      const std::string element = glBase + "[" + std::to_string(i) + "]";
      return api.gl.GetUniformLocation(program, element.c_str());
    };

    switch (kind.what) {
      case UniformKind::kVector:
        if (!isArray) {
          parameters.AddVectorParam(registered.c_str(), location, kind.kind, kind.columns, constantBuffer, usedNames);
        } else {
          // An array is registered once under its bare name and once per element: size 3 gives
          // _Colors, _Colors0, _Colors1 and _Colors2. The bare entry has 0 columns, which keeps it
          // out of the cache's size. For block members GL has no location for the bare name, so
          // the offset is used.
          int baseLocation = api.gl.GetUniformLocation(program, glBase.c_str());
          if (baseLocation == -1) baseLocation = location;
          parameters.AddVectorParam(base.c_str(), baseLocation, kind.kind, 0, constantBuffer, usedNames);
          for (int i = 0; i < arraySize; ++i)
            parameters.AddVectorParam((base + std::to_string(i)).c_str(), elementLocation(i), kind.kind, kind.columns,
                                      constantBuffer, usedNames);
        }
        break;
      case UniformKind::kMatrix:
        if (!isArray) {
          parameters.AddMatrixParam(registered.c_str(), location, 0, kind.columns, kind.columns, constantBuffer,
                                    usedNames);
        } else {
          // Matrix arrays get one entry per element and, unlike vector arrays, none under the bare
          // name.
          for (int i = 0; i < arraySize; ++i) {
            const std::string element = glBase + "[" + std::to_string(i) + "]";
            parameters.AddMatrixParam((base + std::to_string(i)).c_str(),
                                      api.gl.GetUniformLocation(program, element.c_str()), 0, kind.columns,
                                      kind.columns, constantBuffer, usedNames);
          }
        }
        break;
      case UniformKind::kTexture: {
        // The length of the list before the add is the new unit, so the units run 0, 1, 2 in the
        // order GL lists the samplers. The parameter then stores the unit, not the uniform's
        // location.
        const int unit = static_cast<int>(parameters.GetTextureParams().size());
        api.gl.Uniform1i(location, unit);
        parameters.AddTextureParam(registered.c_str(), unit, -1, kind.kind, usedNames);
        break;
      }
      case UniformKind::kNone:
        break;
    }
  }
}

void GlslGpuProgramGLES::ApplyParameters(const GpuProgramParameters& parameters, const uint8_t* buffer, size_t size) {
  if (m_Program == 0 || m_Program == kGLNoName || buffer == nullptr) return;
  MakeCurrent();
  ApiLayerGLES& api = *GetApiLayerGLES();
  const dynamic_array<ValueParameter>& values = parameters.GetValueParams();
  const uint8_t* at = buffer;
  const uint8_t* end = buffer + size;
  // Reads records of a 4 byte position followed by 16 bytes for a vector or 64 for a matrix or
  // array, until position -1. Returns false on an unknown position, a record that is cut short or
  // a missing end marker. Values sent before that point stay sent.
  auto readValues = [&](bool send) {
    while (end - at >= 4) {
      int32_t position;
      // Copied rather than read through a cast pointer, so the buffer needs no particular
      // alignment.
      std::memcpy(&position, at, 4);
      at += 4;
      if (position == -1) return true;
      if (position < 0 || static_cast<size_t>(position) >= values.size()) return false;
      const ValueParameter& p = values[static_cast<size_t>(position)];
      const size_t bytes = p.isMatrix || p.arraySize != 1 ? 64 : 16;
      if (static_cast<size_t>(end - at) < bytes) return false;
      float v[16];
      std::memcpy(v, at, bytes);
      at += bytes;
      if (!send) continue;
      if (p.isMatrix || p.arraySize != 1) {
        if (p.rowCount == 3 && p.columnCount == 3) {
          // The stream stores a 3x3 matrix in 4x4 layout, while GL wants nine packed floats.
          // Elements 3, 7 and 11 and the last four are padding and are dropped.
          const float m3[9] = {v[0], v[1], v[2], v[4], v[5], v[6], v[8], v[9], v[10]};
          api.gl.UniformMatrix3fv(p.index, 1, GL_FALSE, m3);
        } else {
          api.gl.UniformMatrix4fv(p.index, 1, GL_FALSE, v);
        }
        continue;
      }
      const int columns = p.columnCount;
      // The record has already been consumed here, so skipping it keeps the reader in step with
      // the next one.
      if (columns < 1 || columns > 4) continue;
      if (p.type == 0) {
        if (!m_Cache.Update(p.index, v, columns)) continue;
        switch (columns) {
          case 1: api.gl.Uniform1fv(p.index, 1, v); break;
          case 2: api.gl.Uniform2fv(p.index, 1, v); break;
          case 3: api.gl.Uniform3fv(p.index, 1, v); break;
          default: api.gl.Uniform4fv(p.index, 1, v); break;
        }
      } else {
        int32_t n[4];
        // Integers and booleans travel as floats and are cut toward zero: 2.7 becomes 2, -1.5
        // becomes -1. The cache compares the float form, so going from 2.0 to 2.5 still makes a GL
        // call, although the integer is the same.
        for (int i = 0; i < 4; ++i) n[i] = static_cast<int32_t>(v[i]);
        if (!m_Cache.Update(p.index, v, columns)) continue;
        switch (columns) {
          case 1: api.gl.Uniform1iv(p.index, 1, n); break;
          case 2: api.gl.Uniform2iv(p.index, 1, n); break;
          case 3: api.gl.Uniform3iv(p.index, 1, n); break;
          default: api.gl.Uniform4iv(p.index, 1, n); break;
        }
      }
    }
    return false;
  };
  // A broken global section leaves at in an unknown place, so nothing after it is read and no
  // textures are bound.
  if (!readValues(true)) return;
  // Block members reach GL through the device's uniform buffers, not through this program.
  for (size_t block = 0; block < parameters.GetConstantBuffers().size(); ++block) {
    // The block sections use positions into their own lists; skip to each section's end marker.
    while (end - at >= 4) {
      int32_t position;
      std::memcpy(&position, at, 4);
      at += 4;
      if (position == -1) break;
      const dynamic_array<ValueParameter>& list = parameters.GetConstantBuffers()[block].values;
      if (position < 0 || static_cast<size_t>(position) >= list.size()) return;
      const ValueParameter& p = list[static_cast<size_t>(position)];
      // Must match the record sizes used for the global values. Nothing is sent here, but a wrong
      // size would move at off the start of the texture section, which follows the last block.
      const size_t bytes = p.isMatrix || p.arraySize != 1 ? 64 : 16;
      if (static_cast<size_t>(end - at) < bytes) return;
      at += bytes;
    }
  }
  if (HasGfxDevice()) ApplyTextureSection(at, end, GetRealGfxDevice(), kShaderVertex);
}

GpuProgram* CreateGlslGpuProgramGLES(int programType, const EngineString& source, GpuProgramParameters& parameters) {
  // Both ends of the range are included. Null means only that the type is not a GLSL one; a text
  // that fails to compile still gives an object, marked as unsupported. No shader name is passed,
  // so its messages say <unknown>.
  if (programType < kGpuProgramFirstGlsl || programType > kGpuProgramLastGlsl) return nullptr;
  // The device base destroys programs with delete, so they are made with new.
  return new GlslGpuProgramGLES(source, parameters, nullptr);
}
