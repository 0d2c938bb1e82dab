// The converter registry and its 75 conversions, run over a matching reader opened on the stored value as
// the reader runs them, against worked examples and against Python's struct module over random values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Foundation/Containers/CommonStringTable.h"
#include "Runtime/Serialize/TypeConversion.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "SerializeTestSupport.h"

namespace {

// A matching reader opened on one stored field of the given type, whose bytes lie at the start of the
// buffer; what follows them in the buffer is outside the object, so a converter reading more than the
// stored width fails the reader.
struct StoredField {
  // The object size is passed apart from the stored bytes so that a test can end the object inside
  // the value, as with a size of 1 for a two-byte UInt16.
  StoredField(const char* type, const std::vector<uint8_t>& stored, bool swapped, size_t objectSize)
      : bytes(stored), tree(kMemTypeTree) {
    // The padding goes in before the blocks are set up over the buffer, because a later resize
    // could move the bytes. A UInt16 gives a 10-byte buffer, so an over-wide read meets 0x5A bytes
    // and not the end of the memory.
    bytes.resize(stored.size() + 8, 0x5A);
    tree.SetName(tree.Root(), "Base");
    tree.SetType(tree.Root(), type);
    // The node's size comes from the vector, so callers have to pass exactly as many bytes as the
    // type is wide.
    tree.GetNode(tree.Root()).m_ByteSize = static_cast<int32_t>(stored.size());
    blocks = std::make_unique<serialize_test::BufferBlocks>(bytes, 4096);
    const uint32_t flags = swapped ? static_cast<uint32_t>(kTransferSwapEndianess) : 0u;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(objectSize), flags, kMemTempAlloc)
        .InitRead(blocks->Cache(), 0, objectSize);
  }
  // Members are destroyed in reverse order, so the reader goes before the blocks, the tree and the
  // bytes it was opened on. Keep this order when adding a member.
  std::vector<uint8_t> bytes;
  TypeTree tree;
  std::unique_ptr<serialize_test::BufferBlocks> blocks;
  TypeTreeMatchingReader reader;
};

// T has to be trivially copyable, since its memory is copied out in the machine's own byte order.
// On a little-endian machine uint16_t 0x1234 gives 34 12, and 12 34 when reversed, which is how
// the swapped cases get their input.
template <class T>
std::vector<uint8_t> BytesOf(T value, bool reversed = false) {
  std::vector<uint8_t> bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  if (reversed) std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

// Takes two digits per byte, so "0102" gives 1 and 2. A single character left over at the end is
// dropped, and std::stoul throws on a pair it can't parse as a number.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Differs from the 0x5A padding behind the stored value, so padding copied beyond the wanted width
// shows up as a changed byte.
constexpr uint8_t kSentinel = 0xA5;

// The registry is reached through free functions and outlives a test. Clearing it on both sides
// keeps converters added by one test out of the next.
class TypeConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTypeConverters();
    RegisterAllTypeConverters();
  }
  void TearDown() override { ClearTypeConverters(); }

  // Runs the registered conversion; the destination is 16 sentinel bytes, of which the conversion
  // may write only the wanted width.
  std::vector<uint8_t> Convert(const char* stored, const char* wanted, const std::vector<uint8_t>& bytes,
                               bool swapped, size_t wantedWidth) {
    TypeConverter converter = FindTypeConverter(stored, wanted);
    // A fatal assertion can't be used in a function that returns a value. The empty vector
    // returned below makes the caller's comparison fail too, without calling a null pointer.
    EXPECT_NE(converter, nullptr) << stored << " -> " << wanted;
    if (converter == nullptr) return {};
    // The object ends exactly where the stored value does, so reading one byte too many sets the
    // reader's failure flag.
    StoredField field(stored, bytes, swapped, bytes.size());
    uint8_t destination[16];
    std::memset(destination, kSentinel, sizeof(destination));
    // The return value and the reader's flag are checked separately, because a converter returns
    // true even when its read failed.
    EXPECT_TRUE(converter(destination, field.reader));
    EXPECT_FALSE(field.reader.DidFail()) << stored << " -> " << wanted << " read past the stored value";
    // With a wanted width of 4, bytes 4 to 15 must still hold the sentinel. The width may not
    // exceed the 16 bytes of the destination.
    for (size_t i = wantedWidth; i < sizeof(destination); ++i)
      EXPECT_EQ(destination[i], kSentinel) << stored << " -> " << wanted << " wrote byte " << i;
    return std::vector<uint8_t>(destination, destination + wantedWidth);
  }
};

// "SInt64" is missing here but present among the wanted types: it can be converted to, but not
// from. That gives 8 * 9 = 72 integer pairs, and the three float pairs bring the total to 75.
const char* const kIntegerStored[] = {"UInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
const char* const kIntegerWanted[] = {"UInt64", "SInt64", "int",   "unsigned int", "UInt16",
                                      "SInt16", "UInt8",  "SInt8", "bool"};

}  // namespace

// Tries 14 * 14 = 196 ordered pairs, same-type pairs included, so 121 of them must find nothing.
// "SInt32", "UInt32" and "char" are in the list just to show that they have no converters.
TEST_F(TypeConversion, RegistersExactlyTheListedPairs) {
  std::set<std::pair<std::string, std::string>> expected = {{"float", "double"}, {"double", "float"}, {"int", "float"}};
  for (const char* s : kIntegerStored)
    for (const char* w : kIntegerWanted) expected.insert({s, w});
  ASSERT_EQ(expected.size(), 75u);
  const char* const names[] = {"float", "double", "int",  "unsigned int", "UInt64", "SInt64", "UInt16",
                               "SInt16", "UInt8", "SInt8", "bool",        "SInt32", "UInt32", "char"};
  for (const char* s : names)
    for (const char* w : names) {
      // Copies, not the common pointers: the registry orders by characters.
      const std::string storedCopy = s, wantedCopy = w;
      const bool registered = FindTypeConverter(storedCopy.c_str(), wantedCopy.c_str()) != nullptr;
      EXPECT_EQ(registered, expected.count({s, w}) == 1) << s << " -> " << w;
    }
}

TEST_F(TypeConversion, RegisterReplacesAndClearEmpties) {
  auto first = [](void*, TypeTreeMatchingReader&) { return true; };
  auto second = [](void*, TypeTreeMatchingReader&) { return false; };
  // Lambdas without captures convert to plain function pointers, which can be compared. Their
  // different return values keep the two bodies distinct, so even a linker that folds identical
  // functions leaves two addresses.
  TypeConverter a = first, b = second;
  RegisterTypeConverter("Vector2f", "Vector3f", a);
  EXPECT_EQ(FindTypeConverter("Vector2f", "Vector3f"), a);
  RegisterTypeConverter("Vector2f", "Vector3f", b);
  EXPECT_EQ(FindTypeConverter("Vector2f", "Vector3f"), b);
  // A pair is directional: registering one order doesn't register the other.
  EXPECT_EQ(FindTypeConverter("Vector3f", "Vector2f"), nullptr);
  // Kept so that the last check can show that registering again after a clear brings back the same
  // function, and not the replacement.
  const TypeConverter intToFloat = FindTypeConverter("int", "float");
  RegisterTypeConverter("int", "float", a);
  EXPECT_EQ(FindTypeConverter("int", "float"), a);
  EXPECT_NE(intToFloat, a);
  ClearTypeConverters();
  EXPECT_EQ(FindTypeConverter("int", "float"), nullptr);
  EXPECT_EQ(FindTypeConverter("Vector2f", "Vector3f"), nullptr);
  RegisterAllTypeConverters();
  EXPECT_EQ(FindTypeConverter("int", "float"), intToFloat);
}

TEST_F(TypeConversion, WorkedExamples) {
  // The stored type decides how the value is widened. SInt16 -1 is sign-extended and stays -1,
  // while the same bits stored as UInt16 are zero-extended to 65535.
  EXPECT_EQ(Convert("SInt16", "int", BytesOf<int16_t>(-1), false, 4), BytesOf<int32_t>(-1));
  EXPECT_EQ(Convert("UInt16", "int", BytesOf<uint16_t>(65535), false, 4), BytesOf<int32_t>(65535));
  // 300 is 0x12C, and its low byte 0x2C is 44: narrowing wraps and doesn't clamp.
  EXPECT_EQ(Convert("int", "UInt8", BytesOf<int32_t>(300), false, 1), BytesOf<uint8_t>(44));
  // 2^32 has its low 32 bits clear, so the bool test has to look at the full 64 bits before
  // narrowing. The int conversion of the same value keeps the low half and gives 0.
  EXPECT_EQ(Convert("UInt64", "bool", BytesOf<uint64_t>(1ull << 32), false, 1), BytesOf<uint8_t>(1));
  EXPECT_EQ(Convert("UInt64", "int", BytesOf<uint64_t>(1ull << 32), false, 4), BytesOf<int32_t>(0));
  EXPECT_EQ(Convert("SInt8", "UInt16", BytesOf<int8_t>(-2), false, 2), BytesOf<uint16_t>(65534));
  // Big-endian 0x0102 on a little-endian machine arrives swapped.
  EXPECT_EQ(Convert("UInt16", "int", {0x01, 0x02}, true, 4), BytesOf<int32_t>(258));
  // A stored bool is copied as a number, so a byte of 2 stays 2. From another integer type, as
  // with UInt8 below, a nonzero value becomes 1.
  EXPECT_EQ(Convert("bool", "bool", {2}, false, 1), BytesOf<uint8_t>(2));
  EXPECT_EQ(Convert("bool", "int", {2}, false, 4), BytesOf<int32_t>(2));
  EXPECT_EQ(Convert("UInt8", "bool", {2}, false, 1), BytesOf<uint8_t>(1));
  EXPECT_EQ(Convert("SInt8", "bool", {0}, false, 1), BytesOf<uint8_t>(0));
  EXPECT_EQ(Convert("int", "SInt64", BytesOf<int32_t>(-5), false, 8), BytesOf<int64_t>(-5));
  EXPECT_EQ(Convert("unsigned int", "SInt64", BytesOf<uint32_t>(0xFFFFFFFFu), false, 8),
            BytesOf<int64_t>(0xFFFFFFFFll));
  // An 8-byte value is reversed as a whole.
  EXPECT_EQ(Convert("UInt64", "UInt64", BytesOf<uint64_t>(0x0102030405060708ull, true), true, 8),
            BytesOf<uint64_t>(0x0102030405060708ull));

  const float third = 1.0f / 3.0f;
  // Widening is exact, so the expected value is the double of the rounded float and not 1.0 / 3.0
  // computed in double.
  EXPECT_EQ(Convert("float", "double", BytesOf(third), false, 8), BytesOf(static_cast<double>(third)));
  EXPECT_EQ(Convert("float", "double", BytesOf(third, true), true, 8), BytesOf(static_cast<double>(third)));
  EXPECT_EQ(Convert("double", "float", BytesOf(0.1), false, 4), BytesOf(0.1f));
  EXPECT_EQ(Convert("double", "float", BytesOf(1e300), false, 4), BytesOf(INFINITY));
  // 16777217 is 2^24 + 1, one bit more than a float's significand holds. The tie rounds to the
  // even neighbour, 16777216.
  EXPECT_EQ(Convert("int", "float", BytesOf<int32_t>(16777217), false, 4), BytesOf(16777216.0f));
  EXPECT_EQ(Convert("int", "float", BytesOf<int32_t>(-7, true), true, 4), BytesOf(-7.0f));
}

// Lookup goes by the exact spelling, so "SInt32" isn't taken as "int". A null name finds nothing
// and doesn't crash.
TEST_F(TypeConversion, UnregisteredPairsFindNothing) {
  EXPECT_EQ(FindTypeConverter("float", "int"), nullptr);
  EXPECT_EQ(FindTypeConverter("SInt32", "int"), nullptr);
  EXPECT_EQ(FindTypeConverter("UInt32", "unsigned int"), nullptr);
  EXPECT_EQ(FindTypeConverter("SInt64", "int"), nullptr);
  EXPECT_EQ(FindTypeConverter("double", "int"), nullptr);
  EXPECT_EQ(FindTypeConverter(nullptr, "int"), nullptr);
}

// A stored value cut off by the end of its object reads as zero and fails the reader.
TEST_F(TypeConversion, StoredValuePastTheObjectReadsAsZeroAndFails) {
  // Both bytes of the value are in the buffer, but the object is one byte long. The zero therefore
  // comes from the object's limit and not from a lack of data.
  StoredField field("UInt16", BytesOf<uint16_t>(0x1234), false, 1);
  // Starts nonzero to prove that the converter wrote the zero.
  int32_t destination = 77;
  // The converter still returns true here, so a caller that needs to know about a cut-off value
  // has to ask the reader.
  ASSERT_TRUE(FindTypeConverter("UInt16", "int")(&destination, field.reader));
  EXPECT_EQ(destination, 0);
  EXPECT_TRUE(field.reader.DidFail());
}

// Python packs a random stored value with struct in the file's byte order and computes the wanted
// bytes from the rules: integers are taken modulo 2^(8 * wanted width) and read back with the wanted
// signedness; "bool" wanted is value != 0 unless the stored type is "bool"; floats go through struct's
// own single/double packing.
TEST_F(TypeConversion, MatchesIndependentPythonOverRandomValues) {
  ASSERT_TRUE(python_reference::InterpreterAvailable());
  // Prints stored type, wanted type, swapped, stored hex and wanted hex per line. A stored int of
  // -1 wanted as UInt16 gives int|UInt16|0|ffffffff|ffff. Packing with the upper-case format keeps
  // the raw bits, and unpacking with the real one applies the sign. The seed is fixed, so a
  // failing line comes back on the next run. Doubles past 3.4e38 are left out because struct
  // refuses to pack them as single, and NaNs because their bits need not survive a conversion.
  static const char kScript[] = R"PY(
import random, struct, sys
native = "<" if sys.byteorder == "little" else ">"
other = ">" if native == "<" else "<"
INTS = {"UInt64": ("Q", 8, False), "SInt64": ("q", 8, True), "int": ("i", 4, True),
        "unsigned int": ("I", 4, False), "UInt16": ("H", 2, False), "SInt16": ("h", 2, True),
        "UInt8": ("B", 1, False), "SInt8": ("b", 1, True), "bool": ("B", 1, False)}
STORED = ["UInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"]
WANTED = ["UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"]
rng = random.Random(20261216)

def int_values(width):
    bits = 8 * width
    edge = [0, 1, 2, (1 << bits) - 1, 1 << (bits - 1), (1 << (bits - 1)) - 1, 0x100, 0x10000, 1 << 32]
    vals = [v & ((1 << bits) - 1) for v in edge]
    vals += [rng.getrandbits(bits) for _ in range(40)]
    vals += [rng.getrandbits(rng.randint(1, bits)) for _ in range(20)]
    return vals

for s in STORED:
    fmt, width, signed = INTS[s]
    for raw in int_values(width):
        for swapped, order in ((0, native), (1, other)):
            stored = struct.pack(order + fmt.upper(), raw).hex()
            value = struct.unpack(order + fmt, bytes.fromhex(stored))[0]
            for w in WANTED:
                wfmt, wwidth, wsigned = INTS[w]
                if w == "bool":
                    result = value if s == "bool" else (1 if value != 0 else 0)
                else:
                    result = value % (1 << (8 * wwidth))
                    if wsigned and result >= 1 << (8 * wwidth - 1):
                        result -= 1 << (8 * wwidth)
                print(s, w, swapped, stored, struct.pack(native + wfmt, result).hex(), sep="|")

def finite_doubles(n):
    out = [0.0, -0.0, 0.1, 1.0 / 3.0, 3.4e38, -3.4e38, 1e-40, 5e-324, 1e-46]
    while len(out) < n:
        x = struct.unpack("<d", rng.getrandbits(64).to_bytes(8, "little"))[0]
        if x == x and abs(x) < 3.4e38:
            out.append(x)
        out.append(rng.uniform(-1e6, 1e6))
    return out

for x in finite_doubles(80):
    for swapped, order in ((0, native), (1, other)):
        print("double", "float", swapped, struct.pack(order + "d", x).hex(), struct.pack(native + "f", x).hex(), sep="|")
for i in range(80):
    bits = rng.getrandbits(32)
    f = struct.unpack("<f", bits.to_bytes(4, "little"))[0]
    if f != f:
        continue
    for swapped, order in ((0, native), (1, other)):
        print("float", "double", swapped, struct.pack(order + "f", f).hex(), struct.pack(native + "d", f).hex(), sep="|")
for v in [0, 1, -1, 16777217, -16777217, 2**31 - 1, -2**31, 2**24 + 3] + [rng.randint(-2**31, 2**31 - 1) for _ in range(80)]:
    for swapped, order in ((0, native), (1, other)):
        print("int", "float", swapped, struct.pack(order + "i", v).hex(), struct.pack(native + "f", float(v)).hex(), sep="|")
)PY";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kScript, "", &lines));
  // The integer part alone prints 8 * 69 * 2 * 9 = 9936 lines. This keeps empty or badly truncated
  // output from passing the loop below unnoticed.
  ASSERT_GT(lines.size(), 1000u);
  std::set<std::pair<std::string, std::string>> pairsSeen;
  for (const std::string& line : lines) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    // The separator can't be a space, because "unsigned int" contains one.
    for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 5u) << line;
    const std::vector<uint8_t> stored = FromHex(fields[3]);
    const std::vector<uint8_t> wanted = FromHex(fields[4]);
    // The wanted width follows from the hex text: "ffff" makes it 2, and Convert then guards the
    // other 14 bytes.
    const std::vector<uint8_t> got =
        Convert(fields[0].c_str(), fields[1].c_str(), stored, fields[2] == "1", wanted.size());
    ASSERT_EQ(got, wanted) << line;
    pairsSeen.insert({fields[0], fields[1]});
  }
  // Shows that the script reached the full set of registered pairs, since a pair without a
  // converter would have stopped the loop.
  EXPECT_EQ(pairsSeen.size(), 75u);
}
