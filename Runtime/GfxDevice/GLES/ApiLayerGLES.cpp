/*
 * Sends OpenGL calls through a table of loaded entry points and keeps a shadow of the state it
 * last set, so that a setter given the same value can return without calling the driver. Init
 * needs a current context; it loads the entry points, fills the global capabilities, builds the
 * translation tables from them and hooks up the debug output. ResetState then forces the driver
 * and the shadow to the same known values and sets m_CacheValid, the flag most setters test before
 * they skip a call. Draws take their primitive mode from the topology and from the tessellation
 * flag left by UseProgram.
 */
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"

#include <pthread.h>

#include <cstring>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/GfxDevice/GLES/CapsGLES.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Not owned. Init and SetApiLayerGLES set it, and the destructor clears it when it still points at
// the dying layer.
ApiLayerGLES* s_Current = nullptr;
// The array-buffer workaround: the real glBindBuffer and the name last bound to GL_ARRAY_BUFFER.
decltype(GLESEntryPoints::BindBuffer) s_RealBindBuffer = nullptr;
// A file-level variable because the wrapper is called through a plain function pointer and has no
// layer object to read from.
uint32_t s_RememberedArrayBuffer = 0;

GraphicsCapsGLES& CapsGLES() { return GetGraphicsCaps().gles; }

uint64_t CurrentThread() { return static_cast<uint64_t>(pthread_self()); }

// Gives the entry point loader a plain function to call. The opaque pointer is the layer that
// LoadEntryPoints passes along with it, which is why the cast back is valid.
bool HasExtensionThunk(void* api, const char* name) { return static_cast<ApiLayerGLES*>(api)->HasExtension(name); }

}  // namespace

ApiLayerGLES* GetApiLayerGLES() { return s_Current; }
void SetApiLayerGLES(ApiLayerGLES* api) { s_Current = api; }

// The record starts zeroed and holds the raw description next to its translated form. The GL enums
// for blend factors and operations fit in 16 bits, so the narrowing casts lose nothing.
GLBlendRecord MakeGLBlendRecord(const BlendStateDesc& desc) {
  GLBlendRecord record{};
  static_assert(sizeof(BlendStateDesc) <= sizeof(record.source));
  std::memcpy(record.source, &desc, sizeof(desc));
  record.srcColor = static_cast<uint16_t>(TranslateBlendFactor(desc.srcBlend));
  record.dstColor = static_cast<uint16_t>(TranslateBlendFactor(desc.dstBlend));
  record.srcAlpha = static_cast<uint16_t>(TranslateBlendFactor(desc.srcBlendAlpha));
  record.dstAlpha = static_cast<uint16_t>(TranslateBlendFactor(desc.dstBlendAlpha));
  record.colorOp = static_cast<uint16_t>(TranslateBlendOp(desc.blendOp));
  record.alphaOp = static_cast<uint16_t>(TranslateBlendOp(desc.blendOpAlpha));
  auto minMax = [](int op) { return op == kBlendOpMin || op == kBlendOpMax; };
  auto advanced = [](int op) { return op >= kBlendOpFirstAdvanced && op <= kBlendOpLastAdvanced; };
  // Bit 0 is set when either operation is min or max, bit 1 when either is an advanced one. Min
  // for colour with a plain add for alpha gives 1; an advanced colour operation with min for alpha
  // gives 3.
  record.kind = static_cast<uint8_t>((minMax(desc.blendOp) || minMax(desc.blendOpAlpha) ? 1 : 0) |
                                     (advanced(desc.blendOp) || advanced(desc.blendOpAlpha) ? 2 : 0));
  return record;
}

// Built like the blend record. The enable flag and the read and write masks get no translated
// field, so SetStencilState takes them from the description itself.
GLStencilRecord MakeGLStencilRecord(const StencilStateDesc& desc) {
  GLStencilRecord record{};
  static_assert(sizeof(StencilStateDesc) <= sizeof(record.source));
  std::memcpy(record.source, &desc, sizeof(desc));
  record.funcFront = static_cast<uint16_t>(TranslateCompareFunction(desc.stencilFuncFront));
  record.passFront = static_cast<uint16_t>(TranslateStencilOp(desc.stencilPassOpFront));
  record.failFront = static_cast<uint16_t>(TranslateStencilOp(desc.stencilFailOpFront));
  record.zFailFront = static_cast<uint16_t>(TranslateStencilOp(desc.stencilZFailOpFront));
  record.funcBack = static_cast<uint16_t>(TranslateCompareFunction(desc.stencilFuncBack));
  record.passBack = static_cast<uint16_t>(TranslateStencilOp(desc.stencilPassOpBack));
  record.failBack = static_cast<uint16_t>(TranslateStencilOp(desc.stencilFailOpBack));
  record.zFailBack = static_cast<uint16_t>(TranslateStencilOp(desc.stencilZFailOpBack));
  return record;
}

const char* DebugSourceName(uint32_t source) {
  switch (source) {
    case GL_DEBUG_SOURCE_API: return "OpenGL";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "Windows";
    case GL_DEBUG_SOURCE_SHADER_COMPILER: return "Shader Compiler";
    case GL_DEBUG_SOURCE_THIRD_PARTY: return "Third Party";
    case GL_DEBUG_SOURCE_APPLICATION: return "Application";
    case GL_DEBUG_SOURCE_OTHER: return "Other";
    default: return "";  // printf of a null text is undefined behaviour
  }
}

const char* DebugTypeName(uint32_t type) {
  switch (type) {
    case GL_DEBUG_TYPE_ERROR: return "error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "deprecated behavior";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "undefined behavior";
    case GL_DEBUG_TYPE_PORTABILITY: return "portability";
    case GL_DEBUG_TYPE_PERFORMANCE: return "performance";
    case GL_DEBUG_TYPE_OTHER: return "message";
    case GL_DEBUG_TYPE_MARKER: return "marker";
    case GL_DEBUG_TYPE_PUSH_GROUP: return "push group";
    case GL_DEBUG_TYPE_POP_GROUP: return "pop group";
    default: return "";
  }
}

const char* DebugSeverityName(uint32_t severity) {
  switch (severity) {
    case GL_DEBUG_SEVERITY_HIGH: return "high";
    case GL_DEBUG_SEVERITY_MEDIUM: return "medium";
    case GL_DEBUG_SEVERITY_LOW: return "low";
    case GL_DEBUG_SEVERITY_NOTIFICATION: return "notification";
    default: return "";
  }
}

// Called by the driver with the userParam registered in Init, the layer's m_DebugSite. Missing
// texts are replaced by empty ones before printing, since both strcmp and printf need real
// strings.
void GLDebugCallback(uint32_t source, uint32_t type, uint32_t id, uint32_t severity, int32_t, const char* message,
                     const void* userParam) {
  const GLDebugCallSite empty;
  // Both arms are lvalues, so the reference binds to the registered site or to the local one
  // without a copy.
  const GLDebugCallSite& site = userParam != nullptr ? *static_cast<const GLDebugCallSite*>(userParam) : empty;
  const char* function = site.function != nullptr ? site.function : "";
  // Drops this one message id, on Tegra, when the recorded call is glClear. The same id from
  // another function, or on another GPU, is still printed.
  if (id == 131222 && CapsGLES().isTegra && std::strcmp(function, "glClear") == 0) return;
  ConsolePrintf("OPENGL DEBUG: %s: %s(%s) %d: %s (%s:%ld, %s)\n", DebugSourceName(source), DebugTypeName(type),
                DebugSeverityName(severity), static_cast<int>(id), message != nullptr ? message : "",
                site.file != nullptr ? site.file : "", static_cast<long>(site.line), function);
}

// Each unit starts as texture 0 of the 2D kind. The tables stay unbuilt until Init, because their
// contents depend on the capabilities.
ApiLayerGLES::ApiLayerGLES() {
  m_Tables = new TranslateTablesGLES();
  m_DebugSite = new GLDebugCallSite();
  for (Unit& unit : m_Units) unit = {0, kGLTexture2D, 0};
  m_Context = GetCurrentGLESContext();
  m_Thread = CurrentThread();
}

ApiLayerGLES::~ApiLayerGLES() {
  // The comparison matters when a newer layer has already taken over: destroying the old one must
  // not unregister the new one.
  if (s_Current == this) s_Current = nullptr;
  delete m_Tables;
  delete m_DebugSite;
}

// The order counts. The layer becomes current and its level is stored first, the capability step
// then works with the loaded entry points, and the tables are built from the finished
// capabilities. The bind wrapper goes in before the render texture probe, so buffer binds made
// from there on pass through it.
void ApiLayerGLES::Init(int& level) {
  m_Context = GetCurrentGLESContext();
  s_Current = this;
  GraphicsCaps& caps = GetGraphicsCaps();
  caps.gles.level = level;
  caps.glLevel = level;
  LoadEntryPoints(level);
  InitGLESCaps(*this, caps, level);
  m_Tables->Build(caps);
  // Without the second test, s_RealBindBuffer could end up pointing at the wrapper, which would
  // then call itself without end.
  if (caps.gles.wrapBindBuffer && gl.BindBuffer != WrappedBindBuffer) {
    s_RealBindBuffer = gl.BindBuffer;
    gl.BindBuffer = WrappedBindBuffer;
  }
  ProbeRenderTextureFormats(*this, caps);
  if (caps.gles.hasDebugOutput && gl.DebugMessageCallback != nullptr && gl.DebugMessageControl != nullptr) {
    // The general debug switch belongs to KHR_debug; the older debug output extension has just the
    // synchronous one.
    if (caps.gles.hasKHRDebug) Enable(kGLCapDebugOutput);
    // Synchronous output makes the driver run the callback inside the GL call that caused the
    // message, so the call site stored in m_DebugSite still describes that call.
    Enable(kGLCapDebugOutputSynchronous);
    *m_DebugSite = GLDebugCallSite();
    // The driver keeps this address, so the site is reset in place and not reallocated.
    gl.DebugMessageCallback(reinterpret_cast<GLDEBUGPROC>(&GLDebugCallback), m_DebugSite);
    // Everything is switched on first and the noisy groups off afterwards, since a later control
    // call overrides an earlier one for the messages it matches. In the reverse order nothing
    // would stay muted.
    gl.DebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    gl.DebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, 0, nullptr, GL_FALSE);
    if (caps.gles.hasKHRDebug) {
      for (GLenum type : {GL_DEBUG_TYPE_OTHER, GL_DEBUG_TYPE_PUSH_GROUP, GL_DEBUG_TYPE_POP_GROUP})
        gl.DebugMessageControl(GL_DONT_CARE, type, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
    }
  }
}

// The table is emptied first, so a function the new context lacks stays null and the null tests
// before the calls work. The loader may ask for extensions while the table is still partly filled;
// HasExtension answers false until the query functions it needs are there.
void ApiLayerGLES::LoadEntryPoints(int level) {
  gl = GLESEntryPoints();
  // The level is stored before loading, since the extension query reads it.
  CapsGLES().level = level;
  LoadGLESEntryPoints(gl, level, &HasExtensionThunk, this);
}

// Binding an element buffer is followed by a second bind that puts the array buffer back. With
// array buffer 5 bound, binding element buffer 9 sends (element, 9) and then (array, 5). Both go
// through the real function, so the wrapper does not re-enter itself.
void ApiLayerGLES::WrappedBindBuffer(GLenum target, GLuint buffer) {
  s_RealBindBuffer(target, buffer);
  if (target == GL_ARRAY_BUFFER) s_RememberedArrayBuffer = buffer;
  if (target == GL_ELEMENT_ARRAY_BUFFER) s_RealBindBuffer(GL_ARRAY_BUFFER, s_RememberedArrayBuffer);
}

// Compares whole names, so a name that is merely a prefix of another does not match. Level 1
// searches the single extension string; the other levels ask for the names by index. The list is
// walked anew on each call, so keep the answer rather than asking per frame.
bool ApiLayerGLES::HasExtension(const char* name) const {
  if (name == nullptr || HasCommandLineArgument("no-extensions")) return false;
  if (CapsGLES().level == 1) {
    if (gl.GetString == nullptr) return false;
    return ExtensionListHasWord(reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS)), name);
  }
  if (gl.GetIntegerv == nullptr || gl.GetStringi == nullptr) return false;
  // Starts at 0 so that a failed query leaves the loop with nothing to do and the answer false.
  GLint count = 0;
  gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* extension = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (extension != nullptr && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

// At level 1 this is the driver's text unchanged. At the other levels each name is preceded by a
// space, so two names A and B give " A B", with a leading space. The no-extensions switch has no
// effect here, unlike in HasExtension.
EngineString ApiLayerGLES::GetExtensionString() const {
  EngineString all;
  if (CapsGLES().level == 1) {
    if (const char* text = gl.GetString ? reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS)) : nullptr)
      all = text;
    return all;
  }
  if (gl.GetIntegerv == nullptr || gl.GetStringi == nullptr) return all;
  GLint count = 0;
  gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    if (const char* name = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)))) {
      all += " ";
      all += name;
    }
  }
  return all;
}

// Indices 0 to 3 are vendor, renderer, version and extensions; others give null. Core profiles
// reject the extensions query in this form, so use GetExtensionString for that list.
const char* ApiLayerGLES::GetString(int index) const {
  static constexpr GLenum kNames[4] = {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_EXTENSIONS};
  if (index < 0 || index > 3 || gl.GetString == nullptr) return nullptr;
  return reinterpret_cast<const char*>(gl.GetString(kNames[index]));
}

// A query that the driver rejects leaves the value untouched, so the result is then 0.
int ApiLayerGLES::GetInteger(uint32_t name) const {
  GLint value = 0;
  if (gl.GetIntegerv != nullptr) gl.GetIntegerv(name, &value);
  return value;
}

// Describes the framebuffer bound at the time of the call. Fields whose query is skipped for lack
// of the capability stay 0.
GLFramebufferBits ApiLayerGLES::QueryFramebufferBits() const {
  GLFramebufferBits bits{};
  const GraphicsCaps& caps = GetGraphicsCaps();
  const bool core = caps.gles.level >= 6 && caps.gles.level <= 13;
  if (core) {
    // Core profiles dropped the framebuffer bit queries; ask the bound draw framebuffer's attachments.
    const GLuint framebuffer = m_DrawFramebuffer == kGLNoName ? 0 : m_DrawFramebuffer;
    // The default framebuffer names its buffers differently from a framebuffer object, and the
    // wrong set of names is a GL error. An unknown binding (kGLNoName) is treated as the default
    // framebuffer.
    const GLenum color = framebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0;
    const GLenum depth = framebuffer == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    const GLenum stencil = framebuffer == 0 ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    auto query = [&](GLenum attachment, GLenum name) {
      GLint value = 0;
      if (gl.GetFramebufferAttachmentParameteriv) gl.GetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, name, &value);
      return value;
    };
    bits.red = query(color, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE);
    bits.green = query(color, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE);
    bits.blue = query(color, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE);
    bits.alpha = query(color, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    bits.depth = query(depth, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    if (caps.hasStencil) bits.stencil = query(stencil, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
  } else {
    bits.red = GetInteger(GL_RED_BITS);
    bits.green = GetInteger(GL_GREEN_BITS);
    bits.blue = GetInteger(GL_BLUE_BITS);
    bits.alpha = GetInteger(GL_ALPHA_BITS);
    bits.depth = GetInteger(GL_DEPTH_BITS);
    if (caps.hasStencil) bits.stencil = GetInteger(GL_STENCIL_BITS);
  }
  if (caps.hasMultiSample) {
    bits.samples = GetInteger(GL_SAMPLES);
    bits.sampleBuffers = GetInteger(GL_SAMPLE_BUFFERS);
  }
  if (caps.gles.hasNVCoverageSample) {
    bits.coverageSamples = GetInteger(0x8ED4);  // GL_COVERAGE_SAMPLES_NV
    bits.coverageBuffers = GetInteger(0x8ED3);  // GL_COVERAGE_BUFFERS_NV
  }
  return bits;
}

// The tessellation flag is stored ahead of the early return, so the next draw follows the caller's
// value even when the program is already in use.
void ApiLayerGLES::UseProgram(uint32_t program, bool hasTessellation) {
  m_ProgramHasTessellation = hasTessellation ? 1 : 0;
  if (m_CacheValid && m_Program == program) return;
  m_Program = program;
  gl.UseProgram(program);
}

// A which of 0 is the draw binding, another value the read binding. Where the tables give the
// single target GL_FRAMEBUFFER, one bind moves both, so both names are recorded: binding 7 for
// reading also makes 7 the draw framebuffer. The cache test ignores m_CacheValid; ResetState
// forces a bind by storing kGLNoName first.
void ApiLayerGLES::BindFramebuffer(int which, uint32_t name) {
  uint32_t& cached = which == 0 ? m_DrawFramebuffer : m_ReadFramebuffer;
  if (cached == name) return;
  const uint32_t target = m_Tables->FramebufferTarget(which);
  if (target == GL_FRAMEBUFFER)
    m_DrawFramebuffer = m_ReadFramebuffer = name;
  else
    cached = name;
  gl.BindFramebuffer(target, name);
}

// One bit per capability, so kGLCapabilityCount must not exceed 64; capability 3 is mask value 8.
// While the cache is invalid the call goes out regardless and the bit is still updated, which is
// how ResetState brings both sides into line.
void ApiLayerGLES::SetEnabled(int capability, bool on) {
  if (capability < 0 || capability >= kGLCapabilityCount) return;
  const uint64_t bit = uint64_t{1} << capability;
  if (m_CacheValid && ((m_EnabledMask & bit) != 0) == on) return;
  if (on) {
    m_EnabledMask |= bit;
    gl.Enable(TranslateCapability(capability));
  } else {
    m_EnabledMask &= ~bit;
    gl.Disable(TranslateCapability(capability));
  }
}

void ApiLayerGLES::Enable(int capability) { SetEnabled(capability, true); }
void ApiLayerGLES::Disable(int capability) { SetEnabled(capability, false); }

// Switching culling off leaves the driver's face choice alone, and a later mode sets the face
// again before enabling. A mode that is neither off nor front culls back faces.
void ApiLayerGLES::SetCullMode(int mode) {
  if (m_CacheValid && m_CullMode == static_cast<uint32_t>(mode)) return;
  m_CullMode = static_cast<uint32_t>(mode);
  if (mode == kCullOff) {
    Disable(kGLCapCullFace);
    return;
  }
  gl.CullFace(mode == kCullFront ? GL_FRONT : GL_BACK);
  Enable(kGLCapCullFace);
}

// GL has separate polygon offset switches for filled and line drawing, so the line one is turned
// on along with line mode to keep a depth offset working on wireframes.
void ApiLayerGLES::SetWireframe(bool on) {
  if (!CapsGLES().hasPolygonMode || gl.PolygonMode == nullptr) return;
  if (m_CacheValid && m_Wireframe == on) return;
  m_Wireframe = on;
  if (on) {
    Enable(kGLCapPolygonOffsetLine);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  } else {
    Disable(kGLCapPolygonOffsetLine);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
}

// The cache compares the address of the description, not its contents. A description must
// therefore stay unchanged while it is the current one, or the change will not reach the driver.
void ApiLayerGLES::SetStencilState(const StencilStateDesc* desc, uint32_t reference) {
  if (desc == nullptr) return;
  if (m_CacheValid && desc == m_StencilState && reference == m_StencilReference) return;
  m_StencilState = desc;
  m_StencilReference = reference;
  if (desc->stencilEnable)
    Enable(kGLCapStencilTest);
  else
    Disable(kGLCapStencilTest);
  const GLStencilRecord r = MakeGLStencilRecord(*desc);
  if (GetGraphicsCaps().hasTwoSidedStencil) {
    gl.StencilFuncSeparate(GL_FRONT, r.funcFront, static_cast<GLint>(reference), desc->readMask);
    gl.StencilOpSeparate(GL_FRONT, r.failFront, r.zFailFront, r.passFront);
    gl.StencilFuncSeparate(GL_BACK, r.funcBack, static_cast<GLint>(reference), desc->readMask);
    gl.StencilOpSeparate(GL_BACK, r.failBack, r.zFailBack, r.passBack);
  } else {
    // Without two-sided stencil the front settings serve both faces and the back ones are unused.
    gl.StencilFunc(r.funcFront, static_cast<GLint>(reference), desc->readMask);
    gl.StencilOp(r.failFront, r.zFailFront, r.passFront);
  }
  gl.StencilMask(desc->writeMask);
}

void ApiLayerGLES::SetPatchVertices(int count) {
  if (m_CacheValid && m_PatchVertices == static_cast<uint32_t>(count)) return;
  m_PatchVertices = static_cast<uint32_t>(count);
  if (gl.PatchParameteri != nullptr) gl.PatchParameteri(GL_PATCH_VERTICES, count);
}

void ApiLayerGLES::ActiveTexture(int unit) {
  if (m_CacheValid && m_ActiveUnit == static_cast<uint32_t>(unit)) return;
  m_ActiveUnit = static_cast<uint32_t>(unit);
  gl.ActiveTexture(GL_TEXTURE0 + unit);
}

// Binds on whichever unit is active. If the active unit is unknown or beyond the table, the record
// goes to unit 0, which keeps the index in range.
void ApiLayerGLES::BindTextureUncached(uint32_t name, int kind) {
  Unit& unit = m_Units[m_ActiveUnit < kGLMaxTextureUnits ? m_ActiveUnit : 0];
  unit.texture = name;
  unit.kind = static_cast<uint32_t>(kind);
  gl.BindTexture(m_Tables->TextureTarget(kind), name);
}

// The cache is tested before the unit is activated, so a hit leaves the active unit as it was;
// callers must not rely on this unit being active afterwards. The kind is compared too, since it
// selects the target.
void ApiLayerGLES::BindTextureOnUnit(int unit, uint32_t name, int kind) {
  if (unit < 0 || unit >= kGLMaxTextureUnits) return;
  const Unit& cached = m_Units[unit];
  if (m_CacheValid && cached.texture == name && cached.kind == static_cast<uint32_t>(kind)) return;
  ActiveTexture(unit);
  BindTexture(name, kind);
}

// glBindSampler takes the plain unit index, not GL_TEXTURE0 plus the index, and does not depend on
// the active unit.
void ApiLayerGLES::BindSampler(int unit, uint32_t sampler) {
  if (unit < 0 || unit >= kGLMaxTextureUnits || gl.BindSampler == nullptr) return;
  if (m_CacheValid && m_Units[unit].sampler == sampler) return;
  m_Units[unit].sampler = sampler;
  gl.BindSampler(static_cast<GLuint>(unit), sampler);
}

void ApiLayerGLES::BindVertexArray(uint32_t name) {
  if (m_CacheValid && m_VertexArray == name) return;
  m_VertexArray = name;
  if (gl.BindVertexArray != nullptr) gl.BindVertexArray(name);
}

// Enabling and describing the attribute are cached apart. After a DisableVertexAttribute, the same
// layout needs just the enable call, because the record of the pointer is still valid.
void ApiLayerGLES::EnableVertexAttribute(int index, uint32_t buffer, int kind, int componentCount, int componentType,
                                         int stride, uint64_t offset) {
  if (index < 0 || index >= kGLMaxVertexAttributes) return;
  const uint32_t bit = 1u << index;
  if (!m_CacheValid || (m_EnabledAttributes & bit) == 0) {
    m_EnabledAttributes |= bit;
    gl.EnableVertexAttribArray(static_cast<GLuint>(index));
  }
  Attribute record{};
  record.offset = offset;
  record.stride = stride;
  record.buffer = buffer;
  // Packs the kind into bits 0-1, the component count less one into bits 2-3 and the component
  // type into bits 4-6. Kind 1 with 4 components of type 2 gives 1 + 12 + 32 = 45.
  record.format = static_cast<uint8_t>((kind & 3) | (((componentCount - 1) & 3) << 2) | ((componentType & 7) << 4));
  if (m_CacheValid && m_Attributes[index] == record) return;
  m_Attributes[index] = record;
  // Must come before the pointer call, which captures the buffer bound to GL_ARRAY_BUFFER at that
  // moment and reads its pointer argument as a byte offset into it.
  BindBufferTarget(kGLBufferArray, buffer);
  const void* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
  const GLenum type = m_Tables->VertexType(componentType);
  // Kind 2 hands integers to the shader unconverted. The others arrive as floats, and kind 1 is
  // normalised, so an unsigned byte of 255 becomes 1.0.
  if (kind == 2) {
    if (gl.VertexAttribIPointer != nullptr) gl.VertexAttribIPointer(static_cast<GLuint>(index), componentCount, type, stride, pointer);
  } else {
    gl.VertexAttribPointer(static_cast<GLuint>(index), componentCount, type, kind == 1 ? GL_TRUE : GL_FALSE, stride, pointer);
  }
}

void ApiLayerGLES::DisableVertexAttribute(int index) {
  if (index < 0 || index >= kGLMaxVertexAttributes) return;
  const uint32_t bit = 1u << index;
  if (m_CacheValid && (m_EnabledAttributes & bit) == 0) return;
  m_EnabledAttributes &= ~bit;
  gl.DisableVertexAttribArray(static_cast<GLuint>(index));
}

// With a tessellation program in use GL accepts nothing but patches, so the mesh's own topology is
// ignored.
uint32_t ApiLayerGLES::TopologyForDraw(int topology) const {
  return m_ProgramHasTessellation ? GL_PATCHES : TranslateTopology(topology);
}

// One instance, or a device without instancing, takes the plain call and draws once.
void ApiLayerGLES::DrawArrays(int topology, int first, int count, int instances) {
  const GLenum mode = TopologyForDraw(topology);
  if (instances > 1 && GetGraphicsCaps().hasInstancing && gl.DrawArraysInstanced != nullptr)
    gl.DrawArraysInstanced(mode, first, count, instances);
  else
    gl.DrawArrays(mode, first, count);
}

// Indices are 16 bits wide and indexOffset counts bytes into the bound element buffer, so starting
// at index 100 means an offset of 200.
void ApiLayerGLES::DrawElements(int topology, uint64_t indexOffset, int count, int baseVertex, int instances) {
  const GLenum mode = TopologyForDraw(topology);
  const void* indices = reinterpret_cast<const void*>(static_cast<uintptr_t>(indexOffset));
  const bool instanced = instances > 1 && GetGraphicsCaps().hasInstancing;
  if (baseVertex != 0 && CapsGLES().hasBaseVertex) {
    if (instanced && gl.DrawElementsInstancedBaseVertex != nullptr) {
      gl.DrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, instances, baseVertex);
      return;
    }
    if (!instanced && gl.DrawElementsBaseVertex != nullptr) {
      gl.DrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, baseVertex);
      return;
    }
  }
  // baseVertex is not passed on this path, so a caller that needs it must first check for the
  // capability.
  if (instanced && gl.DrawElementsInstanced != nullptr)
    gl.DrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instances);
  else
    gl.DrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

void ApiLayerGLES::DrawTransformFeedback(int topology, int count) {
  // Uses the translated topology directly, because the capture mode must be points, lines or
  // triangles; GL_PATCHES is not accepted here.
  gl.BeginTransformFeedback(TranslateTopology(topology));
  DrawArrays(topology, 0, count, 1);
  gl.EndTransformFeedback();
}

// The offset is in bytes into the buffer bound to GL_DRAW_INDIRECT_BUFFER, which the caller has to
// bind beforehand.
void ApiLayerGLES::DrawArraysIndirect(int topology, uint64_t offset) {
  if (gl.DrawArraysIndirect == nullptr) return;
  gl.DrawArraysIndirect(TopologyForDraw(topology), reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
}

// The flags are GL's own clear bits. color is read just when the colour bit is set. glClear obeys
// the write masks and the scissor, so those must be set up before the call.
void ApiLayerGLES::Clear(uint32_t flags, const float color[4], float depth, int stencil) {
  if (flags == 0) return;
  if (flags & GL_COLOR_BUFFER_BIT) gl.ClearColor(color[0], color[1], color[2], color[3]);
  if (flags & GL_DEPTH_BUFFER_BIT) {
    // The float version comes from OpenGL ES and its desktop compatibility extension; older
    // desktop contexts have the double version alone.
    if (CapsGLES().hasES2Compatibility || gl.ClearDepth == nullptr)
      gl.ClearDepthf(depth);
    else
      gl.ClearDepth(depth);
  }
  if (flags & GL_STENCIL_BUFFER_BIT) gl.ClearStencil(stencil);
  gl.Clear(flags);
}

// OpenGL ES has no glDrawBuffer, so levels 1 to 4 use the array call even for one buffer. Other
// levels use it for two or more and send a single buffer through glDrawBuffer.
void ApiLayerGLES::DrawBuffers(int count, const uint32_t* buffers) {
  const int level = CapsGLES().level;
  if ((count > 1 || (level >= 1 && level <= 4)) && gl.DrawBuffers != nullptr)
    gl.DrawBuffers(count, buffers);
  else if (gl.DrawBuffer != nullptr && count > 0)
    gl.DrawBuffer(buffers[0]);
}

// Mode 0 hands the queued commands to the driver and returns; another mode blocks until they have
// completed.
void ApiLayerGLES::Submit(int mode) {
  if (mode == 0)
    gl.Flush();
  else
    gl.Finish();
}

void ApiLayerGLES::SetObjectLabel(int kind, uint32_t name, int length, const char* text) {
  const GraphicsCapsGLES& caps = CapsGLES();
  if (!caps.hasDebugLabel) return;
  const GLenum labelKind = m_Tables->ObjectLabelKind(kind);
  if (caps.hasKHRDebug && gl.ObjectLabel != nullptr) {
    gl.ObjectLabel(labelKind, name, length, text);
  } else if (gl.LabelObject != nullptr) {
    // The label extension's length counts differently: 0 marks a NUL-terminated text and a negative one is
    // refused, so the debug interface's -1 becomes 0, and its empty label an empty text.
    if (length == 0) text = "";
    gl.LabelObject(labelKind, name, length < 0 ? 0 : length, text);
  }
}

// Without label support neither length nor text is written, so the caller should initialise both.
void ApiLayerGLES::GetObjectLabel(int kind, uint32_t name, int bufferSize, int* length, char* text) {
  const GraphicsCapsGLES& caps = CapsGLES();
  if (!caps.hasDebugLabel) return;
  const GLenum labelKind = m_Tables->ObjectLabelKind(kind);
  if (caps.hasKHRDebug && gl.GetObjectLabel != nullptr)
    gl.GetObjectLabel(labelKind, name, bufferSize, length, text);
  else if (gl.GetObjectLabelEXT != nullptr)
    gl.GetObjectLabelEXT(labelKind, name, bufferSize, length, text);
}

void ApiLayerGLES::InsertDebugMessage(const char* text) {
  const GraphicsCapsGLES& caps = CapsGLES();
  if (!caps.hasDebugOutput || gl.DebugMessageInsert == nullptr) return;
  // This type and severity are among those Init mutes, so the inserted texts do not come back
  // through GLDebugCallback.
  gl.DebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0,
                        caps.hasKHRDebug ? GL_DEBUG_SEVERITY_NOTIFICATION : GL_DEBUG_SEVERITY_LOW, -1, text);
}

// Run it with the context current, at the start and whenever other code may have changed GL state.
// Clearing m_CacheValid lets the setters below through even where the shadow already matches.
void ApiLayerGLES::ResetState() {
  const GraphicsCaps& caps = GetGraphicsCaps();
  const GraphicsCapsGLES& g = caps.gles;
  const bool desktop = g.level >= 6 && g.level <= 13;
  m_Context = GetCurrentGLESContext();
  m_Thread = CurrentThread();
  m_CacheValid = false;
  // Capabilities not mentioned below are thus recorded as off.
  m_EnabledMask = 0;

  Disable(kGLCapDepthTest);
  Disable(kGLCapBlend);
  Disable(kGLCapStencilTest);
  Disable(kGLCapPolygonOffsetFill);
  Disable(kGLCapScissorTest);
  if (g.hasSRGBWriteControl) Disable(kGLCapFramebufferSRGB);
  Enable(kGLCapDither);
  if (desktop && caps.hasMultiSample) Enable(kGLCapMultisample);
  if (g.isDesktopContext) Enable(kGLCapTextureCubeMapSeamless);

  gl.DepthFunc(GL_NEVER);
  gl.DepthMask(GL_FALSE);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.BlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  gl.StencilFuncSeparate(GL_FRONT, GL_ALWAYS, 0, 0xFF);
  gl.StencilFuncSeparate(GL_BACK, GL_ALWAYS, 0, 0xFF);
  gl.StencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP);
  gl.StencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
  gl.StencilMask(0xFF);
  // SetStencilState returns early on null, so no real description can match this and the first one
  // after a reset is sent.
  m_StencilState = nullptr;
  m_StencilReference = 0;
  SetCullMode(kCullBack);
  gl.FrontFace(GL_CW);
  if (g.hasPolygonMode) SetWireframe(false);

  const int units = caps.maxTexUnits < kGLMaxTextureUnits ? caps.maxTexUnits : kGLMaxTextureUnits;
  // Units that get no bind below keep kGLNoName, which stands for an unknown binding and matches
  // no real sampler.
  for (Unit& unit : m_Units) unit.sampler = kGLNoName;
  if (g.hasSamplerObjects)
    for (int unit = 0; unit < units; ++unit) BindSampler(unit, 0);

  // With the bind wrapper installed, an element buffer bind also rebinds this name, so a leftover
  // from an earlier context must be gone before the binds below.
  s_RememberedArrayBuffer = 0;
  for (uint32_t& buffer : m_Buffers) buffer = kGLNoName;
  BindBufferTarget(kGLBufferArray, 0);
  BindBufferTarget(kGLBufferElementArray, 0);
  if (g.hasQueryBufferObject) BindBufferTarget(kGLBufferQuery, 0);
  if (g.hasIndirectParameters) BindBufferTarget(kGLBufferParameter, 0);
  if (g.hasDrawIndirect) BindBufferTarget(kGLBufferDrawIndirect, 0);
  if (g.hasCopyBuffer) {
    BindBufferTarget(kGLBufferCopyRead, 0);
    BindBufferTarget(kGLBufferCopyWrite, 0);
  }
  auto resetSlots = [&](uint32_t* slots, int capacity, int count, GLenum target) {
    // Clamps to the smaller of the table and the driver's limit. With a table of 8 and a limit of
    // 4, slots 0 to 3 are unbound and recorded as 0, while 4 to 7 are marked unknown and not
    // touched in GL.
    const int n = count < capacity ? count : capacity;
    for (int slot = 0; slot < n; ++slot) {
      slots[slot] = 0;
      gl.BindBufferBase(target, static_cast<GLuint>(slot), 0);
    }
    for (int slot = n; slot < capacity; ++slot) slots[slot] = kGLNoName;
  };
  if (g.hasUniformBuffers) {
    resetSlots(m_UniformSlots, kGLMaxUniformBufferSlots, g.maxUniformBufferBindings, GL_UNIFORM_BUFFER);
    resetSlots(m_TransformFeedbackSlots, kGLMaxTransformFeedbackSlots, g.transformFeedbackBufferCount,
               GL_TRANSFORM_FEEDBACK_BUFFER);
  }
  if (caps.supportsComputeShaders) {
    resetSlots(m_ShaderStorageSlots, kGLMaxShaderStorageSlots, g.maxShaderStorageBindings, GL_SHADER_STORAGE_BUFFER);
    resetSlots(m_AtomicCounterSlots, kGLMaxAtomicCounterSlots, g.maxAtomicCounterBindings, GL_ATOMIC_COUNTER_BUFFER);
    BindBufferTarget(kGLBufferDispatchIndirect, 0);
  }
  // No real count equals this, so the first SetPatchVertices after a reset goes through.
  m_PatchVertices = kGLNoName;

  m_Program = 0;
  m_ProgramHasTessellation = 0;
  gl.UseProgram(0);

  m_ActiveUnit = kGLNoName;
  // Counts down so that unit 0 is the last one activated, which makes the check after the loop a
  // no-op unless no unit was visited.
  for (int unit = caps.maxTexUnits - 1; unit >= 0; --unit) {
    if (unit >= kGLMaxTextureUnits) continue;
    m_Units[unit].texture = 0;
    ActiveTexture(unit);
    BindTexture(0, kGLTexture2D);
  }
  if (m_ActiveUnit != 0) ActiveTexture(0);

  // OpenGL ES 2 does not know the row length setting, hence the level test.
  if (desktop || (g.level >= 2 && g.level <= 4)) gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Rows are tightly packed in both directions. Under GL's default alignment of 4, a row of 3
  // one-byte pixels would be taken to occupy 4 bytes.
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

  // The unknown name makes the bind go out, since BindFramebuffer does not look at m_CacheValid.
  m_DrawFramebuffer = kGLNoName;
  BindFramebuffer(0, GetDefaultFramebufferGLES());
  m_ReadFramebuffer = kGLNoName;
  BindFramebuffer(1, 0);
  if (m_Tables->FramebufferTarget(1) == GL_FRAMEBUFFER) {
    // Both kinds share one target here: the read bind above moved the draw binding too.
    m_DrawFramebuffer = kGLNoName;
    BindFramebuffer(0, GetDefaultFramebufferGLES());
  }

  m_DefaultVertexArray = 0;
  if (g.hasVertexArrayObjects) {
    GLint current = 0;
    // Whatever vertex array the context has bound at this point is adopted as the default.
    gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &current);
    m_DefaultVertexArray = static_cast<uint32_t>(current);
    if (desktop && m_DefaultVertexArray == 0 && gl.GenVertexArrays != nullptr) {
      // A core context has no default vertex array; the layer keeps one of its own as the default.
      gl.GenVertexArrays(1, &m_DefaultVertexArray);
    }
    if (m_DefaultVertexArray != kGLNoName) {
      m_VertexArray = m_DefaultVertexArray;
      gl.BindVertexArray(m_DefaultVertexArray);
    }
  }

  // The enable flags belong to the bound vertex array, so this must follow the bind above. It
  // calls GL directly for the attributes that both the driver and the table have.
  for (int index = 0; index < g.maxVertexAttributes && index < kGLMaxVertexAttributes; ++index)
    gl.DisableVertexAttribArray(static_cast<GLuint>(index));
  m_EnabledAttributes = 0;
  for (Attribute& attribute : m_Attributes) attribute = Attribute{};

  // From here on the setters trust the shadow. Code that changes this state through gl directly
  // must update the shadow as well or run ResetState again.
  m_CacheValid = true;
}
