#pragma once
// The natives of the scripts' local and remote notifications (OrvexEngine.iOS.LocalNotification and
// RemoteNotification): handle objects over the player glue's records, with their user info converted
// between the platform's property-list values and managed dictionaries, lists, strings, dates and boxed
// numbers. A call on a handle without a record (before InitWrapper, after Destroy) answers 0, false or
// null and changes nothing; both Destroy calls may be repeated.
#include "Platform/Kit/PropertyList.h"
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// A managed Hashtable of the dictionary's entries. Values that convert to nothing (numbers of an
// encoding other than "c", "d", "f", "i", "q") are left out.
ScriptingObjectPtr PlistDictionaryToManagedDictionary(const PlistValue& dictionary);
// A managed value of a property-list value: Hashtable, ArrayList (a data value as a list of boxed
// bytes), string, DateTime (ticks since the year 1, truncated) or a boxed number; null for nothing.
ScriptingObjectPtr PlistValueToManagedObject(const PlistValue& value);
// A dictionary of a managed IDictionary; false (out unspecified) when a key is no string or a value has
// no property-list form, which the natives raise as "Invalid key/value type.".
bool ManagedDictionaryToPlistDictionary(ScriptingObjectPtr dictionary, PlistValue& out);

// The natives, by their registered names' order (NotificationBindings.inc).
void LocalNotification_CUSTOM_InitWrapper(ScriptingObjectPtr self);
void LocalNotification_CUSTOM_Destroy(ScriptingObjectPtr self);
double LocalNotification_CUSTOM_GetFireDate(ScriptingObjectPtr self);
void LocalNotification_CUSTOM_SetFireDate(ScriptingObjectPtr self, double seconds);
ScriptingStringPtr LocalNotification_Get_Custom_PropTimeZone(ScriptingObjectPtr self);
void LocalNotification_Set_Custom_PropTimeZone(ScriptingObjectPtr self, ScriptingStringPtr value);
int32_t LocalNotification_Get_Custom_PropRepeatInterval(ScriptingObjectPtr self);
void LocalNotification_Set_Custom_PropRepeatInterval(ScriptingObjectPtr self, int32_t unit);
int32_t LocalNotification_Get_Custom_PropRepeatCalendar(ScriptingObjectPtr self);
void LocalNotification_Set_Custom_PropRepeatCalendar(ScriptingObjectPtr self, int32_t index);
ScriptingStringPtr LocalNotification_Get_Custom_PropAlertBody(ScriptingObjectPtr self);
void LocalNotification_Set_Custom_PropAlertBody(ScriptingObjectPtr self, ScriptingStringPtr value);
ScriptingStringPtr LocalNotification_Get_Custom_PropAlertAction(ScriptingObjectPtr self);
void LocalNotification_Set_Custom_PropAlertAction(ScriptingObjectPtr self, ScriptingStringPtr value);
bool LocalNotification_Get_Custom_PropHasAction(ScriptingObjectPtr self);
void LocalNotification_Set_Custom_PropHasAction(ScriptingObjectPtr self, bool hasAction);
ScriptingStringPtr LocalNotification_Get_Custom_PropAlertLaunchImage(ScriptingObjectPtr self);
void LocalNotification_Set_Custom_PropAlertLaunchImage(ScriptingObjectPtr self, ScriptingStringPtr value);
int32_t LocalNotification_Get_Custom_PropApplicationIconBadgeNumber(ScriptingObjectPtr self);
void LocalNotification_Set_Custom_PropApplicationIconBadgeNumber(ScriptingObjectPtr self, int32_t number);
ScriptingStringPtr LocalNotification_Get_Custom_PropSoundName(ScriptingObjectPtr self);
void LocalNotification_Set_Custom_PropSoundName(ScriptingObjectPtr self, ScriptingStringPtr value);
ScriptingStringPtr LocalNotification_Get_Custom_PropDefaultSoundName();
ScriptingObjectPtr LocalNotification_Get_Custom_PropUserInfo(ScriptingObjectPtr self);
void LocalNotification_Set_Custom_PropUserInfo(ScriptingObjectPtr self, ScriptingObjectPtr dictionary);
ScriptingStringPtr RemoteNotification_Get_Custom_PropAlertBody(ScriptingObjectPtr self);
bool RemoteNotification_Get_Custom_PropHasAction(ScriptingObjectPtr self);
int32_t RemoteNotification_Get_Custom_PropApplicationIconBadgeNumber(ScriptingObjectPtr self);
ScriptingStringPtr RemoteNotification_Get_Custom_PropSoundName(ScriptingObjectPtr self);
ScriptingObjectPtr RemoteNotification_Get_Custom_PropUserInfo(ScriptingObjectPtr self);
void RemoteNotification_CUSTOM_Destroy(ScriptingObjectPtr self);
