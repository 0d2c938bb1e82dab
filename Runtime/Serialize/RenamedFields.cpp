/*
 * Keeps one process-wide sorted map from a class name and current field name to the set of former
 * names. Registration creates the map if the static initialiser has not yet done so, and while
 * there is none the lookups answer as for an unknown class. Keys and sets hold the caller's
 * pointers, so the strings must stay alive and unchanged as long as the table.
 */
#include "Runtime/Serialize/RenamedFields.h"

#include <cassert>
#include <map>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"

namespace {

// Compares text, not addresses, and the class first, which keeps a class's entries adjacent for
// HasRenamedFields.
struct RenamedFieldKeyLess {
  bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const {
    const int byClass = std::strcmp(a.first, b.first);
    if (byClass != 0) return byClass < 0;
    return std::strcmp(a.second, b.second) < 0;
  }
};
using RenamedFieldKey = std::pair<const char*, const char*>;
using RenamedFieldTable =
    std::map<RenamedFieldKey, RenamedFieldNames, RenamedFieldKeyLess,
             LabelledStlAllocator<std::pair<const RenamedFieldKey, RenamedFieldNames>, kMemSerialization>>;

// Freed by the static clean-up, never by an exit-time destructor that could outlive the memory manager.
RenamedFieldTable* gRenamedFields = nullptr;

void CreateRenamedFieldTable() {
  if (gRenamedFields == nullptr) gRenamedFields = NewObjectWithLabel<RenamedFieldTable>(kMemSerialization, __FILE__, __LINE__);
}

void InitializeRenamedFieldTable(void*) { CreateRenamedFieldTable(); }

void DestroyRenamedFieldTable(void*) {
  DeleteObjectWithLabel(gRenamedFields, kMemSerialization);
  // Lookups after the clean-up then see no table rather than a freed one.
  gRenamedFields = nullptr;
}

const StaticInitRegistrar gRenamedFieldsRegistrar(&InitializeRenamedFieldTable, &DestroyRenamedFieldTable, 0, nullptr);

}  // namespace

void RegisterRenamedField(const char* classTypeName, const char* formerName, const char* currentName) {
  assert(classTypeName != nullptr && formerName != nullptr && currentName != nullptr);
  CreateRenamedFieldTable();
  if (gRenamedFields == nullptr) return;  // out of memory, already reported by the memory manager
  (*gRenamedFields)[RenamedFieldKey(classTypeName, currentName)].insert(formerName);
}

const RenamedFieldNames* FindRenamedFieldNames(const char* classTypeName, const char* currentName) {
  if (gRenamedFields == nullptr || classTypeName == nullptr || currentName == nullptr) return nullptr;
  const auto found = gRenamedFields->find(RenamedFieldKey(classTypeName, currentName));
  // The set's address survives later registrations, since map nodes do not move, but not the
  // clean-up.
  return found == gRenamedFields->end() ? nullptr : &found->second;
}

bool HasRenamedFields(const char* classTypeName) {
  if (gRenamedFields == nullptr || classTypeName == nullptr) return false;
  // Gives the class's first entry or, if it has none, the next class's: with entries for A and C,
  // asking for B lands on C, so the name is compared again.
  const auto found = gRenamedFields->lower_bound(RenamedFieldKey(classTypeName, ""));
  return found != gRenamedFields->end() && std::strcmp(found->first.first, classTypeName) == 0;
}
