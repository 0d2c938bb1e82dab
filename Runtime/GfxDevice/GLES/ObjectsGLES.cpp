// The object wrappers of the API layer: textures, samplers, framebuffers, renderbuffers, buffers and
// vertex arrays. Each keeps the binding cache true: a wrapper that binds for its own work restores the
// previous binding, and a delete first unbinds the object wherever the cache has it bound.
#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Two values count as "no object": 0, and kGLNoName, which the texture, sampler, framebuffer,
// renderbuffer and buffer deletes write back into the caller's variable. That makes a second
// delete through the same variable do nothing.
bool IsName(uint32_t name) { return name != 0 && name != kGLNoName; }
const GraphicsCapsGLES& CapsGLES() { return GetGraphicsCaps().gles; }

// Counts the levels of a full mip chain by halving the largest edge until it reaches 1. A 16x16x1
// size goes 16, 8, 4, 2, 1 and gives 5; a size with no edge above 1 gives 1.
int MipCountForSize(int width, int height, int depth) {
  int largest = width > height ? width : height;
  if (depth > largest) largest = depth;
  int count = 1;
  while (largest > 1) {
    largest >>= 1;
    ++count;
  }
  return count;
}

// These numbers are compared with the same graphicsFormat that indexes Row(), so a change to the
// format numbering has to be carried into both lists. AllocateTextureStorage uses them to decide
// how small a mip level of these rows may get.
bool IsPVRTC2Row(int row) { return row == 39 || row == 40 || row == 43 || row == 44; }
bool IsPVRTC4Row(int row) { return row == 41 || row == 42 || row == 45 || row == 46; }

}  // namespace

// Compressed rows are left out of the substitution and keep their sized internal format at every
// level.
uint32_t ApiLayerGLES::InternalFormat(const GLFormatRow& row) const {
  // OpenGL ES 2.0 takes the pixel format where later levels take the sized internal format.
  return CapsGLES().level == 1 && (row.flags & kGLFormatCompressed) == 0 ? row.format : row.internalFormat;
}

// True only when the row carries both flags; a row with depth but no stencil gives false.
bool ApiLayerGLES::QueryFormatFlags34(int graphicsFormat) const {
  const uint32_t both = kGLFormatDepth | kGLFormatStencil;
  return (Row(graphicsFormat).flags & both) == both;
}
// Either of the two float flags is enough here, unlike the depth and stencil test, which needs
// both.
bool ApiLayerGLES::QueryFormatFlags56(int graphicsFormat) const {
  return (Row(graphicsFormat).flags & (kGLFormatFloat32 | kGLFormatFloat16)) != 0;
}
bool ApiLayerGLES::QueryFormatFlag7(int graphicsFormat) const {
  return (Row(graphicsFormat).flags & kGLFormatInteger) != 0;
}

uint32_t ApiLayerGLES::GenTexture() {
  GLuint name = 0;
  gl.GenTextures(1, &name);
  return name;
}

// The usable level count that AllocateTextureStorage returns is dropped here. A caller that needs
// it has to call GenTexture and AllocateTextureStorage itself.
uint32_t ApiLayerGLES::CreateTexture(int kind, int graphicsFormat, int mipCount, int width, int height, int depth) {
  const uint32_t name = GenTexture();
  AllocateTextureStorage(name, kind, graphicsFormat, mipCount, width, height, depth);
  return name;
}

// Reserves storage without pixel data and returns how many mip levels are usable, which can be
// fewer than mipCount. Rows flagged for it get immutable storage, other uncompressed rows get
// TexImage calls, and the remaining compressed rows get empty compressed images. The previous
// texture of the active unit is bound again on both return paths.
int ApiLayerGLES::AllocateTextureStorage(uint32_t texture, int kind, int graphicsFormat, int mipCount, int width,
                                         int height, int depth) {
  const GLFormatRow& row = Row(graphicsFormat);
  const GraphicsCaps& caps = GetGraphicsCaps();
  const GraphicsCapsGLES& g = caps.gles;
  int kept = mipCount;
  // Some block-compressed rows cannot use levels below a certain edge length, so the chain is cut
  // short. A single-level texture skips this and keeps its one level whatever its size.
  if (mipCount > 1) {
    int minimumEdge = 1;
    if (IsPVRTC2Row(graphicsFormat))
      minimumEdge = 16;
    else if (IsPVRTC4Row(graphicsFormat))
      minimumEdge = kind == kGLTexture2D ? 8 : 16;
    else if (row.flags & kGLFormatBlockLevelsOnly)
      minimumEdge = 4;
    const int smallest = MipCountForSize(minimumEdge, minimumEdge, kind == kGLTexture3D ? depth : 1);
    // Drops the levels smaller than minimumEdge. A 256x256 block-level row with 9 levels and a
    // minimum edge of 4 has smallest = 3, so 9 + 1 - 3 = 7 levels stay and the last one, 256 >> 6,
    // is 4 wide. A chain shorter than smallest keeps only level 0.
    kept = smallest <= mipCount ? mipCount + 1 - smallest : 1;
  }
  // With a settable maximum level the whole chain can be allocated, since the limit set further
  // down keeps sampling away from the dropped levels. Without one, only the kept levels may exist,
  // or sampling could reach the others.
  const int levels = g.hasTextureMaxLevel ? mipCount : kept;
  const GLenum target = m_Tables->TextureTarget(kind);
  const int unit = ActiveUnit() < kGLMaxTextureUnits ? ActiveUnit() : 0;
  // Texture and kind are both read before BindTexture changes the cache entry for this unit; the
  // restore needs the kind because each kind binds to its own GL target.
  const uint32_t previousTexture = m_Units[unit].texture;
  const int previousKind = static_cast<int>(m_Units[unit].kind);
  BindTexture(texture, kind);
  auto restore = [&] { BindTexture(previousTexture, previousKind); };

  // Immutable storage cannot be specified a second time; GL raises an error for it. A texture that
  // already has it is therefore left exactly as it is, and only the usable level count is worked
  // out for the caller.
  if (g.hasTextureStorage && gl.GetTexParameteriv != nullptr) {
    GLint immutable = 0;
    gl.GetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    if (immutable == 1) {
      restore();
      return kept;
    }
  }
  // GL's default minification filter expects mipmaps, which would leave a texture with a single
  // level incomplete. The filter is therefore chosen from mipCount before storage is made.
  gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
  gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // OpenGL ES 2.0 has no base level parameter, so setting it there would raise an error.
  if (g.isNotES2) gl.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // The limit is an index, not a count: 7 kept levels give a maximum level of 6.
  if (caps.hasMipMaxLevel) gl.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, kept - 1);

  if ((row.flags & kGLFormatTextureStorage) && gl.TexStorage2D != nullptr) {
    // For a cube map the 2D call is the right one: given the cube target, it allocates all six
    // faces at once.
    if (kind == kGLTexture3D && gl.TexStorage3D != nullptr)
      gl.TexStorage3D(target, levels, row.internalFormat, width, height, depth);
    else
      gl.TexStorage2D(target, levels, row.internalFormat, width, height);
  } else if ((row.flags & kGLFormatCompressed) == 0) {
    const GLint internalFormat = static_cast<GLint>(InternalFormat(row));
    if (kind == kGLTexture3D && gl.TexImage3D != nullptr) {
      gl.TexImage3D(target, 0, internalFormat, width, height, depth, 0, row.format, row.type, nullptr);
    } else if (kind == kGLTextureCube) {
      // TexImage2D does not accept the cube map target itself, so each face is declared on its
      // own. The six face enums are consecutive, which is what makes adding the index valid.
      for (int face = 0; face < 6; ++face)
        gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internalFormat, width, height, 0, row.format, row.type,
                      nullptr);
    } else {
      gl.TexImage2D(target, 0, internalFormat, width, height, 0, row.format, row.type, nullptr);
    }
    // Only level 0 has been declared so far. Generating mipmaps from it gives the smaller levels
    // their storage, so that they exist before any upload reaches them.
    if (mipCount > 1) gl.GenerateMipmap(target);
  } else {
    // Compressed rows without immutable storage: level 0 is declared empty; the uploads fill it.
    if (kind == kGLTextureCube) {
      for (int face = 0; face < 6; ++face)
        gl.CompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, row.internalFormat, width, height, 0, 0, nullptr);
    } else if (kind == kGLTexture2D) {
      gl.CompressedTexImage2D(target, 0, row.internalFormat, width, height, 0, 0, nullptr);
    }
    if (mipCount > 1) gl.GenerateMipmap(target);
  }
  // Reached by all three storage routes; the early return for immutable textures restores the
  // binding itself.
  restore();
  return kept;
}

// Works on the texture already bound to the kind's target, because no texture name is passed in.
// The tile size is written out even when the call fails, while firstTailLevel is written only on
// success. Pages of the levels before the tail stay uncommitted until CommitTexturePages is called
// for them.
bool ApiLayerGLES::AllocateSparseTexture(int kind, int graphicsFormat, int mipCount, int width, int height,
                                         int* tileWidth, int* tileHeight, int* firstTailLevel) {
  const GLFormatRow& row = Row(graphicsFormat);
  const GLenum target = m_Tables->TextureTarget(kind);
  GLint tileX = 0, tileY = 0;
  if (gl.GetInternalformativ != nullptr) {
    gl.GetInternalformativ(target, row.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &tileX);
    gl.GetInternalformativ(target, row.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &tileY);
  }
  *tileWidth = tileX;
  *tileHeight = tileY;
  // A tile size of 0 means that GL reported no page size or that the query entry point is absent.
  // The zero test avoids a division by zero and turns any non-empty size down. With 128-wide
  // tiles, a width of 1024 passes, while 1000 leaves a remainder of 104 and fails.
  const bool widthFits = tileX != 0 ? width % tileX == 0 : width == 0;
  const bool heightFits = tileY != 0 ? height % tileY == 0 : height == 0;
  if (!widthFits || !heightFits) {
    ORVEX_LOG_ERROR(FormatString("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                                 "%ix%i; trying to create texture of size %ix%i",
                                 tileX, tileY, width, height)
                        .c_str());
    return false;
  }
  // The sparse flag has to be set before the storage call, since GL does not let it change once
  // the storage is immutable.
  gl.TexParameteri(target, GL_TEXTURE_SPARSE_ARB, 1);
  gl.TexStorage2D(target, mipCount, row.internalFormat, width, height);
  GLint tail = 0;
  // The number of sparse levels is known only after storage exists. Levels are counted from 0, so
  // this count is also the index of the first level in the mip tail.
  gl.GetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_ARB, &tail);
  *firstTailLevel = tail;
  // The tail is committed as a unit: committing its first level backs all the smaller ones too. If
  // the chain ends before the tail, there is nothing to commit.
  if (mipCount > tail && gl.TexPageCommitment != nullptr) {
    // The shift binds tighter than the comparison, so this is the level's width clamped to at
    // least 1. Width 1024 with tail 3 gives 128; width 4 with tail 3 shifts down to 0 and becomes
    // 1.
    const int w = width >> tail > 1 ? width >> tail : 1;
    const int h = height >> tail > 1 ? height >> tail : 1;
    gl.TexPageCommitment(target, tail, 0, 0, 0, w, h, 1, GL_TRUE);
  }
  return true;
}

// Applies to the texture currently bound to the kind's target, so the caller binds it first.
// Without the entry point the request is silently dropped.
void ApiLayerGLES::CommitTexturePages(int kind, int level, int x, int y, int z, int width, int height, int depth,
                                      bool commit) {
  if (gl.TexPageCommitment == nullptr) return;
  gl.TexPageCommitment(m_Tables->TextureTarget(kind), level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// Replaces one whole level. A face of -1 addresses the kind's own target, and 0 to 5 select a cube
// face. The size in bytes is used only for compressed rows; for the others GL works it out from
// the dimensions, format and type.
void ApiLayerGLES::UploadTextureLevel(uint32_t texture, int kind, int face, int graphicsFormat, int level, int width,
                                      int height, int depth, size_t size, const void* data) {
  const GLFormatRow& row = Row(graphicsFormat);
  const int unit = ActiveUnit() < kGLMaxTextureUnits ? ActiveUnit() : 0;
  const uint32_t previousTexture = m_Units[unit].texture;
  const int previousKind = static_cast<int>(m_Units[unit].kind);
  BindTexture(texture, kind);
  const GLenum target = face != -1 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : m_Tables->TextureTarget(kind);
  const bool compressed = (row.flags & kGLFormatCompressed) != 0;
  const GLsizei bytes = static_cast<GLsizei>(size);
  // Immutable storage may only be filled through the sub-image calls, as a TexImage call on it is
  // an error. Rows without that flag have the level redefined together with its data, so an
  // earlier allocation of the level is not needed.
  if (row.flags & kGLFormatTextureStorage) {
    if (compressed)
      gl.CompressedTexSubImage2D(target, level, 0, 0, width, height, row.internalFormat, bytes, data);
    else if (kind == kGLTexture3D)
      gl.TexSubImage3D(target, level, 0, 0, 0, width, height, depth, row.format, row.type, data);
    else
      gl.TexSubImage2D(target, level, 0, 0, width, height, row.format, row.type, data);
  } else {
    const GLint internalFormat = static_cast<GLint>(InternalFormat(row));
    if (compressed)
      gl.CompressedTexImage2D(target, level, row.internalFormat, width, height, 0, bytes, data);
    else if (kind == kGLTexture3D)
      gl.TexImage3D(target, level, internalFormat, width, height, depth, 0, row.format, row.type, data);
    else
      gl.TexImage2D(target, level, internalFormat, width, height, 0, row.format, row.type, data);
  }
  BindTexture(previousTexture, previousKind);
}

// Writes a rectangle or box into a level that must already be allocated, whichever route made it.
// There is no face parameter, so cube faces go through UploadTextureLevel.
void ApiLayerGLES::UploadTextureRegion(uint32_t texture, int kind, int graphicsFormat, int level, int x, int y, int z,
                                       int width, int height, int depth, size_t size, const void* data) {
  const GLFormatRow& row = Row(graphicsFormat);
  const int unit = ActiveUnit() < kGLMaxTextureUnits ? ActiveUnit() : 0;
  const uint32_t previousTexture = m_Units[unit].texture;
  const int previousKind = static_cast<int>(m_Units[unit].kind);
  BindTexture(texture, kind);
  const GLenum target = m_Tables->TextureTarget(kind);
  if (row.flags & kGLFormatCompressed)
    gl.CompressedTexSubImage2D(target, level, x, y, width, height, row.internalFormat, static_cast<GLsizei>(size), data);
  else if (kind == kGLTexture3D)
    gl.TexSubImage3D(target, level, x, y, z, width, height, depth, row.format, row.type, data);
  else
    gl.TexSubImage2D(target, level, x, y, width, height, row.format, row.type, data);
  BindTexture(previousTexture, previousKind);
}

// Rebuilds the smaller levels from the base level, so anything uploaded to them earlier is
// overwritten.
void ApiLayerGLES::GenerateMipmaps(uint32_t texture, int kind) {
  const int unit = ActiveUnit() < kGLMaxTextureUnits ? ActiveUnit() : 0;
  const uint32_t previousTexture = m_Units[unit].texture;
  const int previousKind = static_cast<int>(m_Units[unit].kind);
  BindTexture(texture, kind);
  gl.GenerateMipmap(m_Tables->TextureTarget(kind));
  BindTexture(previousTexture, previousKind);
}

// Sets parameters on whichever texture is bound to the kind's target on the active unit; the
// caller has to bind the right one first. One wrap mode serves all axes, and the R axis is touched
// only where 3D textures exist.
void ApiLayerGLES::SetTextureSampling(int kind, int filterMode, int wrapMode, int anisotropy, bool hasMipmaps,
                                      float mipBias, int shadowCompareMode, int sRGBDecodeMode) {
  const GraphicsCaps& caps = GetGraphicsCaps();
  const GLenum target = m_Tables->TextureTarget(kind);
  const GLint wrap = static_cast<GLint>(TranslateWrapMode(wrapMode));
  gl.TexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  gl.TexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  if (caps.supports3DTextures) gl.TexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
  gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(TranslateMagFilter(filterMode)));
  gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(TranslateMinFilter(filterMode, hasMipmaps)));
  // The request is capped at the device limit: 16 with a limit of 8 sends 8. Zero or less sends
  // nothing, so a value set on the texture earlier stays in force.
  if (anisotropy > 0 && caps.hasAnisoFilter)
    gl.TexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy < caps.maxAnisotropy ? anisotropy : caps.maxAnisotropy);
  if (caps.hasMipLevelBias) gl.TexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
  if (caps.hasShadowSamplers) {
    // Mode 0 turns on depth comparison with less-or-equal and mode 1 turns it off. Any other value
    // leaves the texture's comparison state as it was; the sRGB decode mode below follows the same
    // pattern.
    if (shadowCompareMode == 0) {
      gl.TexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      gl.TexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    } else if (shadowCompareMode == 1) {
      gl.TexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
  }
  if (caps.gles.hasSRGBDecode) {
    if (sRGBDecodeMode == 0)
      gl.TexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, GL_DECODE_EXT);
    else if (sRGBDecodeMode == 1)
      gl.TexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
  }
}

// Like SetTextureSampling, this changes the currently bound texture. It checks no capability, so
// the caller must know that swizzling is available.
void ApiLayerGLES::SetTextureSwizzle(int kind, int swizzle) {
  const GLenum target = m_Tables->TextureTarget(kind);
  const GLSwizzle& s = GetSwizzle(swizzle);
  gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_R, static_cast<GLint>(s.r));
  gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_G, static_cast<GLint>(s.g));
  gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_B, static_cast<GLint>(s.b));
  gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_A, static_cast<GLint>(s.a));
}

// Takes the name by reference and replaces it with kGLNoName, so the caller's variable cannot be
// used to delete again.
void ApiLayerGLES::DeleteTexture(uint32_t& texture) {
  if (!IsName(texture)) return;
  const int previousUnit = ActiveUnit();
  const int units = GetGraphicsCaps().maxTexUnits < kGLMaxTextureUnits ? GetGraphicsCaps().maxTexUnits : kGLMaxTextureUnits;
  for (int unit = 0; unit < units; ++unit) {
    if (m_Units[unit].texture != texture) continue;
    // BindTexture works on the active unit, so each unit holding the texture has to be made active
    // before its binding is cleared. The caller's unit is selected again after the loop.
    ActiveTexture(unit);
    BindTexture(0, static_cast<int>(m_Units[unit].kind));
  }
  if (previousUnit >= 0 && previousUnit < kGLMaxTextureUnits) ActiveTexture(previousUnit);
  gl.DeleteTextures(1, &texture);
  texture = kGLNoName;
}

// Unlike SetTextureSampling, this needs no binding, since sampler parameters are addressed by
// name. The minification filter is requested with the mipmap argument fixed at false.
uint32_t ApiLayerGLES::CreateSampler(int filterMode, int wrapMode, int anisotropy) {
  const GraphicsCaps& caps = GetGraphicsCaps();
  GLuint sampler = 0;
  gl.GenSamplers(1, &sampler);
  const GLint wrap = static_cast<GLint>(TranslateWrapMode(wrapMode));
  gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
  gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
  if (caps.supports3DTextures) gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap);
  gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(TranslateMagFilter(filterMode)));
  gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(TranslateMinFilter(filterMode, false)));
  if (anisotropy > 0 && caps.hasAnisoFilter)
    gl.SamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                         anisotropy < caps.maxAnisotropy ? anisotropy : caps.maxAnisotropy);
  return sampler;
}

void ApiLayerGLES::DeleteSampler(uint32_t& sampler) {
  if (!IsName(sampler)) return;
  gl.DeleteSamplers(1, &sampler);
  sampler = kGLNoName;
}

uint32_t ApiLayerGLES::GenFramebuffer() {
  GLuint name = 0;
  gl.GenFramebuffers(1, &name);
  return name;
}

// Moves the draw and read bindings to the replacement before deleting. Passing the framebuffer as
// its own replacement falls back to 0, so a name about to disappear is never bound again.
void ApiLayerGLES::DeleteFramebuffer(uint32_t& framebuffer, uint32_t replacement) {
  if (!IsName(framebuffer)) return;
  const uint32_t rebind = replacement == framebuffer ? 0 : replacement;
  if (m_DrawFramebuffer == framebuffer) BindFramebuffer(0, rebind);
  if (m_ReadFramebuffer == framebuffer) BindFramebuffer(1, rebind);
  gl.DeleteFramebuffers(1, &framebuffer);
  framebuffer = kGLNoName;
}

// Binds the framebuffer for drawing, asks GL for its status and restores the previous draw binding
// on every path. With report set, a failure also logs the attachments, which costs several GL
// queries.
bool ApiLayerGLES::CheckFramebuffer(uint32_t framebuffer, bool report) {
  const uint32_t previous = m_DrawFramebuffer;
  BindFramebuffer(0, framebuffer);
  const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) {
    BindFramebuffer(0, previous);
    return true;
  }
  if (!report) {
    BindFramebuffer(0, previous);
    return false;
  }
  const char* text;
  switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: text = "INCOMPLETE_ATTACHMENT"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: text = "INCOMPLETE_MISSING_ATTACHMENT"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: text = "INCOMPLETE_DIMENSIONS"; break;
    case 0x8CDA: text = "INCOMPLETE_FORMATS"; break;
    case 0x8CDB: text = "INCOMPLETE_DRAW_BUFFER"; break;
    case 0x8CDC: text = "INCOMPLETE_READ_BUFFER"; break;
    case GL_FRAMEBUFFER_UNSUPPORTED: text = "UNSUPPORTED"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: text = "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE"; break;
    default: text = "unknown error"; break;
  }
  EngineString message = FormatString("OPENGL ERROR, framebuffer fail: %s\nDetailed description:\n", text);
  // The object name is asked for only when something is attached, because querying it on an empty
  // point can raise an error. Presetting both results keeps the previous point's values from
  // leaking into this one.
  auto attachment = [&](GLenum point, GLint* type, GLint* name) {
    *type = GL_NONE, *name = 0;
    gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, type);
    if (*type != GL_NONE)
      gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, name);
  };
  auto typeName = [](GLint type) {
    return type == GL_RENDERBUFFER ? "GL_RENDERBUFFER" : type == GL_TEXTURE ? "GL_TEXTURE" : "GL_NONE";
  };
  GLint type = 0, name = 0;
  for (int i = 0; i < GetGraphicsCaps().maxMRTs; ++i) {
    attachment(GL_COLOR_ATTACHMENT0 + i, &type, &name);
    if (name != 0) message += FormatString("GL_COLOR_ATTACHMENT%d Type:%s Value:%d\n", i, typeName(type), name);
  }
  attachment(GL_DEPTH_ATTACHMENT, &type, &name);
  if (name != 0) message += FormatString("GL_DEPTH_ATTACHMENT Type:%s Value:%d\n", typeName(type), name);
  attachment(GL_STENCIL_ATTACHMENT, &type, &name);
  if (name != 0) message += FormatString("GL_STENCIL_ATTACHMENT Type:%s Value:%d\n", typeName(type), name);
  // Restoring has to wait until here: the attachment queries above read whichever framebuffer is
  // bound.
  BindFramebuffer(0, previous);
  ORVEX_LOG_ERROR(message.c_str());
  return false;
}

uint32_t ApiLayerGLES::CreateRenderbuffer(int samples, int graphicsFormat, int width, int height) {
  const GLFormatRow& row = Row(graphicsFormat);
  const GraphicsCaps& caps = GetGraphicsCaps();
  GLuint name = 0;
  gl.GenRenderbuffers(1, &name);
  const bool bind = !caps.gles.hasDirectStateAccess;
  if (bind) gl.BindRenderbuffer(GL_RENDERBUFFER, name);
  // Multisampled storage needs more than one sample, the capability and the entry point. If one is
  // absent, single-sample storage is made without telling the caller.
  if (samples > 1 && caps.hasMultiSample && gl.RenderbufferStorageMultisample != nullptr)
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, row.internalFormat, width, height);
  else
    gl.RenderbufferStorage(GL_RENDERBUFFER, row.internalFormat, width, height);
  if (bind) gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  return name;
}

// The renderbuffer binding is not tracked, so it is cleared without first testing whether this
// object is bound.
void ApiLayerGLES::DeleteRenderbuffer(uint32_t& renderbuffer) {
  if (!IsName(renderbuffer)) return;
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  gl.DeleteRenderbuffers(1, &renderbuffer);
  renderbuffer = kGLNoName;
}

// Copies between framebuffers, resolving samples and scaling as needed, then restores both
// bindings. Without blit support it returns having copied nothing. The intermediate is used only
// when a multisampled source is scaled and GL cannot do both in one blit; it must then be
// single-sampled and cover the source rectangle, since the first pass keeps the source
// coordinates.
void ApiLayerGLES::BlitFramebuffer(uint32_t source, int readBuffer, uint32_t destination, uint32_t intermediate,
                                   const Rect& from, const Rect& to, int maskIndex) {
  const GraphicsCapsGLES& g = CapsGLES();
  if (!g.hasFramebufferBlit || gl.BlitFramebuffer == nullptr) return;
  const uint32_t previousRead = m_ReadFramebuffer, previousDraw = m_DrawFramebuffer;
  // GL_SAMPLES describes the draw framebuffer, so the source is bound for drawing just to read its
  // sample count.
  BindFramebuffer(0, source);
  const int samples = GetInteger(GL_SAMPLES);
  if (g.amdBlitWorkaround) {
    BindFramebuffer(1, previousRead);
    BindFramebuffer(0, previousDraw);
  }
  const bool sameSize = from.width == to.width && from.height == to.height;
  // Equal sizes need no filtering. The scaled resolve filter can be picked here even without its
  // extension, because that same case takes the two-pass branch below and never uses this
  // variable.
  const GLenum filter = sameSize ? GL_NEAREST : (samples > 1 ? GL_SCALED_RESOLVE_NICEST_EXT : GL_LINEAR);
  const GLbitfield mask = TranslateBlitMask(maskIndex);
  GLint previousReadBuffer = GL_NONE;
  const bool setReadBuffer = readBuffer != 1 && gl.ReadBuffer != nullptr;
  // The read buffer belongs to the bound read framebuffer. It is fetched while the previous one is
  // still bound and written back only after that one is bound again. A readBuffer of 1 skips all
  // of this.
  if (setReadBuffer) gl.GetIntegerv(GL_READ_BUFFER, &previousReadBuffer);
  BindFramebuffer(1, source);
  if (setReadBuffer) gl.ReadBuffer(TranslateColorBuffer(source == 0 ? 2 : readBuffer));
  auto blit = [&](const Rect& a, const Rect& b, GLenum f) {
    gl.BlitFramebuffer(a.x, a.y, a.x + a.width, a.y + a.height, b.x, b.y, b.x + b.width, b.y + b.height, mask, f);
  };
  // Resolving and scaling are split: the first blit resolves at equal size into the intermediate,
  // and the second scales the single-sampled result with linear filtering.
  if (samples > 1 && !sameSize && !g.hasMultisampleBlitScaled) {
    BindFramebuffer(0, intermediate);
    blit(from, from, GL_NEAREST);
    BindFramebuffer(1, intermediate);
    BindFramebuffer(0, destination);
    blit(from, to, GL_LINEAR);
  } else {
    BindFramebuffer(0, destination);
    blit(from, to, filter);
  }
  BindFramebuffer(1, previousRead);
  if (setReadBuffer) gl.ReadBuffer(static_cast<GLenum>(previousReadBuffer));
  BindFramebuffer(0, previousDraw);
}

// Source and destination sizes are always equal here, so the two-pass branch cannot be taken and 0
// is enough for the intermediate.
void ApiLayerGLES::BlitFramebufferSameRect(uint32_t source, int readBuffer, uint32_t destination, const Rect& rect,
                                           int maskIndex) {
  BlitFramebuffer(source, readBuffer, destination, 0, rect, rect, maskIndex);
}

// Picks the target that buffer updates bind to. Going through a neutral target keeps an index
// buffer update from changing the element array binding, which is part of the bound vertex array.
// With maliWorkarounds set, the buffer's own target is used instead.
int ApiLayerGLES::TargetForUpdate(int kind) const {
  if (CapsGLES().maliWorkarounds) return kind;
  return CapsGLES().bufferCopyMode == 2 ? kGLBufferCopyWrite : kGLBufferArray;
}

// Skips the GL call when the cache already holds this name, but only while the cache is valid. A
// kind outside the cached targets is ignored, so nothing gets bound for it. A new element array
// binding also marks device state dirty through the shared bits.
void ApiLayerGLES::BindBufferTarget(int kind, uint32_t name) {
  if (kind < 0 || kind >= kGLCachedBufferTargetCount) return;
  if (m_CacheValid && m_Buffers[kind] == name) return;
  m_Buffers[kind] = name;
  gl.BindBuffer(m_Tables->BufferTarget(kind), name);
  if (kind == kGLBufferElementArray && m_DeviceDirtyBits != nullptr) *m_DeviceDirtyBits |= 7u;
}

void ApiLayerGLES::BindBuffer(uint32_t name, int kind) { BindBufferTarget(TargetForUpdate(kind), name); }

// Sends the unbind without consulting the cache, then leaves the entry at 0 so that the next bind
// of a real buffer is not skipped.
void ApiLayerGLES::UnbindBuffer(int kind) {
  const int target = TargetForUpdate(kind);
  if (target < 0 || target >= kGLCachedBufferTargetCount) return;
  m_Buffers[target] = 0;
  gl.BindBuffer(m_Tables->BufferTarget(target), 0);
}

void ApiLayerGLES::AfterUpdate(int kind) {
  if (CapsGLES().unbindBuffersAfterUpdate) UnbindBuffer(kind);
}

void ApiLayerGLES::BindElementArrayBuffer(uint32_t name) { BindBufferTarget(kGLBufferElementArray, name); }
void ApiLayerGLES::BindDrawIndirectBuffer(uint32_t name) { BindBufferTarget(kGLBufferDrawIndirect, name); }

namespace {
// Shared by the four indexed binding methods. The slot count comes from the array's own type, so
// the bounds check always matches the table. A slot out of range is dropped silently.
template <int N>
bool BindSlot(GLESEntryPoints& gl, bool valid, uint32_t (&slots)[N], int slot, uint32_t name, GLenum target) {
  if (slot < 0 || slot >= N) return false;
  if (valid && slots[slot] == name) return false;
  slots[slot] = name;
  gl.BindBufferBase(target, static_cast<GLuint>(slot), name);
  return true;
}
}  // namespace

void ApiLayerGLES::BindUniformBufferBase(int slot, uint32_t name) {
  BindSlot(gl, m_CacheValid, m_UniformSlots, slot, name, GL_UNIFORM_BUFFER);
}
void ApiLayerGLES::BindTransformFeedbackBufferBase(int slot, uint32_t name) {
  BindSlot(gl, m_CacheValid, m_TransformFeedbackSlots, slot, name, GL_TRANSFORM_FEEDBACK_BUFFER);
}
void ApiLayerGLES::BindShaderStorageBufferBase(int slot, uint32_t name) {
  BindSlot(gl, m_CacheValid, m_ShaderStorageSlots, slot, name, GL_SHADER_STORAGE_BUFFER);
}
void ApiLayerGLES::BindAtomicCounterBufferBase(int slot, uint32_t name) {
  BindSlot(gl, m_CacheValid, m_AtomicCounterSlots, slot, name, GL_ATOMIC_COUNTER_BUFFER);
}

// Binds to the buffer's own target rather than the update target and leaves it bound. The kind
// must be one that BindBufferTarget caches, because that method binds nothing for others.
uint32_t ApiLayerGLES::CreateBuffer(int kind, size_t size, const void* data, uint32_t usage) {
  GLuint name = 0;
  gl.GenBuffers(1, &name);
  BindBufferTarget(kind, name);
  gl.BufferData(m_Tables->BufferTarget(kind), static_cast<GLsizeiptr>(size), data, usage);
  return name;
}

void ApiLayerGLES::BufferData(uint32_t name, int kind, size_t size, const void* data, uint32_t usage) {
  BindBuffer(name, kind);
  gl.BufferData(m_Tables->BufferTarget(TargetForUpdate(kind)), static_cast<GLsizeiptr>(size), data, usage);
  AfterUpdate(kind);
}

void ApiLayerGLES::BufferSubData(uint32_t name, int kind, size_t offset, size_t size, const void* data) {
  BindBuffer(name, kind);
  gl.BufferSubData(m_Tables->BufferTarget(TargetForUpdate(kind)), static_cast<GLintptr>(offset),
                   static_cast<GLsizeiptr>(size), data);
  AfterUpdate(kind);
}

// The mapping belongs to the buffer object and not to the target, so the pointer stays usable even
// if AfterUpdate unbinds the buffer. This is also why UnmapBuffer and FlushMappedBufferRange bind
// it again. Null means that the entry point is absent or GL refused the mapping.
void* ApiLayerGLES::MapBufferRange(uint32_t name, int kind, size_t offset, size_t size, uint32_t access) {
  if (gl.MapBufferRange == nullptr) return nullptr;
  BindBuffer(name, kind);
  void* pointer = gl.MapBufferRange(m_Tables->BufferTarget(TargetForUpdate(kind)), static_cast<GLintptr>(offset),
                                    static_cast<GLsizeiptr>(size), access);
  AfterUpdate(kind);
  return pointer;
}

void ApiLayerGLES::UnmapBuffer(uint32_t name, int kind) {
  BindBuffer(name, kind);
  gl.UnmapBuffer(m_Tables->BufferTarget(TargetForUpdate(kind)));
  AfterUpdate(kind);
}

void ApiLayerGLES::FlushMappedBufferRange(uint32_t name, int kind, size_t offset, size_t size) {
  if (gl.FlushMappedBufferRange == nullptr) return;
  BindBuffer(name, kind);
  gl.FlushMappedBufferRange(m_Tables->BufferTarget(TargetForUpdate(kind)), static_cast<GLintptr>(offset),
                            static_cast<GLsizeiptr>(size));
  AfterUpdate(kind);
}

// Uses the two copy targets, so the array and element array bindings are left alone. Both buffers
// stay bound afterwards, and the cache records them.
void ApiLayerGLES::CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                                     size_t size) {
  BindBufferTarget(kGLBufferCopyWrite, destination);
  BindBufferTarget(kGLBufferCopyRead, source);
  gl.CopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(sourceOffset),
                       static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size));
}

void ApiLayerGLES::ClearBuffer(uint32_t name, int kind) {
  if (gl.ClearBufferData == nullptr) return;
  static const uint32_t zero = 0;
  BindBuffer(name, kind);
  // An integer internal format takes its data in an integer format: GL_RED would be refused.
  gl.ClearBufferData(m_Tables->BufferTarget(TargetForUpdate(kind)), GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, &zero);
  AfterUpdate(kind);
}

// Prefers a clear done by GL and falls back to mapping the range and zeroing it on the CPU. With
// neither available, or if the mapping fails, the buffer keeps its contents. Offset and size
// should be multiples of 4, as the R32UI clear requires.
void ApiLayerGLES::ClearBufferRange(uint32_t name, int kind, size_t offset, size_t size) {
  const GraphicsCapsGLES& g = CapsGLES();
  static const uint32_t zero = 0;
  if (g.hasClearBufferObject && gl.ClearBufferSubData != nullptr) {
    BindBuffer(name, kind);
    gl.ClearBufferSubData(m_Tables->BufferTarget(TargetForUpdate(kind)), GL_R32UI, static_cast<GLintptr>(offset),
                          static_cast<GLsizeiptr>(size), GL_RED_INTEGER, GL_UNSIGNED_INT, &zero);
    AfterUpdate(kind);
  } else if (g.hasMapBufferRange && gl.MapBufferRange != nullptr) {
    BindBuffer(name, kind);
    const GLenum target = m_Tables->BufferTarget(TargetForUpdate(kind));
    if (void* words = gl.MapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT)) {
      std::memset(words, 0, size / 4 * 4);
      gl.UnmapBuffer(target);
    }
    AfterUpdate(kind);
  }
}

// Clears the cached bindings before deleting because GL may hand the same name out again. A stale
// entry would then make BindBufferTarget or BindSlot skip a bind that is needed.
void ApiLayerGLES::DeleteBuffer(uint32_t& name) {
  if (!IsName(name)) return;
  const GraphicsCaps& caps = GetGraphicsCaps();
  const GraphicsCapsGLES& g = caps.gles;
  // Targets that the device lacks are passed over, since binding to them would raise an error.
  auto unbind = [&](int kind, bool supported) {
    if (supported && m_Buffers[kind] == name) BindBufferTarget(kind, 0);
  };
  unbind(kGLBufferArray, true);
  unbind(kGLBufferElementArray, true);
  unbind(kGLBufferQuery, g.hasQueryBufferObject);
  unbind(kGLBufferParameter, g.hasIndirectParameters);
  unbind(kGLBufferCopyRead, g.hasCopyBuffer);
  unbind(kGLBufferCopyWrite, g.hasCopyBuffer);
  unbind(kGLBufferDispatchIndirect, caps.supportsComputeShaders);
  unbind(kGLBufferDrawIndirect, g.hasDrawIndirect);
  // An indexed buffer can sit in several slots at once, so each table is scanned to its end
  // instead of stopping at the first match.
  auto unbindSlots = [&](uint32_t* slots, int count, GLenum target) {
    for (int slot = 0; slot < count; ++slot) {
      if (slots[slot] != name) continue;
      slots[slot] = 0;
      gl.BindBufferBase(target, static_cast<GLuint>(slot), 0);
    }
  };
  unbindSlots(m_UniformSlots, kGLMaxUniformBufferSlots, GL_UNIFORM_BUFFER);
  unbindSlots(m_TransformFeedbackSlots, kGLMaxTransformFeedbackSlots, GL_TRANSFORM_FEEDBACK_BUFFER);
  unbindSlots(m_ShaderStorageSlots, kGLMaxShaderStorageSlots, GL_SHADER_STORAGE_BUFFER);
  unbindSlots(m_AtomicCounterSlots, kGLMaxAtomicCounterSlots, GL_ATOMIC_COUNTER_BUFFER);
  gl.DeleteBuffers(1, &name);
  name = kGLNoName;
}

// Returns 0, the default vertex array, when vertex array objects are not available.
uint32_t ApiLayerGLES::GenVertexArray() {
  GLuint name = 0;
  if (gl.GenVertexArrays != nullptr) gl.GenVertexArrays(1, &name);
  return name;
}

void ApiLayerGLES::DeleteVertexArray(uint32_t& name) {
  if (!IsName(name)) return;
  // GL falls back to array 0 when the bound one is deleted. Marking the cache as unknown keeps a
  // later bind from being mistaken for a repeat. The caller's variable is set to 0 here, not
  // kGLNoName.
  if (m_VertexArray == name) m_VertexArray = kGLNoName;
  if (gl.DeleteVertexArrays != nullptr) gl.DeleteVertexArrays(1, &name);
  name = 0;
}

bool ApiLayerGLES::IsVertexArray(uint32_t name) { return gl.IsVertexArray != nullptr && gl.IsVertexArray(name) == GL_TRUE; }
