#pragma once
// A material whose textures are generated from one graph of a procedural package: its stored layout
// and loading rules, its inputs and how values set on them are normalised, and its output records.
// Main thread only; generation works on copies of its generation data.
#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/Texture2D.h"

struct SubstanceValue {
  float scalar[4] = {0, 0, 0, 0};
  PPtr<Texture2D> texture;
  static const char* GetTypeString() { return "SubstanceValue"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
  }
};

struct SubstanceEnumItem {
  int32_t value = 0;
  EngineString text;
  static const char* GetTypeString() { return "SubstanceEnumItem"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
  }
};

struct SubstanceInput {
  enum Flags : uint32_t { kNeverHint = 0x1, kChanged = 0x2, kHint = 0x4, kDirty = 0x8, kClamp = 0x10 };
  enum Type : int32_t { kTypeEnum = 7, kTypeTexture = 8 };

  EngineString name, label, group, visibleIf;
  int32_t type = 1;
  SubstanceValue value;
  int32_t internalType = 0;
  uint32_t internalIndex = 0;
  uint32_t internalIdentifier = 0;
  uint32_t linkedUID = 0;  // not stored
  std::vector<EngineString> componentLabels;
  float minimum = -3.4028235e38f;
  float maximum = 3.4028235e38f;
  float step = 0;
  std::vector<SubstanceEnumItem> enumValues;
  uint32_t flags = kDirty;
  std::set<uint32_t> alteredTexturesUID;

  static const char* GetTypeString() { return "SubstanceInput"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);
};

// 1 to 4 for float types 0 to 3, 1 for the int, 2 to 4 for int types 8 to 10, 0 for every other.
int SubstanceComponentCount(int internalType);
bool IsSubstanceIntegerType(int internalType);

class SubstancePackageData;
struct SubstanceLinkedData;
struct SubstanceBlock;
struct SubstanceHandle;

// The pixels an image input hands the kit: RGBA8, rows top-down, read from the input's texture on the
// main thread when a computation first needs them; empty until then.
struct SubstanceInputImage {
  int32_t textureInstanceID = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// What a generation request carries of its material.
struct ProceduralMaterialData {
  enum Flags : uint32_t {
    kOldLoadingBehavior = 0x1,
    kAnimated = 0x4,
    kClonePending = 0x8,
    kConstSizeAndSeed = 0x20,
    kComputeWhenLinkedWhilePlaying = 0x40,
    kKeepLinkedData = 0x80,
    kRebuilt = 0x200,
    kBroken = 0x800,
    kGenerateAll = 0x1000,
    kLinked = 0x8000,
    kCacheWritten = 0x10000,
    kCacheStale = 0x20000,
    kFrozen = 0x40000,
    kRegenerateAll = 0x80000,
  };

  int32_t materialInstanceID = 0;
  EngineString m_PrototypeName;
  uint32_t m_Flags = 0;
  std::vector<SubstanceInput> m_Inputs;
  std::vector<ProceduralTextureOutput> outputs;
  Hash128 m_Hash;
  int32_t m_LoadingBehavior = 1;
  // One per input of internal type 5, in input order; not stored.
  std::vector<SubstanceInputImage> inputImages;
};

// Frees the pixels of the block's input images; their textures stay, to be read again when needed.
void ReleaseSubstanceInputImages(ProceduralMaterialData& block);

namespace Orvex {

class ProceduralMaterial : public Material {
 public:
  using Super = Material;
  static constexpr int kStaticClassID = kClassIDProceduralMaterial;

  ProceduralMaterial(MemLabel label, CreationMode mode);
  ~ProceduralMaterial() override;

  int GetClassID() const override { return kClassIDProceduralMaterial; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void AfterLoadThreaded() override {}

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Output records from the textures, image inputs from their textures; broken without textures or
  // package (but for behaviour 3 without package).
  void SetupOutputs();
  void ResolveAlphaSources();
  // Image i takes the texture of the i-th image input; a changed texture drops the pixels read before.
  void SetupInputImages();
  SubstanceInput* FindInput(const char* name);
  // Raises the script exception for a frozen material.
  void CheckFrozen(const char* operation) const;
  bool CheckBakeAndDiscard() const;
  // The value normalised by the input's kind and stored; marks what changed.
  void ApplyInputValue(SubstanceInput& input, const SubstanceValue& value);

  // Generation through the processing system (no effect without one).
  void SetPackageData(SubstancePackageData* package);
  SubstancePackageData* GetPackageData() const { return m_PackageData; }
  SubstanceLinkedData* GetLinkedData() const { return m_LinkedData; }
  SubstanceHandle* GetEngineHandle() const;
  // A generation request: counted pending until its outputs are applied. A clone first takes textures
  // of its own (AwakeClone).
  void RebuildTextures();
  void AwakeClone();
  // A finished request's state taken back: what linking and computing changed, unless the material's
  // own inputs changed meanwhile.
  void ApplyGeneratedData(SubstanceBlock& block);
  // "$time" follows the game's time, at most once per m_AnimationUpdateRate milliseconds.
  void UpdateAnimation(float time);
  void ReleaseGeneratedData();

  ProceduralMaterialData& GetData() { return m_Data; }
  const ProceduralMaterialData& GetData() const { return m_Data; }
  int32_t GetLoadingBehavior() const { return m_Data.m_LoadingBehavior; }
  uint32_t GetFlags() const { return m_Data.m_Flags; }
  bool IsBroken() const { return (m_Data.m_Flags & ProceduralMaterialData::kBroken) != 0; }

  int32_t m_PendingRequests = 0;
  PPtr<SubstanceArchive> m_SubstancePackage;
  int32_t m_Width = 9;
  int32_t m_Height = 9;
  bool m_GenerateMipmaps = true;
  std::vector<PPtr<ProceduralTexture>> m_Textures;
  int32_t m_AnimationUpdateRate = 42;
  float m_LastAnimationTime = 0;

 private:
  void ApplyPrototypeNameRule();
  ProceduralMaterialData m_Data;
  SubstancePackageData* m_PackageData = nullptr;
  SubstanceLinkedData* m_LinkedData = nullptr;
};

// A new material of the source's graph and inputs, sharing its textures until its first rebuild.
ProceduralMaterial* CloneProceduralMaterialData(ProceduralMaterial& source);
// After textures were unloaded and reloaded: every live material's textures unloaded (unload) and
// generated or re-uploaded from their baked pixels (reload), queued work waited for before and after.
void RebuildProceduralMaterials(bool unload, bool reload);

}  // namespace Orvex

template <class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer) {
  transfer.Transfer(name, "name");
  transfer.Transfer(label, "label");
  transfer.Transfer(group, "group");
  transfer.Transfer(visibleIf, "visibleIf");
  transfer.Transfer(type, "type");
  transfer.Transfer(value, "value");
  transfer.Transfer(internalType, "internalType");
  transfer.Transfer(internalIndex, "internalIndex");
  transfer.Transfer(internalIdentifier, "internalIdentifier");
  transfer.Transfer(componentLabels, "componentLabels");
  transfer.Transfer(minimum, "minimum");
  transfer.Transfer(maximum, "maximum");
  transfer.Transfer(step, "step");
  transfer.Transfer(flags, "flags");
  if constexpr (TransferFunction::IsReading()) flags = (flags & ~0xCu) | kDirty;
  std::vector<uint32_t> altered(alteredTexturesUID.begin(), alteredTexturesUID.end());
  transfer.Transfer(altered, "alteredTexturesUID");
  if constexpr (TransferFunction::IsReading()) {
    alteredTexturesUID.clear();
    alteredTexturesUID.insert(altered.begin(), altered.end());
  }
  transfer.Transfer(enumValues, "enumValues");
}

namespace Orvex {

template <class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  if constexpr (!TransferFunction::IsReading()) ApplyPrototypeNameRule();
  if constexpr (TransferFunction::IsReading()) m_GenerateMipmaps = true;
  // Data of the material's version 2 and older stored one size for both sides.
  if (transfer.IsStoredVersionAtMost(2)) {
    int32_t maximumSize = m_Width;
    transfer.Transfer(maximumSize, "m_MaximumSize");
    m_Width = m_Height = maximumSize;
  } else {
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
  }
  transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
  transfer.Align();
  transfer.Transfer(m_Textures, "m_Textures");
  transfer.Transfer(m_Data.m_Flags, "m_Flags");
  if constexpr (TransferFunction::IsReading()) {
    // The loading behaviour was once bit 0 of the flags; a stored behaviour replaces it.
    m_Data.m_LoadingBehavior = static_cast<int32_t>(m_Data.m_Flags & ProceduralMaterialData::kOldLoadingBehavior);
    m_Data.m_Flags = (m_Data.m_Flags & ~0xA0001u) | ProceduralMaterialData::kRegenerateAll;
  }
  transfer.Transfer(m_Data.m_LoadingBehavior, "m_LoadingBehavior");
  transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
  transfer.Transfer(m_Data.m_Inputs, "m_Inputs");
  transfer.Transfer(m_Data.m_PrototypeName, "m_PrototypeName");
  transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
  transfer.Transfer(m_Data.m_Hash, "m_Hash");
  if constexpr (TransferFunction::IsReading()) ApplyPrototypeNameRule();
  // What was written keeps its stale-cache bit; the material itself starts afresh.
  if constexpr (!TransferFunction::IsReading() && !std::is_same_v<TransferFunction, ReferenceRemapper>)
    m_Data.m_Flags &= ~ProceduralMaterialData::kCacheStale;
}

}  // namespace Orvex
