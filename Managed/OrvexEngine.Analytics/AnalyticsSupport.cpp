#include "AnalyticsSupport.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <cstring>

#include "gc/GCHandle.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "vm/Image.h"

namespace orvex_analytics {

namespace {
std::atomic<Clock> gTestClock{nullptr};

TravikClass* Corlib(const char* space, const char* name) {
  return travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), space, name);
}

}  // namespace

void SetClockForTests(Clock clock) { gTestClock.store(clock); }

TravikString* Text(const char16_t* units) {
  // Every event asks for several: a thread finds the ones it asked for lately without the shared
  // table's lock. A kept text is never collected, so a slot never holds a stale one.
  struct Recent {
    const char16_t* units;
    TravikString* text;
  };
  thread_local Recent recent[64];
  Recent& slot = recent[(reinterpret_cast<uintptr_t>(units) >> 1) % 64];
  if (slot.units == units) return slot.text;
  static std::mutex mutex;
  static std::unordered_map<const char16_t*, TravikString*> kept;
  std::lock_guard<std::mutex> lock(mutex);
  TravikString*& text = kept[units];
  if (text == nullptr) {
    text = travik::vm::String::NewUtf16(units, static_cast<int32_t>(std::char_traits<char16_t>::length(units)));
    // The collector does not scan this table: a handle keeps the text.
    travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(text), false);
  }
  slot = {units, text};
  return text;
}

int64_t Now() {
  if (Clock clock = gTestClock.load()) return clock();
  return OrvexEngine_UnixClock_ToUnixTimeMilliseconds(nullptr, System_DateTime_get_UtcNow(nullptr, nullptr), nullptr);
}

TravikString* TextForm(TravikObject* value) {
  static const MethodInfo* toString = travik::vm::Class::GetMethodFromName(Corlib("System", "Object"), "ToString", 0);
  return CallInterface<TravikString*>(value, toString);
}

Classes& Known() {
  static Classes classes;
  return classes;
}

TravikObject* BoxLong(int64_t value) { return travik::vm::Object::Box(Known().int64, &value); }
TravikObject* BoxInt(int32_t value) { return travik::vm::Object::Box(Known().int32, &value); }
TravikObject* BoxBool(bool value) { return travik::vm::Object::Box(Known().boolean, &value); }

const MethodInfo* InterfaceMethod(TravikClass* interfaceClass, const char* name, int parameters) {
  travik::vm::Class::Init(interfaceClass);
  const MethodInfo* method = travik::vm::Class::GetMethodFromName(interfaceClass, name, parameters);
  if (method == nullptr) travik::vm::Exception::RaiseMissingMethodException(name);
  return method;
}

TravikObject* NewObject() {
  auto* object = reinterpret_cast<OrvexEngine_Json_JsonObject_o*>(travik_object_new(Known().jsonObject));
  OrvexEngine_Json_JsonObject_ctor(object, nullptr);
  return reinterpret_cast<TravikObject*>(object);
}

TravikObject* Get(TravikObject* document, TravikString* key, bool* found) {
  TravikObject* value = nullptr;
  *found = OrvexEngine_Json_JsonObject_TryGetValue(reinterpret_cast<OrvexEngine_Json_JsonObject_o*>(document), key, &value, nullptr);
  return value;
}

void SetMember(TravikObject* document, TravikString* key, TravikObject* value) {
  OrvexEngine_Json_JsonObject_set_Item(reinterpret_cast<OrvexEngine_Json_JsonObject_o*>(document), key, value, nullptr);
}

int32_t MemberCount(TravikObject* document) {
  return OrvexEngine_Json_JsonObject_get_Count(reinterpret_cast<OrvexEngine_Json_JsonObject_o*>(document), nullptr);
}

// The class library's Dictionary of reference keys and values (the game's parameter dictionaries and
// the events' own), or a JSON object over one; the pairs in their order.
void WalkDictionary(TravikObject* dictionary, bool (*visit)(void*, TravikObject*, TravikObject*), void* state) {
  if (dictionary == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (dictionary->klass == Known().jsonObject)
    dictionary = reinterpret_cast<TravikObject*>(reinterpret_cast<OrvexEngine_Json_JsonObject_o*>(dictionary)->m_Members);
  if (std::strcmp(travik_class_get_name(dictionary->klass), "Dictionary`2") != 0)
    travik::vm::Exception::RaiseNotSupportedException("Only dictionaries of the class library can be read here.");
  auto* map = reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(dictionary);
  // The pairs straight from the dictionary's table, in the order its enumerator gives them and with its
  // check against a change under the walk: every event walks its parameters, and an enumerator object
  // each time was garbage for the collector.
  const System_Collections_Hashtable_o* table = map->_table;
  const int32_t version = table->_version;
  for (int32_t entry = 0; entry < table->_used; ++entry) {
    if (classlib::Int32s(table->_hashes)[entry] == classlib::kFreeEntry) continue;
    if (!visit(state, classlib::Objects(table->_keys)[entry], classlib::Objects(table->_values)[entry])) return;
    if (table->_version != version) classlib::RaiseChangedUnderEnumerator();
  }
}

}  // namespace orvex_analytics
