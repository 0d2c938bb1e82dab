/*
 * Works out what the current OpenGL or OpenGL ES context can do and records it in GraphicsCaps,
 * which starts from a requested level number. InitGLESCaps first lowers that level to what the
 * driver's version offers, then derives each capability from the level, the extension list, driver
 * limits and the renderer name; later rules read fields set by earlier ones, so their order
 * matters. The small Has... functions hold rules that take the level or the clamp flag as
 * arguments. ProbeRenderTextureFormats reads fields InitGLESCaps has filled, so it must run
 * afterwards, and it tests render texture formats by building real framebuffers. Both need a
 * current GL context.
 */
#include "Runtime/GfxDevice/GLES/CapsGLES.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Jobs/PhysicalMemory.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Levels order the API versions: 1 is ES 2.0, 2 to 4 are ES 3.x and 6 to 13 are desktop core.
// Level 5 belongs to none of these groups, so a rule built only from these tests is false for it.
bool Core(int level) { return level >= 6 && level <= 13; }
bool ES3(int level) { return level >= 2 && level <= 4; }
bool ES31(int level) { return level >= 3 && level <= 4; }
bool ESLevel(int level) { return level >= 1 && level <= 4; }
// Desktop version N.M and above: level 8 is 4.0, each minor one more.
bool CoreAtLeast(int level, int major, int minor) {
  // Version 4.3 needs level 8 + 3 = 11 and 3.3 needs 7; anything lower needs 6, the first core
  // level. The Core test on the next line keeps ES levels from passing.
  const int needed = major == 4 ? 8 + minor : (major == 3 && minor >= 3 ? 7 : 6);
  return Core(level) && level >= needed;
}

// Carries the clamp decision so that the rules need not repeat it. Under the clamp Ext is false
// without asking the driver, leaving the feature to the level alone, while Any still believes the
// extension list. Swapping one for the other in a rule therefore changes what a clamped run
// reports.
struct Extensions {
  const ApiLayerGLES& api;
  bool clamped;
  // Either name, consulted only when not clamped.
  bool Ext(std::initializer_list<const char*> names) const { return !clamped && Any(names); }
  // Either name, consulted even when clamped.
  bool Any(std::initializer_list<const char*> names) const {
    for (const char* name : names)
      if (api.HasExtension(name)) return true;
    return false;
  }
};

// Splits the text at newlines and long lines again into pieces, each printed with its own newline.
// A line of 2500 characters comes out as 1023, 1023 and 454. An empty line prints nothing, because
// the inner loop does not run for length 0.
void PrintLines(const char* text) {
  // The console takes at most 1023 characters of one line at a time.
  const char* line = text;
  while (*line != '\0') {
    const char* end = std::strchr(line, '\n');
    size_t length = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
    const char* piece = line;
    while (length > 0) {
      const size_t chunk = length < 1023 ? length : 1023;
      ConsolePrintf("%.*s\n", static_cast<int>(chunk), piece);
      piece += chunk;
      length -= chunk;
    }
    // The last line has no newline behind it, so there is no next start to move to.
    if (end == nullptr) break;
    line = end + 1;
  }
}

}  // namespace

// Finds the name as a whole word in a blank-separated list. A plain substring search would report
// GL_EXT_texture_rg when the list only has GL_EXT_texture_rgb. A null list, null name or empty
// name gives false.
bool ExtensionListHasWord(const char* list, const char* name) {
  if (list == nullptr || name == nullptr) return false;
  const size_t length = std::strlen(name);
  // A name with a blank in it is never one word of the list, though its text may stand there.
  if (length == 0 || std::strchr(name, ' ') != nullptr) return false;
  // After a rejected match the search resumes one character further on, so a longer word that
  // merely contains the name does not hide the real one later. The name is not empty, so a match
  // never sits on the terminator and the step stays inside the string.
  for (const char* at = list; (at = std::strstr(at, name)) != nullptr; ++at) {
    // The first comparison guards at[-1], which would read before the list for a match at its very
    // start.
    const bool startsWord = at == list || at[-1] == ' ';
    const bool endsWord = at[length] == ' ' || at[length] == '\0';
    if (startsWord && endsWord) return true;
  }
  return false;
}

// Cuts a version string into at most four words, skipping runs of blanks. The words are views into
// the argument, so the caller's text must outlive the result.
GLVersionWords SplitGLVersionString(std::string_view version) {
  GLVersionWords split;
  size_t at = 0;
  while (split.count < 4) {
    while (at < version.size() && version[at] == ' ') ++at;
    if (at >= version.size()) break;
    // The fourth word takes everything that is left, blanks included: "OpenGL ES 3.1 build 7 rc"
    // gives "OpenGL", "ES", "3.1" and "build 7 rc".
    if (split.count == 3) {
      split.words[split.count++] = version.substr(at);
      break;
    }
    const size_t end = version.find(' ', at);
    const size_t stop = end == std::string_view::npos ? version.size() : end;
    split.words[split.count++] = version.substr(at, stop - at);
    at = stop;
  }
  return split;
}

// Reads the ES major version and driver text from strings of the form "OpenGL ES N.M driver".
// Other strings keep the default major version and the driver text "n/a". A null version is
// treated as empty.
GLVersionInfo ParseGLVersionString(const char* version) {
  GLVersionInfo info;
  info.driverVersion = "n/a";
  const std::string_view text = version != nullptr ? version : "";
  const GLVersionWords split = SplitGLVersionString(text);
  if (split.count >= 3 && split.words[0] == "OpenGL" && split.words[1] == "ES") {
    // The view has no terminator of its own, so it is copied before atoi reads it; atoi stops at
    // the dot, turning "3.1" into 3.
    const EngineString third(split.words[2].data(), split.words[2].size());
    info.esMajorVersion = std::atoi(third.c_str());
    if (split.count == 4) info.driverVersion.assign(split.words[3].data(), split.words[3].size());
  }
  // The device version is made to start with "OpenGL" exactly once: "4.6.0 build" becomes "OpenGL
  // 4.6.0 build", while a string whose first word is already OpenGL is kept whole.
  if (split.count > 0 && split.words[0] == "OpenGL") {
    info.deviceVersion.assign(text.data(), text.size());
  } else {
    info.deviceVersion = "OpenGL ";
    info.deviceVersion.append(text.data(), text.size());
  }
  return info;
}

// Lowers a requested core level to the one matching the context's version, and never raises it.
// Level 13 on a 4.3 context becomes 8 + 3 = 11, and on 3.3 it becomes 7; level 9 on 4.6 stays 9.
// Levels up to 5 pass through, and a major version other than 3 or 4 limits the level only to 13.
int ClampGLLevel(int requested, int major, int minor) {
  if (requested <= 5) return requested;
  int offered;
  if (major == 4)
    offered = 8 + minor;
  else if (major == 3)
    offered = minor > 2 ? 7 : 6;
  else
    offered = 13;
  return requested < offered ? requested : offered;
}

// The result does not rise steadily with the level, since ES and core levels share one number
// line: level 4 gives 50 but level 6 gives 40. Levels 1 and 5 fall through to 30.
int ShaderLevelForGLLevel(int level) {
  if (level >= 11 && level <= 13) return 50;
  if (level >= 9 && level <= 10) return 41;
  if (level >= 6 && level <= 8) return 40;
  if (level >= 3 && level <= 4) return 50;
  if (level == 2) return 40;
  return 30;
}

// Core and ES 3 levels have one- and two-channel textures built in, so they pass even when
// clamped; only the remaining levels depend on an extension.
bool HasRGTextures(const ApiLayerGLES& api, int level, bool forceClamped) {
  if (Core(level) || ES3(level)) return true;
  if (forceClamped) return false;
  return api.HasExtension("GL_EXT_texture_rg") || api.HasExtension("GL_ARB_texture_rg");
}

bool HasMultisampledRenderToTexture(const ApiLayerGLES& api, bool forceClamped) {
  if (forceClamped) return false;
  return api.HasExtension("GL_EXT_multisampled_render_to_texture") ||
         api.HasExtension("GL_IMG_multisampled_render_to_texture");
}

bool HasS3TCCompression(const ApiLayerGLES& api, bool forceClamped) {
  if (forceClamped) return false;
  return api.HasExtension("GL_EXT_texture_compression_s3tc") || api.HasExtension("WEBGL_compressed_texture_s3tc") ||
         api.HasExtension("WEBKIT_WEBGL_compressed_texture_s3tc");
}

// Texture storage is built in from desktop 4.2 (level 10) and ES 3.0 on; other levels need an
// extension. The level 1 case reads caps.gles.esMajorVersion, which must be filled in before the
// call.
bool HasTextureStorage(const ApiLayerGLES& api, const GraphicsCaps& caps, int level, bool forceClamped) {
  if (level >= 10 && level <= 13) return true;
  if (ES3(level)) return true;
  if (forceClamped) return false;
  if (api.HasExtension("GL_ARB_texture_storage")) return true;
  if (!api.HasExtension("GL_EXT_texture_storage")) return false;
  // At level 1 the EXT extension alone is not enough: without GL_APPLE_texture_max_level, the
  // driver must also report an ES major version above 2, as when an ES 3 driver serves a level 1
  // request.
  if (level == 1 && !api.HasExtension("GL_APPLE_texture_max_level")) return caps.gles.esMajorVersion > 2;
  return true;
}

// Takes no clamp flag, so at level 1 the extensions count even in a clamped run. The two NV
// extensions count only as a pair.
bool HasDrawBuffers(const ApiLayerGLES& api, int level) {
  if (ES3(level) || Core(level)) return true;
  if (level == 5) return false;
  return api.HasExtension("WEBGL_draw_buffers") ||
         (api.HasExtension("GL_NV_draw_buffers") && api.HasExtension("GL_NV_fbo_color_attachments"));
}

// The level is both input and output: the caller gets back the possibly lowered value, which is
// also the one stored in caps.
void InitGLESCaps(ApiLayerGLES& api, GraphicsCaps& caps, int& level) {
  GraphicsCapsGLES& g = caps.gles;
  // 1. Version and level clamp.
  if (level == 1) {
    // ES 2.0 has no GL_MAJOR_VERSION or GL_MINOR_VERSION query, so the version is set by hand.
    g.glMajorVersion = 2, g.glMinorVersion = 0;
  } else {
    g.glMajorVersion = api.GetInteger(GL_MAJOR_VERSION);
    g.glMinorVersion = api.GetInteger(GL_MINOR_VERSION);
    level = ClampGLLevel(level, g.glMajorVersion, g.glMinorVersion);
  }
  caps.glMajorVersion = g.glMajorVersion;
  caps.glMinorVersion = g.glMinorVersion;
  // Stored after the clamp, as are the flags below, so that every later rule sees the level
  // actually in use.
  g.level = level;
  caps.glLevel = level;
  const bool core = Core(level), es3 = ES3(level), es31 = ES31(level), es2 = level == 1;

  // 2.
  caps.shaderLevel = ShaderLevelForGLLevel(level);
  caps.alwaysNeededVertexChannels = 134;
  caps.graphicsDeviceID = 0;

  // 3. Strings.
  auto text = [&](int index) { const char* s = api.GetString(index); return s != nullptr ? s : ""; };
  // The helper turns a null driver string into an empty one, so the strings can be searched and
  // printed below without a check.
  caps.vendorString = text(0);
  caps.rendererString = text(1);
  caps.versionString = text(2);
  // Must be read before the Extensions helper is built, because the helper keeps its own copy of
  // the flag.
  g.forceClamped = HasCommandLineArgument("force-clamped");
  const GLVersionInfo version = ParseGLVersionString(caps.versionString.c_str());
  g.esMajorVersion = version.esMajorVersion;
  caps.driverVersionString = version.driverVersion;
  caps.fullVersionString = version.deviceVersion;
  const Extensions x{api, g.forceClamped};
  const bool clamped = g.forceClamped;

  // 4.
  caps.noRenderTargetFlip = true;
  // Recognizes a 5-6-5 back buffer on levels outside core. The format is set back to 0 first, so a
  // repeated call carries nothing over from the one before.
  auto readBackbufferFormat = [&] {
    g.backbufferRenderTextureFormat = 0;
    if (!core) {
      const GLFramebufferBits bits = api.QueryFramebufferBits();
      if (bits.red == 5 && bits.green == 6 && bits.blue == 5) g.backbufferRenderTextureFormat = 4;
    }
  };
  readBackbufferFormat();

  // 5. Vendors.
  const char* renderer = caps.rendererString.c_str();
  const char* vendor = caps.vendorString.c_str();
  auto in = [](const char* haystack, const char* needle) { return std::strstr(haystack, needle) != nullptr; };
  g.isPowerVR = in(renderer, "PowerVR");
  g.isMali = in(renderer, "Mali");
  g.isAdreno = in(renderer, "Adreno");
  g.isTegra = in(renderer, "Tegra");
  g.isIntel = in(renderer, "Intel");
  g.isAMD = in(renderer, "AMD") || in(renderer, "ATI");
  g.isVivante = in(vendor, "Vivante");
  g.isNVIDIA = in(vendor, "NVIDIA");
  caps.hasScissoredClear = false;
  g.isPowerVR = true;  // every device of this build takes the PowerVR paths
  caps.hasDeferredBackEndSupport = true;
  g.adrenoWorkarounds = g.isAdreno;
  // With isPowerVR forced on above, this is true on every device.
  g.powerVROrMaliWorkarounds = g.isPowerVR || g.isMali;
  g.supportsMipRendering = true;

  // 6.
  const int32_t memory = GetPhysicalMemoryMB();
  int64_t power = 1;
  while (power < memory) power <<= 1;
  caps.videoMemoryMB = static_cast<float>(power / 4);

  // 7. Capability rules.
  GLint value = 0;
  caps.hasStereo = false;
  if (core) caps.hasStereo = api.GetInteger(GL_STEREO) == 1;
  g.hasDebugOutput = false;
  g.hasDebugLabel = x.Any({"GL_EXT_debug_label"});
  g.hasNVDepthNonlinear = x.Ext({"GL_NV_depth_nonlinear"});
  g.hasNVCoverageSample = x.Ext({"GL_NV_coverage_sample"});
  // Where the level does not include compute shaders, all three extensions are needed together,
  // since a kernel also needs image access and storage buffers.
  caps.supportsComputeShaders = CoreAtLeast(level, 4, 3) || es31 ||
                                (x.Ext({"GL_ARB_compute_shader"}) && x.Ext({"GL_ARB_shader_image_load_store"}) &&
                                 x.Ext({"GL_ARB_shader_storage_buffer_object"}));
  if (caps.supportsComputeShaders) {
    value = api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS);
    // The driver's limits are capped at 24 and 8. Both fields are left untouched when compute
    // shaders are not supported.
    g.maxShaderStorageBindings = value < 24 ? value : 24;
    value = api.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS);
    g.maxAtomicCounterBindings = value < 8 ? value : 8;
  }
  g.hasDrawIndirect = CoreAtLeast(level, 4, 0) || es31 || x.Ext({"GL_ARB_draw_indirect"});
  g.hasBaseVertex = core || x.Ext({"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex",
                                   "GL_ARB_draw_elements_base_vertex"});
  g.hasMultiDrawIndirect = CoreAtLeast(level, 4, 3) || x.Ext({"GL_EXT_multi_draw_indirect", "GL_ARB_multi_draw_indirect"});
  caps.hasInstancing = core || es3 || x.Ext({"GL_NV_draw_instanced", "GL_EXT_draw_instanced", "GL_ARB_draw_instanced"});

  ConsolePrintf("Renderer: %s\n", caps.rendererString.c_str());
  ConsolePrintf("Vendor:   %s\n", caps.vendorString.c_str());
  ConsolePrintf("Version:  %s\n", caps.versionString.c_str());
  ConsolePrintf("GLES:     %d\n", g.esMajorVersion);
  const EngineString extensions = api.GetExtensionString();
  if (extensions.empty())
    ConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");
  else
    PrintLines(extensions.c_str());

  g.hasDirectStateAccess = level == 13 || x.Ext({"GL_ARB_direct_state_access"});
  // Looks at the context's real version, not the clamped level: 4.5 gives 45 and passes even if a
  // lower level was requested, while ES 3.2 gives 32 and does not.
  g.amdBlitWorkaround = g.glMajorVersion * 10 + g.glMinorVersion >= 45 && g.isAMD;
  // The conditional applies to the whole chain of ors: 2 if any of them holds, otherwise 1.
  g.bufferCopyMode = core || es3 || x.Ext({"GL_ARB_copy_buffer"}) ? 2 : 1;
  caps.hasMultiSampleAutoResolve =
      x.Ext({"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture"});
  caps.hasMultiSample = es3 || core || caps.hasMultiSampleAutoResolve ||
                        x.Ext({"GL_ARB_framebuffer_object", "GL_APPLE_framebuffer_multisample"}) ||
                        (x.Ext({"GL_NV_framebuffer_multisample"}) && x.Ext({"GL_NV_framebuffer_blit"}));
  g.maxSamples = 1;
  if (caps.hasMultiSample || caps.hasMultiSampleAutoResolve) {
    // The IMG extension defines its own enumerator for the sample limit, so the query follows
    // whichever extension is listed.
    g.maxSamples = api.GetInteger(x.Any({"GL_IMG_multisampled_render_to_texture"}) ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
    // A limit of 0 withdraws both multisampling flags, whatever the level or extensions promised,
    // and leaves one sample.
    if (g.maxSamples == 0) {
      caps.hasMultiSample = caps.hasMultiSampleAutoResolve = false;
      g.maxSamples = 1;
    }
  }
  g.hasSRGB = core || es3 || x.Ext({"GL_EXT_sRGB", "GL_EXT_texture_sRGB"});
  g.hasSRGBDecode = x.Ext({"GL_EXT_texture_sRGB_decode"});
  g.hasSRGBS3TC = core ? HasS3TCCompression(api, clamped) : x.Any({"GL_NV_sRGB_formats"});
  g.hasPVRTCSRGB = ESLevel(level) && x.Any({"GL_EXT_pvrtc_sRGB"});
  caps.hasMipLevelBias = core;
  caps.hasMipMaxLevel = es2 ? x.Any({"GL_APPLE_texture_max_level"}) : true;
  g.isNotES2 = level != 1;
  caps.npotSupport = core || es3 || x.Ext({"GL_OES_texture_npot", "GL_ARB_texture_non_power_of_two"}) ? 2 : 1;
  g.hasTextureStorage = HasTextureStorage(api, caps, level, clamped);
  g.hasMultisampleTextures = core || es31 || x.Ext({"GL_ARB_texture_multisample"});
  caps.hasSparseTextures = x.Ext({"GL_ARB_sparse_texture", "GL_EXT_sparse_texture"}) ? 1 : 0;
  g.hasES2TextureStorage = es2 && HasTextureStorage(api, caps, 1, clamped);
  // The renderer names come first because they must override what the level would grant. The
  // result matters again further down: texture format 9 needs the value 2, and format 14 needs
  // anything but 0.
  if (in(renderer, "Radeon HD 2") || in(renderer, "Radeon HD 3") || in(renderer, "Radeon HD 4"))
    g.swizzleSupport = 0;
  else if (es3 || (level >= 7 && level <= 13))
    g.swizzleSupport = 2;
  else if (level == 6)
    g.swizzleSupport = 1;
  else if (x.Ext({"GL_ARB_texture_swizzle", "GL_EXT_texture_swizzle"}))
    g.swizzleSupport = 2;
  else if (x.Ext({"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888", "GL_IMG_texture_format_BGRA8888"}))
    g.swizzleSupport = 1;
  else
    g.swizzleSupport = 0;
  g.isNotCore = !core;
  caps.supports3DTextures = es2 ? x.Any({"GL_OES_texture_3D"}) : true;
  g.hasHalfFloatLinear = es2 ? x.Any({"GL_OES_texture_half_float_linear", "GL_ARB_texture_float"}) : true;
  g.hasFloatLinear = core || x.Any({"GL_OES_texture_float_linear", "GL_ARB_texture_float"});
  g.isNotES = !ESLevel(level);
  g.isDesktopContext = core || HasCommandLineArgument("force-desktop-glcontext");
  g.hasStencilTexturing = CoreAtLeast(level, 4, 3) || es31 || x.Ext({"GL_ARB_stencil_texturing"});
  g.hasSamplerObjects = (level >= 7 && level <= 13) || es3 || x.Ext({"GL_ARB_sampler_objects"});
  g.hasInternalFormatQuery2 = CoreAtLeast(level, 4, 3) || x.Ext({"GL_ARB_internalformat_query2"});
  value = api.GetInteger(GL_MAX_TEXTURE_IMAGE_UNITS);
  caps.maxTexUnits = value < 32 ? value : 32;
  g.hasVertexTextures = api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0 ? 1 : 0;
  caps.maxTextureSize = api.GetInteger(GL_MAX_TEXTURE_SIZE);
  caps.maxCubeMapSize = api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
  // Starts from 1 because the limit may be queried only with the extension present; without it,
  // hasAnisoFilter ends up false.
  caps.maxAnisotropy = 1;
  if (x.Ext({"GL_EXT_texture_filter_anisotropic", "WEBKIT_EXT_texture_filter_anisotropic"}))
    caps.maxAnisotropy = api.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
  caps.hasAnisoFilter = caps.maxAnisotropy > 1;
  caps.supportsRenderTextures = caps.countsMipMemory = caps.supportsRenderToCubemap = true;
  caps.supports3DRandomWrite = caps.supports3DTextures && caps.supportsComputeShaders;
  if (es3 || core)
    caps.supportsDepthCubemap = true;
  else if (es2)
    caps.supportsDepthCubemap = !g.isAdreno || x.Any({"GL_OES_depth_texture_cube_map"});
  else
    caps.supportsDepthCubemap = false;
  caps.hasNativeDepthTexture = es2 ? x.Any({"GL_OES_depth_texture", "GL_GOOGLE_depth_texture", "WEBGL_depth_texture",
                                           "GL_WEBGL_depth_texture", "GL_ARB_depth_texture"})
                                   : true;
  if (es3 || core)
    g.hasPackedDepthStencil = true;
  else if (es2)
    g.hasPackedDepthStencil = x.Any({"GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"});
  else
    g.hasPackedDepthStencil = false;
  // Combines three results from just above, so it has to stay below them.
  caps.hasStencilInDepthTexture = caps.hasNativeDepthTexture && caps.supportsDepthCubemap && g.hasPackedDepthStencil;
  caps.hasTwoSidedStencil = caps.hasStencil = true;
  g.hasInvalidateFramebuffer = CoreAtLeast(level, 4, 3) || es3 ||
                               x.Ext({"GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer"});
  g.hasFramebufferBlit = core || es3 || (x.Ext({"GL_NV_framebuffer_blit"}) && x.Ext({"GL_NV_read_buffer"})) ||
                         x.Ext({"GL_ARB_framebuffer_blit"});
  g.hasMultisampleBlit = g.hasFramebufferBlit || x.Any({"GL_APPLE_framebuffer_multisample"});
  g.hasMultisampleBlitScaled = x.Ext({"GL_EXT_framebuffer_multisample_blit_scaled"});
  g.needsCoreProfileWorkaround = core && (!x.Any({"GL_ARB_ES2_compatibility"}) || g.isIntel || g.isAMD);
  g.hasDrawBuffers = HasDrawBuffers(api, level);
  g.hasDepth24 = es2 ? x.Any({"GL_OES_depth24"}) : true;
  caps.beyondES2 = level != 1;
  if (g.hasDrawBuffers) {
    // The attachment limit is held between 1 and 8, so a query that returns 0 still leaves one
    // render target.
    value = api.GetInteger(GL_MAX_COLOR_ATTACHMENTS);
    caps.maxMRTs = value < 1 ? 1 : (value > 8 ? 8 : value);
  } else {
    caps.maxMRTs = 1;
  }
  caps.npotRenderTextureSupport = caps.npotSupport;
  caps.isGLES2 = g.level == 1;
  caps.isCoreLevel = core;
  if (ESLevel(level))
    g.canQueryReadFormat = true;
  else if (CoreAtLeast(level, 4, 1) || x.Ext({"GL_ARB_ES2_compatibility"}))
    g.canQueryReadFormat = !g.isIntel;
  else
    g.canQueryReadFormat = false;
  g.hasSRGBWriteControl = core || x.Ext({"GL_EXT_sRGB_write_control", "GL_ARB_framebuffer_sRGB"});
  g.readFramebufferTarget = g.hasMultisampleBlit && g.isVivante ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
  caps.hasSRGBReadWrite = false;
  g.hasES2Compatibility = CoreAtLeast(level, 4, 1) || ESLevel(level) || x.Ext({"GL_ARB_ES2_compatibility"});
  caps.maxRenderTextureSize = api.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
  caps.hasShadowSamplers = caps.hasNativeShadowMap = es2 ? x.Any({"GL_EXT_shadow_samplers"}) : true;
  g.hasMapBuffer = core || x.Ext({"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"});
  g.hasMapBufferRange = core || es3 || x.Ext({"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"});
  g.hasCopyBuffer = core || es3 || x.Ext({"GL_ARB_copy_buffer"});
  caps.supportsFloat16VertexComponents = core || es3 || x.Ext({"GL_OES_vertex_half_float"});
  g.hasVertexArrayObjects = core || es31;
  g.hasIndirectParameters = x.Ext({"GL_ARB_indirect_parameters"});
  g.hasQueryBufferObject = level >= 12 && level <= 13 ? true : x.Ext({"GL_ARB_query_buffer_object", "GL_AMD_query_buffer_object"});
  g.hasClearBufferObject = (level >= 12 && level <= 13) || x.Ext({"GL_ARB_clear_buffer_object"});
  g.hasES3Compatibility = core && x.Any({"GL_ARB_ES3_compatibility"});
  g.hasES31Compatibility = core && x.Any({"GL_ARB_ES3_1_compatibility"});
  // ES 2.0 makes high precision optional in fragment shaders, and a driver without it reports zero
  // for both the range and the precision. If the entry point is missing, the other branch gives
  // false for level 1 and true for the rest.
  if (es2 && api.gl.GetShaderPrecisionFormat != nullptr) {
    GLint range[2] = {0, 0}, precision = 0;
    api.gl.GetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
    g.hasFragmentHighPrecision = range[0] != 0 || range[1] != 0 || precision != 0;
  } else {
    g.hasFragmentHighPrecision = !es2;
  }
  caps.isGLES = ESLevel(level);
  caps.hasShaderTextureLod = g.hasShaderTextureLod = es2 ? x.Any({"GL_EXT_shader_texture_lod"}) : true;
  g.hasSyncObjects = g.enableProgramPointSize = core || es3;
  g.vivanteWorkarounds = g.isVivante;
  g.hasTextureMaxLevel = es2 ? x.Any({"GL_APPLE_texture_max_level"}) : true;
  caps.platformNameCount = 0;
  for (const char*& name : caps.platformNames) name = nullptr;
  // At most one keyword is stored, with its trailing blank as part of the text. Level 5 gets none
  // and leaves the count at 0.
  const char* keyword = core ? "glcore " : es2 ? "gles " : es3 ? "gles3 " : nullptr;
  if (keyword != nullptr) caps.platformNames[caps.platformNameCount++] = keyword;
  // Level 4 keeps these extensions even in a clamped run. The rules using this flag therefore call
  // Any; Ext would refuse them under the clamp.
  const bool extensionPack = level == 4 || !clamped;
  g.hasGeometryShaders = core || (extensionPack && x.Any({"GL_ARB_geometry_shader4", "GL_OES_geometry_shader",
                                                          "GL_EXT_geometry_shader"}));
  g.hasTessellationShaders =
      CoreAtLeast(level, 4, 0) ||
      (extensionPack && x.Any({"GL_ARB_tessellation_shader", "GL_OES_tessellation_shader", "GL_EXT_tessellation_shader"}));
  // Level 1 gets no transform feedback buffers and desktop 4.0 and up gets the driver's limit, at
  // most 4. The other core and ES 3 levels get one. GPU skinning below follows from a count above
  // 0.
  if (es2) {
    g.transformFeedbackBufferCount = 0;
  } else if (CoreAtLeast(level, 4, 0)) {
    value = api.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS);
    g.transformFeedbackBufferCount = value < 4 ? value : 4;
  } else {
    g.transformFeedbackBufferCount = core || es3 ? 1 : 0;
  }
  caps.hasGPUSkinning = g.transformFeedbackBufferCount > 0;
  g.maxVertexUniformComponents =
      es2 ? api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4 : api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
  g.hasBufferStorage = (level >= 12 && level <= 13) || x.Ext({"GL_ARB_buffer_storage", "GL_EXT_buffer_storage"});
  g.hasUniformBuffers = core || es3 || x.Ext({"GL_ARB_uniform_buffer_object"});
  if (g.hasUniformBuffers) {
    // Both limits are written only when uniform buffers exist; otherwise the fields keep their
    // previous values.
    g.maxUniformBlockSize = api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
    value = api.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS);
    g.maxUniformBufferBindings = value < 64 ? value : 64;
  }
  g.useUniformBuffersForSkinning = g.hasUniformBuffers && !g.isAdreno;
  value = api.GetInteger(GL_MAX_VERTEX_ATTRIBS);
  g.maxVertexAttributes = value < 11 ? value : 11;
  g.maliWorkarounds = g.isMali;
  caps.hasBlendFactorsColor = caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = true;
  caps.hasBlendMinMax = es2 ? x.Any({"GL_EXT_blend_minmax"}) : true;
  caps.hasBlendAdvanced = extensionPack && x.Any({"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"});
  caps.hasBlendAdvancedCoherent =
      x.Ext({"GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent"});
  g.hasPolygonMode = core;
  caps.hasTimerQuery = (level >= 7 && level <= 13) ||
                       x.Ext({"GL_ARB_timer_query", "GL_NV_timer_query", "GL_EXT_disjoint_timer_query", "GL_INTEL_timer_query"});
  g.hasDisjointTimerQuery = x.Ext({"GL_EXT_disjoint_timer_query"});
  readBackbufferFormat();

  // 8. Texture formats.
  const bool pvrtc = x.Ext({"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc"});
  const bool atc = x.Ext({"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc", "WEBGL_compressed_texture_atc"});
  const bool astc = extensionPack && x.Any({"GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr"});
  // The AMD test stands before all the others, so neither level nor extension can turn these
  // formats on there.
  const bool es3Formats = !g.isAMD && ((level >= 11 && level <= 13) || es3 ||
                                       x.Ext({"GL_ARB_ES3_compatibility", "WEBGL_compressed_texture_es3"}));
  const bool rg = HasRGTextures(api, level, clamped);
  const bool floats = core || es3 || x.Ext({"GL_OES_texture_float", "GL_ARB_texture_float"});
  const bool halfs = core || es3 || x.Ext({"GL_OES_texture_half_float", "GL_ARB_texture_float"});
  const bool norm16 = ESLevel(level) ? x.Any({"GL_EXT_texture_norm16"}) : true;
  caps.hasS3TC = HasS3TCCompression(api, clamped);
  // Only the entries assigned below are written; the rest of the table keeps what it held before.
  bool* formats = caps.supportsTextureFormat;
  formats[2] = formats[5] = formats[6] = false;
  formats[7] = true;
  formats[8] = core;
  formats[9] = norm16 && g.swizzleSupport == 2;
  // Full S3TC support covers this and the next two entries; without it, each can still be enabled
  // by an extension for that one format.
  formats[10] = !clamped && (caps.hasS3TC || x.Ext({"GL_EXT_texture_compression_dxt1", "GL_ANGLE_texture_compression_dxt1"}));
  formats[11] = !clamped && (caps.hasS3TC || x.Ext({"GL_CHROMIUM_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt3"}));
  formats[12] = !clamped && (caps.hasS3TC || x.Ext({"GL_CHROMIUM_texture_compression_dxt5", "GL_ANGLE_texture_compression_dxt5"}));
  formats[14] = g.swizzleSupport != 0;
  // Needs both the component type and the one- or two-channel layout, whereas entry 17 needs only
  // the half-float type.
  formats[15] = formats[16] = halfs && rg;
  formats[17] = halfs;
  formats[18] = formats[19] = floats && rg;
  formats[20] = floats;
  for (int f = 30; f <= 33; ++f) formats[f] = pvrtc;
  // ETC2 decoders also read ETC1 data, so the ES 3 formats are enough without an ETC1 extension.
  formats[34] = x.Ext({"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1"}) || es3Formats;
  formats[35] = formats[36] = atc;
  for (int f = 41; f <= 47; ++f) formats[f] = es3Formats;
  for (int f = 48; f <= 59; ++f) formats[f] = astc;

  // 9. Random-write formats.
  for (bool& format : caps.supportsRandomWriteFormat) format = false;
  if (caps.supportsComputeShaders) {
    for (int f : {0, 2, 11, 14, 17, 19}) caps.supportsRandomWriteFormat[f] = true;
    if (core)
      for (int f : {8, 12, 13, 15, 16, 18}) caps.supportsRandomWriteFormat[f] = true;
  }
}

// Attaches a small 16 by 16 texture of the format to a temporary framebuffer and asks the driver
// whether it is complete. A format whose table row is 0 fails before any GL object is made.
bool ProbeRenderTextureFormat(ApiLayerGLES& api, int renderTextureFormat) {
  const int row = api.Tables().GetRenderTextureFormat(renderTextureFormat, false);
  if (row == 0) return false;
  uint32_t texture = api.CreateTexture(kGLTexture2D, row, 1, 16, 16, 1);
  uint32_t framebuffer = api.GenFramebuffer();
  api.BindFramebuffer(0, framebuffer);
  api.gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const bool complete = api.CheckFramebuffer(framebuffer, false);
  // Both objects are unbound before they are deleted. The earlier bindings are not restored, so a
  // caller must not count on its framebuffer or its texture on unit 0 surviving the probe.
  api.BindFramebuffer(0, 0);
  api.BindTextureOnUnit(0, 0, kGLTexture2D);
  api.DeleteTexture(texture);
  api.DeleteFramebuffer(framebuffer, 0);
  return complete;
}

// Fills the render texture table from the level, clamp flag, depth texture and shadow map results
// already stored in caps.
void ProbeRenderTextureFormats(ApiLayerGLES& api, GraphicsCaps& caps) {
  const GraphicsCapsGLES& g = caps.gles;
  const int level = g.level;
  const bool core = Core(level), es3 = ES3(level), es2 = level == 1;
  const Extensions x{api, g.forceClamped};
  const bool rg = HasRGTextures(api, level, g.forceClamped);
  const bool floatRT = core || es3 || x.Ext({"GL_EXT_color_buffer_float", "GL_ARB_texture_float", "WEBGL_color_buffer_float"});
  const bool halfRT = core || es3 || x.Ext({"GL_EXT_color_buffer_half_float", "GL_ARB_texture_float"});
  const bool rgb10a2 = es2 ? x.Any({"GL_EXT_texture_type_2_10_10_10_REV"}) : true;
  bool* rt = caps.supportsRenderTextureFormat;
  auto probe = [&](int format) { return ProbeRenderTextureFormat(api, format); };
  // Entries 0, 1, 3, 16 and 10 are settled without a probe, while 4, 5 and 6 rest on the probe
  // alone.
  rt[0] = true;
  rt[1] = caps.hasNativeDepthTexture;
  rt[3] = caps.hasNativeShadowMap;
  rt[4] = probe(4);
  rt[5] = probe(5);
  rt[6] = probe(6);
  // In this and the following rules the cheap conditions come first, so the probe creates its GL
  // objects only for formats that the level or extensions allow. A driver can still turn down an
  // allowed format by reporting the framebuffer incomplete.
  rt[14] = rg && floatRT && probe(14);
  rt[12] = rg && floatRT && probe(12);
  rt[11] = floatRT && probe(11);
  rt[15] = rg && halfRT && probe(15);
  rt[13] = rg && halfRT && probe(13);
  rt[2] = halfRT && probe(2);
  rt[8] = rgb10a2 && probe(8);
  rt[17] = !es2 && probe(17);
  rt[18] = !es2 && probe(18);
  rt[19] = !es2 && probe(19);
  rt[16] = rg;
  rt[10] = false;
}
