#include "vm/StackTrace.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "os/Environment.h"
#include "os/SystemServices.h"
#include "utils/PathUtils.h"
#include "vm/MetadataCache.h"
#include "vm/Runtime.h"

namespace travik {
namespace vm {

namespace {

const char kSymbolMapName[] = "SymbolMap-64";
const size_t kSymbolRecordSize = 12;
const size_t kInitialFrameCapacity = 64;

// Code addresses are compared with their two lowest bits cleared, when sorting and when searching.
inline uint64_t Masked(uint64_t address) { return address & ~uint64_t{3}; }

struct AddressTable {
  StackTrace::MethodAddress* entries = nullptr;
  size_t count = 0;
};
AddressTable g_Table;

struct SymbolMap {
  const uint8_t* records = nullptr;
  int32_t count = 0;
  intptr_t slide = 0;
};
SymbolMap g_Map;
std::once_flag g_MapTried;

uint64_t RecordStart(const uint8_t* record) {
  uint64_t start;
  memcpy(&start, record, sizeof(start));
  return start;
}

uint64_t RecordEnd(const uint8_t* record) {
  uint32_t length;
  memcpy(&length, record + 8, sizeof(length));
  return RecordStart(record) + length;
}

bool TryMapFile(const std::string& path) {
  size_t size = 0;
  const void* data = MetadataCache::LoadMetadataFile(path, &size);
  if (data == nullptr) return false;
  // A damaged map is not used; the mapping stays, as a good one would.
  if (StackTrace::CheckSymbolMap(data, size)) {
    g_Map.records = static_cast<const uint8_t*>(data) + 4;
    memcpy(&g_Map.count, data, sizeof(g_Map.count));
  }
  return true;
}

void LoadSymbolMap() {
  const std::string executable = os::Path::GetExecutablePath();
  bool opened = !executable.empty() &&
                TryMapFile(utils::PathUtils::Combine(utils::PathUtils::DirectoryName(executable), kSymbolMapName));
  if (!opened) opened = TryMapFile(utils::PathUtils::Combine(Runtime::GetDataDir(), kSymbolMapName));
  if (opened) g_Map.slide = os::Image::GetSlide();
}

const MethodInfo* MethodOfEntry(const StackTrace::MethodAddress& entry) {
  return MetadataCache::GetMethodFromDefinitionIndex(entry.methodDefinitionIndex);
}

// First entry whose masked address is not below `target`.
const StackTrace::MethodAddress* LowerBound(uint64_t target) {
  return std::lower_bound(g_Table.entries, g_Table.entries + g_Table.count, target,
                          [](const StackTrace::MethodAddress& entry, uint64_t value) { return Masked(entry.address) < value; });
}

// The record whose code holds `offset` (an address as linked), or null: in a gap or past the last one.
const uint8_t* RecordHolding(const SymbolMap& map, uint64_t offset) {
  // First record whose end lies beyond the offset.
  size_t low = 0, high = static_cast<size_t>(map.count);
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (RecordEnd(map.records + middle * kSymbolRecordSize) > offset) high = middle;
    else low = middle + 1;
  }
  if (low == static_cast<size_t>(map.count)) return nullptr;
  const uint8_t* record = map.records + low * kSymbolRecordSize;
  // An address in the padding before a function is not inside that function.
  return RecordStart(record) > offset ? nullptr : record;
}

const MethodInfo* ExactLookup(const SymbolMap& map, uintptr_t address) {
  if (address < static_cast<uintptr_t>(map.slide)) return nullptr;
  const uint8_t* record = RecordHolding(map, address - static_cast<uintptr_t>(map.slide));
  if (record == nullptr) return nullptr;
  const uint64_t target = Masked(static_cast<uint64_t>(map.slide) + RecordStart(record));
  const StackTrace::MethodAddress* entry = LowerBound(target);
  if (entry == g_Table.entries + g_Table.count || Masked(entry->address) != target) return nullptr;
  return MethodOfEntry(*entry);
}

// Where the code of the function starting at `start` ends: from the symbol map's record of it, else from
// the size of the dynamic symbol that starts there. False when neither knows the function.
bool FunctionEnd(uintptr_t start, uintptr_t* end) {
  std::call_once(g_MapTried, LoadSymbolMap);
  if (g_Map.records != nullptr && start >= static_cast<uintptr_t>(g_Map.slide)) {
    const uint8_t* record = RecordHolding(g_Map, start - static_cast<uintptr_t>(g_Map.slide));
    if (record != nullptr && Masked(static_cast<uint64_t>(g_Map.slide) + RecordStart(record)) == Masked(start)) {
      *end = static_cast<uintptr_t>(g_Map.slide) + RecordEnd(record);
      return true;
    }
  }
  Dl_info info;
  void* entry = nullptr;
  if (dladdr1(reinterpret_cast<void*>(start), &info, &entry, RTLD_DL_SYMENT) == 0) return false;
  const ElfW(Sym)* symbol = static_cast<const ElfW(Sym)*>(entry);
  if (symbol == nullptr || symbol->st_size == 0 || Masked(reinterpret_cast<uintptr_t>(info.dli_saddr)) != Masked(start))
    return false;
  *end = reinterpret_cast<uintptr_t>(info.dli_saddr) + symbol->st_size;
  return true;
}

const MethodInfo* ApproximateLookup(uintptr_t address) {
  if (g_Table.count == 0) return nullptr;
  const uint64_t value = address;
  const StackTrace::MethodAddress* end = g_Table.entries + g_Table.count;
  const StackTrace::MethodAddress* above = std::upper_bound(
      static_cast<const StackTrace::MethodAddress*>(g_Table.entries), end, value,
      [](uint64_t v, const StackTrace::MethodAddress& entry) { return v < Masked(entry.address); });
  if (above == g_Table.entries) return nullptr;
  const StackTrace::MethodAddress* found = above - 1;
  // Code not aligned to four bytes (unoptimised builds): the masked start of a method can lie up to three
  // bytes below its real one, and an address in those bytes is still the code of the method below.
  if (value < found->address) {
    if (found == g_Table.entries) return nullptr;
    --found;
  }
  // Past the last method's start no next method bounds its code, and the runtime's own functions
  // usually follow it: the address is the method's only inside its known extent.
  if (found == end - 1) {
    uintptr_t codeEnd = 0;
    if (!FunctionEnd(static_cast<uintptr_t>(found->address), &codeEnd) || address >= codeEnd) return nullptr;
  }
  return MethodOfEntry(*found);
}

// A plain pointer, not an object with a destructor: a native thread that ends attached frees its list
// from the runtime's exit hook, which runs after the C++ thread-local destructors.
thread_local StackTrace::Frames* t_Frames = nullptr;
// For a thread that walks without being attached: its own list, freed with the thread.
thread_local StackTrace::Frames t_UnattachedFrames;

StackTrace::Frames& FramesOfCurrentThread() { return t_Frames != nullptr ? *t_Frames : t_UnattachedFrames; }

bool CollectFrame(void* address, void* functionStart, void* context) {
  const MethodInfo* method = StackTrace::GetMethodForFrame(reinterpret_cast<uintptr_t>(address) - 1,
                                                           reinterpret_cast<uintptr_t>(functionStart));
  if (method != nullptr) static_cast<StackTrace::Frames*>(context)->push_back(method);
  return true;
}

}  // namespace

void StackTrace::BuildMethodAddressTable(const MethodAddress* entries, size_t count) {
  FreeMethodAddressTable();
  MethodAddress* copy = new MethodAddress[count > 0 ? count : 1];
  std::copy(entries, entries + count, copy);
  std::sort(copy, copy + count,
            [](const MethodAddress& a, const MethodAddress& b) { return Masked(a.address) < Masked(b.address); });
  g_Table.entries = copy;
  g_Table.count = count;
}

void StackTrace::FreeMethodAddressTable() {
  delete[] g_Table.entries;
  g_Table = AddressTable();
}

bool StackTrace::UsesSymbolMap() {
  std::call_once(g_MapTried, LoadSymbolMap);
  return g_Map.records != nullptr && g_Map.count >= 1 && g_Map.slide != 0;
}

const MethodInfo* StackTrace::GetMethodForAddress(uintptr_t address) {
  if (UsesSymbolMap()) return ExactLookup(g_Map, address);
  return ApproximateLookup(address);
}

const MethodInfo* StackTrace::GetMethodForFunctionStart(uintptr_t start) {
  const StackTrace::MethodAddress* end = g_Table.entries + g_Table.count;
  for (const StackTrace::MethodAddress* entry = LowerBound(Masked(start)); entry != end && Masked(entry->address) == Masked(start);
       ++entry)
    if (entry->address == start) return MethodOfEntry(*entry);
  return nullptr;
}

const MethodInfo* StackTrace::GetMethodForFrame(uintptr_t address, uintptr_t functionStart) {
  if (UsesSymbolMap()) return ExactLookup(g_Map, address);
  // Code the unwinding tables know is a method's exactly when its function starts where the method's
  // code does: the runtime's own functions between and after methods, and split-off parts of a function,
  // are no method's.
  if (functionStart != 0) return GetMethodForFunctionStart(functionStart);
  return ApproximateLookup(address);
}

void StackTrace::InitializeForCurrentThread() {
  if (t_Frames != nullptr) return;
  t_Frames = new Frames();
  t_Frames->reserve(kInitialFrameCapacity);
}

void StackTrace::CleanupForCurrentThread() {
  delete t_Frames;
  t_Frames = nullptr;
}

const StackTrace::Frames& StackTrace::GetCurrentFrames() {
  Frames& frames = FramesOfCurrentThread();
  frames.clear();
  os::NativeStack::WalkWithFunctionStarts(&CollectFrame, &frames, 0);
  return frames;
}

bool StackTrace::CheckSymbolMap(const void* data, size_t size) {
  if (data == nullptr || size < 4) return false;
  int32_t count;
  memcpy(&count, data, sizeof(count));
  if (count < 1) return false;
  // The records must lie inside the file: a count larger than the file would send the search past it.
  return static_cast<uint64_t>(count) * kSymbolRecordSize <= size - 4;
}

const MethodInfo* StackTrace::GetMethodForAddressInMap(const void* map, size_t size, intptr_t slide,
                                                      uintptr_t address) {
  if (!CheckSymbolMap(map, size)) return nullptr;
  SymbolMap given;
  given.records = static_cast<const uint8_t*>(map) + 4;
  memcpy(&given.count, map, sizeof(given.count));
  given.slide = slide;
  return ExactLookup(given, address);
}

const MethodInfo* StackTrace::GetMethodForAddressApproximate(uintptr_t address) { return ApproximateLookup(address); }

}  // namespace vm
}  // namespace travik
