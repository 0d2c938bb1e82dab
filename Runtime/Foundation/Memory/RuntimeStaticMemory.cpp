// The memory of RuntimeStatic singletons. RuntimeStatic sits in the base folder, below the memory
// manager, so that every layer can hold singletons; the two members that reach the manager are declared
// with it and defined here, above it.
#include "Runtime/Foundation/Base/RuntimeStatic.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

void* RuntimeStaticBase::AllocateInstance(size_t size, size_t alignment) const {
  return NewWithLabel(size, m_Label, alignment, "", __LINE__);
}

void RuntimeStaticBase::FreeInstance(void* p) const { FreeWithLabel(p, m_Label); }
