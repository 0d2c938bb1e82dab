// System.Environment, the clocks of System.DateTime and the time-zone rules of a year, against the C
// library and the process environment.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/utsname.h>

#include <string>

#include "ClassLibraryTestSupport.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace {

using classlib_test::ClassLibraryTest;
using classlib_test::Raised;
using classlib_test::Utf8;

TravikString* Managed(const char* text) { return travik::vm::String::New(text); }

class EnvironmentTest : public ClassLibraryTest {};

// Expected values are read from the machine that runs the test, through uname, getenv and the
// runtime's own configuration directory, so the test holds on hosts that differ in kernel release
// or home folder.
TEST_F(EnvironmentTest, PlatformFacts) {
  EXPECT_EQ("\n", Utf8(System_Environment_get_NewLine(nullptr, nullptr)));
  EXPECT_FALSE(System_Environment_get_HasShutdownStarted(nullptr, nullptr));
  EXPECT_EQ(4, System_Environment_get_Platform(nullptr, nullptr));
  utsname name = {};
  ASSERT_EQ(0, uname(&name));
  EXPECT_EQ(name.release, Utf8(System_Environment_GetOSVersionString(nullptr, nullptr)));
  EXPECT_EQ("", Utf8(System_Environment_GetWindowsFolderPath(nullptr, 26, nullptr)));
  EXPECT_EQ(travik::vm::Runtime::GetConfigDir() + "/mono/2.0/machine.config",
            Utf8(System_Environment_GetMachineConfigPath(nullptr, nullptr)));
  // HOME may be unset in the process; the class library then answers "/", so both outcomes are
  // accepted as the environment has them.
  const char* home = getenv("HOME");
  EXPECT_EQ(home != nullptr ? home : "/", Utf8(System_Environment_internalGetHome(nullptr, nullptr)));
  // Two reads in order, of which only the difference is checked. It may be 0, because both can
  // fall within one tick.
  const int32_t first = System_Environment_get_TickCount(nullptr, nullptr);
  EXPECT_GE(System_Environment_get_TickCount(nullptr, nullptr) - first, 0);
}

TEST_F(EnvironmentTest, VariablesUnsetAndEmptyAreBothNull) {
  // The bytes C3 A9 are one character in UTF-8, so five bytes of environment text must come back
  // as four UTF-16 units, the last of them U+00E9.
  setenv("ORVEX_CLASSLIB_SET", "caf\xC3\xA9", 1);
  setenv("ORVEX_CLASSLIB_EMPTY", "", 1);
  // Removes the name in case the environment the test was started in already holds it.
  unsetenv("ORVEX_CLASSLIB_UNSET");
  TravikString* set = System_Environment_internalGetEnvironmentVariable(nullptr, Managed("ORVEX_CLASSLIB_SET"), nullptr);
  ASSERT_NE(nullptr, set);
  EXPECT_EQ(std::u16string(u"caf\u00e9"), classlib_test::Chars(set));
  EXPECT_EQ(nullptr, System_Environment_internalGetEnvironmentVariable(nullptr, Managed("ORVEX_CLASSLIB_EMPTY"), nullptr));
  EXPECT_EQ(nullptr, System_Environment_internalGetEnvironmentVariable(nullptr, Managed("ORVEX_CLASSLIB_UNSET"), nullptr));
  // A null name raises, whereas a name that is merely unknown gives null.
  EXPECT_EQ("System.ArgumentNullException (variable)",
            Raised([] { System_Environment_GetEnvironmentVariable(nullptr, nullptr, nullptr); }));
}

TEST_F(EnvironmentTest, ClocksDifferByTheEpochOffset) {
  // The order of these two reads matters. The wall clock is read first, so the difference is the
  // epoch offset less the time that passed between the reads: 3 ticks apart gives the offset minus
  // 3. It can therefore reach the offset but not exceed it, and the lower bound allows one second,
  // 10000000 ticks of 100 ns.
  const int64_t now = System_DateTime_GetNow(nullptr, nullptr);
  const int64_t monotonic = System_DateTime_GetTimeMonotonic(nullptr, nullptr);
  const int64_t difference = now - monotonic;
  EXPECT_LE(621355968000000000LL - 10000000LL, difference);
  EXPECT_GE(621355968000000000LL, difference) << "the second read comes later";
  // time() drops the fraction of the second, so up to one second of difference is normal; the
  // tolerance of 2e7 ticks is two seconds.
  const int64_t system = static_cast<int64_t>(time(nullptr)) * 10000000LL;
  EXPECT_NEAR(static_cast<double>(system), static_cast<double>(monotonic), 2e7);
  EXPECT_LE(now, System_DateTime_get_UtcNow(nullptr, nullptr).ticks);
}

// The local time keeps the zone's rules once asked and takes no managed heap for them again, yet follows
// a zone the environment names anew.
TEST_F(EnvironmentTest, TheLocalTimeFollowsTheZoneTheEnvironmentNames) {
  const char* old = getenv("TZ");
  // Copied because the setenv calls below may replace the storage that getenv pointed to.
  // Afterwards the old pointer serves only to tell an unset TZ from an empty one.
  const std::string saved = old != nullptr ? old : "";
  struct Row {
    const char* zone;
    int64_t hours;
  };
  // UTC comes back after Tokyo to show that a return to an earlier zone is followed too. None of
  // these zones keeps summer time, so the hours hold on every day of the year.
  const Row rows[] = {{"UTC", 0}, {"Asia/Tokyo", 9}, {"UTC", 0}, {"America/Bogota", -5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.zone);
    setenv("TZ", row.zone, 1);
    tzset();
    // This call takes up the new zone's rules and may allocate for them. It has to come before the
    // allocation count is read, or the check for zero bytes would count that work.
    System_DateTime_get_Now(nullptr, nullptr);
    const uint64_t before = travik_gc_get_allocated_bytes();
    const int64_t utc = System_DateTime_get_UtcNow(nullptr, nullptr).ticks;
    const System_DateTime_t local = System_DateTime_get_Now(nullptr, nullptr);
    EXPECT_EQ(travik_gc_get_allocated_bytes() - before, 0u);
    EXPECT_EQ(local.kind, 2) << "local";
    // The two clocks are read one after the other, so one second (1e7 ticks) of slack is allowed.
    // Tokyo should give about 9 * 3600 * 10000000 = 324000000000 ticks.
    EXPECT_NEAR(static_cast<double>(local.ticks - utc), static_cast<double>(row.hours * 3600 * 10000000LL), 1e7);
  }
  if (old != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(EnvironmentTest, TimeZoneDataOfAYear) {
  TravikArray* data = nullptr;
  TravikArray* names = nullptr;
  // A year the OS layer cannot answer: both arrays are there, holding zeros and nulls.
  EXPECT_FALSE(System_CurrentSystemTimeZone_GetTimeZoneData(nullptr, 1800, &data, &names, nullptr));
  ASSERT_NE(nullptr, data);
  ASSERT_NE(nullptr, names);
  ASSERT_EQ(4u, data->length);
  ASSERT_EQ(2u, names->length);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0, static_cast<int64_t*>(TravikArrayElements(data))[i]);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(nullptr, static_cast<TravikString**>(TravikArrayElements(names))[i]);

  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  ASSERT_TRUE(System_CurrentSystemTimeZone_GetTimeZoneData(nullptr, 2021, &data, &names, nullptr));
  // The element pointers are fetched after the call, since it is given the addresses of both array
  // variables and can store other arrays there.
  const int64_t* values = static_cast<int64_t*>(TravikArrayElements(data));
  // Berlin is one hour ahead of UTC and adds one more in summer. Each of the two values is
  // 36000000000 ticks, so neither holds the full summer offset, which would be 72000000000.
  EXPECT_EQ(3600LL * 10000000, values[2]);
  EXPECT_EQ(3600LL * 10000000, values[3]);
  // Summer time in Berlin starts in March and ends in October of the same year, so the first date
  // lies before the second.
  EXPECT_LT(values[0], values[1]);
  TravikString** texts = static_cast<TravikString**>(TravikArrayElements(names));
  EXPECT_EQ("CET", Utf8(texts[0]));
  EXPECT_EQ("CEST", Utf8(texts[1]));
  unsetenv("TZ");
  tzset();
  EXPECT_EQ("System.ArgumentNullException (data)", Raised([&] {
              System_CurrentSystemTimeZone_GetTimeZoneData(nullptr, 2021, nullptr, &names, nullptr);
            }));
  EXPECT_EQ("System.ArgumentNullException (names)", Raised([&] {
              System_CurrentSystemTimeZone_GetTimeZoneData(nullptr, 2021, &data, nullptr, nullptr);
            }));
}

}  // namespace
