/*
 * Carries calls, strings, arrays and delegates between managed and native code. Resolve turns a
 * module and an entry name into a function address or raises. Strings are copied into native
 * memory that has to come back through MarshalFree, and delegates cross in both directions by
 * wrappers looked up in the metadata. The one state kept here is a process-wide, mutex-guarded
 * table of method records for native function pointers. The functions at the end give generated
 * code plain entry points to the same operations.
 */
#include "vm/PlatformInvoke.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "TravikCodegen.h"
#include "os/NativeLibraries.h"
#include "os/NativeMutex.h"
#include "os/SystemServices.h"
#include "utils/Memory.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Delegate.h"
#include "vm/Exception.h"
#include "vm/LibraryLoader.h"
#include "vm/MetadataCache.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace travik {
namespace vm {

namespace {

// The two masks belong to different fields of a method record: this one is tested against flags,
// the next against bits.
const uint16_t kMethodStatic = 0x0010;
const uint8_t kMethodInflated = 0x02;

// The method records of delegates made from native function pointers, one per pointer, for the life of
// the process: a delegate's method record must outlive every delegate that names it.
struct NativeFunctionMethods {
  os::NativeMutex mutex;
  // Entries are never removed, so a record stays valid after the mutex is released.
  std::unordered_map<void*, MethodInfo*> methods;
};

NativeFunctionMethods& NativeMethods() {
  // Allocated once and never deleted, so no destructor takes the table away at process exit while
  // another thread still marshals.
  static NativeFunctionMethods* const methods = new NativeFunctionMethods();
  return *methods;
}

// Gives the same record for the same pointer every time. The lock is taken twice, once to look and
// once to insert, and is not held during the allocation.
MethodInfo* NativeFunctionMethod(void* function) {
  NativeFunctionMethods& table = NativeMethods();
  {
    os::NativeMutexLock lock(table.mutex);
    auto it = table.methods.find(function);
    if (it != table.methods.end()) return it->second;
  }
  // Made outside the lock; when two threads make one for the same new pointer, the first kept wins.
  MethodInfo* made = static_cast<MethodInfo*>(utils::Memory::Calloc(1, sizeof(MethodInfo)));
  // The rest of the record stays zero from Calloc; in particular it has no method definition,
  // which MarshalDelegateToFunctionPointer allows for.
  made->methodPointer = reinterpret_cast<TravikMethodPointer>(function);
  os::NativeMutexLock lock(table.mutex);
  // Inserts nothing when the key has appeared since the first look. If threads A and B both missed
  // and A inserts first, B frees its own record and returns A's, so no delegate ever names the
  // freed one.
  auto inserted = table.methods.emplace(function, made);
  if (!inserted.second) utils::Memory::Free(made);
  // Read while the lock is still held, since the map may be changed by another thread right after.
  return inserted.first->second;
}

// The length is passed along, so the characters need no terminating zero; a null pointer gives an
// empty name.
std::string Name(const char* characters, uint64_t length) {
  return characters != nullptr ? std::string(characters, static_cast<size_t>(length)) : std::string();
}

// Copies the terminating zero too: "abc" takes 4 bytes. The caller owns the result and gives it to
// MarshalFree.
char* CopyToNative(const std::string& text) {
  char* native = static_cast<char*>(PlatformInvoke::MarshalAllocate(text.size() + 1));
  memcpy(native, text.c_str(), text.size() + 1);
  return native;
}

// The elements in place, not a copy: writing through the result changes the array.
TravikString** StringElements(TravikArray* array) {
  return static_cast<TravikString**>(Array::GetFirstElementAddress(array));
}

}  // namespace

void* PlatformInvoke::Resolve(const TravikPInvokeArguments* arguments) {
  const std::string module = Name(arguments->moduleName, arguments->moduleNameLength);
  const std::string entry = Name(arguments->entryPoint, arguments->entryPointLength);
  // Nothing is remembered in this function: each call asks the loader and looks the symbol up
  // again.
  void* library = LibraryLoader::LoadDynamicLibrary(module.c_str(), module.size());
  if (library == nullptr) {
    Exception::Raise(Exception::GetDllNotFoundException(
        ("Unable to load DLL '" + module + "': The specified module could not be found.").c_str()));
  }
  void* function = os::NativeLibraries::FindSymbol(library, entry);
  if (function == nullptr) {
    Exception::Raise(Exception::GetEntryPointNotFoundException(
        ("Unable to find an entry point named '" + entry + "' in '" + module + "'.").c_str()));
  }
  return function;
}

void* PlatformInvoke::MarshalAllocate(size_t bytes) { return utils::Memory::Malloc(bytes); }

void PlatformInvoke::MarshalFree(void* memory) {
  if (memory != nullptr) utils::Memory::Free(memory);
}

// A null string stays null, so native code can tell it from an empty one.
char* PlatformInvoke::MarshalStringToCString(TravikString* string) {
  if (string == nullptr) return nullptr;
  // The copy adds the terminating zero: the conversion below gets a bare pointer and has no other
  // way to find the end.
  const std::u16string units(TravikStringChars(string), static_cast<size_t>(string->length));
  return CopyToNative(utils::StringUtils::Utf16ToUtf8(units.c_str()));
}

// The native text is not freed here; it stays with whoever owns it.
TravikString* PlatformInvoke::MarshalCStringToString(const char* text) {
  return text != nullptr ? String::NewUtf8(text) : nullptr;
}

// The destination needs one entry more than the array has: 3 strings take 4 entries, the last one
// null. Each text is an allocation of its own.
void PlatformInvoke::MarshalStringArray(TravikArray* strings, char** destination) {
  const uint32_t length = Array::GetLength(strings);
  for (uint32_t i = 0; i < length; ++i) destination[i] = MarshalStringToCString(StringElements(strings)[i]);
  destination[length] = nullptr;
}

// The count decides how much is read, not a closing null: null entries become null strings and the
// walk goes on. A null array gives null, a count of 0 an empty array. The count has to fit the
// 32-bit array length.
TravikArray* PlatformInvoke::MarshalCStringArrayToStringArray(char** texts, size_t count) {
  if (texts == nullptr) return nullptr;
  TravikArray* strings = Array::New(g_CoreClasses.stringClass, static_cast<int32_t>(count));
  for (size_t i = 0; i < count; ++i) StringElements(strings)[i] = MarshalCStringToString(texts[i]);
  return strings;
}

// Frees the texts and then the array that holds them, in that order because the pointers are read
// from it. The array itself must therefore come from MarshalAllocate too; null entries do no harm.
void PlatformInvoke::MarshalFreeStringArray(char** texts, size_t count) {
  if (texts == nullptr) return;
  for (size_t i = 0; i < count; ++i) MarshalFree(texts[i]);
  MarshalFree(texts);
}

void* PlatformInvoke::MarshalDelegateToFunctionPointer(TravikDelegate* delegate) {
  if (delegate == nullptr) return nullptr;
  const MethodInfo* method = delegate->method;
  if ((method->bits & kMethodInflated) != 0)
    Exception::RaiseNotSupportedException("Travik does not support marshaling delegates that point to generic methods.");
  // A record made by NativeFunctionMethod has no definition; -1 then stands for no wrapper.
  const int32_t wrapperIndex = method->methodDefinition != nullptr ? method->methodDefinition->nativeToManagedWrapperIndex : -1;
  if (TravikMethodPointer wrapper = MetadataCache::GetNativeToManagedWrapperFromIndex(wrapperIndex))
    return reinterpret_cast<void*>(wrapper);
  // Reached only when no wrapper was found, and both ways from here raise: the test merely picks
  // the message that fits the method.
  if ((method->flags & kMethodStatic) == 0)
    Exception::RaiseNotSupportedException(
        "Travik does not support marshaling delegates that point to instance methods to native code.");
  Exception::RaiseNotSupportedException(
      "To marshal a managed method, please add an attribute named 'MonoPInvokeCallback' to the method definition.");
}

TravikDelegate* PlatformInvoke::MarshalFunctionPointerToDelegate(void* function, TravikClass* delegateClass) {
  // All checks, the search for the wrapper included, come before the delegate is allocated, so a
  // rejected type leaves no object and no method record behind.
  if (!Class::HasParent(delegateClass, g_CoreClasses.delegateClass))
    Exception::RaiseArgumentException("t", "Type must derive from Delegate.");
  if (Class::IsGeneric(delegateClass) || Class::IsInflated(delegateClass))
    Exception::RaiseArgumentException("t", "The specified Type must not be a generic type definition.");
  const TravikTypeDefinition* definition =
      MetadataCache::GetTypeDefinitionFromIndex(MetadataCache::GetIndexForTypeDefinition(delegateClass));
  TravikMethodPointer wrapper =
      definition != nullptr ? MetadataCache::GetManagedToNativeWrapperFromIndex(definition->managedToNativeDelegateWrapperIndex)
                            : nullptr;
  if (wrapper == nullptr) {
    Exception::Raise(Exception::GetMarshalDirectiveException(
        utils::StringUtils::Printf("Cannot marshal P/Invoke call through delegate of type '%s.%s'",
                                   delegateClass->namespaceName, delegateClass->name)
            .c_str()));
  }
  TravikDelegate* delegate = reinterpret_cast<TravikDelegate*>(Object::New(delegateClass));
  // The delegate also takes the place of the target, and the code it runs is the wrapper. The
  // native address travels in the methodPointer of the record, which is why each function needs a
  // record of its own.
  Delegate::Construct(delegate, delegate, reinterpret_cast<void*>(wrapper), NativeFunctionMethod(function));
  return delegate;
}

// For strings that come from COM, such as the name NativeComWrapper gets with an object identity.
// They go back through the COM string service, not through MarshalFree, and a failing HRESULT is
// raised.
void PlatformInvoke::MarshalFreeBString(void* text) {
  const int32_t result = os::ComString::Free(text);
  if (result < 0) Exception::RaiseFromHResult(result);
}

}  // namespace vm
}  // namespace travik

// The result has to be released with travik_codegen_free_native; null goes through both functions
// unharmed.
char* travik_codegen_string_to_native(TravikString* string) { return travik::vm::PlatformInvoke::MarshalStringToCString(string); }
void travik_codegen_free_native(void* memory) { travik::vm::PlatformInvoke::MarshalFree(memory); }
void travik_codegen_raise_marshal_directive(const char* message) {
  travik::vm::Exception::Raise(travik::vm::Exception::GetMarshalDirectiveException(message));
}
