// The memory stream and the string line reader of the class library against Python's io.BytesIO and
// io.StringIO (universal newlines) on the same operations, then what the peers do not define alike:
// fixed arrays, lengths cut and grown, seeks before the start, and closed readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ClassLibraryTestSupport.h"
#include "Utilities/PythonReference.h"
#include "icalls/CoreClasses.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/String.h"

namespace stream_tests {

using classlib_test::ClassLibraryTest;
using classlib_test::Chars;
using classlib_test::Raised;

// Makes a managed byte array with a copy of the given bytes. An empty vector may have a null data
// pointer, so the copy is skipped for it.
TravikArray* Bytes(const std::vector<uint8_t>& bytes) {
  TravikArray* array = travik::vm::Array::New(travik::icalls::ByteClass(), static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) memcpy(TravikArrayElements(array), bytes.data(), bytes.size());
  return array;
}

// Returns a copy, so a snapshot taken before an operation does not change when the managed array
// does.
std::vector<uint8_t> Contents(TravikArray* array) {
  const auto* data = static_cast<const uint8_t*>(TravikArrayElements(array));
  return std::vector<uint8_t>(data, data + array->length);
}

// Two lowercase digits per byte, as Python's bytes.hex() writes them: {10, 255} gives "0aff".
// Empty data becomes "-", because the peer splits its lines at blanks and an empty field would
// vanish.
std::string Hex(const uint8_t* data, size_t size) {
  std::string text;
  // Two digits and the terminator.
  char digits[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", data[i]);
    text += digits;
  }
  return text.empty() ? "-" : text;
}

// Writes the low byte of each unit first, to match the peer's utf-16-le: U+00E9 gives "e900".
// Empty text stays empty here, since the peer reads a whole line as one value and a blank line
// decodes to an empty string.
std::string Utf16Hex(const std::u16string& text) {
  std::string hex;
  char digits[5];
  for (char16_t unit : text) {
    std::snprintf(digits, sizeof digits, "%02x%02x", unit & 0xFF, unit >> 8);
    hex += digits;
  }
  return hex;
}

class StreamTest : public ClassLibraryTest {
 protected:
  // Only allocates the object. Each test must run one of the stream's constructors on it before
  // any other call, and picks the one it wants to examine.
  System_IO_MemoryStream_o* NewMemory() {
    return reinterpret_cast<System_IO_MemoryStream_o*>(travik::vm::Object::New(Get("System.IO", "MemoryStream")));
  }
  // Unlike NewMemory, this also runs the constructor, so the reader is ready for use.
  System_IO_StringReader_o* NewReader(const std::u16string& text) {
    auto* reader = reinterpret_cast<System_IO_StringReader_o*>(travik::vm::Object::New(Get("System.IO", "StringReader")));
    // The length is passed along, so a NUL inside the text does not end it.
    System_IO_StringReader_ctor(reader, travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size())), nullptr);
    return reader;
  }
};

// Reads one operation per line and answers each with one line: the result or "-", then the
// position, then the length. "end" answers with the whole content instead. The letters and the
// number of fields must stay in step with the operations the test below writes.
const char kBytesPeer[] = R"PY(
import io, sys
s = io.BytesIO()
for line in sys.stdin:
    op = line.split()
    out = "-"
    if op[0] == "w":
        s.write(bytes.fromhex(op[1]) if op[1] != "-" else b"")
    elif op[0] == "b":
        s.write(bytes([int(op[1])]))
    elif op[0] == "r":
        out = s.read(int(op[1])).hex() or "-"
    elif op[0] == "y":
        got = s.read(1)
        out = str(got[0]) if got else "-1"
    elif op[0] == "s":
        out = str(s.seek(int(op[1]), int(op[2])))
    elif op[0] == "p":
        s.seek(int(op[1]))
    elif op[0] == "end":
        print("end " + (s.getvalue().hex() or "-"))
        continue
    print(out, s.tell(), len(s.getbuffer()))
)PY";

// Writes, reads, seeks from all three origins and jumps past the end (whose gap a later write fills with
// zeros), drawn from a fixed seed so every run replays the same sequence.
TEST_F(StreamTest, MemoryStreamFollowsBytesIOOnWritesReadsAndSeeks) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  System_IO_MemoryStream_o* stream = NewMemory();
  // A capacity of 3 is soon outgrown, so the stream has to reallocate while it holds data.
  System_IO_MemoryStream_ctor_Capacity(stream, 3, nullptr);
  // The standard fixes the output of mt19937 for a seed, but not that of its distributions. That
  // is why the values below are reduced with %.
  std::mt19937 random(20127);
  std::vector<std::string> operations, ours;
  // Adds position and length to a result, in the same form as the peer's print. The operation must
  // already have run; where its call is the argument, it is evaluated before this body reads the
  // state.
  auto record = [&](const std::string& out) {
    ours.push_back(out + " " + std::to_string(System_IO_MemoryStream_get_Position(stream, nullptr)) + " " +
                   std::to_string(System_IO_MemoryStream_get_Length(stream, nullptr)));
  };
  for (int step = 0; step < 600; ++step) {
    // Both are read before the operation, because the seek case turns an absolute target into an
    // offset from them.
    const int64_t length = System_IO_MemoryStream_get_Length(stream, nullptr);
    const int64_t position = System_IO_MemoryStream_get_Position(stream, nullptr);
    switch (random() % 6) {
      case 0: {
        // Up to 39 bytes in the first half and up to 699 in the second, so growth happens in small
        // and large steps. A length of 0 can come up too and must change nothing.
        std::vector<uint8_t> bytes(random() % (step < 300 ? 40 : 700));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        // A slice out of a larger array, so the offset is honoured too.
        std::vector<uint8_t> padded(3, 0xEE);
        // The array becomes three filler bytes, the data and one more filler byte. A write that
        // ignored the offset of 3 would put filler into the stream and differ from the peer.
        padded.insert(padded.end(), bytes.begin(), bytes.end());
        padded.push_back(0xEE);
        operations.push_back("w " + Hex(bytes.data(), bytes.size()));
        System_IO_MemoryStream_Write(stream, Bytes(padded), 3, static_cast<int32_t>(bytes.size()), nullptr);
        record("-");
        break;
      }
      case 1: {
        const uint8_t value = static_cast<uint8_t>(random());
        operations.push_back("b " + std::to_string(value));
        System_IO_MemoryStream_WriteByte(stream, value, nullptr);
        record("-");
        break;
      }
      case 2: {
        const int32_t count = static_cast<int32_t>(random() % 60);
        operations.push_back("r " + std::to_string(count));
        // Two spare bytes in front let the read go to offset 2. Only the bytes reported as read
        // are recorded, so a read at the end gives "-", just as the peer does.
        TravikArray* buffer = Bytes(std::vector<uint8_t>(static_cast<size_t>(count) + 2, 0));
        const int32_t got = System_IO_MemoryStream_Read(stream, buffer, 2, count, nullptr);
        record(Hex(static_cast<const uint8_t*>(TravikArrayElements(buffer)) + 2, static_cast<size_t>(got)));
        break;
      }
      case 3: {
        operations.push_back("y");
        // At the end of the stream both sides report -1 rather than a byte value.
        record(std::to_string(System_IO_MemoryStream_ReadByte(stream, nullptr)));
        break;
      }
      case 4: {
        const int32_t origin = static_cast<int32_t>(random() % 3);
        // The target lies between 0 and length + 29, so it can pass the end but never precede the
        // start. Adding 30 also keeps the divisor above zero for an empty stream.
        const int64_t target = static_cast<int64_t>(random() % static_cast<uint64_t>(length + 30));
        // The offset is worked back from the target. With length 10, position 4 and target 25 it
        // is 25 from the start, 21 from the position and 15 from the end, and all three must land
        // on 25.
        const int64_t base = origin == 0 ? 0 : origin == 1 ? position : length;
        operations.push_back("s " + std::to_string(target - base) + " " + std::to_string(origin));
        record(std::to_string(System_IO_MemoryStream_Seek(stream, target - base, origin, nullptr)));
        break;
      }
      default: {
        const int64_t target = static_cast<int64_t>(random() % static_cast<uint64_t>(length + 30));
        operations.push_back("p " + std::to_string(target));
        System_IO_MemoryStream_set_Position(stream, target, nullptr);
        record("-");
        break;
      }
    }
  }
  // The last line compares the full content, which covers bytes that no random read happened to
  // visit.
  operations.push_back("end");
  const std::vector<uint8_t> all = Contents(System_IO_MemoryStream_ToArray(stream, nullptr));
  ours.push_back("end " + Hex(all.data(), all.size()));

  std::string input;
  for (const std::string& op : operations) input += op + "\n";
  std::vector<std::string> theirs;
  ASSERT_TRUE(python_reference::Run(kBytesPeer, input, &theirs));
  // Every operation yields one line on either side, so equal counts are needed before the lists
  // are compared by index.
  ASSERT_EQ(theirs.size(), ours.size());
  // Stops at the first difference, since later lines depend on the state that step left behind.
  for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], theirs[i]) << "after " << operations[i];
  // How far a buffer grows is the stream's own choice, so only the lower bound is checked.
  EXPECT_GE(System_IO_MemoryStream_get_Capacity(stream, nullptr), static_cast<int32_t>(all.size()));
}

TEST_F(StreamTest, MemoryStreamLengthsCutAndGrownShowNoOldBytes) {
  System_IO_MemoryStream_o* stream = NewMemory();
  System_IO_MemoryStream_ctor(stream, nullptr);
  // Nothing is reserved until the first write, which then takes 256 bytes even though it needs
  // only 6.
  EXPECT_EQ(System_IO_MemoryStream_get_Capacity(stream, nullptr), 0);
  System_IO_MemoryStream_Write(stream, Bytes({1, 2, 3, 4, 5, 6}), 0, 6, nullptr);
  EXPECT_EQ(System_IO_MemoryStream_get_Capacity(stream, nullptr), 256);
  System_IO_MemoryStream_SetLength(stream, 2, nullptr);
  // The position stood at 6 after the write, and a cut below it pulls it back to the new length.
  EXPECT_EQ(System_IO_MemoryStream_get_Position(stream, nullptr), 2);
  // Bytes 2 and 3 still held 3 and 4 when the stream was cut to 2. Growing again must show zeros
  // in their place.
  System_IO_MemoryStream_SetLength(stream, 4, nullptr);
  EXPECT_EQ(Contents(System_IO_MemoryStream_ToArray(stream, nullptr)), (std::vector<uint8_t>{1, 2, 0, 0}));
  // A write past the end after a cut: the gap is zeros, not the bytes written before.
  System_IO_MemoryStream_SetLength(stream, 1, nullptr);
  // With length 1 and position 5, the write fills index 5 and the length becomes 6, leaving
  // indexes 1 to 4 as the gap.
  System_IO_MemoryStream_set_Position(stream, 5, nullptr);
  System_IO_MemoryStream_WriteByte(stream, 9, nullptr);
  EXPECT_EQ(Contents(System_IO_MemoryStream_ToArray(stream, nullptr)), (std::vector<uint8_t>{1, 0, 0, 0, 0, 9}));
  // Growing past the capacity keeps the content.
  System_IO_MemoryStream_SetLength(stream, 1000, nullptr);
  EXPECT_GE(System_IO_MemoryStream_get_Capacity(stream, nullptr), 1000);
  const std::vector<uint8_t> grown = Contents(System_IO_MemoryStream_ToArray(stream, nullptr));
  // Checked first, because the lines below index up to 999.
  ASSERT_EQ(grown.size(), 1000u);
  EXPECT_EQ(grown[0], 1);
  EXPECT_EQ(grown[5], 9);
  EXPECT_EQ(grown[999], 0);
}

TEST_F(StreamTest, MemoryStreamOverAnArrayWritesIntoItAndCannotGrow) {
  // The stream works on this very array, without a copy, so the test can watch the writes arrive
  // in it.
  TravikArray* array = Bytes({10, 20, 30, 40});
  System_IO_MemoryStream_o* stream = NewMemory();
  System_IO_MemoryStream_ctor_Buffer(stream, array, nullptr);
  EXPECT_EQ(System_IO_MemoryStream_get_Length(stream, nullptr), 4);
  EXPECT_EQ(System_IO_MemoryStream_get_Position(stream, nullptr), 0);
  System_IO_MemoryStream_Seek(stream, 1, 0, nullptr);
  System_IO_MemoryStream_Write(stream, Bytes({7, 8}), 0, 2, nullptr);
  EXPECT_EQ(Contents(array), (std::vector<uint8_t>{10, 7, 8, 40}));
  // The write covered indexes 1 and 2, so the position is now 3 and the read returns the last
  // byte. That leaves the stream at its end for the next check.
  EXPECT_EQ(System_IO_MemoryStream_ReadByte(stream, nullptr), 40);
  // At position 4 of 4 a write would need a fifth byte, which a caller's array cannot supply.
  EXPECT_EQ(Raised([&] { System_IO_MemoryStream_WriteByte(stream, 1, nullptr); }),
            "System.NotSupportedException: Memory stream is not expandable.");
  EXPECT_EQ(Raised([&] { System_IO_MemoryStream_SetLength(stream, 5, nullptr); }),
            "System.NotSupportedException: Memory stream is not expandable.");
  // Neither refused call may leave a partial change in the array or the length.
  EXPECT_EQ(Contents(array), (std::vector<uint8_t>{10, 7, 8, 40}));
  EXPECT_EQ(System_IO_MemoryStream_get_Length(stream, nullptr), 4);
}

TEST_F(StreamTest, MemoryStreamRefusesBadArgumentsAndTouchesNothing) {
  System_IO_MemoryStream_o* stream = NewMemory();
  System_IO_MemoryStream_ctor(stream, nullptr);
  System_IO_MemoryStream_Write(stream, Bytes({1, 2, 3}), 0, 3, nullptr);
  TravikArray* buffer = Bytes({0, 0, 0});
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* raised;
  };
  // Each call is kept as a lambda and runs only in the loop below, from position 1. The relative
  // seek relies on that: 1 - 4 is before the start. The range case asks for bytes 2 and 3 of a
  // 3-byte array. The huge seek must be refused by its offset alone, before it is added to the
  // length. In the last case the write would end at 2^31, one more than a 32-bit length can hold.
  const Case cases[] = {
      {"null buffer", [&] { System_IO_MemoryStream_Read(stream, nullptr, 0, 1, nullptr); }, "System.ArgumentNullException (buffer)"},
      {"negative offset", [&] { System_IO_MemoryStream_Write(stream, buffer, -1, 1, nullptr); }, "System.ArgumentOutOfRangeException (offset)"},
      {"negative count", [&] { System_IO_MemoryStream_Read(stream, buffer, 0, -1, nullptr); }, "System.ArgumentOutOfRangeException (count)"},
      {"range past the array", [&] { System_IO_MemoryStream_Write(stream, buffer, 2, 2, nullptr); }, "System.ArgumentException: offset and count exceed the buffer"},
      {"before the start", [&] { System_IO_MemoryStream_Seek(stream, -4, 1, nullptr); }, "System.IO.IOException: An attempt was made to move the position before the beginning of the stream."},
      {"unknown origin", [&] { System_IO_MemoryStream_Seek(stream, 0, 3, nullptr); }, "System.ArgumentException: Invalid seek origin. (loc)"},
      {"seek past 32 bits", [&] { System_IO_MemoryStream_Seek(stream, INT64_C(1) << 31, 0, nullptr); }, "System.ArgumentOutOfRangeException (offset)"},
      {"huge seek", [&] { System_IO_MemoryStream_Seek(stream, INT64_MIN, 2, nullptr); }, "System.ArgumentOutOfRangeException (offset)"},
      {"negative position", [&] { System_IO_MemoryStream_set_Position(stream, -1, nullptr); }, "System.ArgumentOutOfRangeException (value)"},
      {"negative length", [&] { System_IO_MemoryStream_SetLength(stream, -1, nullptr); }, "System.ArgumentOutOfRangeException (value)"},
      {"negative capacity", [&] { System_IO_MemoryStream_ctor_Capacity(NewMemory(), -1, nullptr); }, "System.ArgumentOutOfRangeException (capacity)"},
      {"write past 2 GiB", [&] { System_IO_MemoryStream_set_Position(stream, INT32_MAX, nullptr); System_IO_MemoryStream_Write(stream, buffer, 0, 1, nullptr); }, "System.IO.IOException: Stream was too long."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives every case the same start; some calls depend on the position, and the last one moves
    // it.
    System_IO_MemoryStream_set_Position(stream, 1, nullptr);
    EXPECT_EQ(Raised(c.call), c.raised);
    // A refused call must leave the three bytes as they were, and the buffer below must stay zero.
    EXPECT_EQ(Contents(System_IO_MemoryStream_ToArray(stream, nullptr)), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Contents(buffer), (std::vector<uint8_t>{0, 0, 0}));
  }
}

// With newline=None, StringIO turns CR LF and a lone CR into LF, so each line loses at most one
// character here. The leading count tells no lines ("0:") from one empty line ("1:").
const char kLinesPeer[] = R"PY(
import io, sys
for line in sys.stdin:
    text = bytes.fromhex(line.strip()).decode("utf-16-le")
    lines = [l[:-1] if l.endswith("\n") else l for l in io.StringIO(text, newline=None)]
    print(str(len(lines)) + ":" + ",".join(l.encode("utf-16-le").hex() for l in lines))
)PY";

TEST_F(StreamTest, ReadLineSplitsAsUniversalNewlinesDo) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // CR LF is one line end but LF CR is two, so "\n\r" gives two empty lines. A final line end
  // starts no further line: "a\r" is one line. U+2028, U+0085, form feed and the other separators
  // are ordinary characters here. The last text needs its length of 11, because the literal would
  // otherwise end at its NUL.
  const std::u16string texts[] = {
      u"",
      u"one",
      u"one\n",
      u"one\r\ntwo\rthree\nfour",
      u"\r\n\r\n",
      u"\n\r",
      u"\r\r\n\n",
      u"a\r",
      u"trailing\n\n",
      u"caf\u00e9\u2028still one line\u0085too\r\n\u00ff",
      u"tab\tand\fform\vfeed\x1c\x1d\x1e",
      std::u16string(u"nul\0inside\n", 11),
  };
  std::string input;
  std::vector<std::string> ours;
  for (const std::u16string& text : texts) {
    input += Utf16Hex(text) + "\n";
    System_IO_StringReader_o* reader = NewReader(text);
    std::vector<std::string> lines;
    while (TravikString* line = System_IO_StringReader_ReadLine(reader, nullptr)) lines.push_back(Utf16Hex(Chars(line)));
    std::string joined = std::to_string(lines.size()) + ":";
    for (size_t i = 0; i < lines.size(); ++i) joined += (i > 0 ? "," : "") + lines[i];
    ours.push_back(joined);
    // Once ReadLine has returned null, nothing may be left for the other calls to read.
    EXPECT_EQ(System_IO_StringReader_Peek(reader, nullptr), -1);
  }
  std::vector<std::string> theirs;
  ASSERT_TRUE(python_reference::Run(kLinesPeer, input, &theirs));
  ASSERT_EQ(theirs.size(), ours.size());
  // The texts do not depend on each other, so every mismatch is reported rather than only the
  // first.
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << Utf16Hex(texts[i]);
}

TEST_F(StreamTest, StringReaderPeeksReadsAndReadsToTheEnd) {
  System_IO_StringReader_o* reader = NewReader(u"ab\r\ncd\u00e9");
  EXPECT_EQ(System_IO_StringReader_Peek(reader, nullptr), 'a');
  // Returns the same character as the peek before it, which shows that Peek does not consume.
  EXPECT_EQ(System_IO_StringReader_Read(reader, nullptr), 'a');
  // ReadLine goes on after the character already read and takes both CR and LF, so the next peek
  // sees 'c'.
  EXPECT_EQ(Chars(System_IO_StringReader_ReadLine(reader, nullptr)), u"b");
  EXPECT_EQ(System_IO_StringReader_Peek(reader, nullptr), 'c');
  EXPECT_EQ(Chars(System_IO_StringReader_ReadToEnd(reader, nullptr)), u"cd\u00e9");
  // At the end the calls differ: ReadToEnd returns an empty string, Read returns -1 and ReadLine
  // returns null.
  EXPECT_EQ(Chars(System_IO_StringReader_ReadToEnd(reader, nullptr)), u"");
  EXPECT_EQ(System_IO_StringReader_Read(reader, nullptr), -1);
  EXPECT_EQ(System_IO_StringReader_ReadLine(reader, nullptr), nullptr);

  // A CR at the end of what was read by character leaves its LF to start the next line's end.
  System_IO_StringReader_o* split = NewReader(u"x\r\ny");
  EXPECT_EQ(System_IO_StringReader_Read(split, nullptr), 'x');
  EXPECT_EQ(System_IO_StringReader_Read(split, nullptr), '\r');
  // Only "\ny" is left, so the LF ends an empty line and "y" comes with the next call.
  EXPECT_EQ(Chars(System_IO_StringReader_ReadLine(split, nullptr)), u"");
  EXPECT_EQ(Chars(System_IO_StringReader_ReadLine(split, nullptr)), u"y");

  System_IO_StringReader_Close(reader, nullptr);
  const std::string closed = "System.ObjectDisposedException: Cannot read from a closed TextReader.";
  // The reader is already at its end, yet a closed reader must raise instead of reporting the end.
  EXPECT_EQ(Raised([&] { System_IO_StringReader_Peek(reader, nullptr); }), closed);
  EXPECT_EQ(Raised([&] { System_IO_StringReader_Read(reader, nullptr); }), closed);
  EXPECT_EQ(Raised([&] { System_IO_StringReader_ReadLine(reader, nullptr); }), closed);
  EXPECT_EQ(Raised([&] { System_IO_StringReader_ReadToEnd(reader, nullptr); }), closed);
  // NewReader can only pass a real string, so the constructor is called directly here to give it
  // null.
  auto* unmade = reinterpret_cast<System_IO_StringReader_o*>(travik::vm::Object::New(Get("System.IO", "StringReader")));
  EXPECT_EQ(Raised([&] { System_IO_StringReader_ctor(unmade, nullptr, nullptr); }),
            "System.ArgumentNullException (s)");
}

}  // namespace stream_tests
