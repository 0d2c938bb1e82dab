/*
 * Resolves shader names to shader objects, trying the exact name first and then a fixed table of
 * old names. The manager's object-to-name map is the source and the name-to-object map is derived
 * from it, so a change to the first must be followed by a rebuild of the second. A shader being
 * parsed looks up others through FindShaderDependency, which either searches a given list of IDs
 * or asks the manager and records what it found. Such lookups can parse further shaders, and
 * parsing changes the one global current shader name, so the functions that may parse save that
 * name and put it back.
 */
#include "Runtime/Shaders/Assets/ScriptMapper.h"

#include <cstring>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectTransferEntries.h"
#include "Runtime/Shaders/Language/ShaderParser.h"

namespace {

// Both pointers refer to string literals, so a name taken from the table can be returned without a
// copy.
struct RenamedShader {
  const char* oldName;
  const char* newName;
};

// Old built-in shader names, searched in order; a leading space is part of the name.
constexpr RenamedShader kRenamedShaders[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
// Adding or removing a row means changing this count too, otherwise the build stops here.
static_assert(std::size(kRenamedShaders) == 78);

// Hide flags of the objects the engine makes for itself.
constexpr int kEngineHideFlags = 61;

}  // namespace

ScriptMapper::ScriptMapper(MemLabel label, CreationMode mode) : GlobalGameManager(label, mode) {}

ScriptMapper::~ScriptMapper() = default;

// Derives the lookup anew from objectToName. Several shaders may share a name: the entries 3 "A",
// 5 "B" and 7 "A" give "A" the shaders 3 and 7, in that order, and "B" the shader 5.
void ScriptMapper::RebuildNameToObject() {
  // A multimap accepts duplicates, so without clearing, each rebuild would add every entry once
  // more.
  m_Shaders.nameToObject.clear();
  // Ascending IDs, each after the equal names already in: among equal names the lower ID comes first.
  for (const auto& [shader, name] : m_Shaders.objectToName) m_Shaders.nameToObject.emplace(name, shader);
}

// A shader already mapped keeps its first name, because emplace does not overwrite. The full
// rebuild keeps equal names ordered by ID: a single insert of ID 3 after ID 7 would place it
// behind.
void ScriptMapper::AddShader(Shader* shader, const EngineString& name) {
  m_Shaders.objectToName.emplace(PPtr<Shader>(shader), name);
  RebuildNameToObject();
}

// Among equal names, the last resolving shader that lacks the full engine hide flags wins; if
// there is none, the first that resolves does. With 3 made by the engine and 7 and 9 not, the
// result is 9; with 3 and 7 both made by the engine, it is 3.
Shader* ScriptMapper::FindShaderExact(std::string_view name) const {
  const EngineString key(name);
  auto [first, last] = m_Shaders.nameToObject.equal_range(key);
  Shader* result = nullptr;
  for (auto it = first; it != last; ++it) {
    Shader* shader = it->second.Get();
    // An entry that does not resolve is passed over, so it cannot hide a live shader of the same
    // name.
    if (shader == nullptr) continue;
    // Every bit of the mask must be set for a shader to count as the engine's own: flags of 63 do,
    // flags of 60 do not, since 60 & 61 is 60.
    if (result == nullptr || (shader->GetHideFlags() & kEngineHideFlags) != kEngineHideFlags) result = shader;
  }
  return result;
}

// The exact name goes first, so a shader that really bears an old name is found before the table
// is asked. The table is applied once: "Diffuse" leads to "Legacy Shaders/Diffuse", and that name
// is not translated again.
Shader* ScriptMapper::FindShader(std::string_view name) const {
  if (Shader* found = FindShaderExact(name)) return found;
  const char* renamed = GetRenamedShaderName(name);
  return renamed != nullptr ? FindShaderExact(renamed) : nullptr;
}

// Parses a shader on demand, possibly in the middle of another shader's parse. The outer parse
// still needs its own current name afterwards, so a copy is held across the inner one.
void ScriptMapper::EnsureShaderParsed(Shader* shader) {
  if (shader == nullptr || !shader->IsParsePending()) return;
  const EngineString kept = GetCurrentShaderName();
  shader->ParseIfNeeded();
  SetCurrentShaderName(kept);
}

ScriptMapper* GetScriptMapper() { return ManagerOfClass<ScriptMapper>(kManagerSlotScriptMapper); }

// Compares whole names, case and leading space included: "Diffuse" and " Diffuse" are separate
// rows that happen to lead to the same new name. The first matching row decides.
const char* GetRenamedShaderName(std::string_view name) {
  for (const RenamedShader& entry : kRenamedShaders)
    if (name == entry.oldName) return entry.newName;
  return nullptr;
}

// With onlyDependencies set, only the shaders in the list are candidates: the manager is not
// asked, the list stays as it was, and a null list finds nothing. Otherwise the manager searches
// by name and the ID of the shader found is added to the list.
Shader* FindShaderDependency(std::string_view name, dynamic_array<int32_t>* dependencies, bool onlyDependencies) {
  const EngineString kept = GetCurrentShaderName();
  Shader* result = nullptr;
  if (onlyDependencies) {
    const char* renamed = GetRenamedShaderName(name);
    if (dependencies != nullptr) {
      for (int32_t id : *dependencies) {
        Shader* shader = PPtr<Shader>(id).Get();
        if (shader == nullptr) continue;
        // Parsed before its name is read, so the comparison uses the name as the parse leaves it.
        ScriptMapper::EnsureShaderParsed(shader);
        const std::string_view parsed = shader->GetName();
        // A listed shader matches under the requested name or its current form, so a request for
        // "Diffuse" accepts "Legacy Shaders/Diffuse". The first match in list order ends the
        // search.
        if (parsed == name || (renamed != nullptr && parsed == renamed)) {
          result = shader;
          break;
        }
      }
    }
  } else if (ScriptMapper* mapper = GetScriptMapper()) {
    result = mapper->FindShader(name);
  }
  if (result != nullptr) {
    // The result is handed out parsed, since the caller below goes on to ask for its runtime
    // shader.
    ScriptMapper::EnsureShaderParsed(result);
    if (!onlyDependencies && dependencies != nullptr) {
      const int32_t id = result->GetInstanceID();
      bool listed = false;
      // Keeps each ID in the list once: with 12 and 40 listed, finding 40 changes nothing, while
      // finding 55 appends it.
      for (int32_t d : *dependencies) listed = listed || d == id;
      if (!listed) dependencies->push_back(id);
    }
  }
  // Both modes leave through here, so the name is restored whether or not a shader was found.
  SetCurrentShaderName(kept);
  return result;
}

namespace {

// Adapts the lookup to the callback's signature. The found flag is separate from the result
// because a shader can exist and still have no runtime shader to give, which a null return alone
// could not tell from an unknown name.
Shadeform::RuntimeShader* FindDependencyRuntimeShader(const char* name, dynamic_array<int32_t>* dependencies,
                                                      bool onlyDependencies, bool* found) {
  Shader* shader = FindShaderDependency(name, dependencies, onlyDependencies);
  *found = shader != nullptr;
  return shader != nullptr ? shader->GetRuntimeShader() : nullptr;
}

// The first call may load and parse the error shader; null means it could not be loaded or has no
// runtime shader.
Shadeform::RuntimeShader* ErrorRuntimeShader() {
  Shader* shader = Shader::GetErrorShader();
  return shader != nullptr ? shader->GetRuntimeShader() : nullptr;
}

}  // namespace

// Both callbacks look up the manager and the error shader when called, not here, so they can be
// installed before either exists.
void InstallShaderLookupServices() {
  Shadeform::ShaderLookupServices services;
  services.findShaderDependency = &FindDependencyRuntimeShader;
  services.getErrorShader = &ErrorRuntimeShader;
  Shadeform::SetShaderLookupServices(services);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(ScriptMapper)
