// Property and event records and the member enumerators, for a declared class and a generic instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Metadata/MetadataTestSupport.h"
#include "vm/Class.h"
#include "vm/MetadataCache.h"

using travik::vm::Class;
using travik::vm::MetadataCache;

namespace {

// Walks the member lists of classes through the iterator-style enumerators and compares the
// records they hand out with the declarations. Notifier stands for a declared class, the Source`1
// instance for a generic one, and Counter for the plain walks over fields, methods, interfaces and
// nested types. All drives an enumerator to its end, so the tests work on ordinary vectors.
class ClassMemberTest : public metadata_test::StartedRuntimeTest {
 protected:
  // Scans the registered type table and returns the first by-value generic instance named
  // Source`1, or null when there is none. The arguments are not looked at here; the generic test
  // confirms Int32 through the members.
  static TravikClass* SourceOfInt() {
    const TravikMetadataRegistration* registration = MetadataCache::GetMetadataRegistration();
    for (uint32_t i = 0; i < registration->typesCount; ++i) {
      const TravikType* type = registration->types[i];
      if (TravikTypeKind(type) != kTravikTypeGenericInst || TravikTypeIsByRef(type)) continue;
      TravikClass* klass = Class::FromType(type);
      if (std::string(klass->name) == "Source`1") return klass;
    }
    return nullptr;
  }

  // The iterator must start as null and is the sole state carried between calls. T is a pointer
  // type, since a null item ends the loop.
  template <typename T, typename F>
  static std::vector<T> All(TravikClass* klass, F next) {
    std::vector<T> items;
    void* iterator = nullptr;
    while (T item = next(klass, &iterator)) items.push_back(item);
    // Past the end it stays at the end.
    EXPECT_EQ(nullptr, next(klass, &iterator));
    return items;
  }
};

TEST_F(ClassMemberTest, PropertiesAndEventsOfADeclaredClassNameTheirAccessors) {
  TravikClass* notifier = Get("Travik.Tests", "Notifier");
  const std::vector<const PropertyInfo*> properties = All<const PropertyInfo*>(notifier, Class::GetProperties);
  ASSERT_EQ(2u, properties.size());
  struct Case {
    const char* name;
    const char* getter;
    const char* setter;  // null: none
  };
  // Matched with the properties by index, so the rows must stay in enumeration order; the size
  // assertion above keeps the index inside the table.
  const Case cases[] = {{"Level", "get_Level", "set_Level"}, {"Name", "get_Name", nullptr}};
  for (size_t i = 0; i < properties.size(); ++i) {
    const PropertyInfo* p = properties[i];
    EXPECT_STREQ(cases[i].name, p->name);
    EXPECT_EQ(notifier, p->parent);
    ASSERT_NE(nullptr, p->get) << p->name;
    EXPECT_STREQ(cases[i].getter, p->get->name);
    EXPECT_EQ(notifier, p->get->klass);
    // A read-only property has a null set pointer rather than a placeholder method.
    if (cases[i].setter == nullptr) {
      EXPECT_EQ(nullptr, p->set) << p->name;
    } else {
      ASSERT_NE(nullptr, p->set) << p->name;
      EXPECT_STREQ(cases[i].setter, p->set->name);
    }
  }

  const std::vector<const EventInfo*> events = All<const EventInfo*>(notifier, Class::GetEvents);
  ASSERT_EQ(1u, events.size());
  const EventInfo* failed = events[0];
  EXPECT_STREQ("Failed", failed->name);
  EXPECT_EQ(notifier, failed->parent);
  // The event stores a type descriptor, so it is resolved to a class before the comparison.
  EXPECT_EQ(Get("System", "UnhandledExceptionEventHandler"), Class::FromType(failed->eventType));
  ASSERT_NE(nullptr, failed->add);
  ASSERT_NE(nullptr, failed->remove);
  EXPECT_STREQ("add_Failed", failed->add->name);
  EXPECT_STREQ("remove_Failed", failed->remove->name);
  EXPECT_EQ(nullptr, failed->raise);
}

// A generic instance's accessors are its own methods, and an event's type is inflated with its arguments.
TEST_F(ClassMemberTest, PropertiesAndEventsOfAGenericInstanceUseItsOwnMethods) {
  TravikClass* source = SourceOfInt();
  ASSERT_NE(nullptr, source);
  const std::vector<const PropertyInfo*> properties = All<const PropertyInfo*>(source, Class::GetProperties);
  ASSERT_EQ(1u, properties.size());
  EXPECT_STREQ("Current", properties[0]->name);
  EXPECT_EQ(source, properties[0]->parent);
  ASSERT_NE(nullptr, properties[0]->get);
  EXPECT_EQ(source, properties[0]->get->klass);
  // The getter's declared return type is the type parameter; on this instance it must already read
  // as Int32.
  EXPECT_EQ(Get("System", "Int32"), Class::FromType(properties[0]->get->returnType));

  const std::vector<const EventInfo*> events = All<const EventInfo*>(source, Class::GetEvents);
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(source, events[0]->parent);
  TravikClass* eventClass = Class::FromType(events[0]->eventType);
  ASSERT_NE(nullptr, eventClass);
  // The definition and its instances share the name List`1, so a non-null genericClass is what
  // proves that this is an instance.
  ASSERT_NE(nullptr, eventClass->genericClass);
  EXPECT_STREQ("List`1", eventClass->name);
  // The instance's own argument has reached the event type: a Source`1 over Int32 has an event
  // typed List`1 over Int32.
  EXPECT_EQ(Get("System", "Int32"), Class::FromType(eventClass->genericClass->context.classInstantiation->arguments[0]));
  ASSERT_NE(nullptr, events[0]->add);
  EXPECT_EQ(source, events[0]->add->klass);
}

TEST_F(ClassMemberTest, EnumeratorsWalkEachListOnceInOrder) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  std::vector<std::string> fields;
  for (FieldInfo* f : All<FieldInfo*>(counter, Class::GetFields)) fields.push_back(f->name);
  // Instance, static, thread-static and constant fields come out of one enumeration, so a field
  // such as t_depth or Limit is listed beside name and day.
  const std::vector<std::string> expectedFields = {"name",    "day",     "maybe",   "numbers", "words",   "s_count",
                                                   "s_total", "s_label", "t_depth", "Limit",   "Greeting", "Today"};
  EXPECT_EQ(expectedFields, fields);

  std::vector<std::string> methods;
  for (const MethodInfo* m : All<const MethodInfo*>(counter, Class::GetMethods)) methods.push_back(m->name);
  ASSERT_FALSE(methods.empty());
  EXPECT_EQ(".cctor", methods.front());
  // Together with the unmoving end checked in All, the equal count shows that the walk stops
  // exactly at the class's method count.
  EXPECT_EQ(counter->methodCount, methods.size());

  const std::vector<TravikClass*> interfaces = All<TravikClass*>(counter, Class::GetInterfaces);
  ASSERT_EQ(1u, interfaces.size());
  EXPECT_EQ(Get("System", "IComparable"), interfaces[0]);

  // F is deduced from the argument, so the cast states the exact signature that is meant.
  const std::vector<TravikClass*> nested = All<TravikClass*>(counter, static_cast<TravikClass* (*)(TravikClass*, void**)>(Class::GetNestedTypes));
  ASSERT_EQ(1u, nested.size());
  EXPECT_STREQ("Nested", nested[0]->name);

  // Empty lists give null at once.
  TravikClass* object = Get("System", "Object");
  // All calls the enumerator once more after the first null, so an empty list is asked twice here.
  EXPECT_TRUE(All<TravikClass*>(object, Class::GetInterfaces).empty());
  EXPECT_TRUE(All<const PropertyInfo*>(object, Class::GetProperties).empty());
  EXPECT_TRUE(All<const EventInfo*>(counter, Class::GetEvents).empty());
  // A generic instance's nested types are not enumerated.
  void* iterator = nullptr;
  EXPECT_EQ(nullptr, Class::GetNestedTypes(SourceOfInt(), &iterator));
}

}  // namespace
