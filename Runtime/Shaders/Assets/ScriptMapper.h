#pragma once
// Shaders by name: the global manager that holds the build's table from shader objects to their names,
// the lookup from name to shaders derived from it, and the fixed table that maps old built-in shader
// names to their current ones. Main thread only; the maps change only when the manager is read.
#include <cstdint>
#include <map>
#include <string_view>
#include <type_traits>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Shader.h"

struct ShaderReferenceLess {
  bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};
// Bytewise over the common prefix, the shorter first when it is a prefix of the other.
struct ShaderNameLess {
  bool operator()(const EngineString& a, const EngineString& b) const { return a.view() < b.view(); }
};

struct NameToObjectMap {
  using ObjectToName = std::map<PPtr<Shader>, EngineString, ShaderReferenceLess>;
  using NameToObject = std::multimap<EngineString, PPtr<Shader>, ShaderNameLess>;

  static const char* GetTypeString() { return "NameToObjectMap"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(objectToName, "m_ObjectToName");
  }

  ObjectToName objectToName;
  NameToObject nameToObject;
};

class ScriptMapper : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDScriptMapper;
  // With this transfer option the shader map is left out unless the shaders are preloaded.
  static constexpr uint32_t kOmitShaderMapFlag = 0x02000000;

  ScriptMapper(MemLabel label, CreationMode mode);
  ~ScriptMapper() override;

  int GetClassID() const override { return kClassIDScriptMapper; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Null when neither the name nor its renamed form finds a shader that resolves.
  Shader* FindShader(std::string_view name) const;
  void RebuildNameToObject();
  // Adds an entry unless the shader is mapped already, and rebuilds the lookup.
  void AddShader(Shader* shader, const EngineString& name);
  static void EnsureShaderParsed(Shader* shader);

  const NameToObjectMap& GetShaders() const { return m_Shaders; }

  bool m_PreloadShaders = false;

 private:
  Shader* FindShaderExact(std::string_view name) const;
  NameToObjectMap m_Shaders;
};

ScriptMapper* GetScriptMapper();
// The current name of an old built-in shader name, or null.
const char* GetRenamedShaderName(std::string_view name);
// The lookup of a shader being parsed (fallback, UsePass, dependencies); keeps the current shader name.
Shader* FindShaderDependency(std::string_view name, dynamic_array<int32_t>* dependencies, bool onlyDependencies);
// Gives the runtime shaders their lookups by name and their error shader (the shader class's set-up).
void InstallShaderLookupServices();

template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  if ((transfer.GetFlags() & kOmitShaderMapFlag) == 0 || m_PreloadShaders) {
    transfer.Transfer(m_Shaders, "m_Shaders");
    if constexpr (TransferFunction::IsReading()) RebuildNameToObject();
  }
  transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}
