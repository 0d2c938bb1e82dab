/*
 * Keeps a material's values in two places, a saved table that outlives shader changes and a
 * property sheet built from the shader's defaults, and applies shader passes with them.
 * BuildProperties starts the sheet from the defaults and lays the saved values over it; float,
 * color and texture setters then update the sheet and a saved entry of that name. Sheet, keywords,
 * state keys and dirty flags sit in a reference-counted SharedMaterialData that draw records may
 * also hold, so writers call UnshareMaterialData first. Writes mark state keys dirty, and
 * AcquireSharedMaterialData and SetPassDirect recompute them before the data is used for drawing.
 */
#include "Runtime/Shaders/Assets/Material.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/ObjectTransferEntries.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Runtime/PassState.h"

namespace {

// What a sheet reads of a texture at the moment it is set; sheets keep no reference to it.
class TextureSource final : public TexturePropertySource {
 public:
  // Holds a bare reference, so it must not outlive the texture. The callers here build it on the
  // stack around a single sheet call.
  explicit TextureSource(const Texture& texture) : m_Texture(texture) {}
  int32_t GetTextureID() const override { return static_cast<int32_t>(m_Texture.GetTextureID()); }
  int32_t GetDimension() const override { return m_Texture.GetDimension(); }
  int32_t GetUnscaledTextureID() const override { return static_cast<int32_t>(m_Texture.GetUnscaledTextureID()); }
  int32_t GetDataWidth() const override { return m_Texture.GetDataWidth(); }
  int32_t GetDataHeight() const override { return m_Texture.GetDataHeight(); }
  int32_t GetGLWidth() const override { return m_Texture.GetGLWidth(); }
  int32_t GetGLHeight() const override { return m_Texture.GetGLHeight(); }
  float GetTexelSizeX() const override { return m_Texture.GetTexelSizeX(); }
  float GetTexelSizeY() const override { return m_Texture.GetTexelSizeY(); }
  int32_t GetLightmapFormat() const override { return m_Texture.GetLightmapFormat(); }
  int32_t GetStoredColorSpace() const override { return m_Texture.GetStoredColorSpace(); }

 private:
  const Texture& m_Texture;
};

// Null while there is no shared pass context; the hash and state calls in UpdateStateKeys are then
// handed null as the global sheet.
const ShaderPropertySheet* GlobalSheet() {
  return g_SharedPassContext != nullptr ? g_SharedPassContext->properties : nullptr;
}

Material* gDefaultMaterial = nullptr;
Material* gDefaultStandardMaterial = nullptr;

// The list must be in ascending order, or the binary search can miss an id that is present.
bool SortedContains(const dynamic_array<int32_t>& sorted, int32_t value) {
  return std::binary_search(sorted.begin(), sorted.end(), value);
}

}  // namespace

void InvalidateAllMaterials() {}

namespace Orvex {

Material::Material(MemLabel label, CreationMode mode) : NamedObject(label, mode) {}

Material::~Material() {
  // The null check covers a material whose reference ReleaseBeforeDestroy has already given back;
  // releasing twice would take away a reference held by a draw record.
  if (m_SharedData != nullptr) m_SharedData->Release();
  m_SharedData = nullptr;
  // A default that is destroyed must clear its global, so that the next getter call creates a new
  // one instead of returning a dangling pointer.
  if (gDefaultMaterial == this) gDefaultMaterial = nullptr;
  if (gDefaultStandardMaterial == this) gDefaultStandardMaterial = nullptr;
}

void Material::ReleaseBeforeDestroy() {
  if (m_SharedData != nullptr) m_SharedData->Release();
  m_SharedData = nullptr;
}

// Answers from the cached pointer only while both the shader's instance ID and the destruction
// generation match those noted with it. A null result is not served from the cache: an unresolved
// shader is looked up again on each call, so it is found once it becomes available.
inline Shader* Material::ResolveShader() const {
  if (m_ResolvedShader != nullptr && m_ResolvedShaderID == m_Shader.GetInstanceID() &&
      m_ResolvedGeneration == Shader::GetDestructionGeneration())
    return m_ResolvedShader;
  return ResolveShaderAnew();
}

Shader* Material::ResolveShaderAnew() const {
  const int32_t id = m_Shader.GetInstanceID();
  Shader* shader = m_Shader.Get();
  m_ResolvedShader = shader;
  m_ResolvedShaderID = id;
  m_ResolvedGeneration = Shader::GetDestructionGeneration();
  return shader;
}

// Falls back to the error shader, which may itself be null. Code that must know whether the
// material's own shader resolves uses ResolveShader instead.
Shader* Material::GetShader() const {
  Shader* shader = ResolveShader();
  return shader != nullptr ? shader : Shader::GetErrorShader();
}

SharedMaterialData& Material::GetSharedMaterialData() {
  if (m_SharedData == nullptr) m_SharedData = NewObjectWithLabel<SharedMaterialData>(kMemMaterial, __FILE__, __LINE__);
  return *m_SharedData;
}

// Copy on write. With a count of 1 the data is already private and stays; with a count of 2, one
// for this material and one for a draw record, the material moves to a copy and the record keeps
// the old values. References taken into the shared data before this call may no longer belong to
// the material, so fetch them again afterwards.
void Material::UnshareMaterialData() {
  if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1) return;
  SharedMaterialData* copy = NewObjectWithLabel<SharedMaterialData>(kMemMaterial, __FILE__, __LINE__, *m_SharedData);
  m_SharedData->Release();
  m_SharedData = copy;
}

// Hands out the data with one reference added for the caller, who must release it. While that
// reference is held, the next write to the material goes to a copy, so the caller's values stay as
// they were at this moment.
SharedMaterialData* Material::AcquireSharedMaterialData() {
  EnsureBuilt();
  SharedMaterialData& data = GetSharedMaterialData();
  if (data.HasFlag(SharedMaterialData::kStateKeysDirty)) UpdateStateKeys();
  // Goes through the member and not through the local reference: UpdateStateKeys may have swapped
  // m_SharedData for a private copy and released the old one.
  if (m_SharedData->HasFlag(SharedMaterialData::kPassCachesDirty)) InvalidatePassCaches();
  m_SharedData->AddRef();
  return m_SharedData;
}

// Does nothing lasting when no runtime shader is available: the built flag stays unset, the next
// call tries again, and m_SharedData may still be null afterwards.
void Material::EnsureBuilt() {
  if (m_SharedData == nullptr || !m_SharedData->HasFlag(SharedMaterialData::kPropertiesBuilt)) BuildProperties();
}

// Rebuilds the sheet in three layers. If the default of a float is 0.5 and the saved value 0.8,
// CopyFrom puts 0.5 in the sheet, AddMissingFromSheet leaves the saved 0.8 alone, and ApplyToSheet
// writes 0.8 over the 0.5. A default with no saved value is added to the saved table instead.
// Keywords are not touched.
void Material::BuildProperties() {
  Shader* shader = GetShader();
  if (shader == nullptr || shader->GetRuntimeShader() == nullptr) return;
  const ShaderPropertySheet* defaults = shader->GetRuntimeShader()->defaultProperties;
  GetSharedMaterialData();
  UnshareMaterialData();
  if (defaults != nullptr) {
    m_SharedData->properties.CopyFrom(*defaults);
    AddMissingFromSheet(*defaults);
  } else {
    m_SharedData->properties.Clear(false);
  }
  ApplyToSheet(m_SharedData->properties);
  m_SharedData->shader = shader;
  // Must be set before UpdateStateKeys, which leaves both keys at 0 for data that is not built.
  m_SharedData->flags |= SharedMaterialData::kPropertiesBuilt;
  UpdateStateKeys();
}

// Adds the sheet's floats, vectors and textures to the saved table where the name is not there
// yet; emplace never overwrites, so existing values win. Returns true if at least one entry was
// added. Each kind occupies the positions from its own start up to the start of the next kind.
bool Material::AddMissingFromSheet(const ShaderPropertySheet& sheet) {
  bool added = false;
  for (int32_t p = sheet.GetKindStart(kShaderPropFloat); p < sheet.GetKindStart(kShaderPropFloat + 1); ++p)
    added |= m_SavedProperties.m_Floats.emplace({sheet.GetNameAt(p), sheet.GetFloatAt(p)}).second;
  for (int32_t p = sheet.GetKindStart(kShaderPropVector); p < sheet.GetKindStart(kShaderPropVector + 1); ++p) {
    // Auxiliary vectors are left out of the saved colors.
    if ((sheet.GetFlagsAt(p) & kShaderPropAuxiliaryFlag) != 0) continue;
    const Vector4f v = sheet.GetVectorAt(p);
    added |= m_SavedProperties.m_Colors.emplace({sheet.GetNameAt(p), ColorRGBAf(v.x, v.y, v.z, v.w)}).second;
  }
  for (int32_t p = sheet.GetKindStart(kShaderPropTexture); p < sheet.GetKindStart(kShaderPropTexture + 1); ++p) {
    const int32_t name = sheet.GetNameAt(p);
    // Checked first so that no texture entry is put together for a name that is already saved.
    if (m_SavedProperties.m_TexEnvs.count(name) != 0) continue;
    const TexturePropertyEntry* entry = sheet.GetTextureEntry(sheet.GetValueOffsetAt(p));
    const Vector4f st = sheet.GetScaleOffsetAt(entry != nullptr ? entry->stOffset : -1);
    OrvexTexEnv env;
    // The vector packs scale in x and y and offset in z and w: (2, 3, 0.5, 0) is a scale of (2, 3)
    // and an offset of (0.5, 0). The new entry gets no texture reference, just these two values.
    env.m_Scale = Vector2f(st.x, st.y);
    env.m_Offset = Vector2f(st.z, st.w);
    m_SavedProperties.m_TexEnvs.emplace(name, env);
    added = true;
  }
  return added;
}

// Writes a saved value only where the sheet already has that property. Values saved for another
// shader therefore stay in the table without entering this sheet, and apply again if a shader with
// those names is set later.
void Material::ApplyToSheet(ShaderPropertySheet& sheet) const {
  for (const auto& [name, value] : m_SavedProperties.m_Floats)
    if (sheet.FindFloat(name) >= 0) sheet.SetFloat(name, false, value);
  for (const auto& [name, c] : m_SavedProperties.m_Colors)
    if (sheet.FindVector(name) >= 0) sheet.SetVector(name, Vector4f(c.r, c.g, c.b, c.a), false);
  for (const auto& [name, env] : m_SavedProperties.m_TexEnvs) {
    if (sheet.FindTexture(name) < 0) continue;
    Texture* texture = env.m_Texture.Get();
    if (texture != nullptr) {
      const TextureSource source(*texture);
      sheet.SetTextureWithScaleOffset(name, &source, env.m_Scale, env.m_Offset);
    } else {
      sheet.SetTextureWithScaleOffset(name, nullptr, env.m_Scale, env.m_Offset);
    }
  }
}

// Fills the saved table with the shader's defaults for missing names, without rebuilding the sheet
// or changing any saved value.
void Material::CompleteSavedProperties() {
  Shader* shader = GetShader();
  if (shader == nullptr || shader->GetRuntimeShader() == nullptr) return;
  const ShaderPropertySheet* defaults = shader->GetRuntimeShader()->defaultProperties;
  if (defaults != nullptr) AddMissingFromSheet(*defaults);
}

// Empties the sheet and drops the built flag, so the next EnsureBuilt fills it again from the
// defaults and the saved values. Saved values and keywords are kept. m_SharedData is non-null and
// private afterwards, which Reset relies on.
void Material::ClearProperties() {
  GetSharedMaterialData();
  UnshareMaterialData();
  m_SharedData->properties.Clear(false);
  m_SharedData->flags &= ~SharedMaterialData::kPropertiesBuilt;
  m_SharedData->flags |= SharedMaterialData::kPassCachesDirty;
}

// Recomputes the shadow caster hash and the state key from the current keywords and properties,
// then has the runtime shader prepare the states for that key.
void Material::UpdateStateKeys() {
  GetSharedMaterialData();
  UnshareMaterialData();
  SharedMaterialData& data = *m_SharedData;
  // Cleared, and the keys zeroed, before the early returns: without a resolved shader or a built
  // sheet the keys stay 0 and count as up to date until something marks them dirty again. A
  // material drawn with the error shader because its own does not resolve ends here.
  data.flags &= ~SharedMaterialData::kStateKeysDirty;
  data.shadowCasterHash = 0;
  data.stateKey = 0;
  Shader* shader = ResolveShader();
  if (shader == nullptr || !data.HasFlag(SharedMaterialData::kPropertiesBuilt)) return;
  Shadeform::RuntimeShader* runtime = shader->GetRuntimeShader();
  if (runtime == nullptr) return;
  const ShaderPropertySheet* global = GlobalSheet();
  if (Shadeform::Pass* caster = shader->GetShadowCasterPass())
    data.shadowCasterHash =
        static_cast<int32_t>(caster->ComputeProgramValuesHash(data.keywords, &data.properties, global, shader));
  data.stateKey =
      static_cast<int32_t>(Shadeform::PassState::ComputeStateHash(runtime->stateProperties, &data.properties, global));
  runtime->PrepareStates(data.stateKey, &data.properties, global);
}

// Marks the state keys dirty only if the changed property can affect them, that is, if the shadow
// caster pass uses it or it is one of the shader's state properties. Other changes keep the keys,
// which saves rehashing. Data that is not built needs no mark, because BuildProperties computes
// the keys itself.
void Material::NotifyPropertyChanged(int32_t nameID) {
  Shader* shader = ResolveShader();
  if (shader == nullptr || m_SharedData == nullptr || !m_SharedData->HasFlag(SharedMaterialData::kPropertiesBuilt))
    return;
  UnshareMaterialData();
  m_SharedData->shader = shader;
  Shadeform::Pass* caster = shader->GetShadowCasterPass();
  if (caster != nullptr && SortedContains(caster->usedProperties, nameID)) {
    m_SharedData->flags |= SharedMaterialData::kStateKeysDirty;
    // One flag covers both keys, so the state properties need no search once the caster has
    // matched.
    return;
  }
  Shadeform::RuntimeShader* runtime = shader->GetRuntimeShader();
  if (runtime == nullptr) return;
  for (int32_t id : runtime->stateProperties) {
    if (id == nameID) {
      m_SharedData->flags |= SharedMaterialData::kStateKeysDirty;
      return;
    }
  }
}

void Material::MarkStateKeysDirty() {
  if (m_SharedData == nullptr) return;
  UnshareMaterialData();
  m_SharedData->flags |= SharedMaterialData::kStateKeysDirty;
}

// Every sheet write starts here. Building comes first, because a build after the write would
// replace the sheet and lose the value; unsharing follows, so that holders of the old data do not
// see the change. GetSharedMaterialData covers the case where no shader was available and the
// build created nothing.
SharedMaterialData& Material::PrepareWrite() {
  EnsureBuilt();
  GetSharedMaterialData();
  UnshareMaterialData();
  m_SharedData->flags |= SharedMaterialData::kPassCachesDirty;
  return *m_SharedData;
}

// Finds a saved float through a small table of remembered positions, indexed by the low bits of
// the name ID; the mask needs kFloatPositionSlots to be a power of two. IDs that share a slot just
// evict each other, since the name at the position is compared before use. Null when the name is
// not saved.
float* Material::FindSavedFloat(int32_t nameID) {
  auto& floats = m_SavedProperties.m_Floats;
  int32_t& slot = m_SavedFloatPositions[static_cast<uint32_t>(nameID) & (kFloatPositionSlots - 1)];
  // As unsigned, a negative slot becomes a huge number (-1 becomes 4294967295) and fails the size
  // check, so one comparison covers both ends.
  const auto at = static_cast<uint32_t>(slot);
  if (at < floats.size() && floats.begin()[at].first == nameID) return &floats.begin()[at].second;
  auto saved = floats.find(nameID);
  if (saved == floats.end()) return nullptr;
  slot = static_cast<int32_t>(saved - floats.begin());
  return &saved->second;
}

// Updates an existing saved entry but does not create one; the sheet is written in either case.
void Material::SetFloat(int32_t nameID, float value) {
  if (float* saved = FindSavedFloat(nameID)) *saved = value;
  ShaderPropertySheet& sheet = PrepareWrite().properties;
  // Tries the remembered sheet position first. If that fails, the value is set by name and the
  // position is looked up and remembered for the next call.
  if (!sheet.SetFloatAt(FloatPositionSlot(nameID), nameID, value)) {
    sheet.SetFloat(nameID, false, value);
    const int32_t p = sheet.FindPropertyPosition(kShaderPropFloat, nameID);
    if (p >= 0) FloatPositionSlot(nameID) = p;
  }
  NotifyPropertyChanged(nameID);
}

// Gives 0 both when no data could be built and when the sheet has no such float. The remembered
// position serves as a hint and is refreshed on success.
float Material::GetFloat(int32_t nameID) {
  EnsureBuilt();
  if (m_SharedData == nullptr) return 0.0f;
  int32_t& slot = FloatPositionSlot(nameID);
  const int32_t p = m_SharedData->properties.FindPropertyPosition(kShaderPropFloat, nameID, slot);
  if (p < 0) return 0.0f;
  slot = p;
  return m_SharedData->properties.GetFloatAt(p);
}

void Material::SetColor(int32_t nameID, const ColorRGBAf& color) {
  auto saved = m_SavedProperties.m_Colors.find(nameID);
  if (saved != m_SavedProperties.m_Colors.end()) saved->second = color;
  // Red, green, blue and alpha travel as x, y, z and w; GetColor reads them back in the same
  // order.
  PrepareWrite().properties.SetVector(nameID, Vector4f(color.r, color.g, color.b, color.a), false);
  NotifyPropertyChanged(nameID);
}

ColorRGBAf Material::GetColor(int32_t nameID) {
  EnsureBuilt();
  if (m_SharedData == nullptr) return ColorRGBAf(0, 0, 0, 0);
  const int32_t p = m_SharedData->properties.FindPropertyPosition(kShaderPropVector, nameID);
  if (p < 0) return ColorRGBAf(0, 0, 0, 0);
  const Vector4f v = m_SharedData->properties.GetVectorAt(p);
  return ColorRGBAf(v.x, v.y, v.z, v.w);
}

// Matrices have no saved table, so the value lives in the sheet alone and ApplyToSheet cannot
// bring it back after a rebuild.
void Material::SetMatrix(int32_t nameID, const Matrix4x4f& matrix) {
  PrepareWrite().properties.SetMatrix(nameID, matrix);
  NotifyPropertyChanged(nameID);
}

void Material::SetBuffer(int32_t nameID, int32_t handle) { PrepareWrite().properties.SetBuffer(nameID, handle); }

void Material::SetTexture(int32_t nameID, Texture* texture) {
  auto saved = m_SavedProperties.m_TexEnvs.find(nameID);
  // Saved even when no shader is resolved: the sheet write below is then skipped, and ApplyToSheet
  // picks the texture up from here when a sheet is built.
  if (saved != m_SavedProperties.m_TexEnvs.end()) saved->second.m_Texture = PPtr<Texture>(texture);
  Shader* shader = ResolveShader();
  if (shader != nullptr && shader->GetRuntimeShader() != nullptr) {
    SharedMaterialData& data = PrepareWrite();
    if (texture != nullptr) {
      const TextureSource source(*texture);
      data.properties.SetTexture(nameID, &source);
    } else {
      data.properties.SetTexture(nameID, nullptr);
    }
  }
  NotifyPropertyChanged(nameID);
}

// Reads the saved table because the sheet copies values from a texture and cannot give the object
// back. Null for a name that has no saved entry.
Texture* Material::GetTexture(int32_t nameID) const {
  auto saved = m_SavedProperties.m_TexEnvs.find(nameID);
  return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Texture.Get() : nullptr;
}

void Material::SetTextureScaleAndOffset(int32_t nameID, Vector2f scale, Vector2f offset) {
  auto saved = m_SavedProperties.m_TexEnvs.find(nameID);
  if (saved != m_SavedProperties.m_TexEnvs.end()) {
    saved->second.m_Scale = scale;
    saved->second.m_Offset = offset;
  }
  PrepareWrite().properties.SetTextureScaleOffset(nameID, scale, offset);
  NotifyPropertyChanged(nameID);
}

// Prefers the sheet, then the saved entry, then the identity (1, 1, 0, 0), which is scale 1 and
// offset 0.
Vector4f Material::GetTextureScaleAndOffset(int32_t nameID) {
  EnsureBuilt();
  if (m_SharedData != nullptr) {
    const ShaderPropertySheet& sheet = m_SharedData->properties;
    const int32_t offset = sheet.FindTexture(nameID);
    if (offset >= 0) {
      const TexturePropertyEntry* entry = sheet.GetTextureEntry(offset);
      return sheet.GetScaleOffsetAt(entry != nullptr ? entry->stOffset : -1);
    }
  }
  auto saved = m_SavedProperties.m_TexEnvs.find(nameID);
  if (saved != m_SavedProperties.m_TexEnvs.end())
    return Vector4f(saved->second.m_Scale.x, saved->second.m_Scale.y, saved->second.m_Offset.x, saved->second.m_Offset.y);
  return Vector4f(1, 1, 0, 0);
}

// Asks the built sheet, so a value left in the saved table from another shader does not count as a
// property.
bool Material::HasProperty(int32_t nameID) {
  EnsureBuilt();
  return m_SharedData != nullptr && m_SharedData->properties.HasProperty(nameID);
}

void Material::EnableKeyword(std::string_view name) {
  GetSharedMaterialData();
  UnshareMaterialData();
  const int index = GetShaderKeywordIndex(name);
  if (m_SharedData->keywords.IsEnabled(index)) return;
  m_SharedData->keywords.Enable(index);
  // The keyword string must follow the set, since Reset and AfterLoad rebuild the set from that
  // string.
  ShaderKeywordSetToString(m_SharedData->keywords, m_ShaderKeywords);
  // The shadow caster hash depends on the keywords, so it has to be recomputed before the next
  // draw.
  MarkStateKeysDirty();
}

void Material::DisableKeyword(std::string_view name) {
  GetSharedMaterialData();
  UnshareMaterialData();
  const int index = GetShaderKeywordIndex(name);
  if (!m_SharedData->keywords.IsEnabled(index)) return;
  m_SharedData->keywords.Disable(index);
  ShaderKeywordSetToString(m_SharedData->keywords, m_ShaderKeywords);
  MarkStateKeysDirty();
}

ShaderKeywordSet Material::GetShaderKeywordSet() { return GetSharedMaterialData().keywords; }

// Counts the passes of the active subshader; 0 if there is no runtime shader or the active index
// is out of range.
int Material::GetPassCount() const {
  Shader* shader = GetShader();
  if (shader == nullptr || shader->GetRuntimeShader() == nullptr) return 0;
  const Shadeform::RuntimeShader& runtime = *shader->GetRuntimeShader();
  const int active = runtime.activeSubShader;
  if (active < 0 || active >= static_cast<int>(runtime.subShaders.size())) return 0;
  return runtime.subShaders[active]->passCount;
}

const ChannelAssigns* Material::SetPass(int passIndex, ShaderPassContext& context, int subShaderIndex) {
  Shader* shader = GetShader();
  if (shader == nullptr || shader->GetRuntimeShader() == nullptr) return nullptr;
  const Shadeform::RuntimeShader& runtime = *shader->GetRuntimeShader();
  // Callers promise valid indices; a wrong one finds nothing rather than reading past the lists.
  if (subShaderIndex < 0 || subShaderIndex >= static_cast<int>(runtime.subShaders.size())) return nullptr;
  const Shadeform::SubShader& sub = *runtime.subShaders[subShaderIndex];
  if (passIndex < 0 || passIndex >= static_cast<int>(sub.passes.size())) return nullptr;
  return SetPassDirect(sub.passes[passIndex], context, shader, passIndex);
}

const ChannelAssigns* Material::SetPassDirect(Shadeform::Pass* pass, ShaderPassContext& context, Shader* shader,
                                              int passIndex) {
  // Guarantees non-null data for the keyword merge below, and for the flag checks even if
  // EnsureBuilt finds no shader to build from.
  GetSharedMaterialData();
  // The context's keywords are the caller's: put them back however this leaves.
  struct KeywordRestore {
    ShaderPassContext& context;
    ShaderKeywordSet saved;
    ~KeywordRestore() { context.keywords = saved; }
  } restore{context, context.keywords};
  // The pass sees the union: a context with keyword A and a material with keyword B give A and B
  // during ApplyPass, and the destructor of restore puts back A alone on every return path.
  context.keywords = context.keywords | m_SharedData->keywords;
  EnsureBuilt();
  // Keys must be current before ApplyPass, which is handed stateKey. UpdateStateKeys may replace
  // m_SharedData, so the lines after it read the member again.
  if (m_SharedData->HasFlag(SharedMaterialData::kStateKeysDirty)) UpdateStateKeys();
  if (m_SharedData->HasFlag(SharedMaterialData::kPassCachesDirty)) InvalidatePassCaches();
  if (HasGfxDevice()) GetGfxDevice().GetFrameStats().AddSetPassCall();
  if (pass == nullptr) return nullptr;
  return pass->ApplyPass(m_SharedData->stateKey, &m_SharedData->properties, context, shader, passIndex);
}

// A custom queue of 0 or more wins, 0 included; a negative one means the shader decides, with 2000
// when there is no runtime shader.
int Material::GetActualRenderQueue() const {
  if (m_CustomRenderQueue >= 0) return m_CustomRenderQueue;
  Shader* shader = GetShader();
  if (shader == nullptr || shader->GetRuntimeShader() == nullptr) return 2000;
  return shader->GetRuntimeShader()->renderQueue;
}

int32_t Material::GetTag(int32_t tagNameID) const {
  auto found = m_Tags.find(tagNameID);
  return found != m_Tags.end() ? found->second : -1;
}

void Material::InvalidatePassCaches() {
  // No per-pass cache record is ever made; only the dirty flag is left to clear.
  if (m_SharedData == nullptr) return;
  UnshareMaterialData();
  m_SharedData->flags &= ~SharedMaterialData::kPassCachesDirty;
}

// Saved values are kept, so properties that the old and new shader both name carry over. The
// reference must be set before BuildProperties, which resolves the shader through it. A custom
// render queue does not survive the change.
void Material::SetShader(Shader* shader) {
  m_Shader = PPtr<Shader>(shader);
  BuildProperties();
  m_CustomRenderQueue = -1;
  InvalidatePassCaches();
}

// Clears the saved values and the custom queue but keeps the shader reference and the keyword
// string, from which the keyword set is parsed anew.
void Material::Reset() {
  NamedObject::Reset();
  Shader* shader = m_Shader.Get();
  m_CustomRenderQueue = -1;
  ClearProperties();
  m_SavedProperties.m_TexEnvs.clear();
  m_SavedProperties.m_Floats.clear();
  m_SavedProperties.m_Colors.clear();
  UnshareMaterialData();
  m_SharedData->shader = shader;
  // With neither an own shader nor an error shader there is nothing to build from; the sheet stays
  // empty and unbuilt, and EnsureBuilt tries again later.
  if (shader == nullptr && Shader::GetErrorShader() == nullptr) return;
  UnshareMaterialData();
  m_SharedData->keywords = ShaderKeywordSet();
  SetShaderKeywordsFromString(m_ShaderKeywords.view(), m_SharedData->keywords);
  BuildProperties();
}

void Material::AfterLoad(int mode) {
  NamedObject::AfterLoad(mode);
  GetSharedMaterialData();
  UnshareMaterialData();
  // Parsing starts from an empty set, so keywords enabled before the load do not linger beside
  // those in the loaded string.
  m_SharedData->keywords = ShaderKeywordSet();
  SetShaderKeywordsFromString(m_ShaderKeywords.view(), m_SharedData->keywords);
  // Drops the built flag first: if no shader is available yet, the build returns early and a later
  // EnsureBuilt still does the work with the loaded values.
  ClearProperties();
  BuildProperties();
}

int Material::GetMemorySize() const {
  int size = NamedObject::GetMemorySize();
  if (m_SharedData != nullptr && m_SharedData->HasFlag(SharedMaterialData::kPropertiesBuilt))
    size += static_cast<int>(sizeof(ShaderPropertySheet) + m_SharedData->properties.GetFlattenedSize());
  return size;
}

// Produces a registered material and brings it to a usable state, Reset before AfterLoad. Null if
// production fails, which callers must check.
Material* Material::CreateMaterialObject(int loadMode, MemLabel label) {
  Object* object = ProduceObject(kClassIDMaterial, 0, label, CreationMode::Register);
  if (object == nullptr) return nullptr;
  Material* material = static_cast<Material*>(object);
  material->Reset();
  material->AfterLoad(loadMode);
  return material;
}

Material* Material::CreateMaterial(Shader* shader, int hideFlags) {
  Material* material = CreateMaterialObject(4, kMemBaseObject);
  if (material == nullptr) return nullptr;
  material->SetHideFlags(hideFlags);
  if (shader != nullptr) material->SetName(shader->GetName());
  material->m_Shader = PPtr<Shader>(shader);
  material->GetSharedMaterialData();
  material->UnshareMaterialData();
  material->m_SharedData->shader = shader;
  // Called directly and not through EnsureBuilt: creation may already have built the sheet with
  // the error shader, and the set flag would then keep the new shader's properties out.
  material->BuildProperties();
  return material;
}

// Copies keywords, custom queue, tags and lightmap flags, but neither the shader nor any property
// values; callers handle those.
void Material::CopySettingsFrom(Material& source) {
  m_ShaderKeywords = source.m_ShaderKeywords;
  m_CustomRenderQueue = source.m_CustomRenderQueue;
  if (&source != this) m_Tags = source.m_Tags;
  m_LightmapFlags = source.m_LightmapFlags;
  // Taken by value, because unsharing below may release the data it came from.
  const ShaderKeywordSet keywords = source.GetSharedMaterialData().keywords;
  GetSharedMaterialData();
  UnshareMaterialData();
  m_SharedData->keywords = keywords;
}

Material* Material::CreateMaterialCopy(const Material& source, int hideFlags) {
  Material* material = CreateMaterialObject(4, kMemBaseObject);
  if (material == nullptr) return nullptr;
  material->SetHideFlags(hideFlags);
  material->SetName(source.GetName());
  material->m_Shader = source.m_Shader;
  material->GetSharedMaterialData();
  material->UnshareMaterialData();
  material->m_SharedData->shader = source.m_Shader.Get();
  OrvexPropertySheet& saved = material->m_SavedProperties;
  for (const auto& entry : source.m_SavedProperties.m_TexEnvs) saved.m_TexEnvs.insert(entry);
  for (const auto& entry : source.m_SavedProperties.m_Floats) saved.m_Floats.emplace(entry);
  for (const auto& entry : source.m_SavedProperties.m_Colors) saved.m_Colors.emplace(entry);
  material->BuildProperties();
  // The cast is needed because reading the source's keywords may create its shared data.
  material->CopySettingsFrom(const_cast<Material&>(source));
  return material;
}

// Gives the owner a material of its own. One that already belongs to the owner is returned as it
// is, so passing the instance back does not create another; otherwise a copy is made, named for
// example "Rock (Instance)" after "Rock". Null input means the default standard material. In edit
// mode the call logs an error but still goes on.
Material* Material::GetInstantiatedMaterial(Material* material, const Object& owner, bool allowInEditMode) {
  if (material == nullptr) material = GetDefaultStandardMaterial();
  if (material == nullptr) return nullptr;
  if (material->m_OwnerID == owner.GetInstanceID()) return material;
  if (!allowInEditMode && !IsPlaying()) {
    ORVEX_LOG_ERROR_OBJECT(
        "Instantiating material due to calling renderer.material during edit mode. This will leak materials into "
        "the scene. You most likely want to use renderer.sharedMaterial instead.",
        owner.GetInstanceID());
  }
  // Built before copying, so that the instance receives a finished sheet together with its flags
  // and needs no build of its own.
  material->EnsureBuilt();
  Material* instance = CreateMaterialObject(4, kMemBaseObject);
  if (instance == nullptr) return nullptr;
  const EngineString name = EngineString(material->GetName()) + " (Instance)";
  instance->SetName(name.c_str());
  instance->m_Shader = material->m_Shader;
  instance->m_OwnerID = owner.GetInstanceID();
  // Creating the instance gave it shared data already; that reference must be released before the
  // pointer is overwritten, or it would leak.
  if (instance->m_SharedData != nullptr) instance->m_SharedData->Release();
  instance->m_SharedData = material->m_SharedData != nullptr
                               ? NewObjectWithLabel<SharedMaterialData>(kMemMaterial, __FILE__, __LINE__,
                                                                        *material->m_SharedData)
                               : nullptr;
  instance->CopySettingsFrom(*material);
  if (instance != material) instance->m_SavedProperties = material->m_SavedProperties;
  return instance;
}

// Created on first use, and tried again on the next call if creation failed. No shader is assigned
// here, so GetShader supplies the error shader.
Material* Material::GetDefaultMaterial() {
  if (gDefaultMaterial == nullptr) {
    gDefaultMaterial = CreateMaterialObject(4, kMemBaseObject);
    if (gDefaultMaterial != nullptr) gDefaultMaterial->SetHideFlags(kEngineHideFlags);
  }
  return gDefaultMaterial;
}

// The shader is chosen once, "Standard" if the mapper finds it and the error shader otherwise; the
// result is kept until the material is destroyed or CleanupClass runs.
Material* Material::GetDefaultStandardMaterial() {
  if (gDefaultStandardMaterial == nullptr) {
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Standard") : nullptr;
    if (shader == nullptr) shader = Shader::GetErrorShader();
    gDefaultStandardMaterial = CreateMaterial(shader, kEngineHideFlags);
  }
  return gDefaultStandardMaterial;
}

// An ID of 0 or one that does not resolve gives the default material, with a tag value of -1. The
// result carries a reference that must go back through ReleaseSharedForDrawRecord; null comes with
// no reference.
ThreadSharedObject* Material::AcquireSharedForDrawRecord(int32_t materialInstanceID, int32_t tagKey,
                                                         int32_t* tagValue) {
  Material* material = materialInstanceID != 0 ? PPtr<Material>(materialInstanceID).Get() : nullptr;
  *tagValue = -1;
  if (material == nullptr)
    material = GetDefaultMaterial();
  else
    *tagValue = material->GetTag(tagKey);
  if (material == nullptr) return nullptr;
  return material->AcquireSharedMaterialData()->AsThreadShared();
}

void Material::ReleaseSharedForDrawRecord(ThreadSharedObject* shared) {
  SharedMaterialData::FromThreadShared(shared)->Release();
}

// Only forgets the two pointers; the materials themselves are not destroyed here.
void Material::CleanupClass() {
  gDefaultMaterial = nullptr;
  gDefaultStandardMaterial = nullptr;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Material)

}  // namespace Orvex
