/*
 * Keeps the running meta flags as a stack of accumulated values and passes arrays of raw instance
 * IDs to the functor under them.
 */
#include "Runtime/Serialize/ReferenceRemapper.h"

#include <cassert>

ReferenceRemapper::ReferenceRemapper(uint32_t flags, bool storeBack)
    : TransferBase(flags, kMemTempAlloc),
      m_Functor(nullptr),
      m_MetaFlagStack(kMemTempAlloc),
      m_CurrentMetaFlags(0),
      m_StoreBack(storeBack) {
  m_MetaFlagStack.reserve(4);
  // This bottom entry has to stay: PopMetaFlags reads back() after its pop.
  m_MetaFlagStack.push_back(0);
}

void ReferenceRemapper::PushMetaFlags(uint32_t flags) {
  m_CurrentMetaFlags |= flags;
  // The accumulated value is stored, not the argument: pushing 1 and then 4 stacks 0, 1, 5, so a
  // pop restores 1 directly.
  m_MetaFlagStack.push_back(m_CurrentMetaFlags);
}

void ReferenceRemapper::PopMetaFlags() {
  assert(m_MetaFlagStack.size() > 1);
  m_MetaFlagStack.pop_back();
  m_CurrentMetaFlags = m_MetaFlagStack.back();
}

void ReferenceRemapper::TransferPPtrArray(int32_t* instanceIDs, size_t count, const char* name,
                                          uint32_t metaFlags) {
  (void)name;
  const bool pushed = metaFlags != 0;
  if (pushed) PushMetaFlags(metaFlags);
  for (size_t i = 0; i < count; ++i) {
    const int32_t remapped = m_Functor->GenerateInstanceID(instanceIDs[i], m_CurrentMetaFlags);
    if (m_StoreBack) instanceIDs[i] = remapped;
  }
  if (pushed) PopMetaFlags();
}
