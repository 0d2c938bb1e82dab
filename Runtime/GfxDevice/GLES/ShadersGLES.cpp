// The shader and program methods of the API layer: create, compile, link, check and delete, with the
// failure texts the tools and players look for in logs.
#include <vector>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Zero is skipped as well as kGLNoName, so the delete methods can be handed a name that was never
// made or is already gone.
bool IsName(uint32_t name) { return name != 0 && name != kGLNoName; }

// Line by line, lines longer than 1023 characters in pieces of 1023.
void PrintLines(const char* text) {
  const char* line = text;
  for (;;) {
    const char* end = line;
    while (*end != '\0' && *end != '\n') ++end;
    size_t length = static_cast<size_t>(end - line);
    const char* piece = line;
    // The body runs at least once, so an empty line still prints as an empty line. A line of 2500
    // characters comes out as pieces of 1023, 1023 and 454.
    do {
      const size_t chunk = length < 1023 ? length : 1023;
      ConsolePrintf("%.*s\n", static_cast<int>(chunk), piece);
      piece += chunk;
      length -= chunk;
    } while (length > 0);
    if (*end == '\0') break;
    line = end + 1;
    // A newline at the very end of the text closes the last line and adds no empty one after it.
    if (*line == '\0') break;
  }
}

}  // namespace

// The compile status is not read here: the returned name may belong to a shader that failed, and
// CheckShader finds out. The null length array makes GL read the source up to its terminating
// zero.
uint32_t ApiLayerGLES::CreateShader(int stage, const char* source) {
  const GLuint shader = gl.CreateShader(TranslateShaderStage(stage));
  const GLchar* sources[1] = {source};
  gl.ShaderSource(shader, 1, sources, nullptr);
  gl.CompileShader(shader);
  return shader;
}

// On failure the shader is deleted and the caller's variable becomes kGLNoName, so a further
// DeleteShader on it does nothing.
bool ApiLayerGLES::CheckShader(uint32_t& shader) {
  GLint status = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == 1) return true;
  GLint logLength = 0;
  gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  if (logLength == 0) {
    ORVEX_LOG_ERROR("GLSL compilation failed, no infolog provided");
  } else {
    // One zeroed byte more than GL reports keeps the text terminated for PrintLines.
    std::vector<char> log(static_cast<size_t>(logLength) + 1, '\0');
    gl.GetShaderInfoLog(shader, logLength, nullptr, log.data());
    GLint sourceLength = 0;
    gl.GetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
    if (sourceLength > 0) {
      std::vector<char> source(static_cast<size_t>(sourceLength) + 1, '\0');
      gl.GetShaderSource(shader, sourceLength, nullptr, source.data());
      GLint type = 0;
      gl.GetShaderiv(shader, GL_SHADER_TYPE, &type);
      ConsolePrintf("-------- Shader compilation failed\n");
      PrintLines(source.data());
      ConsolePrintf("-------- failed compiling:\n");
      PrintLines(ShaderStageName(ShaderStageFromGLType(static_cast<uint32_t>(type))));
      // The driver's own words say what went wrong; the source alone rarely does.
      PrintLines(log.data());
    }
  }
  DeleteShader(shader);
  shader = kGLNoName;
  return false;
}

void ApiLayerGLES::DeleteShader(uint32_t& shader) {
  if (!IsName(shader)) return;
  gl.DeleteShader(shader);
  shader = kGLNoName;
}

// Leaves the program unlinked, because transform feedback varyings and the retrievable hint count
// only from the next link. Stages given as 0 are left out.
uint32_t ApiLayerGLES::CreateProgram(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                                     uint32_t fragment) {
  const GLuint program = gl.CreateProgram();
  if (GetGraphicsCaps().gles.requestRetrievableBinary && gl.ProgramParameteri != nullptr)
    gl.ProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  for (uint32_t shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
    if (shader != 0) gl.AttachShader(program, shader);
  return program;
}

// Links at once, unlike CreateProgram; the result is still to be read with CheckProgram.
uint32_t ApiLayerGLES::CreateComputeProgram(uint32_t compute) {
  const GLuint program = gl.CreateProgram();
  gl.AttachShader(program, compute);
  gl.LinkProgram(program);
  return program;
}

void ApiLayerGLES::LinkProgram(uint32_t program) { gl.LinkProgram(program); }

// Follows CheckShader: a failed program is logged, deleted, and its name replaced in the caller's
// variable.
bool ApiLayerGLES::CheckProgram(uint32_t& program) {
  GLint status = 0;
  gl.GetProgramiv(program, GL_LINK_STATUS, &status);
  if (status == 1) return true;
  GLint logLength = 0;
  gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
  if (logLength == 0) {
    ORVEX_LOG_ERROR("-------- GLSL link failed, no info log provided.");
  } else {
    std::vector<char> log(static_cast<size_t>(logLength) + 1, '\0');
    gl.GetProgramInfoLog(program, logLength, nullptr, log.data());
    ORVEX_LOG_ERROR(FormatString("-------- GLSL link error: %s\n\n", log.data()).c_str());
  }
  DeleteProgram(program);
  program = kGLNoName;
  return false;
}

void ApiLayerGLES::DeleteProgram(uint32_t& program) {
  if (!IsName(program)) return;
  // GL keeps a deleted program alive while it is current, so it is unbound first. Clearing
  // m_Program also keeps a later program that gets the same name from being taken for the current
  // one.
  if (m_Program == program) {
    m_Program = 0;
    gl.UseProgram(0);
  }
  gl.DeleteProgram(program);
  program = kGLNoName;
}
