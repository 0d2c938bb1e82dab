/*
 * Sets up a singleton holder: stores its names, creates the instance at once if the mode asks for
 * it, and registers its callbacks.
 */
#include "Runtime/Foundation/Base/RuntimeStatic.h"

#include <cstring>

namespace {
void CopyTruncated(char (&destination)[RuntimeStaticBase::kMaxNameLength + 1], const char* source) {
  if (source == nullptr) source = "";
  // Stopping at 31 leaves the last of the 32 bytes for the terminator.
  const size_t length = strnlen(source, RuntimeStaticBase::kMaxNameLength);
  std::memcpy(destination, source, length);
  destination[length] = '\0';
}
}  // namespace

void RuntimeStaticBase::SetUpAndRegister(const char* areaName, const char* objectName, RuntimeStaticMode mode,
                                         int32_t order, StaticInitFunction create, StaticInitFunction destroy,
                                         void* holder, StaticInitRegistry& registry) {
  CopyTruncated(m_AreaName, areaName);
  CopyTruncated(m_ObjectName, objectName);
  if (mode == kRuntimeStaticCreateNow) create(holder);
  // Destroy is registered in every mode; the holder's callback does nothing when no instance
  // exists.
  registry.Register(mode == kRuntimeStaticCreateAtStartup ? create : nullptr, destroy, order, holder);
}

// AllocateInstance and FreeInstance are defined with the memory manager (Memory/RuntimeStaticMemory.cpp).
