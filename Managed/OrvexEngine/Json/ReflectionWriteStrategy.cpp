// The writer's default strategy. An object of a type the writer does not know becomes a JsonObject of
// its readable members, through a getter list built once per type: public instance properties with a
// public read accessor, declared or inherited, then public instance fields, a later name replacing an
// earlier one in its place.
//
// The lists live in one map that readers use without a lock; a miss builds its list outside the lock,
// then under the lock publishes a copy of the map holding it, unless another thread published the type
// first, whose list is then the answer. A published map is never changed or freed (a reader may still
// hold it): the maps replaced are kept until the process ends, as the lists are.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "OrvexEngine/Json/JsonCodec.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/String.h"

using classlib::CallVirtual;

namespace orvex_engine::json {

namespace {

// Turns a managed object into a value the JSON writer can emit, first by fixed conversions and
// then by reading its members. TryConvertNonPrimitive drives both steps through virtual calls, so
// a derived strategy can replace either one, the member naming or the enum conversion. In the
// fallback, GettersOf supplies the accessors for the object's runtime class, Read fetches each
// value as an object reference, and the value is added as it stands, without being converted here.
// GetterCache is the only state shared between calls and threads.
constexpr uint32_t kAccessMask = 0x7;
constexpr uint32_t kPublic = 0x6;
// The same masks serve accessor flags and field flags. With flags 0x86 the access bits are 6 and
// the static bit is clear, so the member is taken; 0x96 has the same access bits but is static, so
// it is skipped.
constexpr uint32_t kStatic = 0x10;

// Exactly one of property and field is set, and Read picks its path by testing property.
struct Getter {
  std::string name;
  const MethodInfo* property;  // the read accessor, or null for a field
  FieldInfo* field;
};
using GetterList = std::vector<Getter>;
using GetterMap = std::unordered_map<const TravikClass*, const GetterList*>;

struct GetterCache {
  // Starts as an empty map, so a reader never has to test for null.
  std::atomic<const GetterMap*> current{new GetterMap()};
  std::mutex mutex;
  std::vector<std::unique_ptr<const GetterMap>> retired;
  // Owns the lists; the maps hold plain pointers to them, and copying a map copies only those
  // pointers.
  std::vector<std::unique_ptr<const GetterList>> lists;
};

GetterCache& Cache() {
  // Allocated and never deleted, so no static destructor can take the cache away from a thread
  // still writing during shutdown.
  static GetterCache* cache = new GetterCache();
  return *cache;
}

// Keeps names unique while holding their order: putting a second A into [A, B] gives [new A, B],
// not [B, new A]. The scan is linear, which is paid only while a type's list is being built.
void Put(GetterList* list, Getter getter) {
  for (Getter& existing : *list)
    if (existing.name == getter.name) {
      existing = getter;
      return;
    }
  list->push_back(getter);
}

std::unique_ptr<GetterList> BuildGetters(TravikClass* klass) {
  auto list = std::make_unique<GetterList>();
  for (TravikClass* level = klass; level != nullptr; level = level->parent) {
    travik::vm::Class::Init(level);
    // A null iterator starts the enumeration, so each level needs a fresh one.
    void* iterator = nullptr;
    while (const PropertyInfo* property = travik::vm::Class::GetProperties(level, &iterator)) {
      const MethodInfo* get = property->get;
      // Accessors with parameters, such as indexers, are left out because Read invokes with no
      // arguments.
      if (get == nullptr || (get->flags & kAccessMask) != kPublic || (get->flags & kStatic) != 0 || get->parameterCount != 0) continue;
      Put(list.get(), Getter{property->name, get, nullptr});
    }
  }
  // A second walk rather than a shared one, so that fields of every level come after the
  // properties of every level.
  for (TravikClass* level = klass; level != nullptr; level = level->parent) {
    void* iterator = nullptr;
    while (FieldInfo* field = travik::vm::Class::GetFields(level, &iterator)) {
      const uint32_t flags = travik_field_get_flags(field);
      if ((flags & kAccessMask) != kPublic || (flags & kStatic) != 0) continue;
      Put(list.get(), Getter{field->name, nullptr, field});
    }
  }
  return list;
}

const std::vector<Getter>& GettersOf(TravikClass* klass) {
  GetterCache& cache = Cache();
  // Acquire pairs with the release store below: a thread that sees the new map pointer also sees
  // the finished map and lists behind it.
  const GetterMap* map = cache.current.load(std::memory_order_acquire);
  if (auto found = map->find(klass); found != map->end()) return *found->second;
  std::unique_ptr<GetterList> built = BuildGetters(klass);
  std::lock_guard<std::mutex> lock(cache.mutex);
  // Relaxed is enough here, since stores happen only under this mutex.
  map = cache.current.load(std::memory_order_relaxed);
  // Two threads can miss on the same type and both build. The second finds the first one's entry
  // here, and its own unshared list is freed when built goes out of scope.
  if (auto found = map->find(klass); found != map->end()) return *found->second;
  // Copied because inserting into the live map could rehash it under a reader that holds no lock.
  auto grown = std::make_unique<GetterMap>(*map);
  (*grown)[klass] = built.get();
  // Must follow the insertion above, as the move leaves built empty.
  cache.lists.push_back(std::move(built));
  cache.current.store(grown.release(), std::memory_order_release);
  cache.retired.emplace_back(map);
  // The reference stays valid after the lock is released: growth of lists moves the owning
  // pointers, not the lists they own.
  return *cache.lists.back();
}

}  // namespace

size_t GetterTypeCount() { return Cache().current.load(std::memory_order_acquire)->size(); }

namespace {

TravikObject* Read(TravikObject* object, const Getter& getter) {
  if (getter.property != nullptr) {
    // An instance method of a value type expects the address of the data, not of the box around
    // it.
    void* self = travik_class_is_valuetype(object->klass) ? travik::vm::Object::Unbox(object) : object;
    TravikException* exception = nullptr;
    TravikObject* value = travik_runtime_invoke(getter.property, self, nullptr, &exception);
    // An accessor's exception is raised again here, so the conversion under way ends without a
    // result.
    if (exception != nullptr) travik::vm::Exception::Raise(exception);
    return value;
  }
  // The offset counts from the start of the object, header included, so a boxed struct needs no
  // unboxing here.
  void* address = reinterpret_cast<uint8_t*>(object) + getter.field->offset;
  TravikClass* type = travik::vm::Class::FromType(getter.field->type);
  // Value type fields are boxed, so that every getter yields an object reference.
  if (travik_class_is_valuetype(type)) return travik::vm::Object::Box(type, address);
  return *static_cast<TravikObject**>(address);
}

}  // namespace

}  // namespace orvex_engine::json

using Strategy = OrvexEngine_Json_ReflectionWriteStrategy_o;

void OrvexEngine_Json_ReflectionWriteStrategy_ctor(Strategy*, const MethodInfo*) {}

bool OrvexEngine_Json_ReflectionWriteStrategy_TryConvertNonPrimitive(Strategy* self, TravikObject* value,
                                                                     TravikObject** converted, const MethodInfo*) {
  OrvexEngine_Json_ReflectionWriteStrategy_TryConvertNonPrimitive_ResolveUsages();
  TravikObject* target = reinterpret_cast<TravikObject*>(self);
  if (CallVirtual<bool>(target, OrvexEngine_Json_ReflectionWriteStrategy_TryConvertNonPrimitive_use_known, value, converted))
    return true;
  return CallVirtual<bool>(target, OrvexEngine_Json_ReflectionWriteStrategy_TryConvertNonPrimitive_use_unknown, value, converted);
}

bool OrvexEngine_Json_ReflectionWriteStrategy_TryConvertKnownType(Strategy* self, TravikObject* value, TravikObject** converted,
                                                                  const MethodInfo*) {
  OrvexEngine_Json_ReflectionWriteStrategy_TryConvertKnownType_ResolveUsages();
  *converted = nullptr;
  // Not handled here rather than an error; the default unknown-type step then raises for the null.
  if (value == nullptr) return false;
  TravikClass* klass = value->klass;
  TravikString* pattern = OrvexEngine_Json_ReflectionWriteStrategy_TryConvertKnownType_use_dateTimePattern;
  if (klass == OrvexEngine_Json_ReflectionWriteStrategy_TryConvertKnownType_use_dateTimeClass) {
    // Converted to UTC before formatting: 14:00 local time at two hours ahead of UTC is written as
    // 12:00.
    System_DateTime_t universal = System_DateTime_ToUniversalTime(static_cast<System_DateTime_t*>(travik::vm::Object::Unbox(value)), nullptr);
    *converted = System_DateTime_ToString(&universal, pattern, nullptr, nullptr);
    return true;
  }
  if (klass == OrvexEngine_Json_ReflectionWriteStrategy_TryConvertKnownType_use_dateTimeOffsetClass) {
    System_DateTime_t universal =
        System_DateTimeOffset_get_UtcDateTime(static_cast<System_DateTimeOffset_t*>(travik::vm::Object::Unbox(value)), nullptr);
    *converted = System_DateTime_ToString(&universal, pattern, nullptr, nullptr);
    return true;
  }
  // Guid is matched by exact class, while the URI test also accepts derived classes.
  if (klass == OrvexEngine_Json_ReflectionWriteStrategy_TryConvertKnownType_use_guidClass ||
      travik::vm::Object::IsInst(value, OrvexEngine_Json_ReflectionWriteStrategy_TryConvertKnownType_use_uriClass) != nullptr) {
    *converted = CallVirtual<TravikString*>(value, OrvexEngine_Json_ReflectionWriteStrategy_TryConvertKnownType_use_toString);
    return true;
  }
  if (travik_class_is_enum(klass)) {
    *converted = CallVirtual<TravikObject*>(reinterpret_cast<TravikObject*>(self),
                                            OrvexEngine_Json_ReflectionWriteStrategy_TryConvertKnownType_use_convertEnum, value);
    return true;
  }
  // False, with converted still null, sends the value on to the member-by-member step.
  return false;
}

bool OrvexEngine_Json_ReflectionWriteStrategy_TryConvertUnknownType(Strategy* self, TravikObject* value, TravikObject** converted,
                                                                    const MethodInfo*) {
  OrvexEngine_Json_ReflectionWriteStrategy_TryConvertUnknownType_ResolveUsages();
  *converted = nullptr;
  if (value == nullptr) travik::vm::Exception::RaiseArgumentNullException("value");
  auto* object = reinterpret_cast<OrvexEngine_Json_JsonObject_o*>(
      travik::vm::Object::New(OrvexEngine_Json_ReflectionWriteStrategy_TryConvertUnknownType_use_objectClass));
  OrvexEngine_Json_JsonObject_ctor(object, nullptr);
  for (const auto& getter : orvex_engine::json::GettersOf(value->klass)) {
    // The naming hook runs for each member on each conversion; its result is not cached with the
    // getters, so strategies with different naming can share one list.
    TravikString* name = CallVirtual<TravikString*>(reinterpret_cast<TravikObject*>(self),
                                                    OrvexEngine_Json_ReflectionWriteStrategy_TryConvertUnknownType_use_mapMemberName,
                                                    travik::vm::String::New(getter.name.c_str()));
    OrvexEngine_Json_JsonObject_Add(object, name, orvex_engine::json::Read(value, getter), nullptr);
  }
  *converted = reinterpret_cast<TravikObject*>(object);
  return true;
}

TravikString* OrvexEngine_Json_ReflectionWriteStrategy_MapMemberName(Strategy*, TravikString* name, const MethodInfo*) {
  return name;
}

// The enumeration's number as a boxed double.
TravikObject* OrvexEngine_Json_ReflectionWriteStrategy_ConvertEnum(Strategy*, TravikObject* value, const MethodInfo*) {
  OrvexEngine_Json_ReflectionWriteStrategy_ConvertEnum_ResolveUsages();
  if (value == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const void* data = travik::vm::Object::Unbox(value);
  double number = 0;
  // The underlying integer type decides how many bytes are read and whether they are signed: byte
  // 0xFF gives -1 as I1 and 255 as U1.
  switch (TravikTypeKind(value->klass->elementClass->byValueType)) {
    case kTravikTypeI1: number = *static_cast<const int8_t*>(data); break;
    case kTravikTypeU1: number = *static_cast<const uint8_t*>(data); break;
    case kTravikTypeI2: number = *static_cast<const int16_t*>(data); break;
    case kTravikTypeU2: number = *static_cast<const uint16_t*>(data); break;
    case kTravikTypeI4: number = *static_cast<const int32_t*>(data); break;
    case kTravikTypeU4: number = *static_cast<const uint32_t*>(data); break;
    // A double holds integers exactly up to 2^53; larger 64-bit values may be rounded.
    case kTravikTypeI8: number = static_cast<double>(*static_cast<const int64_t*>(data)); break;
    case kTravikTypeU8: number = static_cast<double>(*static_cast<const uint64_t*>(data)); break;
    default: travik::vm::Exception::RaiseInvalidCastException("Specified cast is not valid.");
  }
  return travik::vm::Object::Box(OrvexEngine_Json_ReflectionWriteStrategy_ConvertEnum_use_doubleClass, &number);
}
