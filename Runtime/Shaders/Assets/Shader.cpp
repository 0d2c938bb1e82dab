/*
 * Turns a shader's text into a runtime shader and manages how long that lives. Loading or
 * SetScript marks a parse as pending, ParseIfNeeded runs it, and the shadow caster pass is then
 * cached from the result. A shader whose parse fails shares one default runtime shader, taken from
 * the error shader; it does not own it, so each path that deletes or replaces a runtime shader
 * first compares with that default. Shaders can also be queued by ID for a recheck or for the
 * default, and ApplyPendingShaderChanges works through both queues. At clean-up the default is
 * detached from all shaders before it is deleted.
 */
#include "Runtime/Shaders/Assets/Shader.h"

#include <strings.h>

#include <cstring>

#include "Runtime/Files/Archives/Compression.h"
#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Objects/ObjectTransferEntries.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderParser.h"
#include "Runtime/Shaders/Runtime/ShaderBuilder.h"
#include "Runtime/Shaders/Runtime/ShaderGlobals.h"

namespace {

// While its callback is null, built-in shaders cannot be loaded and their getters return null.
ShaderResourceHooks gResourceHooks;
// Cached pointers, not owned; the destructor of the shader concerned clears them.
Shader* gErrorShader = nullptr;
Shader* gClearShader = nullptr;
// Shared by every shader that failed to parse, and so also the mark of an unsupported one. Only
// DeleteDefaultRuntimeShader deletes it.
Shadeform::RuntimeShader* gDefaultRuntimeShader = nullptr;
// Shader instance IDs: to be switched to the default runtime shader, and to be checked again.
dynamic_array<int32_t>* gReplaceList = nullptr;
dynamic_array<int32_t>* gRecheckList = nullptr;

// The lists exist only between the registered set-up and clean-up calls, which is why their users
// test them for null.
void CreatePendingLists(void*) {
  gReplaceList = NewObjectWithLabel<dynamic_array<int32_t>>(kMemShader, __FILE__, __LINE__, kMemShader);
  gRecheckList = NewObjectWithLabel<dynamic_array<int32_t>>(kMemShader, __FILE__, __LINE__, kMemShader);
}
void DestroyPendingLists(void*) {
  DeleteObjectWithLabel(gReplaceList, kMemShader);
  DeleteObjectWithLabel(gRecheckList, kMemShader);
  gReplaceList = nullptr;
  gRecheckList = nullptr;
}
const StaticInitRegistrar gPendingLists(&CreatePendingLists, &DestroyPendingLists, 0, nullptr);

// Queues IDs and not pointers, so a shader destroyed while waiting is skipped once its ID no
// longer resolves.
void Append(dynamic_array<int32_t>* list, Shader* shader) {
  if (list != nullptr) list->push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

Object* LoadBuiltin(const char* name) {
  return gResourceHooks.getBuiltinResource != nullptr ? gResourceHooks.getBuiltinResource(kClassIDShader, name)
                                                      : nullptr;
}

}  // namespace

void SetShaderResourceHooks(const ShaderResourceHooks& hooks) { gResourceHooks = hooks; }

// A new shader starts on the shared default, which is null until the error shader has been loaded.
// In deferred mode the shadow caster cache is left for the later parse to fill.
Shader::Shader(MemLabel label, CreationMode mode) : TextAsset(label, mode), m_SubProgramData(kMemDynamicArray) {
  if (gDefaultRuntimeShader == nullptr) InitGlobalMaximumLOD();
  m_RuntimeShader = gDefaultRuntimeShader;
  if (mode != CreationMode::Deferred) UpdateShadowCasterPass();
}

Shader::~Shader() {
  // Tells holders of remembered shader pointers, such as a material's resolved shader, that theirs
  // may be stale.
  ++s_DestructionGeneration;
  if (gErrorShader == this) gErrorShader = nullptr;
  if (gClearShader == this) gClearShader = nullptr;
}

// Deletes only a runtime shader of this shader's own; the shared default is merely let go. The
// pointer is null afterwards in both cases.
void Shader::DestroyOwnRuntimeShader() {
  if (m_RuntimeShader != nullptr && m_RuntimeShader != gDefaultRuntimeShader) {
    DeleteObjectWithLabel(m_RuntimeShader, kMemShader);
  }
  m_RuntimeShader = nullptr;
}

// Gives up the runtime shader before the object itself goes. A shader other than the error shader
// that sits on the default has nothing to free and keeps its pointer.
void Shader::ReleaseBeforeDestroy() {
  ++s_DestructionGeneration;
  if (m_RuntimeShader != gDefaultRuntimeShader) {
    // The error shader's runtime shader is the default: it survives its shader until CleanupShaders.
    DestroyOwnRuntimeShader();
  } else if (gErrorShader == this) {
    m_RuntimeShader = nullptr;
  }
  ClearShadowCasterCache();
  InvalidateAllMaterials();
}

void Shader::AfterLoad(int mode) {
  TextAsset::AfterLoad(mode);
  ParseIfNeeded();
}

// Takes away the constructor's default and requests a parse, which AfterLoad then runs. The
// comparison also holds when both pointers are null, so shaders loaded before the error shader are
// marked as well.
void Shader::AfterLoadThreaded() {
  if (m_RuntimeShader == gDefaultRuntimeShader) {
    m_RuntimeShader = nullptr;
    ClearShadowCasterCache();
    m_ParsePending = true;
  }
}

bool Shader::SetScript(const EngineString& text) {
  InvalidateAllMaterials();
  m_Script = text;
  // Needed because ParseIfNeeded would otherwise return at once for a shader that already has a
  // runtime shader. The result is false when the new text failed and the default took its place.
  m_ParsePending = true;
  ClearShadowCasterCache();
  ParseIfNeeded();
  return IsSupported();
}

// The object's own name wins; the name found by the parse serves only when that is empty.
const char* Shader::GetShaderName() const {
  const char* own = NamedObject::GetName();
  return own[0] != '\0' ? own : m_ParsedName.c_str();
}

// Leaves either exactly decompressedSize bytes or an empty array, whichever step fails.
void Shader::DecompressSubPrograms(const uint8_t* blob, size_t blobSize, uint32_t decompressedSize) {
  m_SubProgramData.clear();
  if (blobSize == 0 || decompressedSize == 0) return;
  // A size the block could never produce would only make us allocate it.
  if (decompressedSize > blobSize * kMaxBlobExpansion) return;
  IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
  if (decompressor == nullptr) return;
  m_SubProgramData.resize_uninitialized(decompressedSize);
  // The decoder updates both sizes, so outputSize afterwards tells how much was really written.
  uint64_t inputSize = blobSize;
  uint64_t outputSize = decompressedSize;
  const bool decoded = decompressor->Decompress(blob, &inputSize, m_SubProgramData.data(), &outputSize);
  DestroyCodec(decompressor, kMemTempAlloc);
  // A short decode would leave bytes nobody wrote: treat the data as missing.
  if (!decoded || outputSize != decompressedSize) {
    m_SubProgramData = dynamic_array<uint8_t>(kMemDynamicArray);
  }
}

// The data starts with a 4-byte count, followed by one 8-byte record of offset and length per
// program, offsets counting from the start of the data. For index 1 the record is at 4 + 8 = 12;
// with 30 bytes in total, offset 20 and length 10 fit, while length 11 fails. The outputs are
// written only on success and point into m_SubProgramData, so they last until that array changes.
bool Shader::GetSubProgramData(uint32_t index, const uint8_t** bytes, size_t* size) const {
  const size_t total = m_SubProgramData.size();
  if (total < 4) return false;
  const uint8_t* data = m_SubProgramData.data();
  uint32_t count;
  std::memcpy(&count, data, 4);
  if (index >= count) return false;
  // Computed in 64 bits so that a large index cannot wrap around to a small position.
  const uint64_t record = 4 + static_cast<uint64_t>(index) * 8;
  if (record + 8 > total) return false;
  uint32_t offset, length;
  std::memcpy(&offset, data + record, 4);
  std::memcpy(&length, data + record + 4, 4);
  // Widened before adding: in 32 bits, offset 0xFFFFFFFF plus length 2 would wrap to 1 and pass.
  if (static_cast<uint64_t>(offset) + length > total) return false;
  *bytes = data + offset;
  *size = length;
  return true;
}

void Shader::QueueForRecheck() { QueueShaderForRecheck(this); }
void Shader::QueueForDefault() { QueueShaderForDefault(this); }

// A missing runtime shader forces a parse even when none is pending.
void Shader::ParseIfNeeded() {
  if (!m_ParsePending && m_RuntimeShader != nullptr) return;
  Parse();
  UpdateShadowCasterPass();
}

void Shader::Parse() {
  // Cleared before building, so a dependency lookup that leads back to this shader does not start
  // a second parse of it.
  m_ParsePending = false;
  // The shared default must outlive this parse, so only a runtime shader of this shader's own is
  // deleted.
  if (m_RuntimeShader != gDefaultRuntimeShader) DestroyOwnRuntimeShader();
  m_RuntimeShader = nullptr;
  ShaderErrors errors;
  Shadeform::ParserShader* tree = nullptr;
  dynamic_array<int32_t> dependencies(kMemShader);
  for (const PPtr<Shader>& d : m_Dependencies) dependencies.push_back(d.GetInstanceID());
  const int32_t renderer = HasGfxDevice() ? GetGfxDevice().GetRenderer() : 0;
  m_RuntimeShader = Shadeform::CreateRuntimeShader(m_Script.c_str(), m_Script.size(), &dependencies,
                                                   m_ShaderIsBaked, &tree, errors, renderer, this);
  DeleteParserShader(tree);
  // An unbaked shader takes over the dependency list as the parse left it; a baked one keeps its
  // stored list.
  if (!m_ShaderIsBaked) {
    m_Dependencies.clear();
    for (int32_t id : dependencies) m_Dependencies.push_back(PPtr<Shader>(id));
  }
  // The program bytes are dropped once the runtime shader is built; GetSubProgramData returns
  // false from here on.
  m_SubProgramData = dynamic_array<uint8_t>(kMemDynamicArray);
  ClearShadowCasterCache();
  // Read before any other parse can change the global name. This is why nested parses have to
  // restore it.
  m_ParsedName = GetCurrentShaderName();
  if (m_RuntimeShader == nullptr) {
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf("Unsupported: '%s' - Setting to default shader.\n", m_ParsedName.c_str());
    m_RuntimeShader = gDefaultRuntimeShader;
  }
}

// Searches subshaders in order, and passes in order within each, ignoring case in the tag's value.
// The index is the position within the pass's own subshader: a match in the second pass of the
// second subshader gives 1. Without a match the index is 0 as well, so only the returned pointer
// tells.
Shadeform::Pass* FindFirstShadowCasterPass(const Shadeform::RuntimeShader& shader, int32_t* passIndex) {
  for (const Shadeform::SubShader* sub : shader.subShaders) {
    for (int32_t i = 0; i < static_cast<int32_t>(sub->passes.size()); ++i) {
      Shadeform::Pass* pass = sub->passes[i];
      auto tag = pass->tags.find(0);
      if (tag == pass->tags.end()) continue;
      if (strcasecmp(GetShaderTagName(tag->second).c_str(), "SHADOWCASTER") == 0) {
        *passIndex = i;
        return pass;
      }
    }
  }
  *passIndex = 0;
  return nullptr;
}

// PostLoad runs before the search, and the cached pass points into the runtime shader, so the
// cache must be refreshed or cleared whenever that changes.
void Shader::UpdateShadowCasterPass() {
  if (m_RuntimeShader == nullptr) {
    ClearShadowCasterCache();
    return;
  }
  m_RuntimeShader->PostLoad();
  m_ShadowCasterPass = FindFirstShadowCasterPass(*m_RuntimeShader, &m_ShadowCasterPassIndex);
}

// Compares identity with the shared default, so the error shader that supplied the default also
// reports false.
bool Shader::IsSupported() const { return m_RuntimeShader != gDefaultRuntimeShader; }

int32_t Shader::GetActiveSubShaderIndex() const {
  return m_RuntimeShader != nullptr ? m_RuntimeShader->activeSubShader : 0;
}

// Tags and values are compared as IDs. The first matching subshader wins, and -1 means none
// matched.
int32_t Shader::GetSubShaderWithTagValue(int32_t tagID, int32_t valueID) const {
  if (m_RuntimeShader == nullptr) return -1;
  for (int32_t i = 0; i < static_cast<int32_t>(m_RuntimeShader->subShaders.size()); ++i) {
    const auto& tags = m_RuntimeShader->subShaders[i]->tags;
    auto found = tags.find(tagID);
    if (found != tags.end() && found->second == valueID) return i;
  }
  return -1;
}

// Mode 1 disables batching always, mode 2 only during a LOD fade: a fade of 0.5 gives true, 0
// gives false.
bool Shader::IsBatchingDisabled(float lodFade) const {
  if (m_RuntimeShader == nullptr) return false;
  switch (m_RuntimeShader->disableBatching) {
    case 1:
      return true;
    case 2:
      return lodFade != 0.0f;
    default:
      return false;
  }
}

ShaderPropertySheet* Shader::MakeProperties() const {
  return m_RuntimeShader != nullptr ? m_RuntimeShader->CreatePropertySheet() : nullptr;
}

// The subshader's own caster pass comes first. If it casts shadows but names no valid pass, for
// example -1, the pass cached for the whole shader is used, and the index then refers to the
// subshader that pass was found in.
Shadeform::Pass* Shader::GetShadowCasterPassForSubShader(int32_t subShaderIndex, int32_t* passIndex) const {
  *passIndex = 0;
  if (m_RuntimeShader == nullptr || subShaderIndex < 0 ||
      subShaderIndex >= static_cast<int32_t>(m_RuntimeShader->subShaders.size()))
    return nullptr;
  const Shadeform::SubShader& sub = *m_RuntimeShader->subShaders[subShaderIndex];
  if (!sub.castsShadows) return nullptr;
  if (sub.shadowCasterPass >= 0 && sub.shadowCasterPass < static_cast<int32_t>(sub.passes.size())) {
    *passIndex = sub.shadowCasterPass;
    return sub.passes[sub.shadowCasterPass];
  }
  *passIndex = m_ShadowCasterPassIndex;
  return m_ShadowCasterPass;
}

void Shader::SetMaximumLOD(int32_t lod) {
  if (m_RuntimeShader != nullptr) m_RuntimeShader->SetMaximumLOD(lod);
}

void Shader::SetGlobalMaximumLOD(int32_t lod) {
  // The leading :: selects the free functions; without it these calls would name the static
  // members and recurse.
  if (lod == ::GetGlobalMaximumLOD()) return;
  ::SetGlobalMaximumLOD(lod);
  dynamic_array<Object*> shaders(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDShader, shaders, false);
  for (Object* object : shaders) {
    Shader* shader = static_cast<Shader*>(object);
    // Each runtime shader has to be processed again for the new limit to reach it.
    if (shader->m_RuntimeShader != nullptr) shader->m_RuntimeShader->PostLoad();
  }
}

int32_t Shader::GetGlobalMaximumLOD() { return ::GetGlobalMaximumLOD(); }

// Only success is cached, so a failed load is tried again on the next call. The hook returns a
// plain Object, hence the class check before the cast.
Shader* Shader::GetErrorShader() {
  if (gErrorShader != nullptr) return gErrorShader;
  Object* object = LoadBuiltin(kErrorShaderName);
  if (object == nullptr || !IsDerivedFrom(object->GetCachedClassID(), kClassIDShader)) return nullptr;
  gErrorShader = static_cast<Shader*>(object);
  gErrorShader->ParseIfNeeded();
  // Follows the parse, which creates the runtime shader to be shared. An existing default is kept,
  // since other shaders may point at it.
  if (gDefaultRuntimeShader == nullptr) gDefaultRuntimeShader = gErrorShader->m_RuntimeShader;
  return gErrorShader;
}

// Unlike the error shader, this one is returned without being parsed here.
Shader* Shader::GetClearShader() {
  if (gClearShader != nullptr) return gClearShader;
  Object* object = LoadBuiltin(kClearShaderName);
  if (object == nullptr || !IsDerivedFrom(object->GetCachedClassID(), kClassIDShader)) return nullptr;
  gClearShader = static_cast<Shader*>(object);
  return gClearShader;
}

Shadeform::RuntimeShader* Shader::GetDefaultRuntimeShader() { return gDefaultRuntimeShader; }

// Drops the pointers only: the shaders are not destroyed and the default runtime shader stays in
// use.
void Shader::ForgetBuiltinShaders() {
  gErrorShader = nullptr;
  gClearShader = nullptr;
}

void QueueShaderForDefault(Shader* shader) { Append(gReplaceList, shader); }
void QueueShaderForRecheck(Shader* shader) { Append(gRecheckList, shader); }

size_t GetPendingShaderRecheckCount() { return gRecheckList != nullptr ? gRecheckList->size() : 0; }
size_t GetPendingShaderReplaceCount() { return gReplaceList != nullptr ? gReplaceList->size() : 0; }

// Rechecks come first because a shader left without subshaders is added to the replace list, which
// the second loop handles in the same call.
void ApplyPendingShaderChanges() {
  if (gReplaceList == nullptr || gRecheckList == nullptr) return;
  if (gReplaceList->empty() && gRecheckList->empty()) return;
  for (int32_t id : *gRecheckList) {
    Shader* shader = PPtr<Shader>(id).Get();
    if (shader == nullptr || shader->m_RuntimeShader == nullptr || shader->m_RuntimeShader == gDefaultRuntimeShader)
      continue;
    shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
    // The removal may have deleted the subshader that held the cached pass, so the pass is
    // searched again. Removal cannot add one, so a shader without a caster needs no search.
    if (shader->m_ShadowCasterPass != nullptr)
      shader->m_ShadowCasterPass = FindFirstShadowCasterPass(*shader->m_RuntimeShader, &shader->m_ShadowCasterPassIndex);
    if (shader->m_RuntimeShader->subShaders.empty()) gReplaceList->push_back(id);
  }
  *gRecheckList = dynamic_array<int32_t>(kMemShader);
  for (int32_t id : *gReplaceList) {
    Shader* shader = PPtr<Shader>(id).Get();
    // Also makes repeated IDs harmless: after the first replacement the shader is already on the
    // default.
    if (shader == nullptr || shader->m_RuntimeShader == gDefaultRuntimeShader) continue;
    shader->DestroyOwnRuntimeShader();
    shader->m_RuntimeShader = gDefaultRuntimeShader;
    shader->ClearShadowCasterCache();
  }
  *gReplaceList = dynamic_array<int32_t>(kMemShader);
  InvalidateAllMaterials();
}

// The global is cleared first, then each sharer's pointer, and only then is the object deleted.
// Shaders detached this way have no runtime shader, so their next ParseIfNeeded parses them anew.
void DeleteDefaultRuntimeShader() {
  if (gDefaultRuntimeShader == nullptr) return;
  Shadeform::RuntimeShader* runtime = gDefaultRuntimeShader;
  gDefaultRuntimeShader = nullptr;
  // Every shader still pointing at it must not keep a dangling pointer.
  dynamic_array<Object*> shaders(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDShader, shaders, false);
  for (Object* object : shaders) {
    Shader* shader = static_cast<Shader*>(object);
    if (shader->m_RuntimeShader == runtime) {
      shader->m_RuntimeShader = nullptr;
      shader->ClearShadowCasterCache();
    }
  }
  DeleteObjectWithLabel(runtime, kMemShader);
}

// Runtime shaders owned by single shaders are not touched here; they go with their shader.
void CleanupShaders() {
  DeleteDefaultRuntimeShader();
  ResetShaderGlobals();
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Shader)
