/*
 * Wraps a local notification's record in accessors that test for the record first, and reads a
 * remote notification's payload once, in the constructor, into plain fields. Text set on the local
 * wrapper is copied into the record, and its getters lend pointers into that storage. The tick and
 * calendar conversions are free functions without state; the repeat calendar accessors use the
 * latter. No lock guards a record.
 */
#include "Runtime/iOS/Notifications.h"

#include <cmath>
#include <cstring>

// The index is the managed API's number, so the table's order is part of that contract; the check
// keeps 11 and above from reading past it.
const char* NotificationCalendarIdentifier(uint32_t index) {
  return index < kNotificationCalendarCount ? kKitCalendarIdentifiers[index] : nullptr;
}

int32_t NotificationCalendarIndex(const std::string& identifier) {
  for (uint32_t i = 0; i < kNotificationCalendarCount; ++i)
    if (identifier == kKitCalendarIdentifiers[i]) return static_cast<int32_t>(i);
  return -1;
}

int64_t ReferenceSecondsToTicks(double seconds) {
  // NaN fails every comparison, so it would slip past both range checks below and reach the
  // integer cast.
  if (std::isnan(seconds)) return kTicksAt2001;
  // Cuts toward zero: 1.5 seconds give 15000000 ticks, and -0.00000015 seconds give -1 tick, not
  // -2.
  const double ticks = std::trunc(seconds * 10000000.0);
  // Compared before the conversion, which would be undefined outside int64_t.
  if (ticks <= static_cast<double>(-kTicksAt2001)) return 0;
  // As a double this bound rounds up by one, to 2524239936000000000. The next smaller double is
  // 512 less, so whatever passes still sums to less than kMaxDateTimeTicks.
  if (ticks >= static_cast<double>(kMaxDateTimeTicks - kTicksAt2001)) return kMaxDateTimeTicks;
  return static_cast<int64_t>(ticks) + kTicksAt2001;
}

// The difference converts exactly up to 2^53 ticks, about 28 years either side of 2001; farther
// dates may lose their last ticks.
double TicksToReferenceSeconds(int64_t ticks) { return static_cast<double>(ticks - kTicksAt2001) / 10000000.0; }

namespace {

// The pointer is borrowed from the field and is good until the field is set again or the record
// goes. A field set to an empty text gives a pointer, not null.
const char* TextOrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }
void SetText(std::optional<std::string>& field, const char* text) {
  if (text == nullptr)
    field.reset();
  else
    field = text;
}

}  // namespace

iPhoneLocalNotification::iPhoneLocalNotification() : m_Notification(std::make_unique<KitLocalNotification>()) {}

iPhoneLocalNotification iPhoneLocalNotification::WithoutRecord() {
  iPhoneLocalNotification wrapper;
  wrapper.m_Notification.reset();
  return wrapper;
}

double iPhoneLocalNotification::GetFireDate() const { return m_Notification ? m_Notification->fireDate : 0; }
void iPhoneLocalNotification::SetFireDate(double seconds) {
  if (m_Notification) m_Notification->fireDate = seconds;
}
const char* iPhoneLocalNotification::GetTimeZone() const {
  return m_Notification ? TextOrNull(m_Notification->timeZone) : nullptr;
}
void iPhoneLocalNotification::SetTimeZone(const char* name) {
  if (m_Notification) SetText(m_Notification->timeZone, name);
}
uint32_t iPhoneLocalNotification::GetRepeatInterval() const { return m_Notification ? m_Notification->repeatInterval : 0; }
void iPhoneLocalNotification::SetRepeatInterval(uint32_t unit) {
  if (m_Notification) m_Notification->repeatInterval = unit;
}
// Without a record the current calendar answers too, rather than 0; an identifier outside the
// table gives -1.
int32_t iPhoneLocalNotification::GetRepeatCalendar() const {
  if (m_Notification && m_Notification->repeatCalendar) return NotificationCalendarIndex(*m_Notification->repeatCalendar);
  return NotificationCalendarIndex(KitCurrentCalendarIdentifier());
}
void iPhoneLocalNotification::SetRepeatCalendar(uint32_t index) {
  // A negative number converted to the unsigned index is large and so ignored as well. The check
  // also keeps a null identifier out of the string assignment below.
  if (!m_Notification || index >= kNotificationCalendarCount) return;
  m_Notification->repeatCalendar = NotificationCalendarIdentifier(index);
}
const char* iPhoneLocalNotification::GetAlertBody() const {
  return m_Notification ? TextOrNull(m_Notification->alertBody) : nullptr;
}
void iPhoneLocalNotification::SetAlertBody(const char* text) {
  if (m_Notification) SetText(m_Notification->alertBody, text);
}
const char* iPhoneLocalNotification::GetAlertAction() const {
  return m_Notification ? TextOrNull(m_Notification->alertAction) : nullptr;
}
void iPhoneLocalNotification::SetAlertAction(const char* text) {
  if (m_Notification) SetText(m_Notification->alertAction, text);
}
const char* iPhoneLocalNotification::GetAlertLaunchImage() const {
  return m_Notification ? TextOrNull(m_Notification->alertLaunchImage) : nullptr;
}
void iPhoneLocalNotification::SetAlertLaunchImage(const char* text) {
  if (m_Notification) SetText(m_Notification->alertLaunchImage, text);
}
const char* iPhoneLocalNotification::GetSoundName() const {
  return m_Notification ? TextOrNull(m_Notification->soundName) : nullptr;
}
void iPhoneLocalNotification::SetSoundName(const char* text) {
  if (m_Notification) SetText(m_Notification->soundName, text);
}
bool iPhoneLocalNotification::GetHasAction() const { return m_Notification && m_Notification->hasAction; }
void iPhoneLocalNotification::SetHasAction(bool hasAction) {
  if (m_Notification) m_Notification->hasAction = hasAction;
}
int32_t iPhoneLocalNotification::GetApplicationIconBadgeNumber() const {
  return m_Notification ? m_Notification->applicationIconBadgeNumber : 0;
}
void iPhoneLocalNotification::SetApplicationIconBadgeNumber(int32_t number) {
  if (m_Notification) m_Notification->applicationIconBadgeNumber = number;
}
const PlistValue* iPhoneLocalNotification::GetUserInfo() const {
  if (!m_Notification) return nullptr;
  // The empty dictionary is a member, so its address stays good as long as the wrapper does.
  return m_Notification->userInfo ? &*m_Notification->userInfo : &m_EmptyUserInfo;
}
void iPhoneLocalNotification::SetUserInfo(PlistValue dictionary) {
  if (m_Notification) m_Notification->userInfo = std::move(dictionary);
}

const char* GetDefaultNotificationSoundName() { return KitDefaultNotificationSoundName(); }

// Fields keep their defaults (action 1, badge 0, empty texts) unless the payload has an entry of a
// usable kind.
iPhoneRemoteNotification::iPhoneRemoteNotification(const PlistValue& payload) {
  for (const auto& [key, value] : payload.Entries()) {
    if (key != "aps") {
      if (!m_UserInfo) m_UserInfo = PlistValue::Dictionary();
      m_UserInfo->Set(key, value);
      continue;
    }
    if (const PlistValue* alert = value.Find("alert")) {
      if (alert->GetKind() == PlistValue::Kind::kDictionary) {
        if (const PlistValue* body = alert->Find("body"); body && body->GetKind() == PlistValue::Kind::kString)
          m_AlertBody = body->GetString();
        // An absent "show-view", or one of another kind such as a string, leaves the action at 1.
        if (const PlistValue* showView = alert->Find("show-view")) {
          // A boolean, or a number read as one.
          if (showView->GetKind() == PlistValue::Kind::kBool) m_HasAction = showView->GetBool() ? 1 : 0;
          else if (showView->GetKind() == PlistValue::Kind::kInteger) m_HasAction = showView->GetInteger() != 0 ? 1 : 0;
          else if (showView->GetKind() == PlistValue::Kind::kReal) m_HasAction = showView->GetReal() != 0 ? 1 : 0;
        }
      } else if (alert->GetKind() == PlistValue::Kind::kString) {
        m_AlertBody = alert->GetString();
      }
    }
    // A real is cut toward zero, 3.9 to 3. One that is not finite, or is 2147483648.0 or more in
    // size, is skipped, since casting it could be undefined.
    if (const PlistValue* badge = value.Find("badge")) {
      if (badge->GetKind() == PlistValue::Kind::kInteger) m_Badge = static_cast<int32_t>(badge->GetInteger());
      else if (badge->GetKind() == PlistValue::Kind::kReal && std::isfinite(badge->GetReal()) &&
               std::fabs(badge->GetReal()) < 2147483648.0)
        m_Badge = static_cast<int32_t>(badge->GetReal());
      else if (badge->GetKind() == PlistValue::Kind::kBool) m_Badge = badge->GetBool() ? 1 : 0;
    }
    if (const PlistValue* sound = value.Find("sound"); sound && sound->GetKind() == PlistValue::Kind::kString)
      m_SoundName = sound->GetString();
  }
}
