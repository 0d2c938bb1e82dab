#pragma once
// The shader asset: its text in the shader language, the precompiled sub-programs of its stored blob
// (decompressed at read, kept until the parse), and the shaders it names. Loading parses it into a
// runtime shader; a shader the device cannot run shares the runtime shader of the built-in error
// shader, so that every material always has something to draw with. Main thread only, except the
// readers and AfterLoadThreaded, which touch only the object being read.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/ReferenceRemapper.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Runtime/ShaderHost.h"

class ShaderPropertySheet;

// Where the built-in error and clear shaders come from: the player's built-in resource table. Without
// the hook there is no error shader.
struct ShaderResourceHooks {
  Object* (*getBuiltinResource)(int32_t classID, const char* name) = nullptr;
};
void SetShaderResourceHooks(const ShaderResourceHooks& hooks);

class Shader : public TextAsset, public Shadeform::ShaderHost {
 public:
  using Super = TextAsset;
  static constexpr int kStaticClassID = kClassIDShader;
  static constexpr const char* kErrorShaderName = "Internal-ErrorShader.shader";
  static constexpr const char* kClearShaderName = "Internal-Clear.shader";
  // LZ4 never expands a block more than 255 to 1; a stored size beyond that is not a size.
  static constexpr uint64_t kMaxBlobExpansion = 255;

  Shader(MemLabel label, CreationMode mode);
  ~Shader() override;

  int GetClassID() const override { return kClassIDShader; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void AfterLoadThreaded() override;
  // The name the text declares, not "m_Name".
  const char* GetName() const override { return m_ParsedName.c_str(); }
  using TextAsset::SetScript;
  // Replaces the text and parses it at once; true when the shader is supported afterwards.
  bool SetScript(const EngineString& text) override;
  EngineString GetParsedName() const override { return m_ParsedName; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // ShaderHost.
  const char* GetShaderName() const override;
  int32_t GetInstanceID() const override { return Object::GetInstanceID(); }
  bool IsPersistent() const override { return Object::IsPersistent(); }
  // Not found when the data is empty, the index is past the table, or the entry reaches past the data.
  bool GetSubProgramData(uint32_t index, const uint8_t** bytes, size_t* size) const override;
  void QueueForRecheck() override;
  void QueueForDefault() override;

  void ParseIfNeeded();
  void Parse();
  void UpdateShadowCasterPass();
  bool IsParsePending() const { return m_ParsePending; }

  Shadeform::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
  bool IsSupported() const;
  int32_t GetActiveSubShaderIndex() const;
  int32_t GetSubShaderWithTagValue(int32_t tagID, int32_t valueID) const;
  bool IsBatchingDisabled(float lodFade) const;
  // A copy of the declared defaults (one reference); null without a runtime shader.
  ShaderPropertySheet* MakeProperties() const;
  Shadeform::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
  int32_t GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
  // (pass, index) of the subshader's own shadow caster, the shader's cached one, or (null, 0).
  Shadeform::Pass* GetShadowCasterPassForSubShader(int32_t subShaderIndex, int32_t* passIndex) const;
  void SetMaximumLOD(int32_t lod);

  static void SetGlobalMaximumLOD(int32_t lod);
  static int32_t GetGlobalMaximumLOD();
  static Shader* GetErrorShader();
  static void LoadErrorShader() { GetErrorShader(); }
  static Shader* GetClearShader();
  static Shadeform::RuntimeShader* GetDefaultRuntimeShader();
  // Changes whenever a shader object is destroyed: a shader pointer remembered under one value stays
  // valid while the value is the same.
  static uint32_t GetDestructionGeneration() { return s_DestructionGeneration; }
  // The error shader's destruction clears it; tests and shut-down only.
  static void ForgetBuiltinShaders();

  const dynamic_array<uint8_t>& GetSubProgramBytes() const { return m_SubProgramData; }
  // Decodes one raw LZ4 block into exactly decompressedSize bytes; empty data when the size is beyond
  // the LZ4 bound or the decode fails or comes short.
  void DecompressSubPrograms(const uint8_t* blob, size_t blobSize, uint32_t decompressedSize);

  dynamic_array<PPtr<Shader>> m_Dependencies;
  bool m_ShaderIsBaked = false;

 private:
  // Counts shader destructions (see GetDestructionGeneration); read inline by every material write.
  static inline uint32_t s_DestructionGeneration = 0;
  void ClearShadowCasterCache() {
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
  }
  void DestroyOwnRuntimeShader();
  friend void ApplyPendingShaderChanges();
  friend void DeleteDefaultRuntimeShader();

  Shadeform::RuntimeShader* m_RuntimeShader = nullptr;
  Shadeform::Pass* m_ShadowCasterPass = nullptr;
  int32_t m_ShadowCasterPassIndex = 0;
  EngineString m_ParsedName;
  dynamic_array<uint8_t> m_SubProgramData;
  bool m_ParsePending = false;
};

// The first pass (over every subshader) whose "LIGHTMODE" tag is "SHADOWCASTER" in any case.
Shadeform::Pass* FindFirstShadowCasterPass(const Shadeform::RuntimeShader& shader, int32_t* passIndex);
void QueueShaderForDefault(Shader* shader);
void QueueShaderForRecheck(Shader* shader);
// After each camera and once per frame: rechecks, then switches the queued shaders to the default.
void ApplyPendingShaderChanges();
void DeleteDefaultRuntimeShader();
void CleanupShaders();
// The pending lists' sizes (recheck, replace), for the frame's checks.
size_t GetPendingShaderRecheckCount();
size_t GetPendingShaderReplaceCount();

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) {
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    return;
  } else if constexpr (TransferFunction::IsWriting()) {
    uint32_t decompressedSize = 0;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    bool baked = true;
    transfer.Transfer(decompressedSize, "decompressedSize");
    transfer.Transfer(blob, "m_SubProgramBlob");
    transfer.Align();
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(baked, "m_ShaderIsBaked");
    transfer.Align();
  } else {
    // Readers and the type-tree generator: the blob is a temporary of the read.
    uint32_t decompressedSize = 0;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    transfer.Transfer(decompressedSize, "decompressedSize");
    transfer.Transfer(blob, "m_SubProgramBlob");
    transfer.Align();
    if constexpr (TransferFunction::IsReading()) DecompressSubPrograms(blob.data(), blob.size(), decompressedSize);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
  }
}
