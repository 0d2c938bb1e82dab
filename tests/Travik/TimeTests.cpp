/*
 * Checks the time zone rules and the clocks against answers computed by Python. The zone test
 * sends Python one line per zone and year, gets one line back for each, and walks the same nested
 * loops again to compare them with the library's answers written in the same text form.
 * ZoneSetting switches the process's TZ variable between zones and puts it back at the end. The
 * clock tests place one reading between two others or take the difference of two readings, so the
 * order of the reads matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "Utilities/PythonReference.h"
#include "os/Time.h"

using namespace travik::os;

namespace {

// Sets TZ for one test and restores it afterwards.
class ZoneSetting {
 public:
  ZoneSetting() {
    // The text is copied into m_Value because a later setenv may invalidate the pointer getenv
    // returned.
    const char* value = getenv("TZ");
    m_HadValue = value != nullptr;
    if (m_HadValue) m_Value = value;
  }
  ~ZoneSetting() {
    if (m_HadValue)
      setenv("TZ", m_Value.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library caches the zone, so it has to be told to read the restored variable.
    tzset();
  }
  // Changes the environment of the whole process, so no other thread should be reading the zone
  // meanwhile.
  void Use(const std::string& zone) {
    setenv("TZ", zone.c_str(), 1);
    tzset();
  }

 private:
  // Tells an unset TZ from one set to the empty string, which need different restoring.
  bool m_HadValue = false;
  std::string m_Value;
};

// Must match the peer's print exactly. The numbers are the start and end of daylight time as local
// ticks, the standard offset and the daylight offset added to it; the names are standard, then
// daylight. Berlin in 2024 ends in 36000000000 36000000000 CET CEST. On failure the names are
// still compared.
std::string Describe(bool answered, const int64_t data[4], const std::string names[2]) {
  std::ostringstream text;
  if (!answered) return "fail " + names[0] + " " + names[1];
  text << data[0] << " " << data[1] << " " << data[2] << " " << data[3] << " " << names[0] << " " << names[1];
  return text.str();
}

// The peer finds each change of UTC offset in the year from Python's own reading of the zone database and
// tells standard from daylight time by zoneinfo's dst(), not by the offsets.
const char* kZonePeer =
    "import sys, datetime\n"
    "from zoneinfo import ZoneInfo\n"
    "UTC = datetime.timezone.utc\n"
    "ORIGIN = datetime.datetime(1, 1, 1)\n"
    "def ticks(naive):\n"
    "    return (naive - ORIGIN) // datetime.timedelta(microseconds=1) * 10\n"
    "for line in sys.stdin:\n"
    "    zone, year = line.split()\n"
    "    year = int(year)\n"
    "    z = ZoneInfo(zone)\n"
    "    if year < 1970 or year > 2037:\n"
    "        now = datetime.datetime.now(z).tzname()\n"
    "        print('fail', now, now)\n"
    "        continue\n"
    "    begin = int(datetime.datetime(year, 1, 1, tzinfo=z).timestamp())\n"
    "    end = int(datetime.datetime(year + 1, 1, 1, tzinfo=z).timestamp())\n"
    "    at = lambda t: datetime.datetime.fromtimestamp(t, z)\n"
    "    changes = []\n"
    "    t = begin\n"
    "    while t < end - 1:\n"
    "        n = min(t + 3600, end - 1)\n"
    "        if at(n).utcoffset() != at(t).utcoffset():\n"
    "            lo, hi = t, n\n"
    "            while hi - lo > 1:\n"
    "                mid = (lo + hi) // 2\n"
    "                if at(mid).utcoffset() == at(t).utcoffset(): lo = mid\n"
    "                else: hi = mid\n"
    "            changes.append(hi)\n"
    "        t = n\n"
    "    if not changes:\n"
    "        d = at(begin)\n"
    "        print(0, 0, int(d.utcoffset().total_seconds()) * 10**7, 0, d.tzname(), d.tzname())\n"
    "        continue\n"
    "    into = [c for c in changes if at(c).dst()]\n"
    "    out = [c for c in changes if not at(c).dst()]\n"
    "    if len(changes) != 2 or len(into) != 1:\n"
    "        now = datetime.datetime.now(z).tzname()\n"
    "        print('fail', now, now)\n"
    "        continue\n"
    "    s, e = at(into[0]), at(out[0])\n"
    "    before_start = at(into[0] - 1).utcoffset()\n"
    "    before_end = at(out[0] - 1).utcoffset()\n"
    "    start = datetime.datetime.fromtimestamp(into[0], UTC).replace(tzinfo=None) + before_start\n"
    "    stop = datetime.datetime.fromtimestamp(out[0], UTC).replace(tzinfo=None) + before_end\n"
    "    print(ticks(start), ticks(stop), int(e.utcoffset().total_seconds()) * 10**7,\n"
    "          int(s.dst().total_seconds()) * 10**7, e.tzname(), s.tzname())\n";

TEST(TimeZoneTest, YearlyRulesAgreeWithPythonsZoneinfo) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const char* zones[] = {"Europe/Berlin", "America/New_York", "Australia/Sydney", "UTC",
                         "America/Sao_Paulo", "Asia/Kolkata", "Europe/Moscow"};
  // 1969, 2038 and 2040 lie outside the peer's range of 1970 to 2037 and must fail. Inside it, a
  // year with no offset change gives zeros and one name twice, as for UTC, while a year with a
  // single change, such as Moscow's 2011, must fail as well.
  const int years[] = {1969, 1975, 2000, 2006, 2007, 2008, 2011, 2014, 2018, 2024, 2037, 2038, 2040};
  std::string input;
  for (const char* zone : zones)
    for (int year : years) input += std::string(zone) + " " + std::to_string(year) + "\n";
  std::vector<std::string> lines;
  // The peer walks each year hour by hour and bisects an hour with a change down to the second. It
  // reports the moment on the clock in force before the change: Berlin's spring change at 01:00
  // UTC is expected as 02:00, not 03:00.
  ASSERT_TRUE(python_reference::Run(kZonePeer, input, &lines));
  // 7 zones times 13 years make 91 lines; a shorter answer must stop here, since the loop below
  // indexes without a check.
  ASSERT_EQ(sizeof(zones) / sizeof(zones[0]) * (sizeof(years) / sizeof(years[0])), lines.size());

  ZoneSetting setting;
  size_t line = 0;
  for (const char* zone : zones) {
    setting.Use(zone);
    for (int year : years) {
      // Recognizable values, so that a failing call that wrote to the array is noticed.
      int64_t data[4] = {11, 22, 33, 44};
      std::string names[2];
      const bool answered = TimeZone::GetTimeZoneData(year, data, names);
      // The index moves on even after a mismatch, so one wrong year does not shift the lines that
      // follow.
      EXPECT_EQ(lines[line++], Describe(answered, data, names)) << zone << " " << year;
      // A failure leaves the caller's data alone.
      if (!answered) {
        EXPECT_EQ((std::vector<int64_t>{11, 22, 33, 44}), std::vector<int64_t>(data, data + 4));
      }
    }
  }
}

// Sydney's year begins in daylight time: standard time must still be the smaller offset.
TEST(TimeZoneTest, SouthernZoneStartsDaylightTimeLateInTheYear) {
  ZoneSetting setting;
  setting.Use("Australia/Sydney");
  int64_t data[4] = {};
  std::string names[2];
  ASSERT_TRUE(TimeZone::GetTimeZoneData(2024, data, names));
  EXPECT_EQ("AEST", names[0]);
  EXPECT_EQ("AEDT", names[1]);
  EXPECT_EQ(10 * 3600 * Time::kTicksPerSecond, data[2]);
  EXPECT_EQ(3600 * Time::kTicksPerSecond, data[3]);
  // In 2024 daylight time ends in April and starts again in October, so the start is later than
  // the end within the same year.
  EXPECT_GT(data[0], data[1]);
}

TEST(TimeTest, ClocksAgreeWithPythonsCalendar) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const int64_t before = Time::GetUtcNowTicks();
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(
      "import datetime\n"
      "now = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)\n"
      "print((now - datetime.datetime(1, 1, 1)) // datetime.timedelta(microseconds=1) * 10)\n",
      "", &lines));
  const int64_t after = Time::GetUtcNowTicks();
  ASSERT_EQ(1u, lines.size());
  const int64_t python = std::stoll(lines[0]);
  // Both read the same wall clock: Python's reading lies between ours.
  EXPECT_LE(before, python + 10);
  EXPECT_GE(after + 10, python);
  // Read before the UTC clock, so the gap between the reads can only add to the epoch constant; in
  // the other order the lower bound would fail.
  const int64_t unixTicks = Time::GetUnixTicks();
  const int64_t utcTicks = Time::GetUtcNowTicks();
  EXPECT_LE(utcTicks - unixTicks, Time::kUnixEpochDateTimeTicks + 600 * Time::kTicksPerSecond);
  EXPECT_GE(utcTicks - unixTicks, Time::kUnixEpochDateTimeTicks);
}

// Unsigned differences stay right across the 32-bit wrap.
TEST(TimeTest, TickCountDifferencesAreMilliseconds) {
  const uint32_t first = Time::GetTickCountMs();
  usleep(50 * 1000);
  const uint32_t second = Time::GetTickCountMs();
  // With first at 0xFFFFFFF0 and second at 0x22 after a wrap, the subtraction gives 0x32, which is
  // 50.
  const uint32_t elapsed = second - first;
  EXPECT_GE(elapsed, 50u);
  EXPECT_LT(elapsed, 3600u * 1000u);
}

}  // namespace
