// Remote payloads written by Python's plistlib read into records, dates against Python's datetime, and
// the local notification's fields with and without a record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Runtime/iOS/Notifications.h"

namespace {


// A line ending is dropped but an empty line stays as an empty string, so a record without a date
// still gives six entries. A file that can't be opened gives an empty vector, which the size check
// in the payload test catches.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RemoteNotification, PayloadsFromPlistlibBecomeRecords) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                              "/Notifications/payload_peer.py write '" + folder.Path() + "'";
  // std::system gives 0 when the command ran and exited with zero, so a missing interpreter or a
  // failing script stops the test here instead of leaving a folder with nothing to compare.
  ASSERT_EQ(0, std::system(command.c_str()));
  int cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    // The .expected files share the folder with the payloads and are reached by stem, so they must
    // not be counted as cases.
    if (entry.path().extension() != ".plist") continue;
    ++cases;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    PlistValue payload;
    ASSERT_TRUE(ReadPropertyListFile(entry.path().c_str(), payload));
    const iPhoneRemoteNotification record(payload);
    const std::vector<std::string> expected = Lines(folder.Path() + "/" + name + ".expected");
    // Fatal, because the checks below index the six lines directly.
    ASSERT_EQ(6u, expected.size());
    EXPECT_EQ(expected[0], record.GetAlertBody());
    EXPECT_EQ(expected[1], std::to_string(record.GetHasAction()));
    EXPECT_EQ(expected[2], std::to_string(record.GetApplicationIconBadgeNumber()));
    EXPECT_EQ(expected[3], record.GetSoundName());
    // Keys are joined with commas in the order Entries() yields them. A record without user info
    // leaves the string empty, which matches an empty fifth line.
    std::string keys;
    if (const PlistValue* info = record.GetUserInfo()) {
      for (const auto& [key, value] : info->Entries()) keys += (keys.empty() ? "" : ",") + key;
      EXPECT_EQ(nullptr, info->Find("aps"));
    }
    EXPECT_EQ(expected[4], keys);
    if (!expected[5].empty()) {
      const PlistValue* when = record.GetUserInfo()->Find("when");
      ASSERT_NE(nullptr, when);
      // The kind is checked first because GetReal is read as seconds just below.
      ASSERT_EQ(PlistValue::Kind::kDate, when->GetKind());
      // Truncation may lose the last tick to the stored double's rounding, never gain one.
      const int64_t exact = std::stoll(expected[5]);
      const int64_t ticks = ReferenceSecondsToTicks(when->GetReal());
      // Together the two checks accept exact - 1 or exact. With an exact value of 1000, 999 and
      // 1000 pass while 998 and 1001 fail.
      EXPECT_LE(exact - 1, ticks);
      EXPECT_GE(exact, ticks);
    }
  }
  // Without this count, a folder holding no payloads would skip the loop and pass.
  EXPECT_EQ(6, cases);
}

// One second is 10,000,000 ticks, so 1.5 seconds adds 15,000,000. Fractions are cut toward zero on
// both sides of the reference date: -1.9 ticks becomes -1, where rounding down would give -2.
// Infinity clamps like any oversized value, and NaN counts as zero seconds.
TEST(RemoteNotification, TicksTruncateBelowATenthOfAMicrosecond) {
  struct Case {
    double seconds;
    int64_t ticks;
  } cases[] = {
      {0.0, kTicksAt2001},
      {1.5, kTicksAt2001 + 15000000},
      {0.00000019, kTicksAt2001 + 1},  // 1.9 ticks
      {-0.00000019, kTicksAt2001 - 1},
      {-86400.0, kTicksAt2001 - 864000000000},
      // Out of a DateTime's range, from a payload: the nearest end.
      {-1e300, 0},
      {1e300, kMaxDateTimeTicks},
      {std::numeric_limits<double>::infinity(), kMaxDateTimeTicks},
      {std::numeric_limits<double>::quiet_NaN(), kTicksAt2001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(c.ticks, ReferenceSecondsToTicks(c.seconds));
  }
  EXPECT_DOUBLE_EQ(1.5, TicksToReferenceSeconds(kTicksAt2001 + 15000000));
}

TEST(LocalNotification, FieldsWithAndWithoutARecord) {
  iPhoneLocalNotification notification;
  ASSERT_TRUE(notification.HasNotification());
  // An alert body that was never set reads as null, not as an empty string, while user info starts
  // as an empty dictionary.
  EXPECT_EQ(nullptr, notification.GetAlertBody());
  EXPECT_TRUE(notification.GetHasAction());
  ASSERT_NE(nullptr, notification.GetUserInfo());
  EXPECT_EQ(0u, notification.GetUserInfo()->Count());
  notification.SetFireDate(1234.5);
  notification.SetTimeZone("Europe/Paris");
  notification.SetAlertBody("Wake");
  notification.SetAlertAction("Open");
  notification.SetAlertLaunchImage("launch.png");
  notification.SetSoundName(GetDefaultNotificationSoundName());
  notification.SetHasAction(false);
  // A negative badge number must come back as it was set, without being clamped to zero.
  notification.SetApplicationIconBadgeNumber(-4);
  notification.SetRepeatInterval(16);
  EXPECT_EQ(1234.5, notification.GetFireDate());
  EXPECT_STREQ("Europe/Paris", notification.GetTimeZone());
  EXPECT_STREQ("Wake", notification.GetAlertBody());
  EXPECT_STREQ("Open", notification.GetAlertAction());
  EXPECT_STREQ("launch.png", notification.GetAlertLaunchImage());
  EXPECT_STREQ(GetDefaultNotificationSoundName(), notification.GetSoundName());
  EXPECT_FALSE(notification.GetHasAction());
  EXPECT_EQ(-4, notification.GetApplicationIconBadgeNumber());
  EXPECT_EQ(16u, notification.GetRepeatInterval());
  // Null is a valid argument that clears the field: the getter returns null again, as it did
  // before the first set.
  notification.SetTimeZone(nullptr);
  notification.SetAlertBody(nullptr);
  EXPECT_EQ(nullptr, notification.GetTimeZone());
  EXPECT_EQ(nullptr, notification.GetAlertBody());

  // Without a record the setters have no effect and the getters fall back to null, zero or false.
  // The action flag therefore reads false here, although it starts as true on a notification that
  // has a record.
  iPhoneLocalNotification inert = iPhoneLocalNotification::WithoutRecord();
  inert.SetAlertBody("x");
  inert.SetFireDate(5);
  inert.SetApplicationIconBadgeNumber(3);
  inert.SetUserInfo(PlistValue::Dictionary());
  EXPECT_EQ(nullptr, inert.GetAlertBody());
  EXPECT_EQ(0, inert.GetFireDate());
  EXPECT_EQ(0, inert.GetApplicationIconBadgeNumber());
  EXPECT_FALSE(inert.GetHasAction());
  EXPECT_EQ(nullptr, inert.GetUserInfo());
  EXPECT_EQ(0, inert.GetRepeatCalendar());  // the current calendar's
}

// Index 11 or more (a negative index taken as unsigned among them) leaves the calendar as it was.
TEST(LocalNotification, RepeatCalendarIndicesOutsideTheTableAreIgnored) {
  struct Case {
    uint32_t index;
    // The value expected after the call depends on the cases before it, since they share one
    // notification. Index 11 leaves the 10 set just before, and 12 leaves the 4, so reordering the
    // rows changes the right answers.
    int32_t after;
  } cases[] = {{0, 0}, {1, 1}, {7, 7}, {10, 10}, {11, 10}, {static_cast<uint32_t>(-1), 10}, {4, 4}, {12, 4}};
  iPhoneLocalNotification notification;
  EXPECT_EQ(0, notification.GetRepeatCalendar());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    notification.SetRepeatCalendar(c.index);
    EXPECT_EQ(c.after, notification.GetRepeatCalendar());
  }
  // Each valid index must survive the trip to its identifier and back, which fails if two entries
  // share an identifier. The first index past the end gives null.
  for (uint32_t i = 0; i < kNotificationCalendarCount; ++i)
    EXPECT_EQ(static_cast<int32_t>(i), NotificationCalendarIndex(NotificationCalendarIdentifier(i)));
  EXPECT_EQ(nullptr, NotificationCalendarIdentifier(kNotificationCalendarCount));
}

}  // namespace
