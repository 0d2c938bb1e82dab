#pragma once
// Linking procedural materials with the kit and running one computation of a generation request: the
// shared linked data and package data the requests hold, PackSubstances over a list of requests, and
// StartSubstanceComputation with its two halves. They run on the calling thread: the processing system's
// thread when one is set (its errors and budgets then go through it), else the caller's.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/ProceduralTextures/ProceduralTextureKit.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialCache.h"

// A package's graph assembly, the bookkeeping of one link and its store of linked data by prototype.
class SubstancePackageData {
 public:
  explicit SubstancePackageData(std::vector<uint8_t> assembly) : m_Assembly(std::move(assembly)) {}
  void Retain() { m_Refs.fetch_add(1, std::memory_order_acq_rel); }
  void Release();

  const std::vector<uint8_t>& Assembly() const { return m_Assembly; }
  bool HasLinkedData(const std::string& prototype) const { return m_Store.count(prototype) != 0; }
  const void* GetLinkedData(const std::string& prototype) const { return m_Store.at(prototype).data(); }
  bool SaveLinkedData(const std::string& prototype, const void* data, size_t size);

  bool pushed = false;
  std::set<std::string> pushedPrototypes;

 private:
  std::atomic<int32_t> m_Refs{1};
  std::vector<uint8_t> m_Assembly;
  // 8-byte words: linked data is handed to the engine aligned.
  std::map<std::string, std::vector<uint64_t>> m_Store;
};

// The linked data of one PackSubstances call and its engine handle, shared by every block linked there.
struct SubstanceLinkedData {
  uint8_t* data = nullptr;
  SubstanceHandle* handle = nullptr;
  std::atomic<int32_t> refs{0};
  std::atomic<int32_t> users{0};
  bool borrowed = false;
  int32_t budgetLevel = 0;
  int32_t parkedLevel = 4;

  void Retain() { refs.fetch_add(1, std::memory_order_acq_rel); }
  void Release();
};

// Bytes of a memory budget level: 0 -> 64 MiB, 1 -> 128 MiB, 2 -> 256 MiB, 3 -> 0, higher -> 1.
uint64_t SubstanceMemoryBudgetForLevel(int level);

// A generation request's references: each holder owns one on each.
struct SubstanceRequestRefs {
  SubstanceLinkedData* linked = nullptr;
  SubstancePackageData* package = nullptr;
};

// The kit's engine context of the process, its output callback filling the computation's outputs.
SubstanceContext* GetSubstanceEngineContext();

// Links the blocks together; each accepted block gets the shared linked data (bit 0x8000), the others
// bit 0x800. refs[i] are the references of blocks[i].
void PackSubstances(const std::vector<ProceduralMaterialData*>& blocks, std::vector<SubstanceRequestRefs*>& refs);
int ShuffleOutputs(SubstanceLinkerHandle* handle, std::vector<ProceduralTextureOutput>& outputs,
                   std::vector<SubstanceInput>& inputs);

// False when nothing needed starting; true otherwise (broken, served from the cache, or rendered).
bool StartSubstanceComputation(ProceduralMaterialData& block, SubstanceRequestRefs& refs,
                               ProceduralMaterialCache::ComputedOutputs& computed);
