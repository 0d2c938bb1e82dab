/*
 * Chains the registration units through their m_Next pointers, headed by gUnits, and walks that
 * chain to add calls or run the areas' optional steps.
 */
#include "Runtime/Mono/InternalCallRegistration.h"

#include "Runtime/Mono/ScriptingApi.h"

namespace {

constinit const InternalCallRegistrationUnit* gUnits = nullptr;

}  // namespace

InternalCallRegistrationUnit::InternalCallRegistrationUnit(std::span<const InternalCallEntry> calls,
                                                           InternalCallAreaPhases phases)
    : m_Calls(calls), m_Phases(phases), m_Next(gUnits) {
  // The newest unit becomes the head: entering A then B is walked as B, A. The chain holds bare
  // addresses, so a unit must outlive every walk.
  gUnits = this;
}

void AddEngineInternalCalls() {
  for (const InternalCallRegistrationUnit* unit = gUnits; unit != nullptr; unit = unit->Next())
    for (const InternalCallEntry& entry : unit->Calls()) ScriptingAddInternalCall(entry.name, entry.function);
}

void ConnectInternalCallAreas() {
  for (const InternalCallRegistrationUnit* unit = gUnits; unit != nullptr; unit = unit->Next())
    if (unit->Phases().connect != nullptr) unit->Phases().connect();
}

void DisconnectInternalCallAreas() {
  // Walks in the same order as the connect steps, not in reverse.
  for (const InternalCallRegistrationUnit* unit = gUnits; unit != nullptr; unit = unit->Next())
    if (unit->Phases().disconnect != nullptr) unit->Phases().disconnect();
}
