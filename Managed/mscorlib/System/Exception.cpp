// The exception classes' own code: the runtime makes them through their parameterless constructors and
// fills the fields of its exception record.
#include <string>

#include "mscorlib.h"
#include "mscorlib/System/DelegateChain.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "vm/String.h"

void System_Exception_ctor(System_Exception_o*, const MethodInfo*) {}
TravikString* System_Exception_get_Message(System_Exception_o* self, const MethodInfo*) { return self->message; }
System_Exception_o* System_Exception_get_InnerException(System_Exception_o* self, const MethodInfo*) {
  return self->innerException;
}

// "Namespace.Class: message" (the class's full name alone when the message is empty), read through the
// virtual message so that derived classes' messages show.
TravikString* System_Exception_ToString(System_Exception_o* self, const MethodInfo*) {
  std::string text = self->klass->namespaceName;
  if (!text.empty()) text += ".";
  text += self->klass->name;
  const MethodInfo* getMessage = nullptr;
  for (const TravikClass* k = self->klass; k != nullptr && getMessage == nullptr; k = k->parent) {
    void* iterator = nullptr;
    while (const MethodInfo* m = travik_class_get_methods(const_cast<TravikClass*>(k), &iterator))
      if (std::string(m->name) == "get_Message" && m->parameterCount == 0) {
        getMessage = m;
        break;
      }
  }
  TravikString* message =
      getMessage != nullptr ? travik::CallMethodBody<TravikString*>(getMessage, self) : self->message;
  if (message != nullptr && message->length > 0) {
    std::u16string chars(text.begin(), text.end());
    chars += u": ";
    chars.append(TravikStringChars(message), static_cast<size_t>(message->length));
    return travik::vm::String::NewUtf16(chars.data(), static_cast<int32_t>(chars.size()));
  }
  return travik::vm::String::New(text.c_str());
}

TravikString* System_ArgumentException_get_Message(System_ArgumentException_o* self, const MethodInfo*) {
  if (self->paramName == nullptr || self->paramName->length == 0) return self->message;
  std::u16string text;
  if (self->message != nullptr) text.assign(TravikStringChars(self->message), static_cast<size_t>(self->message->length));
  text += u"\nParameter name: ";
  text.append(TravikStringChars(self->paramName), static_cast<size_t>(self->paramName->length));
  return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

TravikString* System_ArgumentException_get_ParamName(System_ArgumentException_o* self, const MethodInfo*) {
  return self->paramName;
}

// The general failure code; a raise from an HRESULT stores its own code after the constructor.
void System_Runtime_InteropServices_COMException_ctor(System_Runtime_InteropServices_COMException_o* self,
                                                      const MethodInfo*) {
  self->hresult = static_cast<int32_t>(0x80004005u);
}

void System_UnhandledExceptionEventArgs_ctor(System_UnhandledExceptionEventArgs_o* self, TravikObject* exception,
                                             bool isTerminating, const MethodInfo*) {
  self->exception = exception;
  self->isTerminating = isTerminating;
}

// Every handler the domain's combined handler holds, in the order they were added, each called with its
// target first as every instance body takes it.
void System_UnhandledExceptionEventHandler_Invoke(System_UnhandledExceptionEventHandler_o* self, TravikObject* sender,
                                                  System_UnhandledExceptionEventArgs_o* e, const MethodInfo*) {
  classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry, sender, e);
  });
}
