/*
 * Registers the engine classes of ClassIDs.inc, joined with the implementations that registration
 * units supply. Units link themselves into a list as they are constructed;
 * RegisterEngineClassCallbacks then indexes their entries by class ID and hands over one stub per
 * class. A stub, when run, registers its base first and then its own class from the index.
 */
#include "Runtime/Objects/ClassRegistration.h"

#include <cassert>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/RenamedFields.h"

namespace {

// The stub macro pastes the base's name into a call, so a class whose base is None needs this to
// compile. The kClassIDNone test keeps it from being called.
void RegisterClassStub_None() {}

// Constant initialisation sets this before any dynamic constructor runs, so units in other
// translation units can link themselves in whatever order they are constructed.
constinit const ClassRegistrationUnit* gUnits = nullptr;
// The linked units' entries by class ID; filled by RegisterEngineClassCallbacks, before any stub runs.
constinit const ClassImplementation* gImplementations[kClassIDCount] = {};

constexpr bool IsListedClassID(int classID) {
  switch (classID) {
#define ORVEX_CLASS(id, name, base, abstract, flag) \
  case id:                                          \
    return true;
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS
  }
  return false;
}

void IndexImplementations() {
  // Clearing first lets the index be rebuilt without old entries tripping the duplicate assert.
  for (const ClassImplementation*& entry : gImplementations) entry = nullptr;
  for (const ClassRegistrationUnit* unit = gUnits; unit != nullptr; unit = unit->Next())
    for (const ClassImplementation& entry : unit->Classes()) {
      assert(IsListedClassID(entry.classID) && "a registration unit names a class ClassIDs.inc does not list");
      assert(gImplementations[entry.classID] == nullptr && "two registration units name the same class");
      // The index points into the units' own arrays, which must therefore outlive it.
      gImplementations[entry.classID] = &entry;
    }
}

void RegisterWithImplementation(int classID, int baseClassID, const char* name, bool isAbstract, bool secondFlag) {
  const ClassImplementation* implementation = gImplementations[classID];
  // A class without an implementation is still entered, with size 0 and no factory, so classes
  // derived from it find their base record.
  if (implementation == nullptr) {
    RegisterClass(classID, baseClassID, name, 0, nullptr, isAbstract, secondFlag);
    return;
  }
  RegisterClass(classID, baseClassID, name, implementation->size, implementation->factory, isAbstract, secondFlag,
                implementation->producer);
  // Rows of classes whose C++ type is not built yet are entered all the same, so their data reads once
  // they are.
  for (const RenamedFieldEntry& row : implementation->renamedFields)
    RegisterRenamedField(row.classTypeName, row.formerName, row.currentName);
}

// Declared ahead because a stub may call the stub of a base listed after it.
#define ORVEX_CLASS(id, name, base, abstract, flag) void RegisterClassStub_##name();
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS

// The recursion climbs until it meets a registered base or None, so bases are entered before
// derived classes whatever the order of the list.
#define ORVEX_CLASS(id, name, base, abstract, flag)                                  \
  void RegisterClassStub_##name() {                                                  \
    if (kClassID##base != kClassIDNone && FindClassRecord(kClassID##base) == nullptr) \
      RegisterClassStub_##base();                                                    \
    RegisterWithImplementation(id, kClassID##base, #name, abstract, flag);           \
  }
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS

void RegisterEngineClass(int classID, ClassCallback registration) {
  const ClassImplementation* implementation = gImplementations[classID];
  const ClassPhaseCallbacks phases = implementation != nullptr ? implementation->phases : ClassPhaseCallbacks{};
  RegisterClassCallbacks(classID, registration, phases.initialization, phases.postInitialization, phases.cleanup);
}

}  // namespace

// m_Next takes the old head before the body replaces it. The list keeps this address, so a unit
// must not move or be destroyed while in use.
ClassRegistrationUnit::ClassRegistrationUnit(std::span<const ClassImplementation> classes)
    : m_Classes(classes), m_Next(gUnits) {
  gUnits = this;
}

// Units constructed after this call are not in the index. Object is given no callbacks here; its
// stub is reached through a derived class's stub.
void RegisterEngineClassCallbacks() {
  IndexImplementations();
#define ORVEX_CLASS(id, name, base, abstract, flag) \
  if (id != kClassIDObject) RegisterEngineClass(id, &RegisterClassStub_##name);
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS
}
