/*
 * Supplies fixed strings with static lifetime, which callers must not free: calendar identifiers
 * and a default sound name.
 */
#include "Platform/Kit/LocalNotification.h"

// Keep "gregorian" first: KitCurrentCalendarIdentifier returns entry 0, whatever it holds.
const char* const kKitCalendarIdentifiers[11] = {"gregorian", "buddhist", "chinese", "hebrew",
                                                 "islamic",   "islamic-civil", "japanese", "roc",
                                                 "persian",   "indian",    "iso8601"};

const char* KitCurrentCalendarIdentifier() { return kKitCalendarIdentifiers[0]; }

const char* KitDefaultNotificationSoundName() { return "DefaultNotificationSound"; }
