// Combining and removing delegates. Delegates never change once made: a combination copies the entries
// that need a new link to the entry before them and shares the rest.
#include <vector>

#include "mscorlib.h"
#include "mscorlib/System/DelegateChain.h"
#include "gc/GarbageCollector.h"
#include "vm/Exception.h"
#include "vm/Object.h"

namespace classlib {

std::vector<System_MulticastDelegate_o*> InvocationList(System_MulticastDelegate_o* last) {
  std::vector<System_MulticastDelegate_o*> list;
  for (System_MulticastDelegate_o* entry = last; entry != nullptr; entry = entry->prev) list.push_back(entry);
  return std::vector<System_MulticastDelegate_o*>(list.rbegin(), list.rend());
}

}  // namespace classlib

namespace {

using classlib::AsMulticast;
using classlib::InvocationList;

void StorePrev(System_MulticastDelegate_o* entry, System_MulticastDelegate_o* prev) {
  travik::gc::GarbageCollector::StoreReference(reinterpret_cast<void**>(&entry->prev), prev);
}

// Two entries call the same thing: one code, one method record, one target.
bool SameEntry(const System_MulticastDelegate_o* a, const System_MulticastDelegate_o* b) {
  return a->klass == b->klass && a->methodPointer == b->methodPointer && a->method_ == b->method_ && a->target == b->target;
}

void CheckSameClass(System_Delegate_o* a, System_Delegate_o* b) {
  if (a->klass != b->klass)
    travik::vm::Exception::RaiseArgumentException(nullptr, "Delegates to combine or remove must be of the same type.");
}

// Copies of entries [from, to) of list, each linked to the copy before it and the first to prev; the
// last copy, or prev when the range is empty.
System_MulticastDelegate_o* Relink(const std::vector<System_MulticastDelegate_o*>& list, size_t from, size_t to,
                                   System_MulticastDelegate_o* prev) {
  for (size_t i = from; i < to; ++i) {
    auto* copy = AsMulticast(travik::vm::Object::Clone(reinterpret_cast<TravikObject*>(list[i])));
    StorePrev(copy, prev);
    prev = copy;
  }
  return prev;
}

}  // namespace

System_Delegate_o* System_Delegate_Combine(TravikObject*, System_Delegate_o* a, System_Delegate_o* b, const MethodInfo*) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  CheckSameClass(a, b);
  const std::vector<System_MulticastDelegate_o*> tail = InvocationList(AsMulticast(b));
  return Relink(tail, 0, tail.size(), AsMulticast(a));
}

System_Delegate_o* System_Delegate_Remove(TravikObject*, System_Delegate_o* source, System_Delegate_o* value,
                                          const MethodInfo*) {
  if (source == nullptr) return nullptr;
  if (value == nullptr) return source;
  CheckSameClass(source, value);
  const std::vector<System_MulticastDelegate_o*> list = InvocationList(AsMulticast(source));
  const std::vector<System_MulticastDelegate_o*> removed = InvocationList(AsMulticast(value));
  if (removed.size() > list.size()) return source;
  // The last place where the whole removed list stands in a row.
  for (size_t start = list.size() - removed.size() + 1; start-- > 0;) {
    bool match = true;
    for (size_t i = 0; i < removed.size() && match; ++i) match = SameEntry(list[start + i], removed[i]);
    if (!match) continue;
    if (removed.size() == list.size()) return nullptr;
    // The entries before the match keep their links and are shared; those after it link anew.
    System_MulticastDelegate_o* before = start > 0 ? list[start - 1] : nullptr;
    return Relink(list, start + removed.size(), list.size(), before);
  }
  return source;
}

void System_Action_1_Invoke_System_Object(System_Action_1_System_Object_o* self, TravikObject* obj, const MethodInfo*) {
  classlib::ForEachInvocation(self, [obj](System_MulticastDelegate_o* entry) { classlib::CallEntry(entry, obj); });
}

bool System_Predicate_1_Invoke_System_Object(System_Predicate_1_System_Object_o* self, TravikObject* obj, const MethodInfo*) {
  return classlib::InvokeForResult<bool>(self, obj);
}

int32_t System_Comparison_1_Invoke_System_Object(System_Comparison_1_System_Object_o* self, TravikObject* x, TravikObject* y,
                                                 const MethodInfo*) {
  return classlib::InvokeForResult<int32_t>(self, x, y);
}

void System_AsyncCallback_Invoke(System_AsyncCallback_o* self, TravikObject* ar, const MethodInfo*) {
  classlib::ForEachInvocation(self, [ar](System_MulticastDelegate_o* entry) { classlib::CallEntry(entry, ar); });
}
