// The rendering bindings drawing for real, on Mesa's llvmpipe through the host's surfaceless EGL context:
// a mesh built from script with a material of a shader found by name, immediate-mode quads, a blit
// through the blit-copy shader, and GUI texture quads (one nine-sliced) through Graphics.DrawTexture. Each read-back is compared with the picture an independent numpy model
// computes from the scene description (render_check.py), which also writes both as PNGs.
#include "RenderOnGLSupport.h"

using namespace render_on_gl;

namespace {

// Covers the path from managed arrays to pixels: constructor, vertices, triangles, colours, then a
// draw with the pass set beforehand. The shader passes the vertex colours on, so the expected
// rectangle has the mesh's colour and not one from the material.
TEST_F(RenderOnGLTest, AScriptBuiltMeshDrawsWithAMaterialOfAShaderFoundByName) {
  LogCapture log;
  // new Mesh(), its vertices, colours and triangles, as a script sets them.
  auto* mesh = reinterpret_cast<OrvexEngine_Mesh_o*>(ScriptingObjectNew(Class("OrvexEngine", "Mesh")));
  // The constructor creates the native mesh, so it has to run before the cached pointer is read
  // and recorded.
  OrvexEngine_Mesh_ctor(mesh, nullptr);
  Made(static_cast<Object*>(ScriptingObjectGetCachedPtr(mesh)));
  OrvexEngine_Mesh_set_vertices(
      mesh, Array<float>("Vector3", 12, {0.25f, 0.25f, 0, 0.25f, 0.75f, 0, 0.75f, 0.75f, 0, 0.75f, 0.25f, 0}), nullptr);
  // The indices refer to the four vertices set just before, so the order of the two calls matters.
  // Both triangles use the diagonal from vertex 0 to vertex 2.
  OrvexEngine_Mesh_set_triangles(mesh, Array<int32_t>("Int32", 4, {0, 1, 2, 0, 2, 3}), nullptr);
  // Four bytes per colour, so 16 values make four elements, one for each vertex. All are equal,
  // which keeps the rectangle flat whatever the interpolation does.
  auto* colors = Array<uint8_t>("Color32", 4, {255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255});
  // colors32 through its list form: a List<Color32> of four.
  struct ListLayout {
    // Mirrors the memory of a managed list as the binding reads it: object header, backing array,
    // element count, version. Order and widths of the fields must stay as they are, because the
    // struct is passed by a plain pointer cast. It lives on the stack and serves this one call.
    TravikObject header;
    TravikArray* items;
    int32_t size;
    int32_t version;
  } list{{}, colors, 4, 0};
  OrvexEngine_Mesh_SetColors32Internal(mesh, reinterpret_cast<TravikObject*>(&list), nullptr);

  OrvexEngine_Material_o* material = MaterialOf("Hidden/InternalClear");
  ClearTo(0, 0, 0.25f);
  // Maps 0..1 in x and y to the whole target. With the identity matrix below, the vertices from
  // 0.25 to 0.75 cover pixels 16 to 48 of 64.
  OrvexEngine_GL_LoadOrtho(nullptr, nullptr);
  ASSERT_TRUE(OrvexEngine_Material_SetPass(material, 1, nullptr));  // the colour pass
  Matrix4x4f identity = Matrix4x4f::identity;
  OrvexEngine_Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(nullptr, mesh, reinterpret_cast<OrvexEngine_Matrix4x4_t*>(&identity), 0,
                                                           nullptr);
  EXPECT_EQ(Check("render_mesh", ReadBack(kSize, kSize), kSize, kSize,
                  "clear 0 0 64 255 rect 0.25 0.25 0.75 0.75 255 128 0 255"),
            0);
  // An empty log is part of the result: a warning or error from any call above fails the test even
  // if the picture is right.
  EXPECT_EQ(log.All(), "");
}

// Draws two quads in one Begin/End pair. No vertex colour is set, and the expected picture has
// both in white, so this also covers the default colour of immediate mode.
TEST_F(RenderOnGLTest, ImmediateQuadsFillTheirRectangles) {
  LogCapture log;
  OrvexEngine_Material_o* material = MaterialOf("Hidden/InternalClear");
  ClearTo(0.5f, 0, 0);
  // Push and Pop enclose LoadOrtho, so the matrices it replaces are back in place after the
  // drawing.
  OrvexEngine_GL_PushMatrix(nullptr, nullptr);
  OrvexEngine_GL_LoadOrtho(nullptr, nullptr);
  ASSERT_TRUE(OrvexEngine_Material_SetPass(material, 1, nullptr));
  // In mode 7 each group of four vertices forms one quad, so the eight vertices below give two
  // separate rectangles.
  OrvexEngine_GL_Begin(nullptr, 7, nullptr);
  // Each row holds x0, y0, x1, y1. The first covers pixels 8 to 32 by 8 to 24; the second covers
  // 40 to 56 by 32 to 64 and so touches the top edge of the target.
  const float quads[2][4] = {{0.125f, 0.125f, 0.5f, 0.375f}, {0.625f, 0.5f, 0.875f, 1.0f}};
  for (const auto& q : quads) {
    // The corners must follow the outline: up the left side, across, and down the right side.
    // Swapping the last two would give a crossed shape instead of a rectangle.
    OrvexEngine_GL_Vertex3(nullptr, q[0], q[1], 0, nullptr);
    OrvexEngine_GL_Vertex3(nullptr, q[0], q[3], 0, nullptr);
    OrvexEngine_GL_Vertex3(nullptr, q[2], q[3], 0, nullptr);
    OrvexEngine_GL_Vertex3(nullptr, q[2], q[1], 0, nullptr);
  }
  OrvexEngine_GL_End(nullptr, nullptr);
  OrvexEngine_GL_PopMatrix(nullptr, nullptr);
  EXPECT_EQ(Check("render_gl_quads", ReadBack(kSize, kSize), kSize, kSize,
                  "clear 128 0 0 255 rect 0.125 0.125 0.5 0.375 255 255 255 255 rect 0.625 0.5 0.875 1.0 255 255 255 255"),
            0);
  EXPECT_EQ(log.All(), "");
}

// Source and target have the same size, so each pixel centre falls on a texel centre and the copy
// can be compared with the source bytes directly.
TEST_F(RenderOnGLTest, ABlitThroughTheBlitCopyShaderCopiesEveryPixel) {
  LogCapture log;
  constexpr int kTexture = 16;
  auto* source = Made(static_cast<Texture2D*>(ProduceObject(Texture2D::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  source->Reset();
  ASSERT_TRUE(source->InitTexture(kTexture, kTexture, kTexFormatRGBA32, 0, 1, 1, nullptr));
  std::vector<uint8_t> texels(kTexture * kTexture * 4);
  for (int i = 0; i < kTexture * kTexture; ++i) {
    // Red wraps at 256: texel 37 gives 259, stored as 3. Green runs from 255 down to 0 and differs
    // for each of the 256 texels, so a shifted or flipped copy cannot match. Blue follows the
    // column, from 0 to 240.
    texels[i * 4 + 0] = static_cast<uint8_t>(i * 7);
    texels[i * 4 + 1] = static_cast<uint8_t>(255 - i);
    texels[i * 4 + 2] = static_cast<uint8_t>((i % kTexture) * 16);
    texels[i * 4 + 3] = 255;
  }
  // Comes before the write, so that the bytes go into data belonging to this texture alone.
  source->UnshareData();
  std::memcpy(source->GetTexData()->GetData().data(), texels.data(), texels.size());
  // The memcpy changes only the CPU copy; Apply uploads it. Without this the blit would not sample
  // the new texels.
  source->Apply(false, false);

  auto* target = Made(static_cast<RenderTexture*>(ProduceObject(RenderTexture::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  target->Reset();
  // Size and depth format are set before Create, which builds the surface from them. A copy needs
  // no depth buffer.
  target->SetWidth(kTexture);
  target->SetHeight(kTexture);
  target->SetDepthFormat(0);
  ASSERT_TRUE(target->Create());

  OrvexEngine_Graphics_Blit(nullptr, reinterpret_cast<OrvexEngine_Texture_o*>(W(source)),
                            reinterpret_cast<OrvexEngine_RenderTexture_o*>(W(target)), nullptr);
  // Asked for after the blit, so this is the material the blit used. The second call must give the
  // same pointer, which shows that it is cached and not made anew each time.
  Orvex::Material* copy = GetBlitCopyMaterial();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetBlitCopyMaterial(), copy);  // made once
  EXPECT_EQ(copy->GetHideFlags(), 61);
  // ReadBack reads the active target, so the render texture has to be active around it. Setting
  // null afterwards returns to the default target, and the texture is no longer active when
  // TearDown destroys it.
  RenderTexture::SetActive(target, 0, -1, 0);
  const std::vector<uint8_t> pixels = ReadBack(kTexture, kTexture);
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  const std::string sourcePath = testing::TempDir() + "render_blit_source.rgba";
  // The script receives the original texels as a file, named as the second word of the "copy"
  // scene.
  WriteBytes(sourcePath, texels.data(), texels.size());
  EXPECT_EQ(Check("render_blit", pixels, kTexture, kTexture, "copy " + sourcePath), 0);
  EXPECT_EQ(log.All(), "");
}

// A tinted texture shown in part: the script sets the tint by name, the texture through the main-texture
// property and the part through the main texture's scale and offset, all by name inside. The part stays
// inside the texture, so the picture does not depend on the sampler's wrap mode. No pixel centre falls on
// a texel edge.
TEST_F(RenderOnGLTest, AMaterialsTintByNameAndMainTextureScaleAndOffsetReachTheShader) {
  LogCapture log;
  std::string programs;
  for (const char* family : {"gles3 ", "glcore "}) {
    const bool core = std::strcmp(family, "glcore ") == 0;
    // Like the flat-colour program of the camera fixture, with a texture coordinate added. The
    // vertex stage computes uv * _MainTex_ST.xy + _MainTex_ST.zw, so scale and offset reach the
    // picture through this uniform alone. The fragment stage multiplies the texel by _Color.
    programs += std::string("SubProgram \"") + family + "\" { Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord0 \"" +
                (core ? "#version 150\n" : "#version 300 es\n") +
                "#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\n"
                "uniform highp mat4 glstate_matrix_mvp;\nuniform highp vec4 _MainTex_ST;\nout highp vec2 vUV;\n"
                "void main() { vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; "
                "gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform lowp vec4 _Color;\nin highp vec2 vUV;\n"
                "out lowp vec4 fragColor;\nvoid main() { fragColor = texture(_MainTex, vUV) * _Color; }\n#endif\n\" } ";
  }
  const std::string text = "Shader \"Test/TiledTint\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) "
                           "_MainTex (\"Base\", 2D) = \"white\" {} } SubShader { Pass { Cull Off Program \"vp\" { " +
                           programs + "} Program \"fp\" { SubProgram \"gles3 \" { \"\" } SubProgram \"glcore \" { \"\" } } } } }";
  auto* shader = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  shader->Reset();
  ASSERT_TRUE(shader->SetScript(EngineString(text.c_str())));
  auto* material = reinterpret_cast<OrvexEngine_Material_o*>(ScriptingObjectNew(Class("OrvexEngine", "Material")));
  // The shader is passed as an object. It was never added to the mapper, so a search by name is
  // not how this material gets it.
  OrvexEngine_Material_ctor(material, reinterpret_cast<OrvexEngine_Shader_o*>(W(shader)), nullptr);
  Made(static_cast<Object*>(ScriptingObjectGetCachedPtr(material)));

  constexpr int kTexture = 4;
  auto* texture = Made(static_cast<Texture2D*>(ProduceObject(Texture2D::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  texture->Reset();
  ASSERT_TRUE(texture->InitTexture(kTexture, kTexture, kTexFormatRGBA32, 0, 1, 1, nullptr));
  std::vector<uint8_t> texels(kTexture * kTexture * 4);
  for (int i = 0; i < kTexture * kTexture; ++i) {
    // Red depends on the column (40, 100, 160, 220), blue on the row (30, 100, 170, 240) and green
    // on both, so a wrong part of the texture shows as wrong bytes. No value leaves 0..255: green
    // ends at 200 - 15 * 9 = 65.
    texels[i * 4 + 0] = static_cast<uint8_t>(40 + (i % kTexture) * 60);
    texels[i * 4 + 1] = static_cast<uint8_t>(200 - i * 9);
    texels[i * 4 + 2] = static_cast<uint8_t>(30 + (i / kTexture) * 70);
    texels[i * 4 + 3] = 255;
  }
  texture->UnshareData();
  std::memcpy(texture->GetTexData()->GetData().data(), texels.data(), texels.size());
  // Point sampling, so each pixel takes the exact bytes of one texel and no blend of neighbours.
  texture->SetFilterMode(0);
  texture->Apply(false, false);

  OrvexEngine_Material_set_mainTexture(material, reinterpret_cast<OrvexEngine_Texture_o*>(W(texture)), nullptr);
  // The tint has no green, so green must read 0 inside the rectangle although the texels hold 65
  // to 200 there. A tint that never arrived would be plain to see.
  OrvexEngine_Material_SetColor_Name(material, ScriptingStringNew("_Color"), OrvexEngine_Color_t{1, 0, 1, 1}, nullptr);
  // With the offset below, u runs from 0.25 to 0.75 and v from 0.125 to 0.875. Scale and offset
  // differ between the axes, so swapped components would change the picture.
  OrvexEngine_Material_set_mainTextureScale(material, OrvexEngine_Vector2_t{0.5f, 0.75f}, nullptr);
  OrvexEngine_Material_set_mainTextureOffset(material, OrvexEngine_Vector2_t{0.25f, 0.125f}, nullptr);
  // Reads the values back through the getters as well, so a setter that stored nothing is told
  // apart from a drawing that ignored the value.
  const OrvexEngine_Vector2_t scale = OrvexEngine_Material_GetTextureScale(material, ScriptingStringNew("_MainTex"), nullptr);
  EXPECT_EQ((std::vector<float>{scale.x, scale.y}), (std::vector<float>{0.5f, 0.75f}));
  const OrvexEngine_Color_t tint = OrvexEngine_Material_get_color(material, nullptr);
  EXPECT_EQ((std::vector<float>{tint.r, tint.g, tint.b, tint.a}), (std::vector<float>{1, 0, 1, 1}));

  ClearTo(0, 0.25f, 0);
  OrvexEngine_GL_PushMatrix(nullptr, nullptr);
  OrvexEngine_GL_LoadOrtho(nullptr, nullptr);
  ASSERT_TRUE(OrvexEngine_Material_SetPass(material, 0, nullptr));
  OrvexEngine_GL_Begin(nullptr, 7, nullptr);
  const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (const auto& c : corners) {
    // The texture coordinate applies to the vertices that follow, so it has to be set before
    // Vertex3.
    OrvexEngine_GL_TexCoord2(nullptr, c[0], c[1], nullptr);
    // The rectangle is 32 pixels wide and high. One pixel upwards moves v by 0.75 / 32 = 1.5 / 64,
    // so the centres lie at (8.75 + 1.5k) / 64, while the texel edges lie at multiples of 16 / 64.
    // The two never meet, which leaves no rounding to the driver.
    OrvexEngine_GL_Vertex3(nullptr, 0.25f + 0.5f * c[0], 0.25f + 0.5f * c[1], 0, nullptr);
  }
  OrvexEngine_GL_End(nullptr, nullptr);
  OrvexEngine_GL_PopMatrix(nullptr, nullptr);
  const std::string texturePath = testing::TempDir() + "render_tiled_tint.texture";
  WriteBytes(texturePath, texels.data(), texels.size());
  // The words after the texture's path are its size, the rectangle, the scale, the offset and the
  // tint, in that order.
  EXPECT_EQ(Check("render_tiled_tint", ReadBack(kSize, kSize), kSize, kSize,
                  "tiled 0 64 0 255 " + texturePath + " 4 4 0.25 0.25 0.75 0.75 0.5 0.75 0.25 0.125 255 0 255 255"),
            0);
  EXPECT_EQ(log.All(), "");
}

// The native record the binding reads is the engine assembly's record, field for field.
static_assert(sizeof(ScriptingDrawTextureArguments) == sizeof(OrvexEngine_InternalDrawTextureArguments_t));
// The test fills one record and the binding reads it as the other, so a shifted field would still
// compile but be misread. These checks stop the build instead.
static_assert(offsetof(ScriptingDrawTextureArguments, texture) == offsetof(OrvexEngine_InternalDrawTextureArguments_t, texture));
static_assert(offsetof(ScriptingDrawTextureArguments, sourceRect) ==
              offsetof(OrvexEngine_InternalDrawTextureArguments_t, sourceRect));
static_assert(offsetof(ScriptingDrawTextureArguments, bottomBorder) ==
              offsetof(OrvexEngine_InternalDrawTextureArguments_t, bottomBorder));
static_assert(offsetof(ScriptingDrawTextureArguments, color) == offsetof(OrvexEngine_InternalDrawTextureArguments_t, color));
static_assert(offsetof(ScriptingDrawTextureArguments, material) == offsetof(OrvexEngine_InternalDrawTextureArguments_t, mat));

// Three draws share one frame: a nine-sliced quad at a fractional position, a part of the texture
// with a tint, and a null texture that must leave no pixels and one log entry. The expected
// picture is built by hand as plain quads.
TEST_F(RenderOnGLTest, DrawTextureDrawsGUIQuadsNineSlicedAtTheirBordersAndSnappedToPixels) {
  LogCapture log;
  constexpr int kTexture = 8;
  auto* texture = Made(static_cast<Texture2D*>(ProduceObject(Texture2D::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  texture->Reset();
  ASSERT_TRUE(texture->InitTexture(kTexture, kTexture, kTexFormatRGBA32, 0, 1, 1, nullptr));
  std::vector<uint8_t> texels(kTexture * kTexture * 4);
  for (int i = 0; i < kTexture * kTexture; ++i) {
    const int x = i % kTexture, y = i / kTexture;
    texels[i * 4 + 0] = static_cast<uint8_t>(x * 36);
    texels[i * 4 + 1] = static_cast<uint8_t>(y * 36);
    texels[i * 4 + 2] = static_cast<uint8_t>(200 - x * 20);
    // Texels where x * 3 + y is a multiple of 7 are transparent, for instance (0, 0) and (2, 1),
    // where 2 * 3 + 1 = 7. The clear colour shows through them, so blending is tested too.
    texels[i * 4 + 3] = (x * 3 + y) % 7 == 0 ? 0 : 255;
  }
  texture->UnshareData();
  std::memcpy(texture->GetTexData()->GetData().data(), texels.data(), texels.size());
  texture->SetFilterMode(0);
  texture->Apply(false, false);
  OrvexEngine_Material_o* material = MaterialOf("Hidden/Internal-GUITexture");

  ClearTo(0, 0.25f, 0);
  // GUI pixels: y grows downwards from the top of the target.
  OrvexEngine_GL_PushMatrix(nullptr, nullptr);
  // The projection below does the whole mapping, so the model-view matrix must add nothing.
  OrvexEngine_GL_LoadIdentity(nullptr, nullptr);
  Matrix4x4f pixels = Matrix4x4f::identity;
  // Turns pixels into clip space: x 0 becomes -1 and x 64 becomes 1. In y the sign is reversed, so
  // 0 becomes 1, the top, and 64 becomes -1.
  pixels.Get(0, 0) = 2.0f / kSize, pixels.Get(0, 3) = -1;
  pixels.Get(1, 1) = -2.0f / kSize, pixels.Get(1, 3) = 1;
  OrvexEngine_GL_INTERNAL_CALL_LoadProjectionMatrix(nullptr, reinterpret_cast<OrvexEngine_Matrix4x4_t*>(&pixels), nullptr);
  auto draw = [&](OrvexEngine_Rect_t screen, OrvexEngine_Rect_t source, int l, int r, int t, int b, OrvexEngine_Color32_t colour,
                  Texture2D* drawn) {
    // Zeroing the record gives fields that are not assigned below a defined value.
    OrvexEngine_InternalDrawTextureArguments_t args{};
    args.screenRect = screen;
    args.texture = reinterpret_cast<OrvexEngine_Texture_o*>(drawn != nullptr ? W(drawn) : nullptr);
    args.sourceRect = source;
    args.leftBorder = l, args.rightBorder = r, args.topBorder = t, args.bottomBorder = b;
    args.color = colour;
    args.mat = material;
    OrvexEngine_Graphics_DrawTexture(nullptr, &args, nullptr);
  };
  // Borders of 2 (left), 1 (right), 1 (top) and 2 (bottom) texels around a stretched middle; the
  // rectangle snaps to x 8 to 38 and GUI y 10 to 30.
  draw({8.3f, 10.2f, 30.0f, 20.0f}, {0, 0, 1, 1}, 2, 1, 1, 2, {255, 255, 255, 255}, texture);
  // The right half of the lower half of the texture, without blue.
  draw({44, 40, 16, 16}, {0.5f, 0, 0.5f, 0.5f}, 0, 0, 0, 0, {255, 255, 0, 255}, texture);
  // This rectangle spans the whole target, so if the null texture drew anything it would cover
  // both earlier quads and the comparison would fail.
  draw({0, 0, 64, 64}, {0, 0, 1, 1}, 0, 0, 0, 0, {255, 255, 255, 255}, nullptr);
  OrvexEngine_GL_PopMatrix(nullptr, nullptr);

  // The same in read-back coordinates (rows bottom-up: GUI y g is row 64 - g).
  const std::string prefix = testing::TempDir() + "render_gui_texture";
  // Goes to a file because the scene names the texture by its path.
  WriteBytes(prefix + ".texture", texels.data(), texels.size());
  std::ostringstream scene;
  scene << "clear 0 64 0 255\ntexture t 8 8 " << prefix << ".texture\n";
  // Edges of the nine slices in pixels. Borders keep their texel size, so x splits at 8 + 2 = 10
  // and 38 - 1 = 37. GUI y 30 is row 34 and GUI y 10 is row 54; the bottom border of 2 gives 36
  // and the top border of 1 gives 53.
  const float xs[4] = {8, 10, 37, 38}, ys[4] = {34, 36, 53, 54};
  // The same edges in texture space, on 8 texels: 2 / 8 = 0.25 and 7 / 8 = 0.875. The five texels
  // between them stretch over 27 pixels in x and 17 in y.
  const float us[4] = {0, 0.25f, 0.875f, 1}, vs[4] = {0, 0.25f, 0.875f, 1};
  // Writes nine quads, one for each pairing of a row interval with a column interval. Corners keep
  // their size, and the middle stretches both ways.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      scene << "quad t " << xs[column] << " " << ys[row] << " " << xs[column + 1] << " " << ys[row + 1] << " " << us[column]
            << " " << vs[row] << " " << us[column + 1] << " " << vs[row + 1] << " 255 255 255 255\n";
  // The second draw spans GUI y 40 to 56, which is rows 8 to 24. Its 4 by 4 texels fill 16 by 16
  // pixels, so each texel becomes a block of 4 by 4.
  scene << "quad t 44 8 60 24 0.5 0 1 0.5 255 255 0 255\n";
  // This scene has several lines, so it is passed as a file and not as command words the way
  // CheckWith does it.
  WriteBytes(prefix + ".scene", scene.str().data(), scene.str().size());
  WriteBytes(prefix + ".rgba", ReadBack(kSize, kSize).data(), static_cast<size_t>(kSize * kSize * 4));
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kQuadsCheck + " " + prefix +
                              ".rgba " + std::to_string(kSize) + " " + std::to_string(kSize) + " " + prefix + " " +
                              prefix + ".scene";
  EXPECT_EQ(std::system(command.c_str()), 0) << prefix;
  // Exactly one entry, so the two valid draws must stay silent and the null texture must be
  // reported once.
  ASSERT_EQ(log.Entries().size(), 1u) << log.All();
  EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null")) << log.All();
}


// Target rectangles of the three quads.
constexpr const char* kPlainRect = "0.125 0.25 0.375 0.75";
// Derived from the meshes of the fixture by (w + 1) / 2: glassMesh spans x 0 to 0.5 and y -0.75 to
// 0, which gives 0.5 to 0.75 and 0.125 to 0.5. Changing a mesh there means changing its rectangle
// here.
constexpr const char* kGlassRect = "0.5 0.125 0.75 0.5";
constexpr const char* kOtherRect = "0.625 0.625 0.875 0.875";

// Renders the same scene twice, first with a replacement shader and then with none. The second
// frame also shows that the first left the materials' own shaders in place.
TEST_F(CameraFrameOnGLTest, RenderWithShaderDrawsEachQuadWithTheSubshaderOfItsTagAndLeavesOutTheUnmatched) {
  LogCapture log;
  // The material colours differ from the replacement's fixed ones, so the colour of a rectangle
  // tells which shader drew it.
  AddQuad(plainMesh, Tinted("Opaque", ColorRGBAf(1, 0, 0, 1)), 5);
  AddQuad(glassMesh, Tinted("Glass", ColorRGBAf(1, 1, 0, 1)), 6);
  AddQuad(otherMesh, Tinted("Other", ColorRGBAf(1, 0, 1, 1)), 7);
  // It has subshaders for "Opaque" (green) and "Glass" (white) but none for "Other". The quad with
  // that tag finds no match, so its rectangle has to stay in the background colour.
  Shader* replacement = ShaderOf("Shader \"Test/Replacement\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } " +
                                 Program("vec4(0.0, 1.0, 0.0, 1.0)") + "} SubShader { Tags { \"RenderType\" = \"Glass\" } " +
                                 Program("vec4(1.0, 1.0, 1.0, 1.0)") + "} }");
  auto* self = reinterpret_cast<OrvexEngine_Camera_o*>(W(camera));
  OrvexEngine_Camera_RenderWithShader(self, reinterpret_cast<OrvexEngine_Shader_o*>(W(replacement)),
                                      ScriptingStringNew("RenderType"), nullptr);
  // kOtherRect is left out on purpose: the script then expects the clear colour there, and a quad
  // drawn in spite of its tag fails the check.
  EXPECT_EQ(Check("render_with_shader", ReadBack(kSize, kSize), kSize, kSize,
                  std::string("clear 0 0 64 255 rect ") + kPlainRect + " 0 255 0 255 rect " + kGlassRect +
                      " 255 255 255 255"),
            0);
  // Without a shader each quad draws with its own.
  OrvexEngine_Camera_RenderWithShader(self, nullptr, ScriptingStringNew(""), nullptr);
  // All three rectangles now appear in their material colours: red, yellow and magenta.
  EXPECT_EQ(Check("render_without_shader", ReadBack(kSize, kSize), kSize, kSize,
                  std::string("clear 0 0 64 255 rect ") + kPlainRect + " 255 0 0 255 rect " + kGlassRect +
                      " 255 255 0 255 rect " + kOtherRect + " 255 0 255 255"),
            0);
  EXPECT_EQ(log.All(), "");
}

// The buffer makes a temporary, clears it, draws a quad into it and copies it over the camera's
// frame. The camera draws a magenta quad of its own, which must be gone at the end; that proves
// both the copy and its place after the scene.
TEST_F(CameraFrameOnGLTest, ACommandBufferDrawsIntoATemporaryAndBlitsItOverTheCamerasFrame) {
  LogCapture log;
  AddQuad(otherMesh, Tinted("Other", ColorRGBAf(1, 0, 1, 1)), 7);
  Orvex::Material* orange = Tinted("Opaque", ColorRGBAf(1, 128 / 255.0f, 0, 1));
  FastPropertyName scratch;
  // The index of this name identifies the temporary. Every command below that uses the temporary
  // has to give the same index.
  scratch.Init("_Scratch");
  RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
  buffer->SetName("after everything");
  buffer->GetTemporaryRT(scratch.index, kSize, kSize, 0, 24, 0, 0, 1);
  // Clear and draw go to the current target, so this has to come before both. Otherwise they would
  // not reach the temporary.
  buffer->SetRenderTarget(RenderTargetIdentifier::Temporary(scratch.index), 0, -1);
  buffer->ClearRenderTarget(7, ColorRGBAf(0, 64 / 255.0f, 0, 1), 1.0f, 0);
  // Vertex formats keep their device declarations for the process, and each test makes a device of its
  // own: the buffer's mesh gets a layout no earlier test drew, so its declaration is made on this device.
  const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  // Normals change the vertex layout and nothing in the picture, since the shader reads only the
  // position.
  glassMesh->SetNormals(normals, 4);
  Matrix4x4f place;
  // Moves the quad to z 5, in front of the camera at the origin. Its x and y stay as built, so it
  // lands on kGlassRect.
  place.SetTranslate(Vector3f(0, 0, 5));
  buffer->DrawMesh(place, glassMesh->GetInstanceID(), orange->GetInstanceID(), 0, -1, nullptr);
  // Recorded after the draw and before the release: the temporary has to be filled when it is
  // copied and must still exist then.
  buffer->Blit(RenderTargetIdentifier::Temporary(scratch.index), RenderTargetIdentifier::Builtin(2), 0, -1);
  buffer->ReleaseTemporaryRT(scratch.index);
  camera->AddCommandBuffer(20, buffer);
  // Gives up the test's own reference. The camera still plays the buffer in the render below, so
  // the test must not use the pointer any further.
  RenderingCommandBuffer::Release(buffer);

  CameraCullingResult results;
  // Rendering takes its list of visible objects from these results, so culling has to run first
  // and the results must live until the render returns.
  camera->CullDefault(results);
  camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
  // The camera's own quad is covered by the copy of the temporary.
  EXPECT_EQ(Check("render_command_buffer", ReadBack(kSize, kSize), kSize, kSize,
                  std::string("clear 0 64 0 255 rect ") + kGlassRect + " 255 128 0 255"),
            0);
  EXPECT_EQ(log.All(), "");
}

}  // namespace
