// The translation tables: guarded lookups, the format rows as the capabilities shape them, the maps.
#include "Runtime/GfxDevice/GLES/TranslateTablesGLES.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLHeaders.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "tests/Foundation/LogCapture.h"

namespace {

// A lookup has to reject three kinds of index: negative ones, those just past the end, and holes
// inside the table. Blend ops show the last two, with 5 and 20 lying in the gap between the low
// and the high ops and 36 following the last valid op, 35.
TEST(TranslateTables, IndicesOutsideATableAnswerTheInvalidMarker) {
  // Indices from stored shaders and unclamped script setters: never read past a table.
  struct Case {
    const char* table;
    // One function pointer type serves all the lookups that take a single int; those with a
    // further argument or a table object are checked after the loop.
    uint32_t (*lookup)(int);
    int index;
  };
  const Case cases[] = {
      {"compare", TranslateCompareFunction, -1},  {"compare", TranslateCompareFunction, 9},
      {"compare", TranslateCompareFunction, 255}, {"stencil op", TranslateStencilOp, 8},
      {"blend factor", TranslateBlendFactor, 11}, {"blend op", TranslateBlendOp, 36},
      {"blend op logical", TranslateBlendOp, 5},  {"blend op logical", TranslateBlendOp, 20},
      {"topology quads", TranslateTopology, 2},   {"topology", TranslateTopology, 6},
      {"colour buffer", TranslateColorBuffer, 1}, {"colour buffer", TranslateColorBuffer, 11},
      {"wrap", TranslateWrapMode, 2},             {"capability", TranslateCapability, 27},
      {"blit mask", TranslateBlitMask, -7},       {"barrier", TranslateMemoryBarrier, 13},
      {"stage", TranslateShaderStage, 6},         {"mag filter", TranslateMagFilter, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lookup(c.index), kGLInvalidEnum) << c.table << " " << c.index;
  // Filter mode 2 has a value only when the second argument asks for mipmaps, so it is invalid
  // with false, while 3 is outside the table even with true.
  EXPECT_EQ(TranslateMinFilter(2, false), kGLInvalidEnum);
  EXPECT_EQ(TranslateMinFilter(3, true), kGLInvalidEnum);
  // A stage outside the table is named by an empty string, not a null pointer, so the result can
  // be printed directly.
  EXPECT_STREQ(ShaderStageName(6), "");
  TranslateTablesGLES tables;
  tables.Build(GraphicsCaps());
  EXPECT_EQ(tables.TextureTarget(5), kGLInvalidEnum);
  EXPECT_EQ(tables.BufferTarget(14), kGLInvalidEnum);
  EXPECT_EQ(tables.VertexType(-1), kGLInvalidEnum);
}

TEST(TranslateTables, InsideTheTablesTheGLValues) {
  EXPECT_EQ(TranslateCompareFunction(0), static_cast<uint32_t>(GL_ALWAYS));
  EXPECT_EQ(TranslateCompareFunction(4), static_cast<uint32_t>(GL_LEQUAL));
  EXPECT_EQ(TranslateStencilOp(3), static_cast<uint32_t>(GL_INCR));
  EXPECT_EQ(TranslateBlendFactor(10), static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
  // Ops 21 and 35 are the two ends of the upper range, whose neighbours 20 and 36 answer the
  // invalid marker in the test above.
  EXPECT_EQ(TranslateBlendOp(21), 0x9294u);
  EXPECT_EQ(TranslateBlendOp(35), 0x92B0u);
  EXPECT_EQ(TranslateColorBuffer(10), static_cast<uint32_t>(GL_COLOR_ATTACHMENT7));
  EXPECT_EQ(TranslateMinFilter(2, true), static_cast<uint32_t>(GL_LINEAR_MIPMAP_LINEAR));
  EXPECT_STREQ(ShaderStageName(2), "tessellation evaluation shader");
  EXPECT_EQ(ShaderStageFromGLType(GL_FRAGMENT_SHADER), 4);
}

// The kind depends on both ops. Two zeros give 0, and a low op on either side gives 1, as in 3
// with 0 or 0 with 4. An op from the upper range changes that: colour op 21 gives 2, and alpha op
// 35 gives 3 although the colour op beside it is a low one.
TEST(TranslateTables, BlendRecordKinds) {
  struct Case {
    uint8_t colorOp, alphaOp, kind;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{3, 0, 1}, Case{0, 4, 1}, Case{21, 0, 2}, Case{4, 35, 3}}) {
    BlendStateDesc desc;
    desc.blendOp = c.colorOp;
    desc.blendOpAlpha = c.alphaOp;
    // The casts make the failure message print numbers, since a uint8_t is streamed as a
    // character.
    EXPECT_EQ(MakeGLBlendRecord(desc).kind, c.kind) << int(c.colorOp) << " " << int(c.alphaOp);
  }
}

// Row 0 is the empty row, and an index without a format leads there instead of to an error. The
// second argument picks the sRGB variant: render texture format 0 is row 3 when linear and row 4
// when sRGB.
TEST(FormatTable, RenderTextureFormat21AnswersTheEmptyRow) {
  TranslateTablesGLES tables;
  tables.Build(GraphicsCaps());
  EXPECT_EQ(tables.GetRenderTextureFormat(21, false), 0);
  EXPECT_EQ(tables.GetRenderTextureFormat(21, true), 0);
  EXPECT_EQ(tables.GetRenderTextureFormatRow(21, false).internalFormat, 0u);
  EXPECT_EQ(tables.GetRenderTextureFormat(22, false), 0);
  EXPECT_EQ(tables.GetTextureFormat(62, false), 0);
  EXPECT_EQ(tables.GetTextureFormat(-1, false), 0);
  EXPECT_EQ(tables.GetDepthFormat(3), 0);
  EXPECT_EQ(tables.GetRenderTextureFormat(0, false), 3);
  EXPECT_EQ(tables.GetRenderTextureFormat(0, true), 4);
  EXPECT_EQ(tables.GetDepthFormat(2), 30);
}

// The same row number can hold different GL values on different devices. Row 4 needs the unsized
// sRGB enum for both values without texture storage, but a sized internal format with GL_RGBA once
// storage is there. Row 13 is a red texture where swizzling can move red to alpha, and GL_ALPHA
// otherwise. On Vivante, DXT1 loses just the storage flag.
TEST(FormatTable, RowsFollowTheCapabilities) {
  struct Case {
    const char* what;
    int level;
    bool storage, srgb, vivante;
    int swizzle;
    int row;
    uint32_t internalFormat, format, flags;
  };
  const Case cases[] = {
      {"ES2 sRGB without storage", 1, false, true, false, 0, 4, GL_SRGB_ALPHA_EXT, GL_SRGB_ALPHA_EXT, 0},
      {"ES2 sRGB with storage", 1, true, true, false, 0, 4, GL_SRGB8_ALPHA8, GL_RGBA, kGLFormatTextureStorage},
      {"Alpha8 with full swizzle", 2, true, false, false, 2, 13, GL_R8, GL_RED, kGLFormatTextureStorage},
      {"Alpha8 without swizzle", 1, false, false, false, 0, 13, GL_ALPHA, GL_ALPHA, 0},
      {"DXT1 with storage", 2, true, false, false, 2, 33, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0,
       kGLFormatCompressed | kGLFormatTextureStorage},
      {"DXT1 on Vivante", 2, true, false, true, 2, 33, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, kGLFormatCompressed},
      {"ETC2 rows keep only block levels", 2, false, false, false, 2, 51, GL_COMPRESSED_RGB8_ETC2, 0,
       kGLFormatCompressed | kGLFormatBlockLevelsOnly},
      {"ES2 ETC row is ETC1", 1, false, false, false, 0, 49, GL_ETC1_RGB8_OES, 0,
       kGLFormatCompressed | kGLFormatBlockLevelsOnly},
  };
  // Capabilities and tables are made anew for each case, so no row can carry over a value from the
  // case before.
  for (const Case& c : cases) {
    GraphicsCaps caps;
    caps.gles.level = c.level;
    caps.gles.hasTextureStorage = c.storage;
    caps.gles.hasSRGB = c.srgb;
    caps.gles.vivanteWorkarounds = c.vivante;
    caps.gles.swizzleSupport = c.swizzle;
    TranslateTablesGLES tables;
    tables.Build(caps);
    const GLFormatRow& row = tables.GetFormatRow(c.row);
    EXPECT_EQ(row.internalFormat, c.internalFormat) << c.what;
    EXPECT_EQ(row.format, c.format) << c.what;
    EXPECT_EQ(row.flags, c.flags) << c.what;
  }
  EXPECT_EQ(TranslateTablesGLES().GetFormatRow(13).swizzle, 0u);  // unbuilt: the zero row
}

// The reverse lookup is static and needs no Build. An internal format it does not know, such as
// 0x1234, falls back to row 3, the row of linear render texture format 0.
TEST(FormatTable, ReverseLookupOfOutsideInternalFormats) {
  struct Case {
    uint32_t internalFormat;
    int row;
  };
  for (const Case& c : {Case{GL_RGB8, 1}, Case{GL_SRGB8_ALPHA8, 4}, Case{GL_DEPTH24_STENCIL8, 30},
                        Case{GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 72}, Case{0x1234, 3}})
    EXPECT_EQ(TranslateTablesGLES::GetFormatFromInternalFormat(c.internalFormat), c.row) << std::hex << c.internalFormat;
}

TEST(DebugCallback, UnknownValuesPrintAsEmptyTexts) {
  EXPECT_STREQ(DebugSourceName(0x1234), "");
  EXPECT_STREQ(DebugTypeName(0), "");
  EXPECT_STREQ(DebugSeverityName(7), "");
  EXPECT_STREQ(DebugSourceName(GL_DEBUG_SOURCE_SHADER_COMPILER), "Shader Compiler");
  EXPECT_STREQ(DebugTypeName(GL_DEBUG_TYPE_POP_GROUP), "pop group");
  LogCapture capture;
  // Source, type and severity are all unknown here, so their places stay empty while the
  // punctuation around them remains. The length is -1, yet the message is printed whole.
  GLDebugCallback(0x1234, 0x5678, 42, 0x9ABC, -1, "the message", nullptr);
  EXPECT_TRUE(capture.Contains("OPENGL DEBUG: : () 42: the message (:0, )\n")) << capture.All();
}

}  // namespace
