// Method bodies of the bridge's test assemblies, written the way ahead-of-time compiled code is: free
// functions over the mirror structs, `self` first, the method record last.
#include <string>

#include "BridgeScripts.h"
#include "BridgeScriptState.h"
#include "BridgeEngine.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikCodegen.h"

namespace {

// Makes a managed string from native text; the length is passed explicitly, not left to a
// terminator.
TravikString* NewString(const std::string& text) {
  return travik_codegen_string_new(text.data(), static_cast<uint32_t>(text.size()));
}

// A null string gives empty text, so callers can hand over an unset message or argument without
// checking it first.
std::string Utf8(TravikString* string) {
  std::string text;
  if (string == nullptr) return text;
  for (int32_t i = 0; i < string->length; ++i) text += static_cast<char>(TravikStringChars(string)[i]);
  return text;
}

// The exception class is looked up by name in the core library alone, so a type from another
// assembly can't be raised this way. It doesn't return, which lets the bodies below use it as a
// guard with no return statement after it.
[[noreturn]] void Raise(const char* namespaceName, const char* name, const std::string& message) {
  travik_raise_exception(travik_exception_from_name_msg(travik_get_corlib(), namespaceName, name, message.c_str()));
}

}  // namespace

// The engine assembly's stack-trace utility: texts the tests set and read back.
TravikString* OrvexEngine_StackTraceUtility_ExtractStackTrace(TravikObject*, const MethodInfo*) {
  // Counted on entry, so a test can tell from the number whether a managed trace was asked for at
  // all.
  ++bridge_test::g_ExtractStackTraceCalls;
  return NewString(bridge_test::g_ManagedStackTrace);
}
// The prefix shows which strip flag arrived: "at A" gives "stripped at A" when strip is true and
// "kept at A" when it is false.
TravikString* OrvexEngine_StackTraceUtility_PostprocessStacktrace(TravikObject*, TravikString* oldString, bool strip,
                                                                 const MethodInfo*) {
  if (bridge_test::g_PostprocessThrows) Raise("System", "InvalidOperationException", "no post-processing");
  return NewString(std::string(strip ? "stripped " : "kept ") + Utf8(oldString));
}
// The answers go out through the two pointers. The message starts with the class name without its
// namespace: an InvalidOperationException saying "boom" gives "InvalidOperationException: boom".
// The trace is the same fixed text whatever was thrown.
void OrvexEngine_StackTraceUtility_ExtractStringFromExceptionInternal(TravikObject*, TravikObject* exception,
                                                                     TravikString** message, TravikString** stackTrace,
                                                                     const MethodInfo*) {
  // Raised before either out pointer is written, so the caller's message and stackTrace keep what
  // they held.
  if (bridge_test::g_ExtractionThrows) Raise("System", "ArgumentException", "cannot extract");
  auto* thrown = reinterpret_cast<TravikException*>(exception);
  *message = NewString(std::string(thrown->klass->name) + ": " + Utf8(thrown->message));
  *stackTrace = NewString("at Bridge.Tests.Calls.Throw ()");
}
// Kept as a native copy, so a test can read it without holding on to the managed string; a null
// folder leaves it empty.
void OrvexEngine_StackTraceUtility_SetProjectFolder(TravikObject*, TravikString* folder, const MethodInfo*) {
  bridge_test::g_ProjectFolder = Utf8(folder);
}
void OrvexEngine_StackTraceUtility_cctor(TravikObject*, const MethodInfo*) {}
bool OrvexEngine_StackTraceUtility_IsSystemStacktraceType(TravikObject*, TravikObject*, const MethodInfo*) { return false; }
void OrvexEngine_UnhandledExceptionHandler_RegisterUECatcher(TravikObject*, const MethodInfo*) {
  ++bridge_test::g_CatcherRegistrations;
}
void OrvexEngine_UnhandledExceptionHandler_HandleUnhandledException(TravikObject*, TravikObject*,
                                                                    System_UnhandledExceptionEventArgs_o*, const MethodInfo*) {}
void OrvexEngine_UnhandledExceptionHandler_PrintException(TravikObject*, TravikString*, System_Exception_o*, const MethodInfo*) {}

// Scripts.
void Bridge_Tests_Calls_Empty(TravikObject*, const MethodInfo*) {}
// A null message is raised as an empty one, because Utf8 turns null into empty text.
void Bridge_Tests_Calls_Throw(TravikObject*, TravikString* message, const MethodInfo*) {
  Raise("System", "InvalidOperationException", Utf8(message));
}
bool Bridge_Tests_Calls_Yes(TravikObject*, const MethodInfo*) { return true; }
int32_t Bridge_Tests_Calls_Answer(TravikObject*, const MethodInfo*) { return 42; }
int32_t Bridge_Tests_Calls_Sum(TravikObject*, int32_t a, int32_t b, const MethodInfo*) { return a + b; }
int32_t Bridge_Tests_Calls_One(TravikObject*, int32_t a, const MethodInfo*) { return a; }
// Each argument counts in the sum, so a lost one shows: 1, 20, 300, 4000 and 50000 give 54321.
int32_t Bridge_Tests_Calls_Five(TravikObject*, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, const MethodInfo*) {
  return a + b + c + d + e;
}
// Puts each argument into the text in declaration order, so a misplaced one is visible. The ratio
// is scaled by 100 and cut to an integer: true, 5, 1.5, "x", 9 and 2 give "true 5 150 x 9 2".
TravikString* Bridge_Tests_Calls_Describe(TravikObject*, bool flag, int32_t number, float ratio, TravikString* text,
                                          int64_t wide, int32_t kind, const MethodInfo*) {
  return NewString(std::string(flag ? "true" : "false") + " " + std::to_string(number) + " " +
                   std::to_string(static_cast<int>(ratio * 100)) + " " + Utf8(text) + " " + std::to_string(wide) + " " +
                   std::to_string(kind));
}
// The -1 keeps a null string apart from an empty one, which gives 0.
int32_t Bridge_Tests_Calls_Length(TravikObject*, TravikString* text, const MethodInfo*) {
  return text != nullptr ? text->length : -1;
}
int32_t Bridge_Tests_Calls_Instance(Bridge_Tests_Calls_o*, const MethodInfo*) { return 7; }
// The address is that of an object slot, carried as a pointer-sized integer; the caller has to
// pass one that is valid and writable, as nothing is checked here.
void Bridge_Tests_Calls_Store(TravikObject*, TravikObject* target, intptr_t address, const MethodInfo*) {
  *reinterpret_cast<TravikObject**>(address) = target;
}
// This body and the next two do nothing; their signatures each depart from Store's in one place:
// the target's class here, then the address's type, then an instance as the first argument.
void Bridge_Tests_Calls_StoreIntoCalls(TravikObject*, Bridge_Tests_Calls_o*, intptr_t, const MethodInfo*) {}
void Bridge_Tests_Calls_StoreByNumber(TravikObject*, TravikObject*, int32_t, const MethodInfo*) {}
void Bridge_Tests_Calls_StoreOnInstance(Bridge_Tests_Calls_o*, TravikObject*, intptr_t, const MethodInfo*) {}
// The fixed results of Inherited, StaticOnly and Own are 1, 2 and 3, so the number returned tells
// which of them ran.
int32_t Bridge_Tests_Base_Inherited(Bridge_Tests_Base_o*, const MethodInfo*) { return 1; }
int32_t Bridge_Tests_Base_StaticOnly(TravikObject*, const MethodInfo*) { return 2; }
int32_t Bridge_Tests_Base_Pick_int(Bridge_Tests_Base_o*, int32_t a, const MethodInfo*) { return a; }
// Gives 0, so calling the other overload with a non-zero argument tells the two apart.
int32_t Bridge_Tests_Base_Pick(Bridge_Tests_Base_o*, const MethodInfo*) { return 0; }
int32_t Bridge_Tests_Derived_Own(Bridge_Tests_Derived_o*, const MethodInfo*) { return 3; }
void Bridge_Tests_Holder_Keep(TravikObject*, OrvexEngine_Object_o* asset, const MethodInfo*) {
  // Has to come before the next line, which reads the class pointer this method's usages provide.
  Bridge_Tests_Holder_Keep_ResolveUsages();
  // Held in a static field, so the reference outlives the call until another Keep replaces it;
  // passing null clears it.
  static_cast<Bridge_Tests_Holder_StaticFields*>(Bridge_Tests_Holder_Keep_use_holderClass->staticFields)->s_asset = asset;
}
