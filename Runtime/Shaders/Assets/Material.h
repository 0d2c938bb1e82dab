#pragma once
// A material: a shader with the values its author saved (keyed by property name, independent of the
// shader) and its keywords; what renderers apply before drawing. The runtime state - the shader's
// defaults overlaid with the saved values, the keyword set and the state hashes - lives in a reference
// counted SharedMaterialData, built lazily and copied before every write while render jobs hold it.
// Main thread only; jobs only read snapshots they acquired.
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <type_traits>

#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/SortedVectorMap.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/ReferenceRemapper.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/Texture.h"

namespace Shadeform {
class Pass;
}  // namespace Shadeform
class ChannelAssigns;

// The runtime state a material shares with render jobs.
class SharedMaterialData : private ThreadSharedObject {
 public:
  enum Flags : uint8_t {
    kPassCachesDirty = 1,
    kPropertiesBuilt = 2,
    kStateKeysDirty = 4,
  };

  SharedMaterialData() : properties(kMemMaterial) {}
  SharedMaterialData(const SharedMaterialData& other)
      : ThreadSharedObject(),
        shader(other.shader),
        properties(kMemMaterial, other.properties),
        keywords(other.keywords),
        shadowCasterHash(other.shadowCasterHash),
        stateKey(other.stateKey),
        flags(other.flags & 7) {}
  ~SharedMaterialData() override = default;

  void AddRef() { Retain(); }
  void Release() { ThreadSharedObject::Release(this, kMemMaterial); }
  int32_t GetRefCount() const { return ThreadSharedObject::GetRefCount(); }
  bool HasFlag(uint8_t flag) const { return (flags & flag) != 0; }
  // The counted object as layers below the materials hold it, and back.
  ThreadSharedObject* AsThreadShared() { return this; }
  static SharedMaterialData* FromThreadShared(ThreadSharedObject* object) {
    return static_cast<SharedMaterialData*>(object);
  }

  Shader* shader = nullptr;
  ShaderPropertySheet properties;
  ShaderKeywordSet keywords;
  int32_t shadowCasterHash = 0;
  int32_t stateKey = 0;
  uint8_t flags = 0;
};

// One saved texture environment.
struct OrvexTexEnv {
  static const char* GetTypeString() { return "OrvexTexEnv"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_Offset, "m_Offset");
  }

  PPtr<Texture> m_Texture;
  Vector2f m_Scale{1.0f, 1.0f};
  Vector2f m_Offset{0.0f, 0.0f};
};

// A property name in stored data: its text, an ID in memory.
struct StoredPropertyName {
  static const char* GetTypeString() { return "FastPropertyName"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(name, "name");
    transfer.Align();
  }
  EngineString name;
};
struct StoredPropertyNameLess {
  bool operator()(const StoredPropertyName& a, const StoredPropertyName& b) const {
    return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
  }
};
struct TagNameLess {
  bool operator()(const EngineString& a, const EngineString& b) const { return a.view() < b.view(); }
};

// The saved values, by name ID in memory and by name text in files.
struct OrvexPropertySheet {
  static constexpr int kSerializedVersion = 2;
  static const char* GetTypeString() { return "OrvexPropertySheet"; }

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  std::map<int32_t, OrvexTexEnv> m_TexEnvs;
  // Kept sorted in one array: the setters look a name up on every call.
  SortedVectorMap<int32_t, float, kMemMaterial> m_Floats;
  SortedVectorMap<int32_t, ColorRGBAf, kMemMaterial> m_Colors;

 private:
  template <class Map, class TransferFunction>
  static void TransferByName(TransferFunction& transfer, Map& map, const char* name);
};

template <class Map, class TransferFunction>
void OrvexPropertySheet::TransferByName(TransferFunction& transfer, Map& map, const char* name) {
  using V = typename Map::mapped_type;
  // Equal names keep their stored order, so the first of a name is the one kept.
  std::multimap<StoredPropertyName, V, StoredPropertyNameLess> byName;
  if constexpr (!TransferFunction::IsReading()) {
    for (const auto& [id, value] : map) byName.emplace(StoredPropertyName{EngineString(FastPropertyName::GetName(id))}, value);
  }
  transfer.Transfer(byName, name);
  if constexpr (TransferFunction::IsReading()) {
    if constexpr (std::is_same_v<TransferFunction, TypeTreeMatchingReader>) {
      if (!transfer.DidReadLastField()) return;
    }
    map.clear();
    for (const auto& [stored, value] : byName)
      map.emplace(typename Map::value_type(GetPropertyNameID(stored.name.c_str()), value));
  }
}

template <class TransferFunction>
void OrvexPropertySheet::Transfer(TransferFunction& transfer) {
  transfer.SetVersion(kSerializedVersion);
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) {
    for (auto& [id, env] : m_TexEnvs) transfer.Transfer(env.m_Texture, "m_Texture");
  } else {
    TransferByName(transfer, m_TexEnvs, "m_TexEnvs");
    TransferByName(transfer, m_Floats, "m_Floats");
    TransferByName(transfer, m_Colors, "m_Colors");
  }
}

namespace Orvex {

class Material : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDMaterial;
  static constexpr int kSerializedVersion = 6;
  static constexpr int kEngineHideFlags = 61;
  using TagMap = std::map<int32_t, int32_t>;

  Material(MemLabel label, CreationMode mode);
  ~Material() override;

  int GetClassID() const override { return kClassIDMaterial; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void Reset() override;
  int GetMemorySize() const override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // The shader, or the error shader when there is none.
  Shader* GetShader() const;
  void SetShader(Shader* shader);

  void SetFloat(int32_t nameID, float value);
  float GetFloat(int32_t nameID);
  void SetColor(int32_t nameID, const ColorRGBAf& color);
  ColorRGBAf GetColor(int32_t nameID);
  void SetMatrix(int32_t nameID, const Matrix4x4f& matrix);
  void SetBuffer(int32_t nameID, int32_t handle);
  void SetTexture(int32_t nameID, Texture* texture);
  Texture* GetTexture(int32_t nameID) const;
  void SetTextureScaleAndOffset(int32_t nameID, Vector2f scale, Vector2f offset);
  Vector4f GetTextureScaleAndOffset(int32_t nameID);
  bool HasProperty(int32_t nameID);

  void EnableKeyword(std::string_view name);
  void DisableKeyword(std::string_view name);
  const EngineString& GetShaderKeywords() const { return m_ShaderKeywords; }
  ShaderKeywordSet GetShaderKeywordSet();

  int GetPassCount() const;
  const ChannelAssigns* SetPass(int passIndex, ShaderPassContext& context, int subShaderIndex);
  const ChannelAssigns* SetPassDirect(Shadeform::Pass* pass, ShaderPassContext& context, Shader* shader,
                                      int passIndex);

  int GetActualRenderQueue() const;
  int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
  void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
  int32_t GetTag(int32_t tagNameID) const;
  void SetTag(int32_t tagNameID, int32_t valueID) { m_Tags[tagNameID] = valueID; }
  const TagMap& GetTags() const { return m_Tags; }

  SharedMaterialData& GetSharedMaterialData();
  // Up to date, with one more reference for the caller, who releases it.
  SharedMaterialData* AcquireSharedMaterialData();
  void UnshareMaterialData();
  bool HasSharedMaterialData() const { return m_SharedData != nullptr; }
  int32_t GetOwnerID() const { return m_OwnerID; }

  // Before writing an unbuilt material: the shader's declared properties the saved ones lack.
  void CompleteSavedProperties();
  void InvalidatePassCaches();

  static Material* CreateMaterialObject(int loadMode, MemLabel label);
  static Material* CreateMaterial(Shader* shader, int hideFlags);
  static Material* CreateMaterialCopy(const Material& source, int hideFlags);
  static Material* GetInstantiatedMaterial(Material* material, const Object& owner, bool allowInEditMode);
  static Material* GetDefaultMaterial();
  static Material* GetDefaultStandardMaterial();
  // Class clean-up: forgets the two cached default materials without destroying them.
  static void CleanupClass();
  // What a renderer's draw record holds of a slot's material: its shared data with one reference taken
  // (the default material's when the ID does not resolve) and its tag value (-1 then); and the release.
  static ThreadSharedObject* AcquireSharedForDrawRecord(int32_t materialInstanceID, int32_t tagKey,
                                                        int32_t* tagValue);
  static void ReleaseSharedForDrawRecord(ThreadSharedObject* shared);

  PPtr<Shader> m_Shader;
  OrvexPropertySheet m_SavedProperties;
  EngineString m_ShaderKeywords;
  uint32_t m_LightmapFlags = 5;

 private:
  void EnsureBuilt();
  void BuildProperties();
  void ClearProperties();
  void UpdateStateKeys();
  void NotifyPropertyChanged(int32_t nameID);
  void MarkStateKeysDirty();
  bool AddMissingFromSheet(const ShaderPropertySheet& sheet);
  void ApplyToSheet(ShaderPropertySheet& sheet) const;
  void CopySettingsFrom(Material& source);
  // Steps common to setters: build, copy on write, mark the pass caches dirty.
  SharedMaterialData& PrepareWrite();

  // m_Shader resolved: what the setters ask on every call. The remembered object is reused while no
  // shader was destroyed since and m_Shader still names it; a reference that does not resolve is not
  // remembered (a later load may resolve it).
  Shader* ResolveShader() const;
  Shader* ResolveShaderAnew() const;

  int32_t m_CustomRenderQueue = -1;
  int32_t m_OwnerID = 0;
  mutable Shader* m_ResolvedShader = nullptr;
  mutable int32_t m_ResolvedShaderID = 0;
  mutable uint32_t m_ResolvedGeneration = 0;
  // Where the sheet last held a float name, by the name's low bits: a guess the sheet checks before use.
  static constexpr int kFloatPositionSlots = 32;
  int32_t m_FloatPositions[kFloatPositionSlots] = {};
  int32_t& FloatPositionSlot(int32_t nameID) {
    return m_FloatPositions[static_cast<uint32_t>(nameID) & (kFloatPositionSlots - 1)];
  }
  // Where the saved floats last held a name, by the same low bits; checked against the entry's name before use.
  int32_t m_SavedFloatPositions[kFloatPositionSlots] = {};
  float* FindSavedFloat(int32_t nameID);
  SharedMaterialData* m_SharedData = nullptr;
  TagMap m_Tags;
};

template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  if constexpr (TransferFunction::IsWriting()) {
    if (m_SharedData == nullptr || !m_SharedData->HasFlag(SharedMaterialData::kPropertiesBuilt))
      CompleteSavedProperties();
  }
  transfer.Transfer(m_Shader, "m_Shader");
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) {
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    return;
  } else {
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Align();
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    std::map<EngineString, EngineString, TagNameLess> tags;
    if constexpr (!TransferFunction::IsReading()) {
      for (const auto& [name, value] : m_Tags) tags.emplace(GetShaderTagName(name), GetShaderTagName(value));
    }
    transfer.Transfer(tags, "stringTagMap");
    if constexpr (TransferFunction::IsReading()) {
      // Tag names ignore case: keys differing only in case collapse, the later in string order winning.
      m_Tags.clear();
      for (const auto& [name, value] : tags) m_Tags[GetShaderTagID(name.view())] = GetShaderTagID(value.view());
    }
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
  }
}

}  // namespace Orvex

using Orvex::Material;

// After shader changes: the cached pass state of every listed material. No material is listed yet (the
// per-pass caches are a hook for per-pass device data), so this only keeps the call sites in place.
void InvalidateAllMaterials();
