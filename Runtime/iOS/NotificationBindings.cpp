#include "Runtime/iOS/NotificationBindings.h"

#include <cstring>
#include <memory>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/iOS/Notifications.h"

namespace {

constexpr const char* kInvalidKeyValue = "Invalid key/value type.";

const CommonScriptingClasses& Common() { return GetScriptingManager().GetCommonClasses(); }

void*& HandleField(ScriptingObjectPtr self) { return reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle; }

// The record of a handle, null for a null object or a handle without one.
template <class T>
T* Record(ScriptingObjectPtr self) {
  return self != nullptr ? static_cast<T*>(HandleField(self)) : nullptr;
}

ScriptingStringPtr StringOrNull(const char* utf8) { return utf8 != nullptr ? ScriptingStringNew(utf8) : nullptr; }

// Calls a method of the object's class by name (any parameter count when -1); null when it has none.
using FillArguments = void (*)(ScriptingArguments& arguments, const void* context);

struct CallArguments {
  FillArguments fill = nullptr;
  const void* context = nullptr;
};

ScriptingObjectPtr Call(ScriptingObjectPtr target, const char* name, int parameters, const CallArguments* arguments = nullptr,
                        bool* found = nullptr) {
  ScriptingClassPtr klass = ScriptingObjectGetClass(target);
  ScriptingMethodPtr method = ScriptingClassFindMethod(klass, name, parameters);
  if (found != nullptr) *found = method != nullptr;
  if (method == nullptr) return nullptr;
  ScriptingInvocation invocation(method);
  // A value's methods take the value's address, not its box.
  invocation.target =
      ScriptingClassIsValueType(klass) ? static_cast<ScriptingObjectPtr>(ScriptingObjectUnbox(target)) : target;
  if (arguments != nullptr) arguments->fill(invocation.arguments, arguments->context);
  ScriptingExceptionPtr exception = nullptr;
  return invocation.Invoke(&exception);
}

ScriptingObjectPtr CallFirst(ScriptingObjectPtr target, const char* name, const char* fallback, int parameters,
                             const CallArguments* arguments = nullptr) {
  bool found = false;
  ScriptingObjectPtr result = Call(target, name, parameters, arguments, &found);
  if (!found && fallback != nullptr) result = Call(target, fallback, parameters, arguments);
  return result;
}

template <class T>
ScriptingObjectPtr Box(ScriptingClassPtr klass, T value) {
  return ScriptingValueBox(klass, &value);
}

ScriptingObjectPtr NewInitialised(ScriptingClassPtr klass) {
  ScriptingObjectPtr object = ScriptingObjectNew(klass);
  if (object != nullptr) ScriptingRuntimeObjectInit(object);
  return object;
}

void AddToList(ScriptingObjectPtr list, ScriptingObjectPtr value) {
  const CallArguments arguments{[](ScriptingArguments& a, const void* v) {
                                  a.AddObject(static_cast<ScriptingObjectPtr>(const_cast<void*>(v)));
                                },
                                value};
  Call(list, "Add", 1, &arguments);
}

bool IsOf(ScriptingObjectPtr object, ScriptingClassPtr klass) {
  return klass != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), klass);
}

bool ManagedObjectToPlist(ScriptingObjectPtr object, PlistValue& out, int depth);

bool ManagedListToPlist(ScriptingObjectPtr list, PlistValue& out, int depth) {
  ScriptingObjectPtr boxedCount = CallFirst(list, "get_Count", nullptr, 0);
  const int32_t count = boxedCount != nullptr ? *static_cast<int32_t*>(ScriptingObjectUnbox(boxedCount)) : 0;
  bool bytes = false;
  if (count > 0) {
    const CallArguments index{[](ScriptingArguments& a, const void*) { a.AddInt(0); }, nullptr};
    ScriptingObjectPtr first = Call(list, "get_Item", 1, &index);
    bytes = first != nullptr && ScriptingObjectGetClass(first) == Common().byte;
  }
  ScriptingObjectPtr enumerator = Call(list, "GetEnumerator", 0);
  if (enumerator == nullptr) return false;
  std::string data;
  out = PlistValue::Array();
  for (;;) {
    ScriptingObjectPtr more = Call(enumerator, "MoveNext", 0);
    if (more == nullptr || !*static_cast<bool*>(ScriptingObjectUnbox(more))) break;
    ScriptingObjectPtr element = Call(enumerator, "get_Current", 0);
    if (bytes) {
      if (element == nullptr || ScriptingObjectGetClass(element) != Common().byte) return false;
      data.push_back(static_cast<char>(*static_cast<uint8_t*>(ScriptingObjectUnbox(element))));
      continue;
    }
    PlistValue converted;
    if (!ManagedObjectToPlist(element, converted, depth + 1)) return false;
    if (!converted.IsNone()) out.Append(std::move(converted));
  }
  if (bytes) out = PlistValue::Data(std::move(data));
  return true;
}

bool ManagedDictionaryToPlist(ScriptingObjectPtr dictionary, PlistValue& out, int depth) {
  ScriptingObjectPtr enumerator = Call(dictionary, "GetEnumerator", 0);
  if (enumerator == nullptr) return false;
  out = PlistValue::Dictionary();
  for (;;) {
    ScriptingObjectPtr more = Call(enumerator, "MoveNext", 0);
    if (more == nullptr || !*static_cast<bool*>(ScriptingObjectUnbox(more))) break;
    ScriptingObjectPtr key =
        CallFirst(enumerator, "get_Key", "System.Collections.IDictionaryEnumerator.get_Key", 0);
    if (key == nullptr || ScriptingObjectGetClass(key) != Common().systemString) return false;
    ScriptingObjectPtr value =
        CallFirst(enumerator, "get_Value", "System.Collections.IDictionaryEnumerator.get_Value", 0);
    PlistValue converted;
    if (!ManagedObjectToPlist(value, converted, depth + 1)) return false;
    if (!converted.IsNone())
      out.Set(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(key)).c_str(), std::move(converted));
  }
  return true;
}

// Nesting deeper than this is refused like an unsupported value: a list holding itself must not
// recurse without end.
constexpr int kMaxDepth = 64;

bool ManagedObjectToPlist(ScriptingObjectPtr object, PlistValue& out, int depth) {
  out = PlistValue();
  if (object == nullptr) return true;
  if (depth > kMaxDepth) return false;
  const CommonScriptingClasses& common = Common();
  ScriptingClassPtr klass = ScriptingObjectGetClass(object);
  if (IsOf(object, common.iDictionary)) return ManagedDictionaryToPlist(object, out, depth);
  if (IsOf(object, common.iList)) return ManagedListToPlist(object, out, depth);
  if (klass == common.systemString) {
    out = PlistValue::String(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(object)).c_str());
    return true;
  }
  if (klass == common.dateTime) {
    ScriptingObjectPtr universal = Call(object, "ToUniversalTime", 0);
    ScriptingObjectPtr ticks = universal != nullptr ? Call(universal, "get_Ticks", 0) : nullptr;
    if (ticks == nullptr) return false;
    out = PlistValue::Date(TicksToReferenceSeconds(*static_cast<int64_t*>(ScriptingObjectUnbox(ticks))));
    return true;
  }
  void* payload = ScriptingObjectUnbox(object);
  if (klass == common.int32) {
    out = PlistValue::Number(static_cast<int64_t>(*static_cast<int32_t*>(payload)), 'i');
  } else if (klass == common.int64) {
    out = PlistValue::Number(*static_cast<int64_t*>(payload), 'q');
  } else if (klass == common.floatSingle) {
    out = PlistValue::Number(static_cast<double>(*static_cast<float*>(payload)), 'f');
  } else if (klass == common.floatDouble) {
    out = PlistValue::Number(*static_cast<double*>(payload), 'd');
  } else if (klass == common.boolean) {
    out = PlistValue::Bool(*static_cast<bool*>(payload));
  } else {
    return false;
  }
  return true;
}

ScriptingObjectPtr NumberToManaged(const PlistValue& value) {
  const CommonScriptingClasses& common = Common();
  const bool isReal = value.GetKind() == PlistValue::Kind::kReal;
  const bool isBool = value.GetKind() == PlistValue::Kind::kBool;
  const int64_t integer = isReal ? static_cast<int64_t>(value.GetReal()) : isBool ? value.GetBool() : value.GetInteger();
  const double real = isReal ? value.GetReal() : static_cast<double>(integer);
  switch (value.NumberEncoding()) {
    case 'c': return Box(common.boolean, isBool ? value.GetBool() : integer != 0);
    case 'd': return Box(common.floatDouble, real);
    case 'f': return Box(common.floatSingle, static_cast<float>(real));
    case 'i': return Box(common.int32, static_cast<int32_t>(integer));
    case 'q': return Box(common.int64, integer);
    default: return nullptr;
  }
}

// The managed DateTime's layout: its ticks, then its kind. A platform date is a moment, so it is made
// universal: one of unspecified kind would be taken as local time on its way back and come back moved
// by the device's offset from UTC.
constexpr int32_t kDateTimeKindUtc = 1;
struct ManagedDateTime {
  int64_t ticks;
  int32_t kind;
};

}  // namespace

ScriptingObjectPtr PlistValueToManagedObject(const PlistValue& value) {
  const CommonScriptingClasses& common = Common();
  switch (value.GetKind()) {
    case PlistValue::Kind::kDictionary:
      return PlistDictionaryToManagedDictionary(value);
    case PlistValue::Kind::kArray: {
      ScriptingObjectPtr list = NewInitialised(common.arrayList);
      for (const PlistValue& item : value.Items())
        if (ScriptingObjectPtr element = PlistValueToManagedObject(item)) AddToList(list, element);
      return list;
    }
    case PlistValue::Kind::kString:
      return reinterpret_cast<ScriptingObjectPtr>(
          ScriptingStringNewLen(value.GetString().data(), value.GetString().size()));
    case PlistValue::Kind::kData: {
      ScriptingObjectPtr list = NewInitialised(common.arrayList);
      for (char byte : value.GetString()) AddToList(list, Box(common.byte, static_cast<uint8_t>(byte)));
      return list;
    }
    case PlistValue::Kind::kDate:
      return Box(common.dateTime, ManagedDateTime{ReferenceSecondsToTicks(value.GetReal()), kDateTimeKindUtc});
    case PlistValue::Kind::kBool:
    case PlistValue::Kind::kInteger:
    case PlistValue::Kind::kReal:
      return NumberToManaged(value);
    case PlistValue::Kind::kNone:
      break;
  }
  return nullptr;
}

ScriptingObjectPtr PlistDictionaryToManagedDictionary(const PlistValue& dictionary) {
  ScriptingObjectPtr table = NewInitialised(Common().hashtable);
  if (table == nullptr) return nullptr;
  // Found once for the table: a user info may hold many entries.
  ScriptingMethodPtr add = ScriptingClassFindMethod(ScriptingObjectGetClass(table), "Add", 2);
  if (add == nullptr) return table;
  for (const auto& [key, value] : dictionary.Entries()) {
    ScriptingObjectPtr converted = PlistValueToManagedObject(value);
    if (converted == nullptr) continue;
    ScriptingArguments arguments;
    arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewLen(key.data(), key.size())));
    arguments.AddObject(converted);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvokeMethodNoConvert(add, table, arguments, &exception);
  }
  return table;
}

bool ManagedDictionaryToPlistDictionary(ScriptingObjectPtr dictionary, PlistValue& out) {
  if (dictionary == nullptr || !IsOf(dictionary, Common().iDictionary)) return false;
  return ManagedDictionaryToPlist(dictionary, out, 0);
}

// Local notifications.
void LocalNotification_CUSTOM_InitWrapper(ScriptingObjectPtr self) {
  if (self == nullptr) RaiseNullException("GetRef");
  delete Record<iPhoneLocalNotification>(self);
  HandleField(self) = new iPhoneLocalNotification();
}

void LocalNotification_CUSTOM_Destroy(ScriptingObjectPtr self) {
  iPhoneLocalNotification* record = Record<iPhoneLocalNotification>(self);
  if (record == nullptr) return;
  HandleField(self) = nullptr;
  delete record;
}

double LocalNotification_CUSTOM_GetFireDate(ScriptingObjectPtr self) {
  auto* record = Record<iPhoneLocalNotification>(self);
  return record != nullptr ? record->GetFireDate() : 0;
}
void LocalNotification_CUSTOM_SetFireDate(ScriptingObjectPtr self, double seconds) {
  if (auto* record = Record<iPhoneLocalNotification>(self)) record->SetFireDate(seconds);
}

#define ORVEX_LOCAL_NOTIFICATION_TEXT(Prop, Get, Set)                                                  \
  ScriptingStringPtr LocalNotification_Get_Custom_Prop##Prop(ScriptingObjectPtr self) {                \
    auto* record = Record<iPhoneLocalNotification>(self);                                              \
    return record != nullptr ? StringOrNull(record->Get()) : nullptr;                                  \
  }                                                                                                    \
  void LocalNotification_Set_Custom_Prop##Prop(ScriptingObjectPtr self, ScriptingStringPtr value) {    \
    auto* record = Record<iPhoneLocalNotification>(self);                                              \
    if (record == nullptr) return;                                                                     \
    if (value == nullptr) {                                                                            \
      record->Set(nullptr);                                                                            \
      return;                                                                                          \
    }                                                                                                  \
    record->Set(ScriptingStringToStdString(value).c_str());                                            \
  }
ORVEX_LOCAL_NOTIFICATION_TEXT(TimeZone, GetTimeZone, SetTimeZone)
ORVEX_LOCAL_NOTIFICATION_TEXT(AlertBody, GetAlertBody, SetAlertBody)
ORVEX_LOCAL_NOTIFICATION_TEXT(AlertAction, GetAlertAction, SetAlertAction)
ORVEX_LOCAL_NOTIFICATION_TEXT(AlertLaunchImage, GetAlertLaunchImage, SetAlertLaunchImage)
ORVEX_LOCAL_NOTIFICATION_TEXT(SoundName, GetSoundName, SetSoundName)
#undef ORVEX_LOCAL_NOTIFICATION_TEXT

int32_t LocalNotification_Get_Custom_PropRepeatInterval(ScriptingObjectPtr self) {
  auto* record = Record<iPhoneLocalNotification>(self);
  return record != nullptr ? static_cast<int32_t>(record->GetRepeatInterval()) : 0;
}
void LocalNotification_Set_Custom_PropRepeatInterval(ScriptingObjectPtr self, int32_t unit) {
  if (auto* record = Record<iPhoneLocalNotification>(self)) record->SetRepeatInterval(static_cast<uint32_t>(unit));
}
int32_t LocalNotification_Get_Custom_PropRepeatCalendar(ScriptingObjectPtr self) {
  auto* record = Record<iPhoneLocalNotification>(self);
  return record != nullptr ? record->GetRepeatCalendar() : 0;
}
void LocalNotification_Set_Custom_PropRepeatCalendar(ScriptingObjectPtr self, int32_t index) {
  if (auto* record = Record<iPhoneLocalNotification>(self)) record->SetRepeatCalendar(static_cast<uint32_t>(index));
}
bool LocalNotification_Get_Custom_PropHasAction(ScriptingObjectPtr self) {
  auto* record = Record<iPhoneLocalNotification>(self);
  return record != nullptr && record->GetHasAction();
}
void LocalNotification_Set_Custom_PropHasAction(ScriptingObjectPtr self, bool hasAction) {
  if (auto* record = Record<iPhoneLocalNotification>(self)) record->SetHasAction(hasAction);
}
int32_t LocalNotification_Get_Custom_PropApplicationIconBadgeNumber(ScriptingObjectPtr self) {
  auto* record = Record<iPhoneLocalNotification>(self);
  return record != nullptr ? record->GetApplicationIconBadgeNumber() : 0;
}
void LocalNotification_Set_Custom_PropApplicationIconBadgeNumber(ScriptingObjectPtr self, int32_t number) {
  if (auto* record = Record<iPhoneLocalNotification>(self)) record->SetApplicationIconBadgeNumber(number);
}
ScriptingStringPtr LocalNotification_Get_Custom_PropDefaultSoundName() {
  return StringOrNull(GetDefaultNotificationSoundName());
}
ScriptingObjectPtr LocalNotification_Get_Custom_PropUserInfo(ScriptingObjectPtr self) {
  auto* record = Record<iPhoneLocalNotification>(self);
  const PlistValue* info = record != nullptr ? record->GetUserInfo() : nullptr;
  return info != nullptr ? PlistDictionaryToManagedDictionary(*info) : nullptr;
}
void LocalNotification_Set_Custom_PropUserInfo(ScriptingObjectPtr self, ScriptingObjectPtr dictionary) {
  auto* record = Record<iPhoneLocalNotification>(self);
  if (record == nullptr) return;
  bool valid;
  {
    // Raised only once the half-built value is gone.
    PlistValue converted;
    valid = dictionary == nullptr || ManagedDictionaryToPlistDictionary(dictionary, converted);
    if (valid) record->SetUserInfo(dictionary == nullptr ? PlistValue::Dictionary() : std::move(converted));
  }
  if (!valid) RaiseOrvexException("%s", kInvalidKeyValue);
}

// Remote notifications.
ScriptingStringPtr RemoteNotification_Get_Custom_PropAlertBody(ScriptingObjectPtr self) {
  auto* record = Record<iPhoneRemoteNotification>(self);
  return record != nullptr ? ScriptingStringNew(record->GetAlertBody().c_str()) : nullptr;
}
bool RemoteNotification_Get_Custom_PropHasAction(ScriptingObjectPtr self) {
  auto* record = Record<iPhoneRemoteNotification>(self);
  return record != nullptr && record->GetHasAction() != 0;
}
int32_t RemoteNotification_Get_Custom_PropApplicationIconBadgeNumber(ScriptingObjectPtr self) {
  auto* record = Record<iPhoneRemoteNotification>(self);
  return record != nullptr ? record->GetApplicationIconBadgeNumber() : 0;
}
ScriptingStringPtr RemoteNotification_Get_Custom_PropSoundName(ScriptingObjectPtr self) {
  auto* record = Record<iPhoneRemoteNotification>(self);
  return record != nullptr ? ScriptingStringNew(record->GetSoundName().c_str()) : nullptr;
}
ScriptingObjectPtr RemoteNotification_Get_Custom_PropUserInfo(ScriptingObjectPtr self) {
  auto* record = Record<iPhoneRemoteNotification>(self);
  if (record == nullptr) return nullptr;
  const PlistValue* info = record->GetUserInfo();
  return info != nullptr ? PlistDictionaryToManagedDictionary(*info) : PlistDictionaryToManagedDictionary(PlistValue::Dictionary());
}
void RemoteNotification_CUSTOM_Destroy(ScriptingObjectPtr self) {
  iPhoneRemoteNotification* record = Record<iPhoneRemoteNotification>(self);
  if (record == nullptr) return;
  HandleField(self) = nullptr;
  delete record;
}

namespace {

const InternalCallEntry kNotificationCalls[] = {
#include "Runtime/iOS/NotificationBindings.inc"
};
const InternalCallRegistrationUnit gNotificationCalls(kNotificationCalls);

}  // namespace
