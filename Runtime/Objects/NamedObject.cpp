/*
 * Sets an object's name, normalising null before comparing and storing.
 */
#include "Runtime/Objects/NamedObject.h"

#include <cstring>

NamedObject::NamedObject(MemLabel label, CreationMode mode) : EditorExtension(label, mode) {}

NamedObject::~NamedObject() = default;

void NamedObject::SetName(const char* name) {
  // Null clears the name; strcmp below must not receive it.
  if (name == nullptr) name = "";
  if (std::strcmp(m_Name.c_str(), name) == 0) return;
  m_Name.assign(name, GetMemoryLabel());
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(NamedObject)
