#pragma once
// What the analytics assembly's bodies share: texts, boxes, calls through its interfaces, the JSON
// object documents and the clock.
#include <cstdint>
#include <string>

#include "OrvexEngine.Analytics.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "mscorlib.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace orvex_analytics {

// Milliseconds since 1970-01-01 UTC: the class library's clock, or the tests' clock when one is set.
using Clock = int64_t (*)();
void SetClockForTests(Clock clock);
int64_t Now();

// The managed text of a fixed literal of the assembly: made once and kept (the literal's address is its key).
TravikString* Text(const char16_t* units);
inline TravikObject* TextObject(const char16_t* units) { return reinterpret_cast<TravikObject*>(Text(units)); }
inline bool IsNullOrEmpty(const TravikString* text) { return text == nullptr || text->length == 0; }
inline int32_t Length(const TravikString* text) { return text != nullptr ? text->length : 0; }
inline bool SameText(const TravikString* a, const TravikString* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->length == b->length &&
         std::char_traits<char16_t>::compare(TravikStringChars(const_cast<TravikString*>(a)), TravikStringChars(const_cast<TravikString*>(b)),
                                             static_cast<size_t>(a->length)) == 0;
}
inline TravikString* Concat(TravikString* a, TravikString* b) { return System_String_Concat(nullptr, a, b, nullptr); }
inline bool IsString(const TravikObject* value) { return value != nullptr && TravikTypeKind(value->klass->byValueType) == kTravikTypeString; }

// The value's own ToString, as managed code calls it.
TravikString* TextForm(TravikObject* value);

// Boxes of the classes the bodies resolve once (the first session's constructor).
struct Classes {
  TravikClass* int64 = nullptr;
  TravikClass* int32 = nullptr;
  TravikClass* boolean = nullptr;
  TravikClass* jsonObject = nullptr;
  TravikClass* textMap = nullptr;
  TravikClass* eventMap = nullptr;
  TravikClass* stringList = nullptr;
};
Classes& Known();
TravikObject* BoxLong(int64_t value);
TravikObject* BoxInt(int32_t value);
TravikObject* BoxBool(bool value);

// A method of an interface the object implements, found by name and parameter count, called through
// the object's own implementation.
const MethodInfo* InterfaceMethod(TravikClass* interfaceClass, const char* name, int parameters);
// A box's value type takes the value's address, which the class library's virtual call opens for it.
template <typename Result, typename... Args>
Result CallInterface(TravikObject* target, const MethodInfo* declared, Args... args) {
  if (target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const MethodInfo* body = travik::vm::Object::GetVirtualMethod(target, declared);
  if (body == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  void* self = (body->klass->bits & kTravikClassValueType) != 0 ? travik::vm::Object::Unbox(target) : target;
  return travik::CallMethodBody<Result>(body, self, args...);
}

// A new, empty JSON object; its members and their count.
TravikObject* NewObject();
TravikObject* Get(TravikObject* document, TravikString* key, bool* found);
void SetMember(TravikObject* document, TravikString* key, TravikObject* value);
int32_t MemberCount(TravikObject* document);

// A dictionary of the class library (or a JSON object over one), its pairs in the order its enumerator
// gives them; a change under the walk raises as the enumerator would. Visit returns false to stop.
void WalkDictionary(TravikObject* dictionary, bool (*visit)(void* state, TravikObject* key, TravikObject* value), void* state);

}  // namespace orvex_analytics

namespace orvex_analytics {

// Resolves the assembly's shared classes into Known() (once; cheap afterwards).
void EnsureKnown();

// The cloud service bridge's operations, called through the interface.
struct BridgeCalls {
  const MethodInfo* initialize;
  const MethodInfo* startEventHandler;
  const MethodInfo* pauseEventHandler;
  const MethodInfo* stopEventHandler;
  const MethodInfo* startEventDispatcher;
  const MethodInfo* stopEventDispatcher;
  const MethodInfo* resetNetworkRetryIndex;
  const MethodInfo* queueEvent;
  const MethodInfo* saveFileFromServer;
  const MethodInfo* saveFile;
  const MethodInfo* restoreFile;
  const MethodInfo* getServiceFolderName;
};
const BridgeCalls& Bridge();

}  // namespace orvex_analytics
