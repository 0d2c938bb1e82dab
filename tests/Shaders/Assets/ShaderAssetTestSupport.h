#pragma once
// Shared by the shader and material asset tests: objects made and destroyed through the class registry,
// streams of an object's entries, the built-in shaders served from a table the test fills, and the
// shader texts the tests load on the OpenGL ES 3 recording device.
#include <map>
#include <string>
#include <vector>

#include "Runtime/Files/Archives/Compression.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Serialize/SerializeTestSupport.h"
#include "Shaders/Runtime/RuntimeShaderTestSupport.h"
#include "Shaders/ShaderTestSupport.h"

namespace shader_asset_tests {

template <class T>
T* Make(int32_t classID = T::kStaticClassID) {
  return static_cast<T*>(ProduceObject(classID, 0, kMemBaseObject, CreationMode::Register));
}

// A pass whose programs the test device makes from their text.
// Its programs are entries 0 (vertex) and 1 (fragment) of the shader's sub-program data.
inline std::string Pass(const std::string& lightMode, const std::string& unused = "") {
  (void)unused;
  return "Pass { Tags { \"LightMode\" = \"" + lightMode +
         "\" } Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 \"\" } } "
         "Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 1 \"\" } } }";
}

// Sub-program data: the entry count, (offset, size) records, then the entries.
inline std::vector<uint8_t> PackSubPrograms(const std::vector<std::vector<uint8_t>>& entries) {
  serialize_test::ByteBuilder b;
  b.Put(static_cast<uint32_t>(entries.size()));
  uint32_t offset = 4 + 8 * static_cast<uint32_t>(entries.size());
  for (const std::vector<uint8_t>& e : entries) {
    b.Put(offset).Put(static_cast<uint32_t>(e.size()));
    offset += static_cast<uint32_t>(e.size());
  }
  for (const std::vector<uint8_t>& e : entries) b.bytes.insert(b.bytes.end(), e.begin(), e.end());
  return b.bytes;
}

// The sub-program data every test shader reads: a vertex program reading _Color, a fragment program.
inline std::vector<uint8_t> BasicSubProgramData() {
  using runtime_shader_tests::SubProgramWriter;
  SubProgramWriter::Entry vertex;
  vertex.code = "vertex";
  vertex.bindings = {{0, 0}};
  vertex.constantBuffers = {{"$Globals", 16, {{"_Color", 0, 1, 4, 0, 0}}}};
  SubProgramWriter::Entry fragment;
  fragment.code = "fragment";
  return PackSubPrograms({SubProgramWriter::Encode(vertex), SubProgramWriter::Encode(fragment)});
}

inline std::vector<uint8_t> Lz4Block(const std::vector<uint8_t>& data) {
  ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
  std::vector<uint8_t> out(compressor->GetMaxCompressedSize(static_cast<uint32_t>(data.size())));
  uint64_t size = out.size();
  compressor->Compress(data.data(), data.size(), out.data(), &size);
  DestroyCodec(compressor, kMemTempAlloc);
  out.resize(size);
  return out;
}

inline std::string LitShaderText(const std::string& name = "Test/Lit", const std::string& extra = "") {
  return "Shader \"" + name +
         "\" { Properties { _Color (\"Tint\", Color) = (1, 0.5, 0.25, 1) _Cutoff (\"Cut\", Float) = 0.5 "
         "_Shininess (\"Shine\", Float) = 0.7 _MainTex (\"Base\", 2D) = \"white\" {} } "
         "SubShader { Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Opaque\" } " +
         Pass("ForwardBase", "Vector 0 [_Color]") + Pass("ShadowCaster", "Vector 0 [_Cutoff]") + " } " + extra + " }";
}

// A shader no device here can run.
inline std::string UnsupportedShaderText(const std::string& name = "Test/Unsupported") {
  return "Shader \"" + name + "\" { SubShader { Pass { Program \"vp\" { SubProgram \"d3d11 \" { \"x\" } } } } }";
}

// The built-in resources the shader asset asks for, by name.
class BuiltinShaders {
 public:
  BuiltinShaders() {
    s_Current = this;
    SetShaderResourceHooks({&Lookup});
  }
  ~BuiltinShaders() {
    SetShaderResourceHooks({});
    s_Current = nullptr;
  }
  std::map<std::string, Object*> resources;

 private:
  static Object* Lookup(int32_t classID, const char* name) {
    if (s_Current == nullptr || classID != kClassIDShader) return nullptr;
    auto found = s_Current->resources.find(name);
    return found != s_Current->resources.end() ? found->second : nullptr;
  }
  static inline BuiltinShaders* s_Current = nullptr;
};

// The device, fresh shader tables, an error shader, and a script mapper in its slot; everything made is
// destroyed afterwards, the default runtime shader last.
class AssetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    shader_tests::RestartShaderSystem();
    InstallShaderLookupServices();
    errorShader = NewShader(
        "Shader \"Hidden/InternalErrorShader\" { SubShader { " + Pass("Always") + " } }");
    builtins.resources[Shader::kErrorShaderName] = errorShader;
    ASSERT_NE(Shader::GetErrorShader(), nullptr);
    mapper = Make<ScriptMapper>();
    SetManagerInContext(kManagerSlotScriptMapper, mapper);
  }
  void TearDown() override {
    SetManagerInContext(kManagerSlotScriptMapper, nullptr);
    for (auto it = made.rbegin(); it != made.rend(); ++it) DestroySingleObject(*it);
    DestroySingleObject(mapper);
    if (Shader::GetErrorShader() == errorShader) DestroySingleObject(errorShader);
    CleanupShaders();
    Material::CleanupClass();
    Shadeform::SetShaderLookupServices({});
  }
  Shader* NewShader(const std::string& text) {
    Shader* shader = Make<Shader>();
    if (errorShader != nullptr) made.push_back(shader);
    static const std::vector<uint8_t> data = BasicSubProgramData();
    static const std::vector<uint8_t> blob = Lz4Block(data);
    shader->DecompressSubPrograms(blob.data(), blob.size(), static_cast<uint32_t>(data.size()));
    shader->SetScript(EngineString(text));
    return shader;
  }
  Material* NewMaterialFor(Shader* shader) { return Track(Material::CreateMaterial(shader, 0)); }
  Material* Track(Material* material) {
    made.push_back(material);
    return material;
  }

  runtime_shader_tests::Gles3Scope gles;
  BuiltinShaders builtins;
  Shader* errorShader = nullptr;
  ScriptMapper* mapper = nullptr;
  std::vector<Object*> made;
};

template <class Reader, class T>
bool ReadObject(const std::vector<uint8_t>& bytes, T& object, uint32_t flags = 0) {
  serialize_test::BufferBlocks blocks(bytes, 64);
  Reader reader(flags, kMemTempAlloc);
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
  object.VirtualTransfer(reader);
  reader.GetCachedReader().End();
  return !reader.DidFail();
}

}  // namespace shader_asset_tests
