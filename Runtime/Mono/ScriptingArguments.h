#pragma once
// The argument list of one managed call made from native code: at most ten typed arguments in the form
// the runtime's invoke takes, an array of argument pointers. Values passed by value live in the record
// itself, so a filled record is used in place and never copied or moved before the call.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Mono/ScriptingTypes.h"

class ScriptingArguments {
 public:
  static constexpr int kMaxArguments = 10;

  enum TypeCode : int32_t {
    kBoolean = 0,
    kInt = 1,
    kFloat = 2,
    kString = 3,
    kObject = 4,
    kStruct = 5,
    kArray = 6,
    kEnum = 7,
    kInt64 = 8,
    kPointer = 9,
  };

  // Empties the record: every slot, pointer and type code zero, count 0.
  ScriptingArguments();
  ScriptingArguments(const ScriptingArguments&) = delete;
  ScriptingArguments& operator=(const ScriptingArguments&) = delete;

  // Each writes entry `count` and then counts it. An eleventh argument is refused: it would write past
  // the record, and no caller passes that many (asserted in builds with assertions).
  void AddBoolean(bool value);
  void AddInt(int32_t value);
  void AddFloat(float value);
  void AddString(const char* utf8);  // a new managed string, made now
  void AddString(const EngineString& utf8);
  void AddObject(ScriptingObjectPtr object);
  void AddStruct(void* record);  // the caller's record, not copied: it must outlive the call
  void AddArray(ScriptingArrayPtr array);
  void AddEnum(int32_t value);
  void AddInt64(int64_t value);
  void AddPointer(void* pointer);

  int GetCount() const { return m_Count; }
  TypeCode GetTypeCode(int index) const { return static_cast<TypeCode>(m_TypeCodes[index]); }
  void** GetArguments() { return m_Arguments; }

  // Lowers the count to the method's parameter count when the method takes fewer; the arguments past it
  // are ignored, not cleared.
  void TrimToParameterCount(ScriptingMethodPtr method);
  // Only the counts are compared.
  bool CountMatchesParameters(ScriptingMethodPtr method) const;

 private:
  // The next entry, or null when the record is full.
  uint64_t* NextValueSlot(TypeCode code);
  void AddReference(TypeCode code, void* reference);

  uint64_t m_Values[kMaxArguments];
  void* m_Arguments[kMaxArguments];
  int32_t m_TypeCodes[kMaxArguments];
  int32_t m_Count;
};
