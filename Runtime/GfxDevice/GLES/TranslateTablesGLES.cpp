/*
 * Translates the engine's small enum numbers into OpenGL ES enumerants and into rows that describe
 * GL texture formats. Fixed tables serve the free functions, while TranslateTablesGLES keeps the
 * tables that depend on the device; Build fills those from GraphicsCaps and has to run before the
 * member lookups can give device-specific answers. A texture format is resolved in two steps: its
 * number gives a row number, moved to the sRGB partner on request, and GetFormatRow turns the row
 * number into internal format, format, type, flags, swizzle and size. Numbers outside a table give
 * an invalid enumerant, row 0 or another fixed fallback, never a read past the end.
 */
#include "Runtime/GfxDevice/GLES/TranslateTablesGLES.h"

#include "Runtime/GfxDevice/GLES/GLHeaders.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Marks table entries that have no GL equivalent. Lookup returns the same value for an index
// outside a table, so a caller needs one test for both cases.
constexpr uint32_t X = kGLInvalidEnum;

// Parameters, unlike braces, take the headers' int enumerants without a narrowing complaint.
GLFormatRow R(uint32_t internalFormat, uint32_t format, uint32_t type, uint32_t flags, uint32_t swizzle, uint32_t size) {
  return {internalFormat, format, type, flags, swizzle, size};
}
// Writes the values from left to right, converting each one to uint32_t. The length of the output
// table is not checked, so the number of arguments must not exceed it.
template <typename... T>
void FillTable(uint32_t* out, T... values) {
  ((*out++ = static_cast<uint32_t>(values)), ...);
}

// The length N is deduced from the array type, so the bound follows the table when entries are
// added. The argument must be a real array, not a pointer. Negative indices also give the outside
// value.
template <typename T, int N>
T Lookup(const T (&table)[N], int index, T outside) {
  return index >= 0 && index < N ? table[index] : outside;
}

// Entries 0 and 8 both mean GL_ALWAYS, so the translation cannot be reversed uniquely.
constexpr uint32_t kCompare[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Operations 3 and 4 clamp at the ends of the stencil range; 6 and 7 wrap around.
constexpr uint32_t kStencilOps[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// The position is the engine's number and does not follow GL's order: 5 is GL_SRC_ALPHA, while its
// inverse is 10.
constexpr uint32_t kBlendFactors[11] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                        GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                        GL_ONE_MINUS_SRC_ALPHA};
// 36 entries: 5 basic equations at 0-4, 16 invalid ones, and 15 advanced equations at 21-35. The
// advanced ones need the KHR blend extension; the lookup returns them without consulting the
// capabilities, so that check belongs to the caller.
constexpr uint32_t kBlendOps[36] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X,  // 5-20: logical operations, which GL ES lacks
    GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR, GL_COLORDODGE_KHR, GL_COLORBURN_KHR,
    GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR, GL_HSL_HUE_KHR, GL_HSL_SATURATION_KHR,
    GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR};
// The stage number indexes this table and kStageNames alike, so both must keep the same order.
// ShaderStageFromGLType searches this table for the way back.
constexpr uint32_t kStages[6] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER,
                                 GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
const char* const kStageNames[6] = {"vertex shader", "tessellation control shader", "tessellation evaluation shader",
                                    "geometry shader", "fragment shader", "compute shader"};
// Topology 2 has no primitive type in GL ES and yields the invalid enumerant.
constexpr uint32_t kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, X, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// Colour attachment n sits at index n + 3, so attachment 0 is 3 and attachment 7 is 10.
constexpr uint32_t kColorBuffers[11] = {GL_NONE, X, GL_BACK, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
                                        GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4,
                                        GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7};
// Filter mode 2 blends between mip levels, which a texture without mipmaps cannot do, so it is
// invalid here. Callers have to lower the mode first or pass hasMipmaps.
constexpr uint32_t kMinFilterPlain[3] = {GL_NEAREST, GL_LINEAR, X};
// Modes 0 and 1 both take the nearest mip level and differ in the filtering inside it; mode 2 also
// blends two levels.
constexpr uint32_t kMinFilterMip[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
// Magnification never uses mip levels in GL, so mode 2 becomes plain GL_LINEAR.
constexpr uint32_t kMagFilter[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
constexpr uint32_t kWrap[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
// The argument is an index, not a bit mask: 3 selects colour and depth together, and no entry
// combines stencil with another buffer.
constexpr uint32_t kBlitMask[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
// The order must match the engine's capability numbers. If kGLCapabilityCount grew without a new
// entry, the extra slots would silently be 0.
constexpr uint32_t kCapabilities[kGLCapabilityCount] = {
    GL_BLEND, GL_COLOR_LOGIC_OP, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS, GL_DEPTH_CLAMP, GL_DEPTH_TEST,
    GL_DITHER, GL_FRAMEBUFFER_SRGB, GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE,
    GL_POLYGON_OFFSET_POINT, GL_POLYGON_SMOOTH, GL_PRIMITIVE_RESTART, GL_PRIMITIVE_RESTART_FIXED_INDEX,
    GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE_EXT, GL_SAMPLE_COVERAGE, GL_SAMPLE_SHADING,
    GL_SAMPLE_MASK, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_TEXTURE_CUBE_MAP_SEAMLESS, GL_PROGRAM_POINT_SIZE};
// Each index names one barrier kind and gives a single GL bit, so several results can be combined
// with OR.
constexpr uint32_t kBarriers[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT, GL_UNIFORM_BARRIER_BIT, GL_TEXTURE_FETCH_BARRIER_BIT,
    GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT, GL_PIXEL_BUFFER_BARRIER_BIT, GL_TEXTURE_UPDATE_BARRIER_BIT,
    GL_BUFFER_UPDATE_BARRIER_BIT, GL_FRAMEBUFFER_BARRIER_BIT, GL_TRANSFORM_FEEDBACK_BARRIER_BIT,
    GL_ATOMIC_COUNTER_BARRIER_BIT, GL_SHADER_STORAGE_BARRIER_BIT};
// Indexed by the swizzle column of the format rows. Each entry names the source of red, green,
// blue and alpha in turn. Kind 7 puts the red channel into alpha and zero into the colours; kind 8
// turns a stored texel (10, 20, 30, 40) into (40, 10, 20, 30).
constexpr GLSwizzle kSwizzles[9] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE}, {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},   {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE}};

// TextureFormat -> row; 0: the back end has no GL format for it.
constexpr uint32_t kTextureFormatRows[kGLTextureFormatCount] = {
    0,  13, 18, 1,  3,  9,  25, 15, 5,  14,  // 0-9
    33, 35, 37, 17, 7,  19, 20, 21, 22, 23,  // 10-19
    25, 0,  0,  24, 0,  0,  0,  0,  0,  0,   // 20-29
    39, 43, 41, 45, 49, 47, 48, 0,  0,  0,   // 30-39
    0,  57, 58, 59, 60, 51, 53, 55, 61, 63,  // 40-49
    65, 67, 69, 71, 61, 63, 65, 67, 69, 71,  // 50-59
    0,  0};
// RenderTextureFormat -> row. 21 has no GL format; it answers row 0 like every other format without one,
// so a caller that looks it up gets an empty row instead of reading past the table.
constexpr uint32_t kRenderTextureFormatRows[kGLRenderTextureFormatCount] = {3,  0,  21, 0,  15, 17, 16, 0,  11, 0, 0,
                                                                            25, 23, 20, 22, 19, 12, 28, 27, 26, 7, 0};
// Depth mode 0 has no depth format; 1 is the 16-bit row and 2 the 24-bit row built in
// BuildFormatRows.
constexpr uint32_t kDepthRows[kGLDepthModeCount] = {0, 29, 30};

}  // namespace

uint32_t TranslateCompareFunction(int function) { return Lookup(kCompare, function, X); }
uint32_t TranslateStencilOp(int op) { return Lookup(kStencilOps, op, X); }
uint32_t TranslateBlendFactor(int factor) { return Lookup(kBlendFactors, factor, X); }
uint32_t TranslateBlendOp(int op) { return Lookup(kBlendOps, op, X); }
uint32_t TranslateShaderStage(int stage) { return Lookup(kStages, stage, X); }
// An unknown stage gives an empty string, never null, so the result can go directly into a
// message.
const char* ShaderStageName(int stage) { return stage >= 0 && stage < kGLStageCount ? kStageNames[stage] : ""; }
// A linear search through kStages: GL_FRAGMENT_SHADER gives 4, and a type not in the table gives
// -1.
int ShaderStageFromGLType(uint32_t type) {
  for (int stage = 0; stage < kGLStageCount; ++stage)
    if (kStages[stage] == type) return stage;
  return -1;
}
uint32_t TranslateTopology(int topology) { return Lookup(kTopologies, topology, X); }
uint32_t TranslateColorBuffer(int buffer) { return Lookup(kColorBuffers, buffer, X); }
// The same mode can be valid or not depending on hasMipmaps: 2 gives GL_LINEAR_MIPMAP_LINEAR with
// mipmaps and the invalid enumerant without.
uint32_t TranslateMinFilter(int filterMode, bool hasMipmaps) {
  return hasMipmaps ? Lookup(kMinFilterMip, filterMode, X) : Lookup(kMinFilterPlain, filterMode, X);
}
uint32_t TranslateMagFilter(int filterMode) { return Lookup(kMagFilter, filterMode, X); }
uint32_t TranslateWrapMode(int wrapMode) { return Lookup(kWrap, wrapMode, X); }
uint32_t TranslateBlitMask(int maskIndex) { return Lookup(kBlitMask, maskIndex, X); }
uint32_t TranslateCapability(int capability) { return Lookup(kCapabilities, capability, X); }
uint32_t TranslateMemoryBarrier(int barrier) { return Lookup(kBarriers, barrier, X); }
// The reference points into a constant table and stays valid for the whole run. An unknown kind
// gets entry 0, which samples as opaque black.
const GLSwizzle& GetSwizzle(int kind) { return kind >= 0 && kind < 9 ? kSwizzles[kind] : kSwizzles[0]; }

// This lookup and the four after it read member tables, so their answers are those of the
// capabilities last given to Build.
uint32_t TranslateTablesGLES::FramebufferTarget(int which) const { return Lookup(framebufferTarget, which, X); }
uint32_t TranslateTablesGLES::TextureTarget(int kind) const { return Lookup(textureTarget, kind, X); }
uint32_t TranslateTablesGLES::VertexType(int type) const { return Lookup(vertexType, type, X); }
uint32_t TranslateTablesGLES::BufferTarget(int kind) const { return Lookup(bufferTarget, kind, X); }
uint32_t TranslateTablesGLES::ObjectLabelKind(int kind) const { return Lookup(objectLabel, kind, X); }

void TranslateTablesGLES::Build(const GraphicsCaps& caps) {
  const GraphicsCapsGLES& gles = caps.gles;
  // Without the multisample blit both targets are GL_FRAMEBUFFER. Binding one then replaces the
  // other, so code that needs separate read and draw framebuffers cannot rely on these two numbers
  // being distinct.
  const uint32_t drawTarget = gles.hasMultisampleBlit ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
  const uint32_t readTarget = gles.hasMultisampleBlit ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
  framebufferTarget[0] = drawTarget;
  framebufferTarget[1] = readTarget;
  // Kinds 0 and 1 name no bindable texture target.
  textureTarget[0] = textureTarget[1] = X;
  textureTarget[kGLTexture2D] = GL_TEXTURE_2D;
  // A device without 3D textures gets the invalid enumerant, so the missing support shows up at
  // translation.
  textureTarget[kGLTexture3D] = caps.supports3DTextures ? GL_TEXTURE_3D : X;
  textureTarget[kGLTextureCube] = GL_TEXTURE_CUBE_MAP;
  // The argument order is the vertex type number. Half float needs the choice because the OES
  // extension enumerant used at level 1 has a different value from the core one.
  FillTable(vertexType, GL_FLOAT, gles.level == 1 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT, GL_UNSIGNED_BYTE, GL_BYTE,
            GL_UNSIGNED_INT);
  // Listed in the order of the buffer kinds. The targets are filled in whatever the device
  // supports, so a valid enumerant here does not prove that the target can be used.
  const uint32_t buffers[kGLBufferTargetCount] = {
      GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER,          GL_COPY_WRITE_BUFFER,      GL_COPY_READ_BUFFER,
      GL_PIXEL_PACK_BUFFER,    GL_PIXEL_UNPACK_BUFFER,   GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
      GL_PARAMETER_BUFFER_ARB, GL_QUERY_BUFFER,          GL_UNIFORM_BUFFER,         GL_TRANSFORM_FEEDBACK_BUFFER,
      GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
  for (int i = 0; i < kGLBufferTargetCount; ++i) bufferTarget[i] = buffers[i];
  // The KHR and EXT label extensions name the first six object kinds with different enumerants.
  // The last five use the ordinary GL enumerant under both.
  const bool khr = gles.hasKHRDebug;
  FillTable(objectLabel, khr ? GL_BUFFER_KHR : GL_BUFFER_OBJECT_EXT,
                               khr ? GL_SHADER_KHR : GL_SHADER_OBJECT_EXT,
                               khr ? GL_PROGRAM_KHR : GL_PROGRAM_OBJECT_EXT,
                               khr ? GL_VERTEX_ARRAY_KHR : GL_VERTEX_ARRAY_OBJECT_EXT,
                               khr ? GL_QUERY_KHR : GL_QUERY_OBJECT_EXT,
                               khr ? GL_PROGRAM_PIPELINE_KHR : GL_PROGRAM_PIPELINE_OBJECT_EXT,
                               GL_TRANSFORM_FEEDBACK,
                               GL_SAMPLER,
                               GL_TEXTURE,
                               GL_RENDERBUFFER,
                               GL_FRAMEBUFFER);
  BuildFormatRows(caps);
}

// Builds the 73 format rows for this device. Row numbers are fixed: the constant tables,
// SRGBVariant and GetFormatFromInternalFormat all refer to them by literal number, so a row
// inserted in the middle would shift the meaning of every later one. Differences between devices
// therefore change a row's contents, never its position.
void TranslateTablesGLES::BuildFormatRows(const GraphicsCaps& caps) {
  const GraphicsCapsGLES& g = caps.gles;
  const bool es2 = g.level == 1;
  const bool storage = g.hasTextureStorage;
  // Carried by most rows; UploadTextureLevelsGLES allocates storage for the texture when the flag
  // is set. Flags are joined with +, which equals OR only while no bit is added twice.
  const uint32_t G = storage ? uint32_t{kGLFormatTextureStorage} : 0u;
  // True where sized internal formats are used. Plain ES 2 uploads want an unsized internal format
  // equal to the pixel format, while texture storage requires a sized one even there.
  const bool ne2 = !es2 || storage;
  const bool srgb = g.hasSRGB;
  const uint32_t half = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
  // Used by the 16-bit depth row and by the last fallback of the 24-bit row, so both change
  // together.
  const uint32_t c16 = g.hasNVDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
  const uint32_t st = caps.hasStencil ? uint32_t{kGLFormatStencil} : 0u;
  // With the workaround on, DXT rows lose the storage flag, so their textures skip the storage
  // allocation in UploadTextureLevelsGLES.
  const uint32_t dxtf = g.vivanteWorkarounds ? uint32_t{kGLFormatCompressed} : G + kGLFormatCompressed;
  const bool core = g.level >= 6 && g.level <= 13;

  // Four cases from two conditions: GL_SRGB8 or GL_SRGB_EXT with sRGB support, GL_RGB8 or GL_RGB
  // without. In the last two the sRGB row is an ordinary linear format, so sampling does not
  // decode the values.
  const uint32_t rgbSrgbInternal = srgb ? (ne2 ? GL_SRGB8 : GL_SRGB_EXT) : (ne2 ? GL_RGB8 : GL_RGB);
  // The ES 2 sRGB extension requires the pixel format to equal the unsized internal format; with
  // sized formats it stays GL_RGB.
  const uint32_t rgbSrgbFormat = srgb && !ne2 ? GL_SRGB_EXT : GL_RGB;
  const uint32_t rgbaSrgbInternal = srgb ? (ne2 ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT) : (ne2 ? GL_RGBA8 : GL_RGBA);
  const uint32_t rgbaSrgbFormat = srgb && !ne2 ? GL_SRGB_ALPHA_EXT : GL_RGBA;
  // With swizzleSupport 1, GL takes BGRA pixels itself, and the internal format depends on the
  // level and on texture storage. Otherwise the bytes are declared as RGBA, and swizzle 6 in the
  // row exchanges red and blue when the texture is sampled.
  uint32_t bgra;
  if (g.swizzleSupport == 1)
    bgra = core ? GL_RGBA8 : (storage ? GL_BGRA8_EXT : GL_BGRA_EXT);
  else
    bgra = ne2 ? GL_RGBA8 : GL_RGBA;
  const uint32_t bgraFormat = g.swizzleSupport == 1 ? GL_BGRA_EXT : GL_RGBA;
  const bool swizzle2 = g.swizzleSupport == 2;
  // The alpha row has its own, stricter storage condition instead of G: it also needs a level
  // above ES 2 and some form of swizzle support.
  const uint32_t alphaFlags = (!es2 && storage && g.swizzleSupport != 0) ? uint32_t{kGLFormatTextureStorage} : 0u;
  // Row 30 takes the best depth format available: packed 24-bit depth with stencil, then 24-bit
  // depth alone, then the 16-bit format of row 29. A request for depth mode 2 thus still gets a
  // depth format on a device without 24 bits.
  uint32_t depth24Internal, depth24Format, depth24Type;
  if (g.hasPackedDepthStencil) {
    depth24Internal = GL_DEPTH24_STENCIL8, depth24Format = GL_DEPTH_STENCIL, depth24Type = GL_UNSIGNED_INT_24_8;
  } else if (g.hasDepth24) {
    depth24Internal = GL_DEPTH_COMPONENT24, depth24Format = GL_DEPTH_COMPONENT, depth24Type = GL_UNSIGNED_BYTE;
  } else {
    depth24Internal = c16, depth24Format = GL_DEPTH_COMPONENT, depth24Type = GL_UNSIGNED_SHORT;
  }
  // C marks compressed rows; E also sets the block-levels-only flag, used by the ETC and EAC rows.
  const uint32_t C = kGLFormatCompressed;
  const uint32_t E = kGLFormatCompressed | kGLFormatBlockLevelsOnly;

  // Columns are internal format, format, type, flags, swizzle and size. For uncompressed colour
  // rows the size is bytes per pixel, such as 3 for GL_RGB8 and 16 for GL_RGBA32F. Compressed rows
  // leave format and type at 0, because GL's compressed uploads take only the internal format.
  // Where a format has an sRGB partner, it must be the very next row, as SRGBVariant adds 1.
  const GLFormatRow rows[kGLFormatRowCount] = {
      R(0, 0, 0, 0, 0, 0),
      R(GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, G, 3, 3),
      R(rgbSrgbInternal, rgbSrgbFormat, GL_UNSIGNED_BYTE, G, 3, 3),
      R(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, G, 4, 4),
      R(rgbaSrgbInternal, rgbaSrgbFormat, GL_UNSIGNED_BYTE, G, 4, 4),
      R(GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, G, 5, 3),
      R(rgbSrgbInternal, rgbSrgbFormat, GL_UNSIGNED_BYTE, G, 5, 3),
      R(bgra, bgraFormat, GL_UNSIGNED_BYTE, G, 6, 4),
      R(rgbaSrgbInternal, bgraFormat, GL_UNSIGNED_BYTE, G, 6, 4),
      R(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, G, 8, 4),
      R(ne2 ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT, GL_RGBA, GL_UNSIGNED_BYTE, G, 8, 4),
      R(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, G, 4, 4),
      R(GL_R8, GL_RED, GL_UNSIGNED_BYTE, G, 1, 1),
      R(swizzle2 ? GL_R8 : GL_ALPHA, swizzle2 ? GL_RED : GL_ALPHA, GL_UNSIGNED_BYTE, alphaFlags, 7, 1),
      R(GL_R16, GL_RED, GL_UNSIGNED_SHORT, G, 7, 2),
      R(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, G, 3, 2),
      R(GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, G, 4, 2),
      R(GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, G, 4, 2),
      R(GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, G, 6, 2),
      R(GL_R16F, GL_RED, half, G + kGLFormatFloat16, 1, 2),
      R(GL_RG16F, GL_RG, half, G + kGLFormatFloat16, 2, 4),
      R(GL_RGBA16F, GL_RGBA, half, G + kGLFormatFloat16, 4, 8),
      R(GL_R32F, GL_RED, GL_FLOAT, G + kGLFormatFloat32, 1, 4),
      R(GL_RG32F, GL_RG, GL_FLOAT, G + kGLFormatFloat32, 2, 8),
      R(GL_RGB32F, GL_RGB, GL_FLOAT, G + kGLFormatFloat32, 3, 12),
      R(GL_RGBA32F, GL_RGBA, GL_FLOAT, G + kGLFormatFloat32, 4, 16),
      R(GL_R32I, GL_RED_INTEGER, GL_INT, G + kGLFormatInteger, 1, 4),
      R(GL_RG32I, GL_RG_INTEGER, GL_INT, G + kGLFormatInteger, 2, 8),
      R(GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, G + kGLFormatInteger, 4, 16),
      R(c16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, G + kGLFormatDepth, 4, 2),
      R(depth24Internal, depth24Format, depth24Type, G + kGLFormatDepth + st, 4, 3),
      R(GL_STENCIL_INDEX8, 0, 0, G + st, 4, 1),
      R(GL_COVERAGE_COMPONENT4_NV, 0, 0, G, 4, 0),
      R(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, dxtf, 3, 8),
      R(g.hasSRGBS3TC ? GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, dxtf, 3, 8),
      R(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, dxtf, 4, 16),
      R(g.hasSRGBS3TC ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, dxtf, 4, 16),
      R(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, dxtf, 4, 16),
      R(g.hasSRGBS3TC ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, dxtf, 4, 16),
      R(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, G + C, 3, 32),
      R(g.hasPVRTCSRGB ? GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, G + C, 3, 32),
      R(GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, G + C, 3, 32),
      R(g.hasPVRTCSRGB ? GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, G + C, 3, 32),
      R(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, G + C, 4, 32),
      R(g.hasPVRTCSRGB ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, G + C, 4, 32),
      R(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, G + C, 4, 32),
      R(g.hasPVRTCSRGB ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, G + C, 4, 32),
      R(GL_ATC_RGB_AMD, 0, 0, G + C, 3, 8),
      R(GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, G + C, 4, 16),
      R(es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2, 0, 0, G + E, 3, 16),
      R(es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_SRGB8_ETC2, 0, 0, G + E, 3, 16),
      R(GL_COMPRESSED_RGB8_ETC2, 0, 0, G + E, 3, 8),
      R(GL_COMPRESSED_SRGB8_ETC2, 0, 0, G + E, 3, 8),
      R(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, G + E, 4, 8),
      R(GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, G + E, 4, 8),
      R(GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, G + E, 4, 16),
      R(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, G + E, 4, 16),
      R(GL_COMPRESSED_R11_EAC, 0, 0, G + E, 1, 8),
      R(GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, G + E, 1, 8),
      R(GL_COMPRESSED_RG11_EAC, 0, 0, G + E, 2, 16),
      R(GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, G + E, 2, 16),
      R(GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0, G + C, 4, 16),
      R(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 0, 0, G + C, 4, 16),
      R(GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 0, 0, G + C, 4, 16),
      R(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 0, 0, G + C, 4, 16),
      R(GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 0, 0, G + C, 4, 16),
      R(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 0, 0, G + C, 4, 16),
      R(GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 0, 0, G + C, 4, 16),
      R(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 0, 0, G + C, 4, 16),
      R(GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 0, 0, G + C, 4, 16),
      R(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 0, 0, G + C, 4, 16),
      R(GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0, G + C, 4, 16),
      R(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 0, 0, G + C, 4, 16),
  };
  // The finished rows and the three number-to-row maps are copied into the object, where the
  // lookups read them. The maps are the same for every device; only the rows vary.
  for (int i = 0; i < kGLFormatRowCount; ++i) formatRows[i] = rows[i];
  for (int i = 0; i < kGLTextureFormatCount; ++i) textureFormatRow[i] = kTextureFormatRows[i];
  for (int i = 0; i < kGLRenderTextureFormatCount; ++i) renderTextureFormatRow[i] = kRenderTextureFormatRows[i];
  for (int i = 0; i < kGLDepthModeCount; ++i) depthFormatRow[i] = kDepthRows[i];
}

// A number out of range gets row 0, whose fields are all zero. The reference points into this
// object, so a further Build changes what it shows.
const GLFormatRow& TranslateTablesGLES::GetFormatRow(int row) const {
  return row >= 0 && row < kGLFormatRowCount ? formatRows[row] : formatRows[0];
}

// Lists exactly the linear rows that are followed by their sRGB partner: 3 gives 4 and 71 gives
// 72. Other rows come back unchanged, among them the sRGB rows themselves, so applying it twice
// does no harm. A new row pair has to be added here too, or sRGB requests would quietly get the
// linear row.
int TranslateTablesGLES::SRGBVariant(int row) {
  switch (row) {
    case 1: case 3: case 5: case 7: case 9: case 33: case 35: case 37: case 39: case 41: case 43: case 45:
    case 49: case 51: case 53: case 55: case 61: case 63: case 65: case 67: case 69: case 71:
      return row + 1;
    default: return row;
  }
}

// Texture format 4 maps to row 3, or row 4 with sRGB. Format 7 maps to row 15, which has no
// partner and ignores the flag. An unknown format gives 0 either way.
int TranslateTablesGLES::GetTextureFormat(int textureFormat, bool sRGB) const {
  const int row = static_cast<int>(Lookup(textureFormatRow, textureFormat, 0u));
  return sRGB ? SRGBVariant(row) : row;
}

// Works like GetTextureFormat but with its own numbering: render texture format 0 is row 3, or 4
// with sRGB, and format 2 is row 21 in both cases.
int TranslateTablesGLES::GetRenderTextureFormat(int renderTextureFormat, bool sRGB) const {
  const int row = static_cast<int>(Lookup(renderTextureFormatRow, renderTextureFormat, 0u));
  return sRGB ? SRGBVariant(row) : row;
}

// Depth has no sRGB form; an unknown mode gives row 0, the same answer as mode 0.
int TranslateTablesGLES::GetDepthFormat(int depthMode) const {
  return static_cast<int>(Lookup(depthFormatRow, depthMode, 0u));
}

// The way back from a GL internal format to a row number, using no member table. It is not an
// exact inverse, because several rows can share an internal format: GL_RGB8 stands in rows 1 and 5
// and gives 1, and GL_RGBA4 stands in rows 17 and 18 and gives 17.
int TranslateTablesGLES::GetFormatFromInternalFormat(uint32_t internalFormat) {
  switch (internalFormat) {
    case GL_RGB8: return 1;
    case GL_SRGB8: return 2;
    // Row 4 holds one or the other, depending on whether sized formats are in use, so both lead
    // back to it.
    case GL_SRGB_ALPHA_EXT: case GL_SRGB8_ALPHA8: return 4;
    case GL_BGRA8_EXT: return 7;
    case GL_RGB10_A2: return 11;
    case GL_ALPHA: case GL_ALPHA8: return 13;
    case GL_ALPHA16: return 14;
    case GL_RGB565: return 15;
    case GL_RGB5_A1: return 16;
    case GL_RGBA4: return 17;
    case GL_R16: case GL_R16F: return 19;
    case GL_RG16F: return 20;
    case GL_RGBA16F: return 21;
    case GL_R32F: return 22;
    case GL_RG32F: return 23;
    case GL_RGB32F: return 24;
    case GL_RGBA32F: return 25;
    // The two possible contents of row 29, with and without the NV nonlinear depth format. The
    // 24-bit row also gives 29 when it has fallen back to 16 bits.
    case GL_DEPTH_COMPONENT16: case GL_DEPTH_COMPONENT16_NONLINEAR_NV: return 29;
    case GL_DEPTH_COMPONENT24: case GL_DEPTH24_STENCIL8: return 30;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: return 33;
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT: return 34;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: return 35;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT: return 36;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: return 37;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT: return 38;
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG: return 39;
    case GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT: return 40;
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG: return 41;
    case GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT: return 42;
    case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG: return 43;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT: return 44;
    case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG: return 45;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT: return 46;
    case GL_ATC_RGB_AMD: return 47;
    case GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD: return 48;
    // Row 49 holds this format only at ES 2. At other levels it holds GL_COMPRESSED_RGB8_ETC2,
    // which gives 51 below.
    case GL_ETC1_RGB8_OES: return 49;
    case GL_COMPRESSED_RGB8_ETC2: return 51;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: return 53;
    case GL_COMPRESSED_RGBA8_ETC2_EAC: return 55;
    case GL_COMPRESSED_R11_EAC: return 57;
    case GL_COMPRESSED_SIGNED_R11_EAC: return 58;
    case GL_COMPRESSED_RG11_EAC: return 59;
    case GL_COMPRESSED_SIGNED_RG11_EAC: return 60;
    case GL_COMPRESSED_RGBA_ASTC_4x4_KHR: return 61;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR: return 62;
    case GL_COMPRESSED_RGBA_ASTC_5x5_KHR: return 63;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR: return 64;
    case GL_COMPRESSED_RGBA_ASTC_6x6_KHR: return 65;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR: return 66;
    case GL_COMPRESSED_RGBA_ASTC_8x8_KHR: return 67;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR: return 68;
    case GL_COMPRESSED_RGBA_ASTC_10x10_KHR: return 69;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR: return 70;
    case GL_COMPRESSED_RGBA_ASTC_12x12_KHR: return 71;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR: return 72;
    // GL_RGBA8 has no case of its own and arrives here, as does every unlisted format. A result of
    // 3 therefore does not prove that the format was recognised.
    default: return 3;
  }
}
