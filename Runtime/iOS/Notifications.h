#pragma once
// The scripts' local and remote notifications. A local notification wraps the kit's record; a remote one
// is read from the payload the application received: the "aps" entry gives the alert body, whether it
// has an action ("show-view"), the badge and the sound, and every other entry goes to the user info.
// Conversions of their user info to and from managed objects belong to the bindings.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Kit/LocalNotification.h"
#include "Platform/Kit/PropertyList.h"

// The managed API's calendar indices (0 Gregorian ... 10 ISO 8601): the identifier of an index, null
// from 11 on; the index of an identifier, -1 when unknown.
constexpr uint32_t kNotificationCalendarCount = 11;
const char* NotificationCalendarIdentifier(uint32_t index);
int32_t NotificationCalendarIndex(const std::string& identifier);

// Seconds since 2001-01-01 00:00:00 UTC to and from the managed DateTime's ticks (100 ns since the year
// 1); to ticks truncates. A date outside what a DateTime holds (a payload's, from outside) takes the
// nearest end; one that is no number takes the reference date.
constexpr int64_t kTicksAt2001 = 631139040000000000;
constexpr int64_t kMaxDateTimeTicks = 3155378975999999999;
int64_t ReferenceSecondsToTicks(double seconds);
double TicksToReferenceSeconds(int64_t ticks);

class iPhoneLocalNotification {
 public:
  iPhoneLocalNotification();
  // Without a record every getter answers 0, false or null and every setter does nothing.
  bool HasNotification() const { return m_Notification != nullptr; }

  double GetFireDate() const;
  void SetFireDate(double seconds);
  const char* GetTimeZone() const;
  void SetTimeZone(const char* name);  // null clears
  uint32_t GetRepeatInterval() const;
  void SetRepeatInterval(uint32_t unit);
  // The repeat calendar's index, the current calendar's when none is set.
  int32_t GetRepeatCalendar() const;
  void SetRepeatCalendar(uint32_t index);  // ignored from 11 on
  const char* GetAlertBody() const;
  void SetAlertBody(const char* text);
  const char* GetAlertAction() const;
  void SetAlertAction(const char* text);
  const char* GetAlertLaunchImage() const;
  void SetAlertLaunchImage(const char* text);
  const char* GetSoundName() const;
  void SetSoundName(const char* text);
  bool GetHasAction() const;
  void SetHasAction(bool hasAction);
  int32_t GetApplicationIconBadgeNumber() const;
  void SetApplicationIconBadgeNumber(int32_t number);
  // Null without a record; an empty dictionary when none is set.
  const PlistValue* GetUserInfo() const;
  void SetUserInfo(PlistValue dictionary);

  // Tests and the scheduler.
  const KitLocalNotification* Record() const { return m_Notification.get(); }
  // A wrapper without a record, as on a system without local notifications.
  static iPhoneLocalNotification WithoutRecord();

 private:
  std::unique_ptr<KitLocalNotification> m_Notification;
  PlistValue m_EmptyUserInfo = PlistValue::Dictionary();
};

// The system's default sound name for notifications.
const char* GetDefaultNotificationSoundName();

class iPhoneRemoteNotification {
 public:
  explicit iPhoneRemoteNotification(const PlistValue& payload);

  const std::string& GetAlertBody() const { return m_AlertBody; }
  int32_t GetHasAction() const { return m_HasAction; }
  int32_t GetApplicationIconBadgeNumber() const { return m_Badge; }
  const std::string& GetSoundName() const { return m_SoundName; }
  // Null when the payload held nothing but "aps".
  const PlistValue* GetUserInfo() const { return m_UserInfo ? &*m_UserInfo : nullptr; }

 private:
  std::string m_AlertBody;
  int32_t m_HasAction = 1;
  int32_t m_Badge = 0;
  std::string m_SoundName;
  std::optional<PlistValue> m_UserInfo;
};
