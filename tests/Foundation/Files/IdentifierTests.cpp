// Time stamps, GUIDs and 128-bit hash texts, the copy buffer and the download estimate. The texts are
// checked against Python's struct and uuid modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Foundation/Utilities/DownloadTimeEstimate.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/SystemCopyBuffer.h"
#include "Runtime/Foundation/Utilities/TimeStamp.h"
#include "Utilities/PythonReference.h"

namespace {

// Checks the exact texts and byte layouts of time stamps, GUIDs and hashes, then the copy buffer
// and the download estimate. Random identifiers are written as hexadecimal lines to a Python
// script, whose answers come back one line per input and are compared in the same order. Fixed
// values cover the same conversions without Python.
TEST(TimeStamp, SplitsSecondsIntoUpperAndLowerFields) {
  const TimeStamp zero = TimeStamp::Zero();
  EXPECT_EQ(zero.secondsHigh, 0);
  EXPECT_EQ(zero.reserved, 0);
  EXPECT_EQ(zero.secondsLow, 0u);
  const TimeStamp stamp = TimeStamp::FromSystemTime(0x0000000123456789);
  EXPECT_EQ(stamp.secondsHigh, 0x0001);
  EXPECT_EQ(stamp.reserved, 0);
  EXPECT_EQ(stamp.secondsLow, 0x23456789u);
  unsigned char bytes[8];
  std::memcpy(bytes, &stamp, sizeof(bytes));
  // The upper field comes first, and each field is stored with its low byte first: 0x0001 gives 01
  // 00 and 0x23456789 gives 89 67 45 23.
  const unsigned char layout[8] = {0x01, 0x00, 0x00, 0x00, 0x89, 0x67, 0x45, 0x23};
  EXPECT_EQ(std::memcmp(bytes, layout, 8), 0);

  const int64_t before = static_cast<int64_t>(time(nullptr));
  // Taken between two readings of the system clock, so the check holds even if a second passes in
  // between.
  const int64_t now = TimeStamp::Now().GetSeconds();
  const int64_t after = static_cast<int64_t>(time(nullptr));
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

// "G hex" prints the GUID text and the hash text of 16 bytes; "U hex" the UUID version and variant.
const char* kIdentifierReferenceScript = R"PY(
import sys, struct, uuid
for line in sys.stdin:
    kind, field = line.split()
    data = bytes.fromhex(field)
    if kind == 'G':
        print(''.join('%08x' % w for w in struct.unpack('<4I', data)) + ' ' + data.hex())
    else:
        u = uuid.UUID(bytes=data)
        print('%d %s' % (u.version, u.variant == uuid.RFC_4122))
)PY";

std::string HexOf(const void* data, size_t length) {
  return python_reference::ToHex(static_cast<const unsigned char*>(data), length);
}

TEST(GUIDAndHash128Text, MatchPythonOnRandomValues) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 random(99);
  std::vector<GUID> guids(200);
  std::string input;
  for (GUID& guid : guids) {
    for (uint32_t& word : guid.data) word = static_cast<uint32_t>(random());
    // The hexadecimal text shows the bytes as they lie in memory; the script reads them back as
    // four little-endian words.
    input += "G " + HexOf(guid.data, 16) + "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kIdentifierReferenceScript, input, &lines));
  ASSERT_EQ(lines.size(), guids.size());
  for (size_t i = 0; i < guids.size(); ++i) {
    Hash128 hash;
    // Both types get the same 16 bytes but print them differently: a GUID word by word, a hash
    // byte by byte. The word 0x01234567 reads "01234567" in the first and "67452301" in the
    // second.
    std::memcpy(hash.bytes, guids[i].data, 16);
    const GUID& g = guids[i];
    EXPECT_EQ(lines[i], std::string(GUIDToString(g).c_str()) + " " + Hash128ToString(hash).c_str());
    EXPECT_EQ(Hash128FromInts(g.data[0], g.data[1], g.data[2], g.data[3]), Hash128ToString(hash));
  }
}

TEST(GUIDAndHash128Text, KnownTexts) {
  GUID guid;
  guid.data[0] = 0x01234567;
  // Word 2 is left out on purpose of the expected text: it must read as eight zeros from
  // construction.
  guid.data[1] = 0x89ABCDEF;
  guid.data[3] = 1;
  EXPECT_EQ(GUIDToString(guid), "0123456789abcdef0000000000000001");
  EXPECT_EQ(Hash128FromInts(0x01234567, 0, 0, 0), "67452301000000000000000000000000");
  EXPECT_EQ(GUIDToString(GUID()), std::string(32, '0'));
}

TEST(GenerateGUID, GivesDistinctRandomVersion4Uuids) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::string input;
  std::vector<std::string> texts;
  for (int i = 0; i < 50; ++i) {
    const GUID guid = GenerateGUID();
    EXPECT_FALSE(guid.IsZero());
    texts.push_back(GUIDToString(guid).c_str());
    input += "U " + HexOf(guid.data, 16) + "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kIdentifierReferenceScript, input, &lines));
  ASSERT_EQ(lines.size(), 50u);
  for (const std::string& line : lines) EXPECT_EQ(line, "4 True");
  // unique finds only equal neighbours, so the texts are sorted first; reaching the end means that
  // no two are equal.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
}

TEST(SystemCopyBuffer, HoldsTheLastTextSet) {
  // The buffer outlives the test, so its old text is kept here and put back at the end.
  const EngineString previous = GetSystemCopyBuffer();
  SetSystemCopyBuffer("a text longer than the inline capacity of the string");
  EXPECT_EQ(GetSystemCopyBuffer(), "a text longer than the inline capacity of the string");
  SetSystemCopyBuffer("");
  EXPECT_EQ(GetSystemCopyBuffer(), "");
  SetSystemCopyBuffer(previous.view());
}

TEST(EstimateDownloadTimeLeft, FollowsTheRateSinceTheStart) {
  const double now = GetMonotonicTimeSeconds();
  // 1000 of 3000 bytes after 2 s: 2000 bytes at 500 bytes/s. The clock moves on a little while the
  // estimate runs, so allow for that.
  EXPECT_NEAR(EstimateDownloadTimeLeft(1000, 3000, now - 2.0), 4.0, 0.1);
  // A start in the future gives a negative elapsed time, which counts as 0.1 s like a very short one.
  EXPECT_DOUBLE_EQ(EstimateDownloadTimeLeft(1000, 3000, now + 1000.0), 0.2);
  // More bytes received than the total gives 0, not a negative time.
  EXPECT_EQ(EstimateDownloadTimeLeft(4000, 3000, now - 2.0), 0.0);
  // With nothing received the rate is 0: bytes left over give infinity, and nothing left gives
  // 0/0, which is not a number. Callers have to expect both.
  EXPECT_TRUE(std::isinf(EstimateDownloadTimeLeft(0, 3000, now - 2.0)));
  EXPECT_TRUE(std::isnan(EstimateDownloadTimeLeft(0, 0, now - 2.0)));
}

}  // namespace
