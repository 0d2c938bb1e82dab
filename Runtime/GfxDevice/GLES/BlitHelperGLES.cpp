/*
 * Builds the copy program and draws with it. GetBlitHelperGLES hands out one shared helper and
 * lets Create build it on demand; Create assembles the GLSL for the current GL level, links it and
 * makes the buffers and the device state objects. DrawFull and DrawRegion only work out the UV
 * transform and the viewport, then go through Draw, which binds everything and issues a single
 * indexed draw. GL objects are reached through the current API layer, so that layer has to exist
 * both for Create and for Destroy to delete them.
 */
#include "Runtime/GfxDevice/GLES/BlitHelperGLES.h"

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GLES/FramebuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TextureGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// The result has to open the shader text, as GLSL accepts only blanks and comments before
// #version. Level 1 gets an empty line, which makes the compiler assume GLSL ES 1.00; a level
// outside 1 to 4 gets the desktop dialect.
const char* VersionLine(int level) {
  if (level >= 2 && level <= 4) return "#version 300 es";
  if (level == 1) return "";
  return "#version 150";
}

// Hides the dialects from the shader bodies. Level 1 leaves DECLARE_FRAG_COLOR undefined, and the
// #ifdef in the fragment text relies on that: gl_FragColor is built in there and needs no
// declaration.
const char* Defines(int level) {
  if (level == 1)
    return "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
           "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
  return "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
         "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
}

// One triangle over the whole viewport: x, y, u, v.
const float kVertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
const uint16_t kIndices[3] = {0, 1, 2};

BlitHelperGLES s_Helper;

}  // namespace

// The uniform holds the offset in xy and the scale in zw. The vertex attribute packs the position
// in xy and the UV in zw, in the layout of kVertices.
EngineString BlitHelperGLES::VertexSource(int level) {
  return FormatString(
      "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 "
      "texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * "
      "uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n",
      VersionLine(level), Defines(level));
}

EngineString BlitHelperGLES::FragmentSource(int level, int alphaVariant, int sRGBVariant) {
  const char* helper = sRGBVariant == 1 ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) "
                                          "* 1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n"
                                        : "";
  const char* output;
  if (sRGBVariant == 1)
    output = alphaVariant == 1 ? "vec4(LinearToSRGB(c.rgb), c.a)" : "vec4(LinearToSRGB(c.rgb), 1.0)";
  else
    output = alphaVariant == 1 ? "c" : "vec4(c.rgb, 1.0)";
  return FormatString(
      "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    "
      "DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, "
      "texCoord);\n    FRAG_COLOR = %s;\n}\n",
      VersionLine(level), Defines(level), helper, output);
}

// A helper that is already built returns at once, so the variants count only for the call that
// builds it. m_Program is set only after a successful link and doubles as the created flag.
bool BlitHelperGLES::Create(GfxDevice& device, int alphaVariant, int sRGBVariant) {
  if (m_Program != 0) return true;
  ApiLayerGLES* api = GetApiLayerGLES();
  if (api == nullptr) return false;
  const int level = GetGraphicsCaps().gles.level;
  // Both shaders are compiled before either is checked, and the check below uses & rather than &&,
  // so a failure in the vertex shader does not hide one in the fragment shader.
  uint32_t vertex = api->CreateShader(kGLStageVertex, VertexSource(level).c_str());
  uint32_t fragment = api->CreateShader(kGLStageFragment, FragmentSource(level, alphaVariant, sRGBVariant).c_str());
  // A shader that failed is logged and deleted here; the link below then fails too and is reported.
  const bool compiled = api->CheckShader(vertex) & api->CheckShader(fragment);
  uint32_t program = api->CreateProgram(compiled ? vertex : 0, 0, 0, 0, compiled ? fragment : 0);
  // Attribute locations take effect at the next link, so this has to come before LinkProgram. Draw
  // feeds the vertices to attribute 0.
  api->gl.BindAttribLocation(program, 0, "vertex");
  api->LinkProgram(program);
  // The linked program no longer needs the shader objects; they go on the failure path too.
  api->DeleteShader(vertex);
  api->DeleteShader(fragment);
  // A program that did not link must not stand as a usable helper: callers would draw with it and get
  // nothing (or GL errors) while Create said yes.
  if (!api->CheckProgram(program)) return false;
  m_Program = program;
  m_TexLocation = api->gl.GetUniformLocation(program, "tex");
  m_UVLocation = api->gl.GetUniformLocation(program, "uvOffsetAndScale");
  m_VertexBuffer = api->CreateBuffer(kGLBufferArray, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
  m_IndexBuffer = api->CreateBuffer(kGLBufferElementArray, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
  api->BindElementArrayBuffer(0);

  DepthStateDesc depth;
  depth.depthWrite = 0;
  depth.depthFunc = kFuncDisabled;
  m_DepthState = device.CreateDepthState(depth);
  StencilStateDesc stencil;  // test off, masks 255, both faces always with keep
  m_StencilState = device.CreateStencilState(stencil);
  BlendStateDesc blend;  // all channels written, one and zero for colour and alpha
  m_BlendState = device.CreateBlendState(blend);
  RasterStateDesc raster;
  raster.cullMode = 0;
  raster.depthBias = 0;
  raster.slopeScaledDepthBias = 0;
  m_RasterState = device.CreateRasterState(raster);
  return true;
}

// Deletes the GL objects while a layer is there to do it, then resets every member. The state
// objects are only forgotten, not destroyed here. Create may build the helper again afterwards.
void BlitHelperGLES::Destroy() {
  if (ApiLayerGLES* api = GetApiLayerGLES()) {
    api->DeleteProgram(m_Program);
    api->DeleteBuffer(m_VertexBuffer);
    api->DeleteBuffer(m_IndexBuffer);
  }
  *this = BlitHelperGLES();
}

// Replaces the program, attribute 0, texture and sampler of unit 0 and the four device states, and
// restores none of them; a caller that needs its own must set them again.
void BlitHelperGLES::Draw(GfxDevice& device, TextureID texture, const float uvOffsetAndScale[4]) {
  ApiLayerGLES* api = GetApiLayerGLES();
  if (api == nullptr || m_Program == 0) return;
  // A target asked for since the last draw is bound only now, as before any other draw; otherwise the
  // copy would land in whatever GL had bound before.
  if (auto* gles = dynamic_cast<GfxDeviceGLES*>(&device)) gles->Framebuffers().ApplyPending();
  const auto* record = static_cast<const TextureGLES*>(GetDeviceTextureMap().Find(texture));
  api->UseProgram(m_Program);
  // Four components per vertex, read from the start of the buffer: xy is the position, zw the UV.
  api->EnableVertexAttribute(0, m_VertexBuffer, 0, 4, 0, 0, 0);
  api->BindElementArrayBuffer(m_IndexBuffer);
  api->BindTextureOnUnit(0, record != nullptr ? record->name : 0, kGLTexture2D);
  // A sampler object left on the unit would override the texture's own filter and wrap settings.
  api->BindSampler(0, 0);
  // Uniform calls act on the program in use, so they have to follow UseProgram.
  api->gl.Uniform1i(m_TexLocation, 0);
  api->gl.Uniform4fv(m_UVLocation, 1, uvOffsetAndScale);
  device.SetBlendState(m_BlendState);
  device.SetDepthState(m_DepthState);
  device.SetStencilState(m_StencilState, 0);
  device.SetRasterState(m_RasterState);
  api->DrawElements(0, 0, 3, 0, 1);
  api->BindElementArrayBuffer(0);
}

void BlitHelperGLES::DrawFull(GfxDevice& device, TextureID texture) {
  const float full[4] = {0, 0, 1, 1};
  Draw(device, texture, full);
}

// Copies a texel rectangle into the destination rectangle. The triangle fills whatever viewport is
// set, so the viewport alone places the copy; the old viewport and an active scissor are put back
// afterwards.
void BlitHelperGLES::DrawRegion(GfxDevice& device, int textureWidth, int textureHeight, TextureID texture, int x, int y,
                                int width, int height, const RectInt& destination) {
  const float w = static_cast<float>(textureWidth), h = static_cast<float>(textureHeight);
  // Texels to normalized UV: in a 256x128 texture, x 64, y 32, width 128 and height 64 give offset
  // 0.25, 0.25 and scale 0.5, 0.5. Both texture sizes must be non-zero.
  const float uv[4] = {x / w, y / h, width / w, height / h};
  const bool scissor = device.IsScissorEnabled();
  const RectInt scissorRect = device.GetScissorRect();
  const RectInt viewport = device.GetViewport();
  device.SetViewport(destination);
  // An active scissor rectangle would cut off the part of the destination outside it.
  device.DisableScissor();
  Draw(device, texture, uv);
  device.SetViewport(viewport);
  if (scissor) device.SetScissorRect(scissorRect);
}

// The result of Create is not passed on. After a failed build the helper comes back empty, its
// Draw does nothing, and the next call here tries the build again.
BlitHelperGLES& GetBlitHelperGLES(GfxDevice& device) {
  s_Helper.Create(device, 0, 0);
  return s_Helper;
}

void DestroyBlitHelperGLES() { s_Helper.Destroy(); }
