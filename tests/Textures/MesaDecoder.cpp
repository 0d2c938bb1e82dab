/*
 * Decodes compressed texture blocks with the GL driver so that tests can compare other decoders
 * with it. The constructor builds the context, program, vertex array and texture once; Upload
 * hands blocks to the driver, and Decode calls it, draws the texture into a temporary framebuffer
 * and reads the pixels back. All steps share m_Error: once it is set, Upload and therefore Decode
 * refuse to run.
 */
#include "MesaDecoder.h"

#include <GLES3/gl3.h>

namespace mesa_peer {

namespace {

// One triangle without vertex buffers. Its corners at 3 lie outside the clip square, so the long
// edge passes through (1, 1) and the whole viewport is covered.
const char* kVertexShader = R"(#version 300 es
void main() {
  vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
})";
// One texel per fragment: framebuffer row y shows texture row y, the y-th row of the block data.
const char* kFragmentShader = R"(#version 300 es
precision highp float;
uniform highp sampler2D blocks;
out vec4 color;
void main() { color = texelFetch(blocks, ivec2(gl_FragCoord.xy), 0); })";

// Returns the shader name even when compilation fails; the caller learns of the failure only
// through error, which a later failure overwrites.
unsigned Compile(unsigned kind, const char* source, std::string* error) {
  const unsigned shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    *error = std::string("shader: ") + log;
  }
  return shader;
}

}  // namespace

MesaDecoder::MesaDecoder() {
  // The host's surfaceless EGL context (llvmpipe); no display framebuffer, each decode makes its own.
  if (!m_Context.Create(HostGLApi::kES3, 0, 0)) {
    m_Error = m_Context.Error();
    return;
  }
  const unsigned vs = Compile(GL_VERTEX_SHADER, kVertexShader, &m_Error);
  const unsigned fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, &m_Error);
  if (!m_Error.empty()) return;
  m_Program = glCreateProgram();
  glAttachShader(m_Program, vs);
  glAttachShader(m_Program, fs);
  glLinkProgram(m_Program);
  // An attached shader is only marked for deletion here and goes away with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
  if (!linked) {
    m_Error = "program did not link";
    return;
  }
  glGenVertexArrays(1, &m_VertexArray);
  glGenTextures(1, &m_Texture);
}

MesaDecoder::~MesaDecoder() {
  // GL names belong to their context, so it has to be current before they are deleted. Names still
  // 0 after a failed constructor are ignored by GL.
  if (m_Context.MakeCurrent()) {
    glDeleteTextures(1, &m_Texture);
    glDeleteVertexArrays(1, &m_VertexArray);
    glDeleteProgram(m_Program);
  }
}

bool MesaDecoder::Upload(unsigned internalFormat, int width, int height, const uint8_t* data, size_t size) {
  if (!m_Error.empty()) return false;
  glBindTexture(GL_TEXTURE_2D, m_Texture);
  // The default minifying filter expects mipmaps. With only level 0 uploaded the texture would be
  // incomplete and texelFetch would give undefined values.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, static_cast<GLsizei>(size), data);
  // The error code is printed in decimal, so GL_INVALID_ENUM (0x0500) shows as 1280.
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    m_Error = "glCompressedTexImage2D failed: " + std::to_string(error);
    return false;
  }
  return true;
}

bool MesaDecoder::Decode(unsigned internalFormat, int width, int height, const uint8_t* data, size_t size,
                         std::vector<uint8_t>* rgba) {
  if (!Upload(internalFormat, width, height, data, size)) return false;
  GLuint target = 0, framebuffer = 0;
  glGenRenderbuffers(1, &target);
  glBindRenderbuffer(GL_RENDERBUFFER, target);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (ok) {
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glUseProgram(m_Program);
    glUniform1i(glGetUniformLocation(m_Program, "blocks"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    glBindVertexArray(m_VertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    rgba->assign(static_cast<size_t>(width) * height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Read-back starts at framebuffer row 0, which the fragment shader filled from texture row 0,
    // so no vertical flip is needed.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    ok = glGetError() == GL_NO_ERROR;
  }
  if (!ok) m_Error = "draw or read-back failed";
  // Reached on success and failure alike, so the per-call framebuffer and renderbuffer are
  // released either way.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &target);
  return ok;
}

}  // namespace mesa_peer
