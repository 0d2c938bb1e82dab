// The run-on-load manager's stored lists through the streamed, byte-swapped and matching readers, then
// every stored order list run as at start-up (without a scripting runtime nothing is called, but every
// index is looked up). Input: a byte of options (bits 0-1: reader, bit 2: big-endian data for the
// matching reader, bits 3-5: block size), then the stored manager. Every index, however damaged, must
// be checked against its array before it is used.
#include <cstdint>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"
#include "SerializedClasses.h"

namespace {

template <class T>
bool Within(int32_t index, const dynamic_array<T>& array) {
  return index >= 0 && static_cast<size_t>(index) < array.size();
}

// What a correct look-up answers, computed from the arrays alone.
bool ExpectResolvable(const RuntimeInitializeOnLoadManager& manager, int32_t index) {
  if (!Within(index, manager.m_ClassMethodInfos)) return false;
  const int32_t klass = manager.m_ClassMethodInfos[static_cast<size_t>(index)].m_ClassIndex;
  if (!Within(klass, manager.m_ClassInfos)) return false;
  const RuntimeInitializeClassInfo& info = manager.m_ClassInfos[static_cast<size_t>(klass)];
  return Within(info.m_AssemblyNameIndex, manager.m_AssemblyNames) && Within(info.m_NamespaceIndex, manager.m_NamespaceNames);
}

void UseLists(RuntimeInitializeOnLoadManager& manager) {
  for (const dynamic_array<int32_t>* list :
       {&manager.m_BeforeOrvexMethodExecutionOrders, &manager.m_AfterOrvexMethodExecutionOrders,
        &manager.m_BeforeMethodExecutionOrders, &manager.m_AfterMethodExecutionOrders}) {
    for (int32_t index : *list) {
      RuntimeInitializeMethodName name;
      const bool resolved = manager.ResolveMethodName(index, name);
      FUZZ_CHECK(resolved == ExpectResolvable(manager, index));
      if (resolved) FUZZ_CHECK(name.assembly && name.namespaceName && name.className && name.methodName);
    }
    manager.ExecuteMethods(*list);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int reader = data[0] & 3;
  const bool swapped = (data[0] & 4) != 0;
  const uint64_t blockSize = BlockSizeFromByte(static_cast<uint8_t>(data[0] >> 3));
  const std::vector<uint8_t> bytes(data + 1, data + size);
  RuntimeInitializeOnLoadManager manager(kMemBaseObject, CreationMode::Register);
  if (reader < 2) {
    StreamedRead(bytes, manager, reader == 1, blockSize);
  } else {
    const uint32_t flags = swapped ? uint32_t{kTransferSwapEndianess} : 0u;
    RuntimeInitializeOnLoadManager layout(kMemBaseObject, CreationMode::Register);
    const TypeTree tree = GeneratedTree(layout);
    MatchingRead(tree.Root(), bytes, manager, flags, blockSize);
  }
  // The errors of skipped entries are expected here; the sink only has to take them.
  UseLists(manager);
  return 0;
}
