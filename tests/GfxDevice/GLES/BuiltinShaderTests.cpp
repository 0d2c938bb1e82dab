// The built-in shaders' GLSL, for each GL family: every stage of every pass, patched as the back end
// patches it, is accepted by the reference GLSL compiler (glslangValidator, run as a separate process;
// a machine without it fails), and compiles and links on Mesa at that family's GL level.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderParser.h"
#include "Runtime/Shaders/Language/ShaderParserTree.h"
#include "tests/Foundation/LogCapture.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

struct Family {
  int level;
  int renderer;
  const char* platform;
  bool es;
};
const Family kFamilies[] = {{1, 8, "gles ", true}, {2, 11, "gles3 ", true}, {13, 17, "glcore ", false}};

// The depth-normals and shadow-collection shaders are written for OpenGL ES 3 and desktop GL only (the
// collection compares through shadow samplers, which OpenGL ES 2 lacks): they carry no OpenGL ES 2 program.
// Nor do the deferred lighting shader and the deferred passes of the others: the G-buffer is drawn into
// several targets at once, which OpenGL ES 2 cannot.
bool IsWithoutOpenGLES2(const std::string& file, const Shadeform::ParserPass& pass) {
  if (file == "Camera-DepthNormalTexture.shader" || file == "Internal-PrePassCollectShadows.shader" ||
      file == "Internal-DeferredShading.shader")
    return true;
  const auto mode = pass.state.tags.find(kShaderTagLightMode);
  return mode != pass.state.tags.end() && mode->second == GetShaderTagID("Deferred");
}

struct BuiltinProgram {
  std::string where;  // shader file, pass and family, for messages
  std::string text;
};

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::filesystem::path> BuiltinShaderFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(build_paths::kBuiltinShaderDir))
    if (entry.path().extension() == ".shader") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Every program text the parse keeps for the family, each pass's vertex slot first.
std::vector<BuiltinProgram> ProgramsFor(const Family& family) {
  GraphicsCaps& caps = GetGraphicsCaps();
  const int32_t savedCount = caps.platformNameCount;
  const char* savedName = caps.platformNames[0];
  caps.platformNameCount = 1;
  caps.platformNames[0] = family.platform;
  std::vector<BuiltinProgram> programs;
  for (const std::filesystem::path& file : BuiltinShaderFiles()) {
    const std::string text = ReadText(file);
    ShaderErrors errors;
    Shadeform::ParserShader* parsed = ParseShaderSource(text.data(), text.size(), family.renderer, errors);
    EXPECT_NE(parsed, nullptr) << file;
    for (const ShaderError& e : errors) ADD_FAILURE() << file << ": " << e.message.c_str();
    if (parsed == nullptr) continue;
    int passNumber = 0;
    for (Shadeform::ParserSubShader* sub : parsed->subShaders)
      for (Shadeform::ParserBasePass* base : sub->passes) {
        const std::string where = file.filename().string() + " pass " + std::to_string(passNumber++) + " " +
                                  family.platform;
        if (base->kind != Shadeform::kParserPassNormal) continue;
        auto* pass = static_cast<Shadeform::ParserPass*>(base);
        // Only the vertex slot carries text (the fragment slot's is empty): one text per keyword variant,
        // each holding both stages.
        size_t slotsWithText = 0;
        for (Shadeform::ParserProgram* program : pass->programs) {
          if (program == nullptr) continue;
          bool hasText = false;
          for (Shadeform::ParserSubProgram* variant : program->subPrograms) {
            if (variant->text.empty()) continue;
            programs.push_back({where, std::string(variant->text.begin(), variant->text.end())});
            hasText = true;
          }
          if (hasText) ++slotsWithText;
        }
        const bool absent = family.level == 1 && IsWithoutOpenGLES2(file.filename().string(), *pass);
        EXPECT_EQ(slotsWithText, absent ? 0u : 1u) << where << ": one program slot holds both stages";
      }
    DeleteParserShader(parsed);
  }
  caps.platformNameCount = savedCount;
  caps.platformNames[0] = savedName;
  return programs;
}

// glslangValidator's verdict on one stage text; the stage comes from the file's extension.
int Validate(const std::filesystem::path& folder, const std::string& name, const EngineString& text,
             std::string* output) {
  const std::filesystem::path file = folder / name;
  std::ofstream(file, std::ios::binary) << text.view();
  const std::string command = "glslangValidator '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) output->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BuiltinShaders, EveryGlslStageIsAcceptedByTheReferenceCompiler) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvex-builtin-glsl-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  int checked = 0;
  for (const Family& family : kFamilies) {
    const std::vector<BuiltinProgram> programs = ProgramsFor(family);
    EXPECT_FALSE(programs.empty()) << family.platform;
    for (const BuiltinProgram& program : programs) {
      const GlslStageTextsGLES stages = SplitGlslStages(program.text.data(), program.text.size());
      GlslPrepareOptionsGLES options;
      options.level = family.level;
      const EngineString vertex = PrepareGlslVertexSource(stages.vertex.view(), options);
      const EngineString fragment = PrepareGlslFragmentSource(stages.fragment.view(), options, false);
      for (const auto& [extension, text] : {std::pair{".vert", &vertex}, std::pair{".frag", &fragment}}) {
        ASSERT_FALSE(text->empty()) << program.where << extension;
        std::string output;
        const int status = Validate(folder, "stage" + std::to_string(checked++) + extension, *text, &output);
        ASSERT_NE(status, 127) << "glslangValidator is not installed (Debian package glslang-tools)";
        EXPECT_EQ(status, 0) << program.where << extension << ":\n" << output << "\n" << text->view();
      }
    }
  }
  std::filesystem::remove_all(folder);
  EXPECT_GT(checked, 0);
}

TEST(BuiltinShaders, EveryProgramLinksOnMesaAtItsFamilysLevel) {
  for (const Family& family : kFamilies) {
    const std::vector<BuiltinProgram> programs = ProgramsFor(family);
    GLESContextFixture gl(family.level);
    ORVEX_REQUIRE_GL(gl);
    for (const BuiltinProgram& program : programs) {
      LogCapture log;
      GpuProgramParameters parameters;
      GlslGpuProgramGLES linked(EngineString(program.text.c_str()), parameters, program.where.c_str());
      EXPECT_TRUE(linked.IsSupported()) << program.where << "\n" << log.All();
      if (program.text.find("_glesVertex") != std::string::npos) {
        EXPECT_EQ(linked.GetChannels().GetSourceForTarget(0), kShaderChannelVertex) << program.where;
      }
    }
  }
}

}  // namespace
