/*
 * Owns the compiled variants of a program stage and picks one for a requested keyword set. A
 * lookup asks the cache first, then scores the variants with BestMatch, creates the winner's GPU
 * program if it has none, and caches the answer. A variant whose GPU program turns out unusable
 * has its keyword set put on the failed list, which later searches skip. The variant list and the
 * keyword list run in parallel, so an index into one must stay valid for the other.
 */
#include "Runtime/Shaders/Runtime/ShaderProgram.h"

#include <climits>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Shaders/Runtime/ShaderHost.h"

namespace {

// Having no device counts as the null renderer. Under either, a missing GPU program is expected,
// so variants are kept and selected without one instead of being marked as failed.
bool IsNullDevice() { return !HasGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull; }

int PopCount(const ShaderKeywordSet& set) { return set.Count(); }

bool Contains(const dynamic_array<ShaderKeywordSet>& list, const ShaderKeywordSet& set) {
  for (const ShaderKeywordSet& entry : list)
    if (entry == set) return true;
  return false;
}

// The device reaches a stage's program and parameters through this seam; filled while the program loads,
// since the device may be made before any shader.
[[maybe_unused]] const bool kSubProgramHooksInstalled = [] {
  // The parameters hook hands out the address of a member, so the pointer is good only as long as
  // its SubProgram lives.
  SetGfxSubProgramHooks({.gpuProgram = [](SubProgram* program) { return program->GetGpuProgram(); },
                         .parameters = [](SubProgram* program) { return &program->GetParameters(); }});
  return true;
}();

}  // namespace

SubProgram::SubProgram(int32_t programType, const uint8_t* code, size_t codeSize,
                       dynamic_array<int32_t>* usedProperties, const char* shaderName)
    : m_ProgramType(programType),
      m_Code(reinterpret_cast<const char*>(code), codeSize),
      m_UsedProperties(usedProperties),
      m_Name(shaderName != nullptr ? shaderName : "") {}

SubProgram::~SubProgram() {
  if (m_GpuProgram != nullptr) {
    if (HasGfxDevice())
      GetGfxDevice().DestroyGpuProgram(m_GpuProgram);
    else
      delete m_GpuProgram;
  }
}

// When the device returns no program, the code and name are kept, so a later call tries again. An
// unsupported program still counts as created: the text is dropped and no second attempt is made.
void SubProgram::EnsureGpuProgram() {
  // Text without a program type (GLSL text on a renderer that runs no GLSL) has no program to ask for.
  if (m_GpuProgram != nullptr || !HasGfxDevice() || m_ProgramType == 0) return;
  GfxDevice& device = GetGfxDevice();
  // The device fills the record it is handed, so what it reports lands in this variant's own record.
  m_GpuProgram = device.CreateGpuProgram(m_ProgramType, m_Code, m_Parameters);
  // The name has to reach the device here, before m_Name is emptied below.
  if (m_GpuProgram != nullptr && m_GpuProgram->IsSupported()) device.SetGpuProgramName(m_GpuProgram, m_Name.c_str());
  if (m_GpuProgram != nullptr) {
    m_Code = EngineString();
    m_Name = EngineString();
  }
}

namespace Shadeform {

// Variant cache.

VariantCache::~VariantCache() { FreeWithLabel(m_Entries, kMemShader); }

// A zero mask makes Find return before it touches the freed table and makes the next Insert
// allocate. The variants themselves are not owned by the cache and stay alive.
void VariantCache::Clear() {
  FreeWithLabel(m_Entries, kMemShader);
  m_Entries = nullptr;
  m_Mask = 0;
  m_Count = 0;
}

// Doubles the table, starting at 8 entries, and inserts every used entry again, because a key's
// slot depends on the mask. The new mask must be in place before the inserts, and the count
// restarts at 0 because Insert counts each entry again.
void VariantCache::Grow() {
  const size_t oldCapacity = m_Mask == 0 ? 0 : m_Mask + 1;
  const size_t capacity = oldCapacity == 0 ? 8 : oldCapacity * 2;
  Entry* old = m_Entries;
  m_Entries = static_cast<Entry*>(AllocateWithLabel(capacity * sizeof(Entry), alignof(Entry), kMemShader, 0, __FILE__,
                                                    __LINE__));
  // Zeroed memory marks every entry as unused, which is what ends a probe.
  std::memset(static_cast<void*>(m_Entries), 0, capacity * sizeof(Entry));
  m_Mask = capacity - 1;
  m_Count = 0;
  for (size_t i = 0; i < oldCapacity; ++i)
    if (old[i].used) Insert(old[i].key, old[i].value);
  FreeWithLabel(old, kMemShader);
}

void VariantCache::Insert(const ShaderKeywordSet& key, SubProgram* value) {
  // Half full at most, so that probes stay short and a free slot always ends a search.
  if (m_Mask == 0 || (m_Count + 1) * 2 > m_Mask + 1) Grow();
  for (size_t at = Slot(key);; at = (at + 1) & m_Mask) {
    Entry& entry = m_Entries[at];
    if (!entry.used) {
      entry.key = key;
      entry.value = value;
      entry.used = true;
      ++m_Count;
      return;
    }
    if (entry.key == key) {
      entry.value = value;
      return;
    }
  }
}

// Program.

Program::Program(size_t variantCount, int32_t slot)
    : m_SubPrograms(kMemShader), m_KeywordSets(kMemShader), m_Slot(slot), m_FailedKeywordSets(kMemShader) {
  m_SubPrograms.reserve(variantCount);
  m_KeywordSets.reserve(variantCount);
}

Program::~Program() {
  for (SubProgram* subProgram : m_SubPrograms) {
    if (HasGfxDevice()) GetGfxDevice().DestroySubProgram(subProgram);
    DeleteObjectWithLabel(subProgram, kMemShader);
  }
}

// Recomputed from the whole list, since a removal may take away the last shadow variant.
void Program::UpdateShadowVariants() {
  m_HasShadowVariants = false;
  for (const ShaderKeywordSet& set : m_KeywordSets)
    if (set.IsEnabled(kShaderKeywordShadowsDepth) || set.IsEnabled(kShaderKeywordShadowsScreen) ||
        set.IsEnabled(kShaderKeywordShadowsCube)) m_HasShadowVariants = true;
}

// Takes ownership of the variant, which may be deleted before this returns, so the caller must not
// use the pointer afterwards. A variant without a GPU program is accepted untested; FindSubProgram
// checks it when it is first chosen.
void Program::AddSubProgram(SubProgram* subProgram) {
  m_Populated = true;
  GpuProgram* gpu = subProgram->GetGpuProgram();
  if (gpu == nullptr || gpu->IsSupported() || IsNullDevice()) {
    m_SubPrograms.push_back(subProgram);
    m_KeywordSets.push_back(subProgram->GetKeywords());
    UpdateShadowVariants();
    return;
  }
  // The keyword set is recorded before the variant that holds it is deleted.
  m_FailedKeywordSets.push_back(subProgram->GetKeywords());
  if (HasGfxDevice()) GetGfxDevice().DestroySubProgram(subProgram);
  DeleteObjectWithLabel(subProgram, kMemShader);
}

int Program::BestMatch(const ShaderKeywordSet& requested, const dynamic_array<ShaderKeywordSet>& keywordSets,
                       const dynamic_array<ShaderKeywordSet>& failed) {
  int best = -1;
  int bestScore = INT_MIN;
  for (size_t i = 0; i < keywordSets.size(); ++i) {
    const ShaderKeywordSet& k = keywordSets[i];
    // A matching keyword earns 1 and one that was not requested costs 16. For a request of A and
    // B, a variant with A scores 1, one with none scores 0, and one with A, B and C scores 2 - 16
    // = -14, so A wins. A negative score can still win when nothing better exists; -1 comes back
    // only if the list is empty or every set in it has failed.
    const int score = PopCount(k & requested) - 16 * PopCount(k & ~requested);
    // Ties keep the earlier variant.
    if (score <= bestScore || Contains(failed, k)) continue;
    best = static_cast<int>(i);
    bestScore = score;
  }
  return best;
}

void Program::AddFailedKeywordSet(const ShaderKeywordSet& set) {
  if (!Contains(m_FailedKeywordSets, set)) m_FailedKeywordSets.push_back(set);
}

SubProgram* Program::FindSubProgram(ShaderHost*, Pass*, const ShaderKeywordSet& requested, ShaderKeywordSet* actual,
                                    int32_t* status) {
  *status = kSubProgramFound;
  *actual = requested;
  if (m_GpuProgramID == -1 && m_SubPrograms.empty()) return nullptr;
  SubProgram* cached = nullptr;
  if (m_VariantCache.Find(requested, &cached)) {
    // A cached null means that no variant was usable for this set; the actual set then stays equal
    // to the requested one.
    if (cached != nullptr) *actual = cached->GetKeywords();
    return cached;
  }
  const int index = BestMatch(requested, m_KeywordSets, m_FailedKeywordSets);
  SubProgram* result = nullptr;
  if (index >= 0) {
    result = m_SubPrograms[static_cast<size_t>(index)];
    *actual = result->GetKeywords();
    result->EnsureGpuProgram();
    GpuProgram* gpu = result->GetGpuProgram();
    if ((gpu == nullptr || !gpu->IsSupported()) && !IsNullDevice()) {
      // The failed variant is returned with the failed status and is not cached. Its set is now on
      // the failed list, so the next lookup of the same request scores the remaining variants.
      AddFailedKeywordSet(requested);
      AddFailedKeywordSet(*actual);
      m_Populated = true;
      *status = kSubProgramFailed;
      return result;
    }
  }
  // A null result is stored as well, which spares later lookups the scoring.
  m_VariantCache.Insert(requested, result);
  return result;
}

void Program::RemoveFailedSubPrograms(const dynamic_array<ShaderKeywordSet>& sets) {
  // The cache holds plain pointers to variants that may be deleted below, so it is emptied first.
  m_VariantCache.Clear();
  for (const ShaderKeywordSet& set : sets) {
    for (size_t i = 0; i < m_SubPrograms.size();) {
      if (!(m_KeywordSets[i] == set)) {
        ++i;
        continue;
      }
      // The index does not advance after a removal, because the variant moved into this place has
      // yet to be tested. Several variants with the same set are thus all removed.
      SubProgram* doomed = m_SubPrograms[i];
      if (HasGfxDevice()) GetGfxDevice().DestroySubProgram(doomed);
      DeleteObjectWithLabel(doomed, kMemShader);
      // The last variant takes the freed place, so the tie-break order changes with it.
      m_SubPrograms[i] = m_SubPrograms.back();
      m_KeywordSets[i] = m_KeywordSets.back();
      m_SubPrograms.pop_back();
      m_KeywordSets.pop_back();
    }
  }
  UpdateShadowVariants();
}

void ReleaseProgram(Program* program) { ThreadSharedObject::Release(program, kMemShader); }

}  // namespace Shadeform
