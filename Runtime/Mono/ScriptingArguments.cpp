#include "Runtime/Mono/ScriptingArguments.h"

#include <cassert>
#include <cstring>

#include "Runtime/Mono/ScriptingApi.h"

ScriptingArguments::ScriptingArguments() {
  std::memset(m_Values, 0, sizeof(m_Values));
  std::memset(m_Arguments, 0, sizeof(m_Arguments));
  std::memset(m_TypeCodes, 0, sizeof(m_TypeCodes));
  m_Count = 0;
}

uint64_t* ScriptingArguments::NextValueSlot(TypeCode code) {
  assert(m_Count < kMaxArguments && "a managed call from native code takes at most ten arguments");
  if (m_Count >= kMaxArguments) return nullptr;
  const int index = m_Count++;
  m_Values[index] = 0;
  m_TypeCodes[index] = code;
  m_Arguments[index] = &m_Values[index];
  return &m_Values[index];
}

void ScriptingArguments::AddReference(TypeCode code, void* reference) {
  if (NextValueSlot(code) == nullptr) return;
  m_Arguments[m_Count - 1] = reference;
}

void ScriptingArguments::AddBoolean(bool value) {
  if (uint64_t* slot = NextValueSlot(kBoolean)) *reinterpret_cast<uint8_t*>(slot) = value ? 1 : 0;
}
void ScriptingArguments::AddInt(int32_t value) {
  if (uint64_t* slot = NextValueSlot(kInt)) std::memcpy(slot, &value, sizeof(value));
}
void ScriptingArguments::AddFloat(float value) {
  if (uint64_t* slot = NextValueSlot(kFloat)) std::memcpy(slot, &value, sizeof(value));
}
void ScriptingArguments::AddEnum(int32_t value) {
  if (uint64_t* slot = NextValueSlot(kEnum)) std::memcpy(slot, &value, sizeof(value));
}
void ScriptingArguments::AddInt64(int64_t value) {
  if (uint64_t* slot = NextValueSlot(kInt64)) std::memcpy(slot, &value, sizeof(value));
}
void ScriptingArguments::AddPointer(void* pointer) {
  if (uint64_t* slot = NextValueSlot(kPointer)) std::memcpy(slot, &pointer, sizeof(pointer));
}
void ScriptingArguments::AddString(const char* utf8) {
  if (m_Count >= kMaxArguments) return AddReference(kString, nullptr);
  AddReference(kString, ScriptingStringNew(utf8));
}
void ScriptingArguments::AddString(const EngineString& utf8) {
  if (m_Count >= kMaxArguments) return AddReference(kString, nullptr);
  AddReference(kString, ScriptingStringNewLen(utf8.data(), utf8.size()));
}
void ScriptingArguments::AddObject(ScriptingObjectPtr object) { AddReference(kObject, object); }
void ScriptingArguments::AddStruct(void* record) { AddReference(kStruct, record); }
void ScriptingArguments::AddArray(ScriptingArrayPtr array) { AddReference(kArray, array); }

void ScriptingArguments::TrimToParameterCount(ScriptingMethodPtr method) {
  const int parameters = ScriptingMethodGetParamCount(method);
  if (parameters < m_Count) m_Count = parameters;
}

bool ScriptingArguments::CountMatchesParameters(ScriptingMethodPtr method) const {
  return m_Count == ScriptingMethodGetParamCount(method);
}
