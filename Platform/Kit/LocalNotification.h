#pragma once
// A local notification of the kit: the record of what the system would show and when. The kit keeps the
// record only; it schedules and shows nothing. Calendars are named by their identifiers ("gregorian",
// "buddhist", ...); the current calendar is the Gregorian one.
//
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Kit/PropertyList.h"

struct KitLocalNotification {
  double fireDate = 0;  // seconds since 2001-01-01 00:00:00 UTC
  std::optional<std::string> timeZone;  // absent: the fire date follows the device's zone
  uint32_t repeatInterval = 0;          // a calendar unit
  std::optional<std::string> repeatCalendar;
  std::optional<std::string> alertBody;
  std::optional<std::string> alertAction;
  std::optional<std::string> alertLaunchImage;
  std::optional<std::string> soundName;
  bool hasAction = true;
  int32_t applicationIconBadgeNumber = 0;
  std::optional<PlistValue> userInfo;  // a dictionary
};

// The calendar identifiers the kit knows, and the current one's.
extern const char* const kKitCalendarIdentifiers[11];
const char* KitCurrentCalendarIdentifier();
// The name that asks for the system's default sound.
const char* KitDefaultNotificationSoundName();
