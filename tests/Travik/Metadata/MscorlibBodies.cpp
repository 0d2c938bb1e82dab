// Method bodies of the test assembly, written the way ahead-of-time compiled code is: free functions over
// the mirror structs, `self` first, the method record last.
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <string>

#include "mscorlib.h"

namespace {

TravikString* NewString(const std::string& text) {
  return travik_codegen_string_new(text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace

void System_Object_ctor(TravikObject*, const MethodInfo*) {}
TravikString* System_Object_ToString(TravikObject* self, const MethodInfo*) {
  return NewString(std::string(self->klass->namespaceName) + "." + self->klass->name);
}
int32_t System_Object_GetHashCode(TravikObject* self, const MethodInfo*) {
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(self) >> 3);
}
bool System_Object_Equals(TravikObject* self, TravikObject* obj, const MethodInfo*) { return self == obj; }
void System_Object_Finalize(TravikObject*, const MethodInfo*) {}

TravikString* System_Int32_ToString(int32_t* self, const MethodInfo*) { return NewString(std::to_string(*self)); }
int32_t System_String_get_Length(TravikString* self, const MethodInfo*) { return self->length; }

void System_Attribute_ctor(System_Attribute_o*, const MethodInfo*) {}
void System_SerializableAttribute_ctor(System_SerializableAttribute_o*, const MethodInfo*) {}
void System_ObsoleteAttribute_ctor_message(System_ObsoleteAttribute_o* self, TravikString* message, const MethodInfo*) {
  self->_message = message;
}
void System_ObsoleteAttribute_ctor_message_error(System_ObsoleteAttribute_o* self, TravikString* message, bool error,
                                                 const MethodInfo*) {
  self->_message = message;
  self->_error = error;
}
bool System_ObsoleteAttribute_get_IsError(System_ObsoleteAttribute_o* self, const MethodInfo*) { return self->_error; }
void System_AttributeUsageAttribute_ctor(System_AttributeUsageAttribute_o* self, int32_t validOn, const MethodInfo*) {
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
void Travik_Tests_Counter_cctor(TravikObject*, const MethodInfo*) { ++g_CounterStaticConstructorRuns; }
void Travik_Tests_Counter_ctor(Travik_Tests_Counter_o*, const MethodInfo*) {}
TravikString* Travik_Tests_Counter_ToString(Travik_Tests_Counter_o*, const MethodInfo*) { return NewString("Counter"); }
int32_t Travik_Tests_Counter_CompareTo(Travik_Tests_Counter_o* self, TravikObject* obj, const MethodInfo*) {
  return self == obj ? 0 : 1;
}
void Travik_Tests_IntList_Clear(Travik_Tests_IntList_o* self, const MethodInfo*) { self->_size = 0; }
int32_t Travik_Tests_Counter_Add(TravikObject*, int32_t a, int32_t b, TravikString*, int32_t, const MethodInfo*) {
  return a + b;
}
TravikString* Travik_Tests_Counter_Describe(TravikObject*, const MethodInfo*) {
  Travik_Tests_Counter_Describe_ResolveUsages();
  return Travik_Tests_Counter_Describe_use_hello;
}

void System_Collections_Generic_List_1_ctor_System_Int32(System_Collections_Generic_List_1_System_Int32_o*, const MethodInfo*) {}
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
void System_Collections_Generic_List_1_Clear_System_Object(System_Collections_Generic_List_1_System_Object_o* self,
                                                           const MethodInfo*) {
  self->_size = 0;
}
void System_Collections_Generic_List_1_ctor_System_Object(System_Collections_Generic_List_1_System_Object_o*,
                                                          const MethodInfo*) {}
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
  Travik_Tests_Util_Run_ResolveUsages();
  const MethodInfo* identity = Travik_Tests_Util_Run_use_idInt;
  return reinterpret_cast<int32_t (*)(TravikObject*, int32_t, const MethodInfo*)>(identity->methodPointer)(nullptr, 7,
                                                                                                           identity);
}

int32_t Travik_Tests_Shape_Describe(Travik_Tests_Shape_o*, const MethodInfo*) { return 1; }
int32_t Travik_Tests_Square_Area(Travik_Tests_Square_o* self, const MethodInfo*) { return self->side * self->side; }
int32_t Travik_Tests_Square_Describe(Travik_Tests_Square_o* self, const MethodInfo*) { return 100 + self->sides; }

// What the finalizer saw: how often it ran and the name of the thread it ran on.
std::atomic<int> g_FinalizerRuns{0};
std::atomic<bool> g_FinalizerOffThread{false};
char g_FinalizerThreadName[16];

void Travik_Tests_Finalizable_Finalize(Travik_Tests_Finalizable_o*, const MethodInfo*) {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  if (strcmp(name, "GC Finalizer") != 0) g_FinalizerOffThread.store(true);
  memcpy(g_FinalizerThreadName, name, sizeof(name));
  g_FinalizerRuns.fetch_add(1);
}
