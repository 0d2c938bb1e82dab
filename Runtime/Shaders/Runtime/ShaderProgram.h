#pragma once
// Programs and their variants: each program slot of a pass holds a Program, the compiled variants of
// that stage (SubProgram), each tagged with the keyword set it was compiled for. Applying a pass maps
// the keywords in force to one variant per slot by a scored best match, cached per requested set;
// variants whose GPU program the device cannot create are remembered as failed and avoided.
//
// Selection runs on the main thread. Reference counts are atomic: a program may be released last on a
// worker thread, which then deletes it (and has the device destroy its GPU programs).
#include <cstdint>

#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

class GpuProgram;

// One compiled variant of one program stage. The code and the name are dropped once the GPU program
// exists. The device names this type in its interface, so it lives outside the namespace.
class SubProgram {
 public:
  SubProgram(int32_t programType, const uint8_t* code, size_t codeSize, dynamic_array<int32_t>* usedProperties,
             const char* shaderName);
  ~SubProgram();
  SubProgram(const SubProgram&) = delete;
  SubProgram& operator=(const SubProgram&) = delete;

  // Creates the GPU program on first use; nothing when one exists.
  void EnsureGpuProgram();

  GpuProgramParameters& GetParameters() { return m_Parameters; }
  const GpuProgramParameters& GetParameters() const { return m_Parameters; }
  ChannelAssigns& GetChannels() { return m_Channels; }
  const ChannelAssigns& GetChannels() const { return m_Channels; }
  GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
  const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
  void SetKeywords(const ShaderKeywordSet& keywords) { m_Keywords = keywords; }
  int32_t GetProgramType() const { return m_ProgramType; }
  const EngineString& GetCode() const { return m_Code; }
  const EngineString& GetName() const { return m_Name; }

 private:
  GpuProgramParameters m_Parameters;
  ChannelAssigns m_Channels;
  GpuProgram* m_GpuProgram = nullptr;
  ShaderKeywordSet m_Keywords;
  int32_t m_ProgramType;
  EngineString m_Code;
  dynamic_array<int32_t>* m_UsedProperties;
  EngineString m_Name;
};

namespace Shadeform {

using ::SubProgram;
class ShaderHost;
class Pass;

// Requested keyword set to chosen variant (null: nothing usable for that set): open addressing over
// the full 128-bit key, probing from a mix of the low 64 bits.
class VariantCache {
 public:
  VariantCache() = default;
  ~VariantCache();
  VariantCache(const VariantCache&) = delete;
  VariantCache& operator=(const VariantCache&) = delete;

  // True with the stored result when the set is cached.
  bool Find(const ShaderKeywordSet& key, SubProgram** result) const {
    if (m_Mask == 0) return false;
    for (size_t at = Slot(key);; at = (at + 1) & m_Mask) {
      const Entry& entry = m_Entries[at];
      if (!entry.used) return false;
      if (entry.key == key) {
        *result = entry.value;
        return true;
      }
    }
  }
  void Insert(const ShaderKeywordSet& key, SubProgram* value);
  void Clear();
  size_t Size() const { return m_Count; }

 private:
  struct Entry {
    ShaderKeywordSet key;
    SubProgram* value;
    bool used;
  };
  size_t Slot(const ShaderKeywordSet& key) const {
    return static_cast<size_t>((key.words[0] * 0x9E3779B97F4A7C15ull) >> 32) & m_Mask;
  }
  void Grow();

  Entry* m_Entries = nullptr;
  size_t m_Mask = 0;  // capacity - 1, 0 while nothing is allocated
  size_t m_Count = 0;
};

enum FindSubProgramStatus : int32_t { kSubProgramFound = 0, kSubProgramFailed = 2 };

class Program : public ThreadSharedObject {
 public:
  Program(size_t variantCount, int32_t slot);
  ~Program() override;

  void AddSubProgram(SubProgram* subProgram);
  SubProgram* FindSubProgram(ShaderHost* shader, Pass* pass, const ShaderKeywordSet& requested,
                             ShaderKeywordSet* actual, int32_t* status);
  // The cached answer for a requested set, without the actual set: false when the set is not cached.
  // Inline, as every pass application asks it once per filled slot.
  bool FindCachedSubProgram(const ShaderKeywordSet& requested, SubProgram** result) const {
    return m_VariantCache.Find(requested, result);
  }
  static int BestMatch(const ShaderKeywordSet& requested, const dynamic_array<ShaderKeywordSet>& keywordSets,
                       const dynamic_array<ShaderKeywordSet>& failed);
  void AddFailedKeywordSet(const ShaderKeywordSet& set);
  void RemoveFailedSubPrograms(const dynamic_array<ShaderKeywordSet>& sets);
  bool HasSubPrograms() const { return m_Populated && !m_SubPrograms.empty(); }

  const dynamic_array<SubProgram*>& GetSubPrograms() const { return m_SubPrograms; }
  const dynamic_array<ShaderKeywordSet>& GetKeywordSets() const { return m_KeywordSets; }
  const dynamic_array<ShaderKeywordSet>& GetFailedKeywordSets() const { return m_FailedKeywordSets; }
  const VariantCache& GetVariantCache() const { return m_VariantCache; }
  int32_t GetGpuProgramID() const { return m_GpuProgramID; }
  void SetGpuProgramID(int32_t id) { m_GpuProgramID = id; }
  int32_t GetSlot() const { return m_Slot; }
  bool HasShadowVariants() const { return m_HasShadowVariants; }

 private:
  void UpdateShadowVariants();

  dynamic_array<SubProgram*> m_SubPrograms;
  dynamic_array<ShaderKeywordSet> m_KeywordSets;
  VariantCache m_VariantCache;
  int32_t m_GpuProgramID = -1;
  int32_t m_Slot;
  dynamic_array<ShaderKeywordSet> m_FailedKeywordSets;
  bool m_Populated = false;
  bool m_HasShadowVariants = false;
};

// Takes the program's count down atomically; the thread that brings it to zero deletes it.
void ReleaseProgram(Program* program);

}  // namespace Shadeform
