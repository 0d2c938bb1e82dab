// Method bodies of the test assembly, written the way ahead-of-time compiled code is: free functions over
// the mirror structs, `self` first, the method record last.
#include <execinfo.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "AsyncCallsLog.h"
#include "mscorlib.h"
#include "os/Event.h"
#include "os/Handle.h"
#include "utils/StringUtils.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/ThreadPool.h"
#include "vm/Object.h"

namespace {

// The byte count is passed explicitly, so the text's length doesn't depend on a terminator. Each
// call asks the runtime for a string, and every managed text in these bodies comes through here.
TravikString* NewString(const std::string& text) {
  return travik_codegen_string_new(text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace

void System_Object_ctor(TravikObject*, const MethodInfo*) {}
// Joins namespace and class name with a dot, read from the object's own class, so a derived object
// that inherits this body prints its own name. A class with an empty namespace keeps the dot and
// prints as ".Name".
TravikString* System_Object_ToString(TravikObject* self, const MethodInfo*) {
  return NewString(std::string(self->klass->namespaceName) + "." + self->klass->name);
}
int32_t System_Object_GetHashCode(TravikObject* self, const MethodInfo*) {
  // The hash comes from the object's address, which agrees with System_Object_Equals below: equal
  // means the same pointer, so equal objects hash alike. The shift drops the three lowest bits,
  // and an object at 0x1000 hashes to 0x200, or 512.
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(self) >> 3);
}
bool System_Object_Equals(TravikObject* self, TravikObject* obj, const MethodInfo*) { return self == obj; }
void System_Object_Finalize(TravikObject*, const MethodInfo*) {}

// Here self is the address of the bare integer, not of an object with a header, so a caller
// holding a boxed value must pass the address of the value inside it.
TravikString* System_Int32_ToString(int32_t* self, const MethodInfo*) { return NewString(std::to_string(*self)); }
int32_t System_String_get_Length(TravikString* self, const MethodInfo*) { return self->length; }

// What an array answers through its collection interfaces: the length, an element, an element's index.
int32_t System_Array_InternalArray__ICollection_get_Count(System_Array_o* self, const MethodInfo*) {
  // The mirror struct and TravikArray are two views of the same memory, so the cast gives access
  // to the length without any conversion.
  return static_cast<int32_t>(reinterpret_cast<TravikArray*>(self)->length);
}
int32_t System_Array_InternalArray__get_Item_System_Int32(System_Array_o* self, int32_t index, const MethodInfo*) {
  // The caller must pass an array whose elements are 32-bit integers and an index from zero up to
  // length minus one, because the element is read directly.
  return static_cast<int32_t*>(TravikArrayElements(reinterpret_cast<TravikArray*>(self)))[index];
}
int32_t System_Array_InternalArray__IndexOf_System_Object(System_Array_o* self, TravikObject* item, const MethodInfo*) {
  TravikArray* array = reinterpret_cast<TravikArray*>(self);
  TravikObject** elements = static_cast<TravikObject**>(TravikArrayElements(array));
  // Elements are compared as pointers, without calling Equals, and the first match wins: looking
  // for b in {a, b, b} gives 1. A null item finds the first empty slot, and an empty array goes
  // straight to -1.
  for (uint32_t i = 0; i < array->length; ++i)
    if (elements[i] == item) return static_cast<int32_t>(i);
  return -1;
}

void System_Attribute_ctor(System_Attribute_o*, const MethodInfo*) {}
void System_SerializableAttribute_ctor(System_SerializableAttribute_o*, const MethodInfo*) {}
void System_ObsoleteAttribute_ctor_message(System_ObsoleteAttribute_o* self, TravikString* message, const MethodInfo*) {
  // Only the message is written here. The error flag keeps the value the object had before the
  // constructor ran, whereas the two-argument form below sets both.
  self->_message = message;
}
void System_ObsoleteAttribute_ctor_message_error(System_ObsoleteAttribute_o* self, TravikString* message, bool error,
                                                 const MethodInfo*) {
  self->_message = message;
  self->_error = error;
}
bool System_ObsoleteAttribute_get_IsError(System_ObsoleteAttribute_o* self, const MethodInfo*) { return self->_error; }
void System_AttributeUsageAttribute_ctor(System_AttributeUsageAttribute_o* self, int32_t validOn, const MethodInfo*) {
  // Multiple use isn't touched by the constructor. It changes only through the setter below, in
  // the way a named argument of an attribute is applied after construction.
  self->m_attributeTarget = validOn;
}
bool System_AttributeUsageAttribute_get_AllowMultiple(System_AttributeUsageAttribute_o* self, const MethodInfo*) {
  return self->m_allowMultiple;
}
void System_AttributeUsageAttribute_set_AllowMultiple(System_AttributeUsageAttribute_o* self, bool value, const MethodInfo*) {
  self->m_allowMultiple = value;
}

// Counted so that tests can tell whether and how often the static constructor ran.
int g_CounterStaticConstructorRuns = 0;
// A count instead of a flag, so that a second run shows up as 2 and isn't hidden.
void Travik_Tests_Counter_cctor(TravikObject*, const MethodInfo*) { ++g_CounterStaticConstructorRuns; }
void Travik_Tests_Counter_ctor(Travik_Tests_Counter_o*, const MethodInfo*) {}
TravikString* Travik_Tests_Counter_ToString(Travik_Tests_Counter_o*, const MethodInfo*) { return NewString("Counter"); }
// This tests identity and gives no ordering: two different counters return 1 whichever of them is
// self, so the result can't be used for sorting.
int32_t Travik_Tests_Counter_CompareTo(Travik_Tests_Counter_o* self, TravikObject* obj, const MethodInfo*) {
  return self == obj ? 0 : 1;
}
void Travik_Tests_IntList_Clear(Travik_Tests_IntList_o* self, const MethodInfo*) { self->_size = 0; }
// The string and the last integer take part in the signature only; 2 and 3 give 5 whatever is
// passed for them.
int32_t Travik_Tests_Counter_Add(TravikObject*, int32_t a, int32_t b, TravikString*, int32_t, const MethodInfo*) {
  return a + b;
}
TravikString* Travik_Tests_Counter_Describe(TravikObject*, const MethodInfo*) {
  // The resolve call has to come before the read below, because the literal is taken from a usage
  // slot and not created here.
  Travik_Tests_Counter_Describe_ResolveUsages();
  return Travik_Tests_Counter_Describe_use_hello;
}

void System_Collections_Generic_List_1_ctor_System_Int32(System_Collections_Generic_List_1_System_Int32_o*, const MethodInfo*) {}
// The value is dropped and only the count moves. After three adds get_Count answers 3, but there
// is no element to read back, so tests can rely on this list for its size alone.
void System_Collections_Generic_List_1_Add_System_Int32(System_Collections_Generic_List_1_System_Int32_o* self, int32_t,
                                                        const MethodInfo*) {
  ++self->_size;
}
int32_t System_Collections_Generic_List_1_get_Count_System_Int32(System_Collections_Generic_List_1_System_Int32_o* self,
                                                                 const MethodInfo*) {
  return self->_size;
}
void System_Collections_Generic_List_1_Clear_System_Int32(System_Collections_Generic_List_1_System_Int32_o* self,
                                                          const MethodInfo*) {
  self->_size = 0;
}
// The same reset as for the integer list, kept as a body of its own because the two instances have
// different mirror structs and separate method records.
void System_Collections_Generic_List_1_Clear_System_Object(System_Collections_Generic_List_1_System_Object_o* self,
                                                           const MethodInfo*) {
  self->_size = 0;
}
void System_Collections_Generic_List_1_ctor_System_Object(System_Collections_Generic_List_1_System_Object_o*,
                                                          const MethodInfo*) {}
// As with the integer list, the added object isn't stored, so the list holds no reference to it.
void System_Collections_Generic_List_1_Add_System_Object(System_Collections_Generic_List_1_System_Object_o* self,
                                                         TravikObject*, const MethodInfo*) {
  ++self->_size;
}
int32_t System_Collections_Generic_List_1_get_Count_System_Object(System_Collections_Generic_List_1_System_Object_o* self,
                                                                  const MethodInfo*) {
  return self->_size;
}

// Util::Identity<T>: the int instance has its own body; reference type arguments share the object one.
int32_t Travik_Tests_Util_Identity_System_Int32(TravikObject*, int32_t value, const MethodInfo*) { return value; }
TravikObject* Travik_Tests_Util_Identity_System_Object(TravikObject*, TravikObject* value, const MethodInfo*) {
  return value;
}
int32_t Travik_Tests_Util_Run(TravikObject*, const MethodInfo*) {
  // Resolving comes first, since the record of the integer instance is read from its usage slot on
  // the next line.
  Travik_Tests_Util_Run_ResolveUsages();
  const MethodInfo* identity = Travik_Tests_Util_Run_use_idInt;
  // The call goes through the code pointer of the record and not to the C++ function by name. The
  // cast must repeat the exact signature of the instance: no self, so null, then the value, then
  // the record itself as last argument. With the integer Identity behind the pointer the result is
  // 7.
  return reinterpret_cast<int32_t (*)(TravikObject*, int32_t, const MethodInfo*)>(identity->methodPointer)(nullptr, 7,
                                                                                                           identity);
}

int32_t Travik_Tests_Shape_Describe(Travik_Tests_Shape_o*, const MethodInfo*) { return 1; }
int32_t Travik_Tests_Square_Area(Travik_Tests_Square_o* self, const MethodInfo*) { return self->side * self->side; }
// The offset of 100 keeps this result apart from the 1 of the Shape body: with sides at 4 it gives
// 104, so a test can see which of the two bodies a virtual call reached.
int32_t Travik_Tests_Square_Describe(Travik_Tests_Square_o* self, const MethodInfo*) { return 100 + self->sides; }

// What the finalizer saw: how often it ran, on objects of the class that only inherits it too, and the
// name of the thread it ran on.
std::atomic<int> g_FinalizerRuns{0};
// A subset of g_FinalizerRuns: an object of the inheriting class raises both. One object of each
// class leaves 2 there and 1 here.
std::atomic<int> g_InheritedFinalizerRuns{0};
// Set on a mismatch and never cleared by the finalizer, so one run on a wrong thread stays visible
// however many good runs follow.
std::atomic<bool> g_FinalizerOffThread{false};
// Not atomic, so it should be read only after a rise of g_FinalizerRuns has been seen. Sixteen
// bytes hold the longest Linux thread name, 15 characters, and its terminator.
char g_FinalizerThreadName[16];

void Travik_Tests_Finalizable_Finalize(Travik_Tests_Finalizable_o* self, const MethodInfo*) {
  char name[16] = {};
  // The call needs room for 16 bytes on Linux and fails with less. The buffer starts zeroed, so a
  // failed call leaves an empty name, which then counts as the wrong thread.
  pthread_getname_np(pthread_self(), name, sizeof(name));
  if (strcmp(name, "GC Finalizer") != 0) g_FinalizerOffThread.store(true);
  // The copy goes before the counter is raised. A thread that waits for the counter then finds the
  // name complete; with the two lines swapped it could read a half-written one.
  memcpy(g_FinalizerThreadName, name, sizeof(name));
  g_FinalizerRuns.fetch_add(1);
  // Both classes share this body, so the object's own class is the only thing that tells them
  // apart. The comparison uses the bare name without the namespace.
  if (strcmp(reinterpret_cast<TravikObject*>(self)->klass->name, "InheritsFinalizer") == 0)
    g_InheritedFinalizerRuns.fetch_add(1);
}

void System_Exception_ctor(System_Exception_o*, const MethodInfo*) {}
// A general failure code, so that a test can tell the given HRESULT was stored after the constructor ran.
void System_Runtime_InteropServices_COMException_ctor(System_Runtime_InteropServices_COMException_o* self,
                                                      const MethodInfo*) {
  // The constant doesn't fit a signed 32-bit integer, hence the unsigned suffix and the cast. The
  // stored field reads as -2147467259.
  self->hresult = static_cast<int32_t>(0x80004005u);
}
void System_UnhandledExceptionEventArgs_ctor(System_UnhandledExceptionEventArgs_o* self, TravikObject* exception,
                                             bool isTerminating, const MethodInfo*) {
  self->exception = exception;
  self->isTerminating = isTerminating;
}

// What the last unhandled-exception handler call received; a handler set to throw raises after recording.
TravikObject* g_HandlerSender = nullptr;
System_UnhandledExceptionEventArgs_o* g_HandlerArgs = nullptr;
bool g_HandlerThrows = false;
void System_UnhandledExceptionEventHandler_Invoke(System_UnhandledExceptionEventHandler_o*, TravikObject* sender,
                                                  System_UnhandledExceptionEventArgs_o* e, const MethodInfo*) {
  // Only the latest call is kept, as each one overwrites both pointers. A test that expects no
  // call must set them back to null beforehand.
  g_HandlerSender = sender;
  g_HandlerArgs = e;
  if (g_HandlerThrows) travik::vm::Exception::Raise(travik::vm::Exception::GetInvalidOperationException("handler"));
}

// Each body calls the next through a real frame (never inlined, never a tail call), as generated code
// does, so that the native stack holds one frame per managed method.
// The native return addresses Inner saw before it raised, for checks against an independent symboliser.
void* g_InnerBacktrace[128];
int g_InnerBacktraceCount = 0;
__attribute__((noinline)) int32_t Travik_Tests_Thrower_Inner(TravikObject*, const MethodInfo*) {
  // The trace must be taken before the raise, while all the calling frames are still on the stack.
  // The entries run from this function outward to its callers, so Middle and Outer come after
  // Inner.
  g_InnerBacktraceCount = backtrace(g_InnerBacktrace, 128);
  // Raise doesn't return, which is why no value follows. The callers' additions are therefore
  // never reached when this body runs.
  travik::vm::Exception::Raise(travik::vm::Exception::GetInvalidOperationException("inner"));
}
__attribute__((noinline)) int32_t Travik_Tests_Thrower_Middle(TravikObject*, const MethodInfo*) {
  // Storing to a volatile and adding one afterwards leaves work for after the call, so the
  // compiler can't replace this frame by a jump into Inner.
  volatile int32_t result = Travik_Tests_Thrower_Inner(nullptr, nullptr);
  return result + 1;
}
__attribute__((noinline)) int32_t Travik_Tests_Thrower_Outer(TravikObject*, const MethodInfo*) {
  volatile int32_t result = Travik_Tests_Thrower_Middle(nullptr, nullptr);
  return result + 1;
}
// A managed catch clause that does not match: the same object travels on without a new raise.
__attribute__((noinline)) int32_t Travik_Tests_Thrower_CatchAndRethrow(TravikObject*, const MethodInfo*) {
  try {
    // The volatile local plays the same part as in Middle. Returning from inside the try is the
    // path for a normal result, which Outer doesn't give.
    volatile int32_t result = Travik_Tests_Thrower_Outer(nullptr, nullptr);
    return result;
  } catch (TravikExceptionWrapper& wrapper) {
    TravikClass* caught = travik::vm::Class::FromName(travik::vm::Image::GetCorlib(), "System", "FormatException");
    // The class in the clause comes first and the class of the caught object second. Inner raises
    // an InvalidOperationException, which isn't a FormatException, so the test is false and -1
    // isn't returned.
    if (travik::vm::Class::IsAssignableFrom(caught, wrapper.exception->klass)) return -1;
    // A new wrapper is thrown around the same exception pointer, so an outer handler receives the
    // very object that Inner raised. The throw is written out to bypass Exception::Raise, unlike
    // in the finally case below.
    throw TravikExceptionWrapper{wrapper.exception};
  }
}
// A finally block: keeps the exception, runs its code, raises the kept object again.
__attribute__((noinline)) int32_t Travik_Tests_Thrower_FinallyRaisesAgain(TravikObject*, const MethodInfo*) {
  // Declared outside the try so that the pointer outlives the catch clause, whose wrapper is gone
  // by the time of the second raise.
  TravikException* kept = nullptr;
  try {
    volatile int32_t result = Travik_Tests_Thrower_Outer(nullptr, nullptr);
    return result;
  } catch (TravikExceptionWrapper& wrapper) {
    kept = wrapper.exception;
  }
  // Reached only after a catch, since the normal path has already returned. The kept pointer is
  // therefore never null here, and the raise happens outside the handler.
  travik::vm::Exception::Raise(kept);
}
// A generated null check: a comparison followed by the raise.
__attribute__((noinline)) int64_t Travik_Tests_Thrower_Dereference(TravikObject*, Travik_Tests_Node_o* target,
                                                                   const MethodInfo*) {
  // The raise must not come back, because the next line reads through the pointer.
  if (target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return target->value;
}

int g_BadInitRuns = 0;
void Travik_Tests_BadInit_cctor(TravikObject*, const MethodInfo*) {
  // Counted before anything can fail, so that failed attempts are included and a test can see
  // whether the initializer was tried again.
  ++g_BadInitRuns;
  TravikClass* klass = travik::vm::Class::FromName(travik::vm::Image::GetCorlib(), "Travik.Tests", "BadInit");
  // The static is written before the raise on purpose: after the failure the field holds 1, which
  // shows how far the initializer came. A class lookup is needed because a static constructor gets
  // no instance.
  static_cast<Travik_Tests_BadInit_StaticFields*>(klass->staticFields)->s_value = 1;
  travik::vm::Exception::Raise(travik::vm::Exception::GetFormatException("half done"));
}

void Travik_Tests_ThrowingCtorException_ctor(Travik_Tests_ThrowingCtorException_o*, const MethodInfo*) {
  // Whoever creates this exception gets the InvalidOperationException raised here in its place, as
  // construction never completes.
  travik::vm::Exception::Raise(travik::vm::Exception::GetInvalidOperationException("from the constructor"));
}

// Here self points straight at the two fields of the value, as it does for the integer above, and
// Calls_Label below receives the same struct by value.
void Travik_Tests_Pair_ctor(Travik_Tests_Pair_t* self, int32_t a, int32_t b, const MethodInfo*) {
  self->a = a;
  self->b = b;
}
int32_t Travik_Tests_Calls_Sum(TravikObject*, int32_t a, int32_t b, const MethodInfo*) { return a + b; }
int32_t Travik_Tests_Calls_Fail(TravikObject*, TravikString* message, const MethodInfo*) {
  // Managed text is UTF-16 and the exception factory takes narrow characters, hence the
  // conversion. The temporary string lives until the end of the full statement, so its pointer is
  // valid for the whole call.
  travik::vm::Exception::Raise(travik::vm::Exception::GetInvalidOperationException(
      travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(message)).c_str()));
}
// The slot is the address of the caller's variable. The variable is pointed at a new string, while
// the string it held before isn't changed.
void Travik_Tests_Calls_Replace(TravikObject*, TravikString** slot, const MethodInfo*) { *slot = NewString("replaced"); }
int64_t Travik_Tests_Calls_Label(TravikObject*, Travik_Tests_Pair_t value, const MethodInfo*) {
  // Packs both fields into one number, so a test can check them together: {3, 4} gives 3004.
  // Widening before the multiplication matters for large values, as 3000000 times 1000 doesn't fit
  // 32 bits. The digits stay separate only while b is between 0 and 999.
  return static_cast<int64_t>(value.a) * 1000 + value.b;
}

// Only their records are looked at; the accessors do nothing.
void Travik_Tests_Notifier_Touch(Travik_Tests_Notifier_o*, const MethodInfo*) {}
int32_t Travik_Tests_Notifier_get_Level(Travik_Tests_Notifier_o*, const MethodInfo*) { return 0; }
void Travik_Tests_Notifier_set_Level(Travik_Tests_Notifier_o*, int32_t, const MethodInfo*) {}
TravikString* Travik_Tests_Notifier_get_Name(Travik_Tests_Notifier_o*, const MethodInfo*) { return nullptr; }
void Travik_Tests_Notifier_add_Failed(Travik_Tests_Notifier_o*, System_UnhandledExceptionEventHandler_o*, const MethodInfo*) {}
void Travik_Tests_Notifier_remove_Failed(Travik_Tests_Notifier_o*, System_UnhandledExceptionEventHandler_o*,
                                         const MethodInfo*) {}
int32_t Travik_Tests_Source_1_get_Current_System_Int32(Travik_Tests_Source_1_System_Int32_o*, const MethodInfo*) {
  return 0;
}
void Travik_Tests_Source_1_add_Changed_System_Int32(Travik_Tests_Source_1_System_Int32_o*,
                                                    System_Collections_Generic_List_1_System_Int32_o*, const MethodInfo*) {}
void Travik_Tests_Source_1_remove_Changed_System_Int32(Travik_Tests_Source_1_System_Int32_o*,
                                                       System_Collections_Generic_List_1_System_Int32_o*,
                                                       const MethodInfo*) {}

// ---- asynchronous delegate calls ----------------------------------------------------------------------

namespace async_calls_log {
// These fields are written by the callbacks further down, possibly on another thread than the one
// that checks them. The counter at the end is the signal: Record and RecordAndEnd raise it last,
// so the other fields should be read only after it has moved.
std::atomic<TravikObject*> g_CallbackResult{nullptr};
// A plain array that relies on the counter for its visibility to other threads, as the finalizer's
// thread name does.
char g_CallbackThreadName[16];
std::atomic<TravikObject*> g_EndedValue{nullptr};
// A RecordAndEnd call fills either this field or g_EndedValue, depending on whether ending the
// call raised. The other keeps its earlier content, so both need a reset between tests.
std::atomic<TravikException*> g_EndedRaised{nullptr};
std::atomic<int> g_Callbacks{0};
}  // namespace async_calls_log

namespace {

std::string CurrentThreadName() {
  // Zeroed first, so that the conversion to a string finds a terminator even if the name can't be
  // read; the result is then empty.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return name;
}

// The events the class library's ManualResetEvent would own; kept here so that they stay reachable.
std::vector<travik::os::EventHandle*>& MadeEvents() {
  // Allocated once and never deleted, so no destructor runs at exit while other threads may still
  // use the events. The first call creates it, and the language makes that step thread-safe, but
  // changes to the vector need the mutex below.
  static auto* events = new std::vector<travik::os::EventHandle*>();
  return *events;
}
std::mutex g_MadeEventsMutex;

}  // namespace

void System_Threading_ManualResetEvent_ctor(System_Threading_ManualResetEvent_o* self, bool initialState,
                                             const MethodInfo*) {
  auto* handle = new travik::os::EventHandle(new travik::os::Event(true, initialState));
  {
    // The braces limit the lock to the push; the event is created before it and stored in the
    // object after it.
    std::lock_guard<std::mutex> lock(g_MadeEventsMutex);
    MadeEvents().push_back(handle);
  }
  // The object and the list hold the same raw pointer. Nothing here deletes the handle, so it
  // stays valid for as long as the process runs.
  self->os_handle = handle;
}

// Covers by-reference arguments next to a plain one and a result. With count at 5 and by at 3,
// count becomes 8, text "now 8" and the result 80, three values that can't be confused. The text
// and the result both use the updated count.
int32_t Travik_Tests_AsyncCalls_AddInto(TravikObject*, int32_t* count, TravikString** text, int32_t by,
                                        const MethodInfo*) {
  *count += by;
  *text = NewString("now " + std::to_string(*count));
  return *count * 10;
}

// Reports the thread the body runs on, which lets the caller tell a pool thread from its own.
TravikString* Travik_Tests_AsyncCalls_ThreadName(TravikObject*, const MethodInfo*) { return NewString(CurrentThreadName()); }

void Travik_Tests_AsyncCalls_Record(TravikObject*, TravikObject* result, const MethodInfo*) {
  const std::string name = CurrentThreadName();
  // Clearing comes first, because a short name copied over a longer one would otherwise leave the
  // old tail behind. It also supplies the terminator, since at most 15 of the 16 bytes are copied.
  memset(async_calls_log::g_CallbackThreadName, 0, sizeof(async_calls_log::g_CallbackThreadName));
  memcpy(async_calls_log::g_CallbackThreadName, name.data(), std::min<size_t>(name.size(), 15));
  // The result is stored after the name and before the counter, so a waiting test that sees the
  // count rise finds both in place.
  async_calls_log::g_CallbackResult.store(result);
  async_calls_log::g_Callbacks.fetch_add(1);
}

void Travik_Tests_AsyncCalls_RecordAndEnd(TravikObject*, TravikObject* result, const MethodInfo*) {
  try {
    // Ends the call from within its own callback, taking the async result the callback was given.
    // If EndInvoke raises, the store doesn't happen and the handler keeps the exception instead.
    async_calls_log::g_EndedValue.store(
        travik::vm::ThreadPool::EndInvoke(reinterpret_cast<TravikAsyncResult*>(result), nullptr));
  } catch (const TravikExceptionWrapper& wrapper) {
    async_calls_log::g_EndedRaised.store(wrapper.exception);
  }
  // Placed after the try so that it runs whether ending the call gave a value or raised a managed
  // exception; a waiting test is released in both cases.
  async_calls_log::g_Callbacks.fetch_add(1);
}

void Travik_Tests_AsyncCalls_FailInCallback(TravikObject*, TravikObject*, const MethodInfo*) {
  // Counted before the raise, as nothing after it would run. A test can thus tell that the
  // callback was reached even though it failed.
  async_calls_log::g_Callbacks.fetch_add(1);
  travik::vm::Exception::RaiseNotSupportedException("from the callback");
}

int32_t Travik_Tests_AsyncCalls_Transferred(TravikObject*, const MethodInfo*) { return 7; }

// The values reflection hands out for omitted arguments.
void System_DBNull_cctor(TravikObject*, const MethodInfo*) {
  TravikClass* klass = travik::vm::Class::FromName(travik::vm::Image::GetCorlib(), "System", "DBNull");
  // Creates the one instance that the static field hands out, so later readers can recognise the
  // value by comparing pointers. The object is only allocated; no constructor body is called on
  // it.
  static_cast<System_DBNull_StaticFields*>(klass->staticFields)->Value =
      reinterpret_cast<System_DBNull_o*>(travik::vm::Object::New(klass));
}

void System_Reflection_Missing_cctor(TravikObject*, const MethodInfo*) {
  TravikClass* klass = travik::vm::Class::FromName(travik::vm::Image::GetCorlib(), "System.Reflection", "Missing");
  // The same pattern as for DBNull, with the class looked up in its own namespace. The two values
  // are different objects of different classes and can't be mistaken for each other.
  static_cast<System_Reflection_Missing_StaticFields*>(klass->staticFields)->Value =
      reinterpret_cast<System_Reflection_Missing_o*>(travik::vm::Object::New(klass));
}

void Travik_Tests_FailsToInitialize_cctor(TravikObject*, const MethodInfo*) {
  // Raises without writing any static first, unlike BadInit, which leaves a changed field behind.
  travik::vm::Exception::Raise(travik::vm::Exception::GetInvalidOperationException("not today"));
}

void System_Runtime_InteropServices_UnmanagedFunctionPointerAttribute_ctor(
    System_Runtime_InteropServices_UnmanagedFunctionPointerAttribute_o* self, int32_t callingConvention,
    const MethodInfo*) {
  self->m_callingConvention = callingConvention;
}
// The type argument is accepted for the signature but not stored.
void Travik_Tests_MonoPInvokeCallbackAttribute_ctor(Travik_Tests_MonoPInvokeCallbackAttribute_o*, System_Type_o*,
                                                    const MethodInfo*) {}

// A delegate call as generated code makes it: the delegate's code with its target and method record.
int32_t Travik_Tests_NativeIntFunction_Invoke(Travik_Tests_NativeIntFunction_o* self, int32_t value,
                                              const MethodInfo*) {
  TravikDelegate* delegate = reinterpret_cast<TravikDelegate*>(self);
  typedef int32_t (*Code)(TravikObject*, int32_t, const MethodInfo*);
  // The delegate's target goes first even for a static method such as Twice, which ignores it. The
  // code behind the pointer must have exactly the signature of Code; a delegate on Twice called
  // with 21 gives 42.
  return reinterpret_cast<Code>(delegate->methodPointer)(delegate->target, value, delegate->method);
}
int32_t Travik_Tests_NativeCallbacks_Twice(TravikObject*, int32_t value, const MethodInfo*) { return 2 * value; }

// Reflection's internal calls: the data record of an attribute, and a small class hierarchy to list and
// invoke members of.
void System_Reflection_CustomAttributeData_ctor(System_Reflection_CustomAttributeData_o* self,
                                                System_Reflection_ConstructorInfo_o* constructor, TravikObject* arguments,
                                                TravikObject* namedArguments, const MethodInfo*) {
  // The three references are stored as given, without copying or checking them, so a null argument
  // is simply kept as null.
  self->constructor = constructor;
  self->arguments = arguments;
  self->namedArguments = namedArguments;
}

void Travik_Tests_Animal_ctor(Travik_Tests_Animal_o* self, const MethodInfo*) { self->legs = 4; }
// The overload with a parameter lets a test see which constructor was picked: the one above gives
// 4 legs, this one whatever was passed.
void Travik_Tests_Animal_ctor_legs(Travik_Tests_Animal_o* self, int32_t legs, const MethodInfo*) { self->legs = legs; }
void Travik_Tests_Animal_cctor(TravikObject*, const MethodInfo*) {}
TravikString* Travik_Tests_Animal_ToString(Travik_Tests_Animal_o*, const MethodInfo*) { return NewString("Animal"); }
TravikString* Travik_Tests_Animal_Speak(Travik_Tests_Animal_o*, const MethodInfo*) { return NewString("..."); }
// Depends on the constructor having run: 3 steps with 4 legs give 12. Dog_Walk_new further down
// answers 103 for the same 3 steps, so the result shows which of the two was invoked.
int32_t Travik_Tests_Animal_Walk(Travik_Tests_Animal_o* self, int32_t steps, const MethodInfo*) { return steps * self->legs; }
void Travik_Tests_Animal_Rest(Travik_Tests_Animal_o*, const MethodInfo*) {}
Travik_Tests_Animal_o* Travik_Tests_Animal_Create(TravikObject*, const MethodInfo* method) {
  // The class comes from the method record, so this body needs a real record as its last argument,
  // while most others here ignore it.
  auto* animal = reinterpret_cast<Travik_Tests_Animal_o*>(travik::vm::Object::New(method->klass));
  // Allocation and construction are separate steps; the explicit call is what gives the new animal
  // its 4 legs.
  Travik_Tests_Animal_ctor(animal, nullptr);
  return animal;
}
int32_t Travik_Tests_Animal_get_Weight(Travik_Tests_Animal_o* self, const MethodInfo*) { return self->X; }
// The property is backed by the field X, so setting the weight to 12 shows up both in the getter
// above and when the field is read directly.
void Travik_Tests_Animal_set_Weight(Travik_Tests_Animal_o* self, int32_t value, const MethodInfo*) { self->X = value; }
int32_t Travik_Tests_Animal_get_Secret(Travik_Tests_Animal_o* self, const MethodInfo*) { return self->secret; }
void Travik_Tests_Animal_add_Moved(Travik_Tests_Animal_o*, System_UnhandledExceptionEventHandler_o*, const MethodInfo*) {}
void Travik_Tests_Animal_remove_Moved(Travik_Tests_Animal_o*, System_UnhandledExceptionEventHandler_o*, const MethodInfo*) {}
// Sets the inherited field itself and doesn't call the Animal constructor; the outcome is the same
// 4 legs.
void Travik_Tests_Dog_ctor(Travik_Tests_Dog_o* self, const MethodInfo*) { self->legs = 4; }
TravikString* Travik_Tests_Dog_ToString(Travik_Tests_Dog_o*, const MethodInfo*) { return NewString("Dog"); }
TravikString* Travik_Tests_Dog_Speak(Travik_Tests_Dog_o*, const MethodInfo*) { return NewString("Woof"); }
int32_t Travik_Tests_Dog_Walk_new(Travik_Tests_Dog_o*, int32_t steps, const MethodInfo*) { return steps + 100; }
// Always leaves by the raise, so an invoker that expects an integer gets an exception in its
// place.
int32_t Travik_Tests_Dog_Fail(TravikObject*, const MethodInfo*) { travik::vm::Exception::RaiseInvalidOperationException("dog failed"); }
