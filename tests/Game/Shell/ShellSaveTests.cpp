// The shell's text cipher, seeded generator, property-list format, typed accessors and save manager on the
// program's own class library, checked against Python's plistlib and the cryptography package's AES.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "TravikApi.h"
#include "vm/CoreClassTable.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/Runtime.h"

namespace shell_save_test {
namespace {

using namespace shell_test;
using travik::vm::g_CoreClasses;

std::string ExceptionName(const std::function<void()>& body) {
  try {
    body();
  } catch (const TravikExceptionWrapper& raised) {
    return raised.exception->klass->name;
  }
  return "<none>";
}

// The length comes from the array and not from a terminator, since cipher bytes may contain zeros
// that would cut a C string short. The array is dereferenced at once, so a null result must be
// ruled out before calling.
std::string Bytes(TravikArray* bytes) { return std::string(static_cast<const char*>(TravikArrayElements(bytes)), bytes->length); }

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// An empty string gives an array of length zero, not a null pointer. The cipher test relies on
// that difference to try "no bytes" and "no array" as two separate inputs.
TravikArray* ByteArray(const std::string& data) {
  TravikArray* array = travik_array_new(g_CoreClasses.byteClass, static_cast<int32_t>(data.size()));
  std::memcpy(TravikArrayElements(array), data.data(), data.size());
  return array;
}

// ---------------------------------------------------------------------------------------------------
// The cipher.

constexpr const char* kKey16 = "0123456789abcdef";

TEST(ShellCipher, EncryptingTwiceGivesDifferentBytesThatThePeerDecipherWithCheckedPadding) {
  ShellWorld world;
  // 0, 15, 16 and 17 bytes: no partial block, a full one of padding, one byte short of a block, one over.
  for (const std::string& text : {std::string(), std::string(15, 'a'), std::string(16, 'b'), std::string("h\xc3\xa9llo w\xc3\xb6rld!!")}) {
    // The same text is enciphered twice under the same key, so any difference between the two
    // results has to come from the cipher call itself and not from its input.
    TravikArray* first = Game_Shell_XmlHelper_Encrypt(nullptr, Text(text), Text(kKey16), nullptr);
    TravikArray* second = Game_Shell_XmlHelper_Encrypt(nullptr, Text(text), Text(kKey16), nullptr);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Padding adds at least one byte, so the length is the next multiple of 16 above the text's
    // own: 0 and 15 bytes both give (0 + 1) * 16 = 16, while 16 bytes give (1 + 1) * 16 = 32.
    EXPECT_EQ((text.size() / 16 + 1) * 16, first->length) << text;
    EXPECT_EQ(Utf8(Game_Shell_XmlHelper_Decrypt(nullptr, first, Text(kKey16), nullptr)), text);
    EXPECT_EQ(Utf8(Game_Shell_XmlHelper_Decrypt(nullptr, second, Text(kKey16), nullptr)), text);
    // The filler is random: with one byte of padding (15 bytes) there is none, and the blocks agree.
    if (text.size() % 16 != 15) {
      EXPECT_NE(Bytes(first), Bytes(second)) << text;
    }
    const std::string path = world.Folder() / "cipher.bin";
    // The cipher bytes reach the peer through a file because it is given a path to read. An
    // assertion stops the test here if writing fails; otherwise the peer would be judged on stale
    // or absent data.
    ASSERT_TRUE(WriteWholeFile(path, Bytes(first)));
    int status = 0;
    // The peer deciphers with its own AES and checks the padding's length byte and block count.
    const std::string plain = RunPeer({"decipher", path, kKey16}, &status);
    EXPECT_EQ(0, status) << text;
    EXPECT_EQ(text, plain);
  }
}

TEST(ShellCipher, AKeyOfAnotherLengthOrDamagedBytesGiveNull) {
  ShellWorld world;
  struct Case {
    const char* key;
    bool works;
  };
  // The accepted keys are 16, 24 and 32 bytes long, the three AES key sizes. The refused ones lie
  // between or below those sizes, so a key that was silently padded or cut to fit would be
  // noticed.
  const Case cases[] = {
      {"0123456789abcdef0123", false},  // 20 bytes
      {"0123456789abcde", false},
      {"", false},
      // Eight letters, sixteen bytes in UTF-8: the byte length counts.
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", true},
      {"0123456789abcdef01234567", true},
      {"0123456789abcdef0123456789abcdef", true},
  };
  for (const Case& c : cases) {
    TravikArray* bytes = Game_Shell_XmlHelper_Encrypt(nullptr, Text("payload"), Text(c.key), nullptr);
    EXPECT_EQ(c.works, bytes != nullptr) << c.key;
    // This sample is made with a good key, because a refused key yields no cipher bytes to
    // decipher. When Decrypt then returns null for the refused key, the cause is the key and not
    // the data.
    TravikArray* sample = Game_Shell_XmlHelper_Encrypt(nullptr, Text("payload"), Text(kKey16), nullptr);
    if (!c.works) {
      EXPECT_EQ(nullptr, Game_Shell_XmlHelper_Decrypt(nullptr, sample, Text(c.key), nullptr)) << c.key;
    }
  }
  // "payload" is 7 bytes, so its cipher text is a single block of 16 bytes. The damaged variants
  // below therefore have 0, 15 and 17 bytes, none of them a positive whole number of blocks.
  TravikArray* good = Game_Shell_XmlHelper_Encrypt(nullptr, Text("payload"), Text(kKey16), nullptr);
  for (const std::string& damaged : {std::string(), Bytes(good).substr(0, 15), Bytes(good) + "x"})
    EXPECT_EQ(nullptr, Game_Shell_XmlHelper_Decrypt(nullptr, ByteArray(damaged), Text(kKey16), nullptr)) << damaged.size();
  // A null input, in either direction, is answered with null and not with an exception, the same
  // answer as for a bad key or damaged bytes. A caller needs only one check.
  EXPECT_EQ(nullptr, Game_Shell_XmlHelper_Decrypt(nullptr, nullptr, Text(kKey16), nullptr));
  EXPECT_EQ(nullptr, Game_Shell_XmlHelper_Encrypt(nullptr, nullptr, Text(kKey16), nullptr));
}

TEST(ShellCipher, Base64OfTheAsciiBytes) {
  ShellWorld world;
  EXPECT_EQ("aGVsbG8=", Utf8(Game_Shell_XmlHelper_ToBase64(nullptr, Text("hello"), nullptr)));
  // Outside ASCII becomes the replacement character '?'.
  EXPECT_EQ("aD9sbG8=", Utf8(Game_Shell_XmlHelper_ToBase64(nullptr, Text("h\xc3\xa9llo"), nullptr)));
  EXPECT_EQ("hello", Utf8(Game_Shell_XmlHelper_FromBase64(nullptr, Text("aGVsbG8="), nullptr)));
  // The asterisk is outside the Base64 alphabet. Unlike the cipher calls above, which report bad
  // input as null, this conversion raises, so its callers have to be ready for an exception.
  EXPECT_EQ("FormatException", ExceptionName([] { Game_Shell_XmlHelper_FromBase64(nullptr, Text("a*b"), nullptr); }));
}

// ---------------------------------------------------------------------------------------------------
// The seeded generator.

Game_Shell_SeededRandom_o* NewGenerator(int64_t seed) {
  // Allocation and construction are separate steps here: the object is created first, then its
  // constructor is called by hand, and only then is the seed set, so that it replaces whatever the
  // constructor put there.
  auto* generator = reinterpret_cast<Game_Shell_SeededRandom_o*>(travik::vm::Object::New(GameClass("Game.Shell", "SeededRandom")));
  Game_Shell_SeededRandom_ctor(generator, nullptr);
  Game_Shell_SeededRandom_SetSeed(generator, seed, nullptr);
  return generator;
}

TEST(ShellSeededRandom, TheSequenceFromSeedZeroAndItsDerivedDraws) {
  ShellWorld world;
  Game_Shell_SeededRandom_o* generator = NewGenerator(0);
  // One step computes 0 * 214013 + 2531011 = 2531011, and the draw is that state shifted right by
  // 16 bits and cut to 15 bits: 2531011 >> 16 = 38. The second step reaches 541671788154, which
  // gives 7719 in the same way.
  EXPECT_EQ(38, Game_Shell_SeededRandom_Next(generator, nullptr));
  // The field holds the whole state after the step, not the 15 bits handed out. Feeding the drawn
  // number back in as the state would give a different sequence.
  EXPECT_EQ(2531011, generator->seed);
  EXPECT_EQ(7719, Game_Shell_SeededRandom_Next(generator, nullptr));
  // A peer of the recurrence in plain 64-bit arithmetic, wrapping as the signed product does.
  uint64_t seed = 0;
  // The state is unsigned because signed overflow is undefined in C++, while unsigned arithmetic
  // wraps modulo 2^64. It is viewed as signed only for the shift, and the mask then leaves a draw
  // between 0 and 32767.
  auto next = [&seed] {
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((static_cast<int64_t>(seed) >> 16) & 0x7fff);
  };
  // Two steps bring the peer level with the two draws already taken from the generator above. From
  // here on both must advance together, or the comparisons in the loop are off by one.
  next();
  next();
  const int64_t before = generator->seed;
  // A range with equal ends has just one possible result, yet it still consumes a draw, as the
  // changed seed shows. The peer takes a matching step afterwards. Skipping the draw as an
  // optimisation would shift the sequence that follows.
  EXPECT_EQ(5, Game_Shell_SeededRandom_Range(generator, 5, 5, nullptr));
  EXPECT_NE(before, generator->seed);
  next();
  for (int i = 0; i < 2000; ++i) {
    const int32_t expected = next();
    const float real = Game_Shell_SeededRandom_RangeFloat(generator, 0.0f, 1.0f, nullptr);
    // The draw is reduced modulo 10001, not 10000, so both ends of the interval can occur. A draw
    // of 7719 gives 0.7719, and the largest draw, 32767, leaves 2764 and gives 0.2764.
    EXPECT_FLOAT_EQ(static_cast<float>((expected % 10001) * 0.0001), real);
    const double steps = real * 10000.0;
    // Multiplied by 10000, the result must be nearly whole, which shows the values lie on a grid
    // of 0.0001. The tolerance covers the rounding of a float, which near 1 amounts to a few
    // ten-thousandths after the multiplication.
    EXPECT_NEAR(std::round(steps), steps, 1e-3);
    EXPECT_GE(real, 0.0f);
    EXPECT_LE(real, 1.0f);
  }
  // This generator starts from a negative state, to check that the limits also hold from there: 0
  // fails and 101 succeeds on each of the 1000 rounds, and the integer range stays within -3 and
  // 3, both ends allowed.
  Game_Shell_SeededRandom_o* far = NewGenerator(-1);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_FALSE(Game_Shell_SeededRandom_Chance(far, 0, nullptr));
    EXPECT_TRUE(Game_Shell_SeededRandom_Chance(far, 101, nullptr));
    const int32_t value = Game_Shell_SeededRandom_Range(far, -3, 3, nullptr);
    EXPECT_GE(value, -3);
    EXPECT_LE(value, 3);
  }
  Game_Shell_SeededRandom_o* bits = NewGenerator(0);
  // The boolean is the lowest bit of the first draw. From seed 0 that draw is 38, an even number,
  // so false is expected.
  EXPECT_EQ(((2531011 >> 16) & 1) != 0, Game_Shell_SeededRandom_NextBool(bits, nullptr));
  // Two calls must return the same object. A new generator for each call would restart the
  // sequence for its users.
  EXPECT_EQ(Game_Shell_SeededRandom_get_Shared(nullptr, nullptr), Game_Shell_SeededRandom_get_Shared(nullptr, nullptr));
}

// ---------------------------------------------------------------------------------------------------
// The property-list format.

TravikObject* Box(TravikClass* klass, const void* value) { return travik::vm::Object::Box(klass, value); }
TravikObject* Int(int32_t value) { return Box(g_CoreClasses.int32Class, &value); }
// Writes through the dictionary's own indexer and so bypasses the typed setters. That lets a test
// store any boxed type, or even a null value, and an existing key is overwritten instead of
// raising.
void Put(Dict* dictionary, const char* key, TravikObject* value) {
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
      reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(dictionary), reinterpret_cast<TravikObject*>(Text(key)),
      value, nullptr);
}
// Reads go through the store's own lookup instead of the dictionary's indexer, so a test sees an
// entry the way the typed accessors would find it.
TravikObject* Get(Dict* dictionary, const char* key) { return Game_Shell_PlistStore_GetValue(nullptr, dictionary, Text(key), nullptr); }
int32_t Count(Dict* dictionary) {
  return System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(
      reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(dictionary), nullptr);
}
System_Collections_ArrayList_o* NewList() {
  auto* list = reinterpret_cast<System_Collections_ArrayList_o*>(travik::vm::Object::New(travik_class_from_name(
      travik_get_corlib(), "System.Collections", "ArrayList")));
  System_Collections_ArrayList_ctor(list, nullptr);
  return list;
}

// Builds 13 entries, one or more for each kind of value the format handles, or 12 without the
// long. The long does not fit in 32 bits and makes a read fail, so the round-trip test leaves it
// out while the writing test keeps it.
Dict* EveryKind(bool withLong) {
  Dict* d = NewDictionary();
  Put(d, "text", reinterpret_cast<TravikObject*>(Text("h\xc3\xa9llo <&> \"q\"")));
  Put(d, "int", Int(42));
  const int16_t shortValue = -7;
  Put(d, "short", Box(g_CoreClasses.int16Class, &shortValue));
  const int64_t longValue = 123456789012;
  if (withLong) Put(d, "long", Box(g_CoreClasses.int64Class, &longValue));
  const float single = 1.5f;
  Put(d, "single", Box(g_CoreClasses.singleClass, &single));
  const double tenth = 0.1;
  Put(d, "double", Box(g_CoreClasses.doubleClass, &tenth));
  System_Decimal_t decimal;
  System_Decimal_ctor_Int32(&decimal, 7, nullptr);
  Put(d, "decimal", Box(travik_class_from_name(travik_get_corlib(), "System", "Decimal"), &decimal));
  System_DateTime_t date;
  System_DateTime_ctor_Parts(&date, 2026, 5, 4, 3, 2, 1, 1, nullptr);
  Game_Shell_PlistStore_SetDateTime(nullptr, d, Text("date"), date, nullptr);
  Game_Shell_PlistStore_SetBool(nullptr, d, Text("yes"), true, nullptr);
  Game_Shell_PlistStore_SetBool(nullptr, d, Text("no"), false, nullptr);
  Dict* nested = NewDictionary();
  Put(nested, "inner", Int(1));
  Put(d, "nested", reinterpret_cast<TravikObject*>(nested));
  // The list mixes a number, a text and a dictionary, so the writer has to pick the element for
  // each item by itself and cannot settle on one kind for the whole array.
  System_Collections_ArrayList_o* list = NewList();
  System_Collections_ArrayList_Add(list, Int(1), nullptr);
  System_Collections_ArrayList_Add(list, reinterpret_cast<TravikObject*>(Text("two")), nullptr);
  Dict* third = NewDictionary();
  Put(third, "three", Int(3));
  System_Collections_ArrayList_Add(list, reinterpret_cast<TravikObject*>(third), nullptr);
  Put(d, "list", reinterpret_cast<TravikObject*>(list));
  Put(d, "empty", reinterpret_cast<TravikObject*>(NewDictionary()));
  return d;
}

// Keys are in alphabetical order, not in the order EveryKind adds them, so the comparison does not
// depend on how the dictionary enumerates. Reals and dates are wrapped in small objects, which
// keeps 7.0 apart from an integer 7 and a date apart from a plain text.
const char* const kEveryKindJson =
    "{\"date\": {\"date\": \"2026-05-04T03:02:01\"}, \"decimal\": {\"real\": 7.0}, \"double\": {\"real\": 0.1}, \"empty\": {}, "
    "\"int\": 42, \"list\": [1, \"two\", {\"three\": 3}], \"long\": 123456789012, \"nested\": {\"inner\": 1}, \"no\": false, "
    "\"short\": -7, \"single\": {\"real\": 1.5}, \"text\": \"h\\u00e9llo <&> \\\"q\\\"\", \"yes\": true}";

TEST(ShellPlistFormat, EveryKindIsWrittenAsThePeerReadsItPlainAndEnciphered) {
  ShellWorld world;
  // The first pass has no key and writes plain XML; the second enciphers. Both use the same path,
  // so the second write also has to replace an existing file completely.
  for (const char* key : {static_cast<const char*>(nullptr), kKey16}) {
    const std::string path = world.Folder() / "kinds.plist";
    ASSERT_TRUE(Game_Shell_PlistStore_Write(nullptr, EveryKind(true), Text(path), key != nullptr ? Text(key) : nullptr, nullptr));
    int status = 0;
    std::vector<std::string> arguments = {"decode", path};
    if (key != nullptr) arguments.push_back(key);
    EXPECT_EQ(kEveryKindJson, RunPeer(arguments, &status));
    EXPECT_EQ(0, status);
    // Only the plain pass can be examined as text, because with a key the file holds cipher bytes.
    if (key == nullptr) {
      const std::string text = ReadWholeFile(path);
      // Compact, without a byte-order mark, with a declaration and the document type first.
      EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE plist PUBLIC")) << text;
      EXPECT_EQ(std::string::npos, text.find('\n'));
    }
  }
}

TEST(ShellPlistFormat, WhatItWritesReadsBackWithTheFormatsLosses) {
  ShellWorld world;
  const std::string path = world.Folder() / "back.plist";
  ASSERT_TRUE(Game_Shell_PlistStore_Write(nullptr, EveryKind(false), Text(path), Text(kKey16), nullptr));
  Dict* back = NewDictionary();
  ASSERT_TRUE(Game_Shell_PlistStore_Read(nullptr, back, Text(path), Text(kKey16), nullptr));
  EXPECT_EQ(12, Count(back));
  // The entry was stored as "text" and is asked for as "TEXT": key lookup ignores case after a
  // read as well.
  EXPECT_EQ("h\xc3\xa9llo <&> \"q\"", Utf8(Game_Shell_PlistStore_GetString(nullptr, back, Text("TEXT"), nullptr, nullptr)));
  // The format has a single integer element, so the width is lost on the way: a 16-bit value
  // returns as a 32-bit one. Code that unboxes a value after loading must expect the wider type.
  EXPECT_EQ(g_CoreClasses.int32Class, Get(back, "short")->klass);
  // Every real comes back single: 0.1 as the float nearest to it.
  TravikObject* tenth = Get(back, "double");
  ASSERT_EQ(g_CoreClasses.singleClass, tenth->klass);
  EXPECT_EQ(0.1f, *static_cast<float*>(travik::vm::Object::Unbox(tenth)));
  System_DateTime_t date = Game_Shell_PlistStore_GetDateTime(nullptr, back, Text("date"), System_DateTime_t{}, nullptr);
  // Both sides are compared as universal time, so the check holds whatever time zone the machine
  // is set to and whichever kind of time the reader returns.
  System_DateTime_t universal = System_DateTime_ToUniversalTime(&date, nullptr);
  System_DateTime_t expected;
  System_DateTime_ctor_Parts(&expected, 2026, 5, 4, 3, 2, 1, 1, nullptr);
  EXPECT_EQ(expected.ticks, universal.ticks);
  EXPECT_TRUE(Game_Shell_PlistStore_GetBool(nullptr, back, Text("yes"), false, nullptr));
  EXPECT_FALSE(Game_Shell_PlistStore_GetBool(nullptr, back, Text("no"), true, nullptr));
  auto* list = reinterpret_cast<System_Collections_ArrayList_o*>(Get(back, "list"));
  ASSERT_EQ(3, list->_size);
  EXPECT_EQ(0, Count(reinterpret_cast<Dict*>(Get(back, "empty"))));
  EXPECT_EQ(1, Game_Shell_PlistStore_GetInt(nullptr, back, Text("nested/inner"), -1, nullptr));

  // A 64-bit integer outside the 32-bit range is written, and fails the read.
  ASSERT_TRUE(Game_Shell_PlistStore_Write(nullptr, EveryKind(true), Text(path), Text(kKey16), nullptr));
  EXPECT_FALSE(Game_Shell_PlistStore_Read(nullptr, back, Text(path), Text(kKey16), nullptr));
  // The wrong key, a missing file and an empty one fail as well.
  EXPECT_FALSE(Game_Shell_PlistStore_Read(nullptr, back, Text(path), Text("fedcba9876543210"), nullptr));
  EXPECT_FALSE(Game_Shell_PlistStore_Read(nullptr, back, Text(world.Folder() / "absent"), Text(kKey16), nullptr));
  ASSERT_TRUE(WriteWholeFile(world.Folder() / "empty", ""));
  EXPECT_FALSE(Game_Shell_PlistStore_Read(nullptr, back, Text(world.Folder() / "empty"), Text(kKey16), nullptr));
  // The dictionary held 12 entries after the successful read. After the last failed one it is
  // empty, so a caller does not mistake entries from an earlier load for the content of the file
  // that failed.
  EXPECT_EQ(0, Count(back));
}

// The wrapper has no document type and puts line breaks around the dict. The reader must therefore
// accept a list without that declaration and step over white space between elements.
std::string Wrap(const std::string& dict) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + dict + "\n</plist>\n";
}

TEST(ShellPlistFormat, TheReaderOnDocumentsOfEveryShape) {
  ShellWorld world;
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    // The check also runs when parsing is expected to fail, to pin down what is left behind. After
    // a misplaced value the earlier pair "a" is still present, so false does not by itself mean an
    // empty dictionary.
    std::function<void(Dict*)> check;
    // A piece of text the log must contain. Null means that the log is not examined for the case,
    // not that it has to be empty.
    const char* logged;
  };
  // The fallback of -1 appears in none of the documents that use this helper, so a missing key
  // cannot pass for a stored number.
  auto intOf = [](Dict* d, const char* key) { return Game_Shell_PlistStore_GetInt(nullptr, d, Text(key), -1, nullptr); };
  const std::vector<Case> cases = {
      {"empty dict", Wrap("<dict/>"), true, [](Dict* d) { EXPECT_EQ(0, Count(d)); }, nullptr},
      {"odd child ignored", Wrap("<dict><key>a</key><integer>1</integer><key>b</key></dict>"), true,
       [&](Dict* d) {
         // The dict has three children. The first two form the pair a = 1, and the last key has no
         // value to go with it, so it is dropped without failing the parse.
         EXPECT_EQ(1, Count(d));
         EXPECT_EQ(1, intOf(d, "a"));
       },
       nullptr},
      {"indented by hand",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//x//y//EN\" \"none.dtd\">\n<plist version=\"1.0\">\n  <dict>\n    "
       "<key>a</key>\n    <integer> 12 </integer>\n    <key>b</key>\n    <string>x y</string>\n  </dict>\n</plist>\n",
       true,
       [&](Dict* d) {
         // The element's text is " 12 " with blanks on both sides, and it still reads as 12.
         EXPECT_EQ(12, intOf(d, "a"));
         EXPECT_EQ("x y", Utf8(Game_Shell_PlistStore_GetString(nullptr, d, Text("b"), nullptr, nullptr)));
       },
       nullptr},
      {"comment between key and value", Wrap("<dict><key>a</key><!-- note --><integer>1</integer></dict>"), false, nullptr,
       "unknown value element"},
      {"another root", "<plist2><dict/></plist2>", false, [](Dict* d) { EXPECT_EQ(0, Count(d)); }, "no plist root"},
      {"no dict first", Wrap("<array/>"), false, [](Dict* d) { EXPECT_EQ(0, Count(d)); }, "holds no dict first"},
      {"a value where a key belongs", Wrap("<dict><key>a</key><integer>1</integer><string>k</string><integer>2</integer></dict>"),
       false, [&](Dict* d) { EXPECT_EQ(1, intOf(d, "a")); }, "is not a key element"},
      {"integer beyond 32 bits", Wrap("<dict><key>a</key><integer>4294967296</integer></dict>"), false, nullptr, nullptr},
      {"real that is no number", Wrap("<dict><key>a</key><real>one</real></dict>"), false, nullptr, nullptr},
      {"real with group separators", Wrap("<dict><key>a</key><real>1,234.5</real></dict>"), true,
       [](Dict* d) { EXPECT_EQ(1234.5, Game_Shell_PlistStore_GetDouble(nullptr, d, Text("a"), 0, nullptr)); }, nullptr},
      {"booleans ignore their content", Wrap("<dict><key>a</key><true>no</true><key>b</key><false>yes</false></dict>"), true,
       [](Dict* d) {
         EXPECT_TRUE(Game_Shell_PlistStore_GetBool(nullptr, d, Text("a"), false, nullptr));
         EXPECT_FALSE(Game_Shell_PlistStore_GetBool(nullptr, d, Text("b"), true, nullptr));
       },
       nullptr},
      {"an element of no kind", Wrap("<dict><key>a</key><data>AA==</data></dict>"), false, nullptr, "unknown value element"},
      {"malformed text", "<plist><dict><key>a</key>", false, nullptr, nullptr},
      {"an external entity is never fetched",
       "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]><plist><dict><key>a</key>"
       "<string>&secret;</string></dict></plist>",
       false, [](Dict* d) { EXPECT_EQ(0, Count(d)); }, nullptr},
      {"repeated keys merge",
       Wrap("<dict><key>d</key><dict><key>x</key><integer>1</integer></dict><key>D</key><dict><key>y</key><integer>2</integer></dict>"
            "<key>l</key><array><integer>1</integer></array><key>L</key><array><integer>2</integer><string>s</string></array>"
            "<key>s</key><integer>1</integer><key>S</key><integer>5</integer>"
            "<key>k</key><integer>1</integer><key>k</key><string>t</string></dict>"),
       true,
       [&](Dict* d) {
         // Ten keys in the document, counting the nested ones, end up as four entries: "d" and "D"
         // merge into one dictionary with x and y, "l" and "L" join into a list of 1 + 2 = 3
         // items, the later "S" replaces "s", and "k" changes from a number to a text.
         EXPECT_EQ(4, Count(d));
         EXPECT_EQ(1, intOf(d, "d/x"));
         EXPECT_EQ(2, intOf(d, "d/y"));
         auto* list = reinterpret_cast<System_Collections_ArrayList_o*>(Get(d, "l"));
         ASSERT_NE(nullptr, list);
         EXPECT_EQ(3, list->_size);
         EXPECT_EQ(5, intOf(d, "s"));
         EXPECT_EQ("t", Utf8(Game_Shell_PlistStore_GetString(nullptr, d, Text("k"), nullptr, nullptr)));
       },
       "changes its kind, the later value t replaces 1 under key k"},
  };
  for (const Case& c : cases) {
    // Each case gets its own capture and its own dictionary. Shared ones would let a message or an
    // entry from an earlier document satisfy a later check.
    LogCapture log;
    Dict* d = NewDictionary();
    EXPECT_EQ(c.ok, Game_Shell_PlistStore_ParseXmlText(nullptr, d, Text(c.text), nullptr)) << c.name;
    // A case without a check holds an empty function object, and calling that would throw, hence
    // the test first.
    if (c.check) c.check(d);
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.Contains(c.logged)) << c.name << ": " << log.All();
    }
  }
}

TEST(ShellPlistFormat, TypedAccessorsConvertAsTheGeneralConversionsDo) {
  ShellWorld world;
  Dict* d = NewDictionary();
  Put(d, "text", reinterpret_cast<TravikObject*>(Text("TRUE")));
  Put(d, "word", reinterpret_cast<TravikObject*>(Text("yes")));
  Put(d, "twelve", reinterpret_cast<TravikObject*>(Text("12")));
  Put(d, "two", Int(2));
  Put(d, "zero", Int(0));
  for (auto [key, value] : {std::pair<const char*, float>{"half", 2.5f}, {"threeHalves", 3.5f}, {"minusHalf", -0.5f}})
    Put(d, key, Box(g_CoreClasses.singleClass, &value));
  Game_Shell_PlistStore_SetDateTime(nullptr, d, Text("when"), System_DateTime_get_Now(nullptr, nullptr), nullptr);
  Dict* inner = NewDictionary();
  Put(inner, "b", Int(5));
  Put(d, "a", reinterpret_cast<TravikObject*>(inner));
  Put(d, "n", Int(3));
  Put(d, "c", Int(9));

  EXPECT_TRUE(Game_Shell_PlistStore_GetBool(nullptr, d, Text("text"), false, nullptr));
  // The text "yes" is not recognised as true and reads as false, although the fallback passed here
  // is true. The fallback applies to an absent key, as the "absent" line below shows, and not to a
  // text that fails to convert.
  EXPECT_FALSE(Game_Shell_PlistStore_GetBool(nullptr, d, Text("word"), true, nullptr));
  EXPECT_TRUE(Game_Shell_PlistStore_GetBool(nullptr, d, Text("two"), false, nullptr));
  EXPECT_FALSE(Game_Shell_PlistStore_GetBool(nullptr, d, Text("zero"), true, nullptr));
  EXPECT_TRUE(Game_Shell_PlistStore_GetBool(nullptr, d, Text("absent"), true, nullptr));
  struct IntCase {
    const char* key;
    int32_t value;
  };
  // Halves round to the even neighbour: 2.5 becomes 2, 3.5 becomes 4 and -0.5 becomes 0. The text
  // "12" is parsed, a missing key gives the fallback, and "A/B" follows a path to 5 whatever its
  // case.
  for (const IntCase& c : {IntCase{"twelve", 12}, {"half", 2}, {"threeHalves", 4}, {"minusHalf", 0}, {"absent", -1}, {"A/B", 5}})
    EXPECT_EQ(c.value, Game_Shell_PlistStore_GetInt(nullptr, d, Text(c.key), -1, nullptr)) << c.key;
  // A stored value that cannot be converted raises instead of giving the fallback. The type tells
  // the two causes apart: a date has no conversion to an integer, while a text could have one but
  // holds no number.
  EXPECT_EQ("InvalidCastException", ExceptionName([&] { Game_Shell_PlistStore_GetInt(nullptr, d, Text("when"), 0, nullptr); }));
  EXPECT_EQ("FormatException", ExceptionName([&] { Game_Shell_PlistStore_GetInt(nullptr, d, Text("word"), 0, nullptr); }));
  EXPECT_EQ("InvalidCastException",
            ExceptionName([&] { Game_Shell_PlistStore_GetDateTime(nullptr, d, Text("two"), System_DateTime_t{}, nullptr); }));
  EXPECT_EQ("ArgumentNullException", ExceptionName([&] { Game_Shell_PlistStore_GetValue(nullptr, d, nullptr, nullptr); }));
  EXPECT_EQ("2", Utf8(Game_Shell_PlistStore_GetString(nullptr, d, Text("two"), nullptr, nullptr)));
  EXPECT_EQ("2.5", Utf8(Game_Shell_PlistStore_GetString(nullptr, d, Text("half"), nullptr, nullptr)));
  EXPECT_NE(nullptr, Game_Shell_PlistStore_GetDictionary(nullptr, d, Text("a"), nullptr));
  // Asking for a dictionary where a number is stored gives null, unlike the number and date
  // accessors, which raise for a wrong kind.
  EXPECT_EQ(nullptr, Game_Shell_PlistStore_GetDictionary(nullptr, d, Text("two"), nullptr));

  // An absent entry counts as zero, so adding 4 stores 4. The next call finds the same entry under
  // "NEW" and makes it 4 + 3 = 7. The return value is the new total.
  EXPECT_EQ(4, Game_Shell_PlistStore_AddInt(nullptr, d, Text("new"), 4, nullptr));
  EXPECT_EQ(7, Game_Shell_PlistStore_AddInt(nullptr, d, Text("NEW"), 3, nullptr));
  // Adding is stricter than reading: GetInt turns the text "12" into 12, but AddInt raises on it.
  // A counter that was stored as text cannot be increased this way.
  EXPECT_EQ("InvalidCastException", ExceptionName([&] { Game_Shell_PlistStore_AddInt(nullptr, d, Text("twelve"), 1, nullptr); }));

  // Paths walk nested dictionaries; a number in the middle leaves the walk where it is.
  TravikObject* none = reinterpret_cast<TravikObject*>(Text("none"));
  // The fallback is one particular object, and the checks below compare pointers. A result equal
  // to it is therefore the fallback itself and not a stored text with the same content.
  auto at = [&](const char* path) { return Game_Shell_PlistStore_GetValueAtPath(nullptr, d, Text(path), none, nullptr); };
  EXPECT_EQ(5, *static_cast<int32_t*>(travik::vm::Object::Unbox(at("a/b"))));
  EXPECT_EQ(reinterpret_cast<TravikObject*>(inner), at("a"));
  // "n" holds the number 3, so the walk does not descend and looks for "c" where it already
  // stands, in the outer dictionary, where it finds 9.
  EXPECT_EQ(9, *static_cast<int32_t*>(travik::vm::Object::Unbox(at("n/c"))));
  EXPECT_EQ(none, at("a/x"));
  EXPECT_EQ(none, at("x/y"));
  // The walk enters "a", stays there because "b" is a number, and looks for "c" inside "a". There
  // is none, and the 9 stored under "c" in the outer dictionary is not used: the walk does not go
  // back up.
  EXPECT_EQ(none, at("a/b/c"));
}

TEST(ShellPlistFormat, TheFileIsReplacedInOneRenameAndAFailedReplacementIsReported) {
  ShellWorld world;
  const std::string path = world.Folder() / "atomic.plist";
  ASSERT_TRUE(WriteWholeFile(path, "old"));
  // An interrupted earlier write left its temporary file: it is replaced, not appended to.
  ASSERT_TRUE(WriteWholeFile(path + ".tmp", std::string(100000, 'x')));
  ASSERT_TRUE(Game_Shell_SaveManager_WriteBytesAtomically(nullptr, Text(path), ByteArray("new"), nullptr));
  EXPECT_EQ("new", ReadWholeFile(path));
  // The temporary file is gone afterwards because it became the target by renaming. Had it been
  // copied instead, it would still be here.
  EXPECT_FALSE(FileExists(path + ".tmp"));

  LogCapture log;
  // The folder "missing" does not exist, and the writer does not create it, so the write fails
  // before there is anything to rename.
  const std::string nowhere = world.Folder() / "missing/atomic.plist";
  EXPECT_FALSE(Game_Shell_SaveManager_WriteBytesAtomically(nullptr, Text(nowhere), ByteArray("new"), nullptr));
  EXPECT_TRUE(log.Contains("SaveManager: the file was not replaced: " + nowhere)) << log.All();
  Dict* d = NewDictionary();
  Put(d, "a", Int(1));
  EXPECT_FALSE(Game_Shell_PlistStore_Write(nullptr, d, Text(nowhere), Text(kKey16), nullptr));
  // A key the cipher refuses writes nothing and says so.
  EXPECT_FALSE(Game_Shell_PlistStore_Write(nullptr, d, Text(path), Text("short"), nullptr));
  // The write with the refused key left the previous content in place. Enciphering therefore has
  // to succeed before the target is replaced, or a bad key would cost the user the old save.
  EXPECT_EQ("new", ReadWholeFile(path));
  // A null value stops the write before the file is touched.
  Put(d, "null", nullptr);
  EXPECT_FALSE(Game_Shell_PlistStore_Write(nullptr, d, Text(path), nullptr, nullptr));
  EXPECT_EQ("new", ReadWholeFile(path));
}

// ---------------------------------------------------------------------------------------------------
// The save manager.

#define SAVE_SLOT(name) SHELL_SLOT(Game_Shell_SaveManager_Load, name)

// The file name is taken from the slot that belongs to the manager's Load method and is not
// spelled out here, so the tests look at the same file if the name changes.
std::string SavePath(ShellWorld& world) { return world.Folder() / Utf8(SAVE_SLOT(saveFile)); }

// An absent entry gives a default time of zero ticks. The first-launch test also requires the
// install time to be above zero, so a missing entry cannot pass as equal.
int64_t StoredTicks(Dict* data, TravikString* key) {
  return Game_Shell_PlistStore_GetDateTime(nullptr, data, key, System_DateTime_t{}, nullptr).ticks;
}

TEST(ShellSaveManager, TheFirstLaunchWritesANewSaveThePeerReads) {
  ShellWorld world;
  // The capture has to exist before the instance is requested, because loading and the version
  // message happen while the manager is being created.
  LogCapture log;
  auto* save = world.Instance<Game_Shell_SaveManager_o>("SaveManager");
  ASSERT_NE(nullptr, save);
  ASSERT_NE(nullptr, save->Data);
  Dict* data = save->Data;
  EXPECT_EQ(1, Game_Shell_PlistStore_GetInt(nullptr, data, SAVE_SLOT(launchKey), 0, nullptr));
  EXPECT_EQ("1.2", Utf8(Game_Shell_PlistStore_GetString(nullptr, data, SAVE_SLOT(versionKey), nullptr, nullptr)));
  // Without a save the stored version counts as 0.0, so a first launch takes the same
  // version-change path as an update.
  EXPECT_TRUE(log.Contains("SaveManager: version 0.0 -> 1.2")) << log.All();
  EXPECT_EQ(Utf8(SAVE_SLOT(marker0)), Utf8(Game_Shell_PlistStore_GetString(nullptr, data, SAVE_SLOT(markerKey), nullptr, nullptr)));
  EXPECT_EQ(0, save->SaveState);
  EXPECT_EQ(0, save->storedPlayTime);
  // The two times can match to the tick because both are in memory. The file keeps whole seconds
  // only, which is why the next test compares seconds.
  EXPECT_EQ(save->installTime.ticks, StoredTicks(data, SAVE_SLOT(installKey)));
  EXPECT_GT(save->installTime.ticks, 0);
  EXPECT_LE(save->installTime.ticks, save->runStart.ticks);
  EXPECT_GE(save->lastUpdateTime.ticks, save->installTime.ticks);
  ASSERT_TRUE(FileExists(SavePath(world)));

  int status = 0;
  // The checks above look at the manager's memory; this one has the peer decipher the file, which
  // shows that the first launch also wrote its state to disk under the manager's own key.
  const std::string json = RunPeer({"decode", SavePath(world), Utf8(SHELL_SLOT(Game_Shell_SaveManager_ctor, saveKey))}, &status);
  EXPECT_EQ(0, status);
  EXPECT_NE(std::string::npos, json.find("\"LaunchCount\": 1")) << json;
  EXPECT_NE(std::string::npos, json.find("\"AppVersion\": \"1.2\"")) << json;
  EXPECT_NE(std::string::npos, json.find("\"InstallTime\": {\"date\": ")) << json;
}

TEST(ShellSaveManager, ASaveThePeerWroteLoadsAsTheNextLaunch) {
  ShellWorld world;
  auto* first = world.Instance<Game_Shell_SaveManager_o>("SaveManager");
  const int64_t installed = first->installTime.ticks;
  const int64_t updated = first->lastUpdateTime.ticks;
  // The instance is destroyed so that the next request builds a new manager and loads the file
  // again. The times are copied out beforehand, and later only the value of the old pointer is
  // compared, without reading through it.
  world.DestroyInstance("SaveManager");
  int status = 0;
  RunPeer({"rewrite", SavePath(world), Utf8(SHELL_SLOT(Game_Shell_SaveManager_ctor, saveKey))}, &status);
  ASSERT_EQ(0, status);

  LogCapture log;
  auto* second = world.Instance<Game_Shell_SaveManager_o>("SaveManager");
  ASSERT_NE(first, second);
  EXPECT_EQ(2, Game_Shell_PlistStore_GetInt(nullptr, second->Data, SAVE_SLOT(launchKey), 0, nullptr));
  // The fallback is false, so true can only come from the file the peer rewrote. This proves that
  // the second manager loaded it and did not start over.
  EXPECT_TRUE(Game_Shell_PlistStore_GetBool(nullptr, second->Data, Text("PeerWrote"), false, nullptr));
  // The same version: no migration, the install and update times stay (to the second the format keeps).
  EXPECT_FALSE(log.Contains("SaveManager: version ")) << log.All();
  // One second is 10000000 ticks of 100 nanoseconds. The division drops the fraction, which the
  // file cannot hold.
  EXPECT_EQ(installed / 10000000, second->installTime.ticks / 10000000);
  EXPECT_EQ(updated / 10000000, second->lastUpdateTime.ticks / 10000000);
}

TEST(ShellSaveManager, ANewVersionMigratesAndAnOldSaveGetsItsTimes) {
  ShellWorld world;
  const std::string key = Utf8(SHELL_SLOT(Game_Shell_SaveManager_ctor, saveKey));
  // The fields after the document give the expected outcome: whether the install time in the file
  // survives, the play time taken over, and the save state. A negative play time of -5 becomes 0,
  // and the marker "format-2" gives state 2, while no marker gives 0.
  struct Case {
    const char* name;
    std::string plist;
    bool installKept;
    int32_t playTime;
    int32_t state;
  };
  const std::vector<Case> cases = {
      {"older version", Wrap("<dict><key>AppVersion</key><string>1.0</string><key>InstallTime</key><date>2020-01-02T03:04:05Z</date>"
                             "<key>LastUpdateTime</key><date>2020-01-02T03:04:05Z</date><key>PlayTime</key><integer>-5</integer>"
                             "<key>SaveFormat</key><string>format-2</string></dict>"),
       true, 0, 2},
      {"older build without times or marker", Wrap("<dict><key>AppVersion</key><string>1.2</string><key>PlayTime</key><integer>30</integer></dict>"),
       false, 30, 0},
      {"a time of another kind", Wrap("<dict><key>AppVersion</key><string>1.2</string><key>InstallTime</key><string>soon</string></dict>"),
       false, 0, 0},
  };
  for (const Case& c : cases) {
    int status = 0;
    // The peer overwrites the save before the manager is requested, as the file is read during
    // creation. The instance is destroyed at the end of each round for the same reason: a
    // surviving one would not load the next document.
    RunPeer({"encrypt", SavePath(world), key}, &status, c.plist);
    ASSERT_EQ(0, status);
    LogCapture log;
    auto* save = world.Instance<Game_Shell_SaveManager_o>("SaveManager");
    ASSERT_NE(nullptr, save) << c.name;
    System_DateTime_t old;
    System_DateTime_ctor_Parts(&old, 2020, 1, 2, 3, 4, 5, 1, nullptr);
    System_DateTime_t install = System_DateTime_ToUniversalTime(&save->installTime, nullptr);
    EXPECT_EQ(c.installKept, install.ticks == old.ticks) << c.name;
    // The update time is later than the one in the file in all three cases: the first document has
    // an older version and is migrated, and the other two contain no update time.
    EXPECT_GT(save->lastUpdateTime.ticks, System_DateTime_ToLocalTime(&old, nullptr).ticks) << c.name;
    EXPECT_EQ("1.2", Utf8(Game_Shell_PlistStore_GetString(nullptr, save->Data, SAVE_SLOT(versionKey), nullptr, nullptr))) << c.name;
    EXPECT_EQ(c.playTime, save->storedPlayTime) << c.name;
    EXPECT_EQ(c.state, save->SaveState) << c.name;
    // None of the documents holds a launch count, so counting starts from zero and this launch is
    // the first, even though a save existed.
    EXPECT_EQ(1, Game_Shell_PlistStore_GetInt(nullptr, save->Data, SAVE_SLOT(launchKey), 0, nullptr)) << c.name;
    world.DestroyInstance("SaveManager");
  }
}

TEST(ShellSaveManager, PlayTimeIsReplacedAtEachPauseNotSummed) {
  ShellWorld world;
  auto* save = world.Instance<Game_Shell_SaveManager_o>("SaveManager");
  // The state is set up as if 100 seconds had been played earlier and this run had begun 10
  // seconds ago, by moving its start back 10 * 10000000 ticks.
  save->storedPlayTime = 100;
  save->runStart.ticks -= 10 * 10000000LL;
  for (int pause = 0; pause < 2; ++pause) {
    Game_Shell_SaveManager_OnApplicationPause(save, true, nullptr);
    const int32_t stored = Game_Shell_PlistStore_GetInt(nullptr, save->Data, SAVE_SLOT(playKey), 0, nullptr);
    // Both pauses must store about 100 + 10 = 110. If the first result were taken as the new base,
    // the second pause would add the same 10 seconds again and reach 120. The upper limit leaves
    // two seconds for a slow machine.
    EXPECT_GE(stored, 110) << pause;
    EXPECT_LE(stored, 112) << pause;
  }
  Game_Shell_SaveManager_OnApplicationPause(save, false, nullptr);
  Dict* file = NewDictionary();
  // The play time is also read back from the file, since a paused application may be ended without
  // another chance to save.
  ASSERT_TRUE(Game_Shell_PlistStore_Read(nullptr, file, Text(SavePath(world)), SHELL_SLOT(Game_Shell_SaveManager_ctor, saveKey), nullptr));
  EXPECT_GE(Game_Shell_PlistStore_GetInt(nullptr, file, SAVE_SLOT(playKey), 0, nullptr), 110);
}

TEST(ShellSaveManager, ADamagedSaveIsKeptAsideAndANewOneWritten) {
  ShellWorld world;
  // 48 bytes are three whole blocks of 16, so the length alone does not give the damage away, and
  // the load has to fail on the content.
  const std::string damaged(48, '\x5a');
  ASSERT_TRUE(WriteWholeFile(SavePath(world), damaged));
  LogCapture log;
  auto* save = world.Instance<Game_Shell_SaveManager_o>("SaveManager");
  EXPECT_EQ(1, Game_Shell_PlistStore_GetInt(nullptr, save->Data, SAVE_SLOT(launchKey), 0, nullptr));
  // The unreadable bytes are kept unchanged under a name of their own, so the new save written at
  // the original path does not destroy them.
  EXPECT_EQ(damaged, ReadWholeFile(SavePath(world) + ".damaged"));
  Dict* file = NewDictionary();
  EXPECT_TRUE(Game_Shell_PlistStore_Read(nullptr, file, Text(SavePath(world)), SHELL_SLOT(Game_Shell_SaveManager_ctor, saveKey), nullptr));
  EXPECT_TRUE(log.Contains("kept aside")) << log.All();
}

TEST(ShellSaveManager, TheServerSwitchDecidesAnUndecidedSaveOnce) {
  ShellWorld world;
  auto* save = world.Instance<Game_Shell_SaveManager_o>("SaveManager");
  auto* server = world.Instance<Game_Shell_ServerConfig_o>("ServerConfig");
  struct Step {
    const char* document;
    int32_t state;
    // Only whether this is null matters to the loop: a text means that the analytics event must be
    // logged in this step, null that it must not.
    const char* logged;
  };
  // The first step turns the switch on and moves the undecided save to state 1. The second turns
  // it off, but the state stays 1 and no second event is logged: once decided, a save does not
  // follow the server.
  const Step steps[] = {
      {"<dict><key>save</key><dict><key>newFormat</key><true/></dict></dict>", 1, "format-1"},
      {"<dict><key>save</key><dict><key>newFormat</key><false/></dict></dict>", 1, nullptr},
  };
  for (const Step& step : steps) {
    LogCapture log;
    server->Document = NewDictionary();
    ASSERT_TRUE(Game_Shell_PlistStore_ParseXmlText(nullptr, server->Document, Text(Wrap(step.document)), nullptr));
    Game_Shell_SaveManager_ApplyServerSaveSwitch(save, nullptr);
    EXPECT_EQ(step.state, save->SaveState);
    EXPECT_EQ("format-1", Utf8(Game_Shell_PlistStore_GetString(nullptr, save->Data, SAVE_SLOT(markerKey), nullptr, nullptr)));
    EXPECT_EQ(step.logged != nullptr, log.Contains("Analytics event: save_format")) << log.All();
  }
  // An empty marker (a save from a build without markers) is undecided too; a missing switch reads false.
  Game_Shell_PlistStore_SetString(nullptr, save->Data, SAVE_SLOT(markerKey), Text(""), nullptr);
  server->Document = NewDictionary();
  Game_Shell_SaveManager_ApplyServerSaveSwitch(save, nullptr);
  // A switch that reads false takes the undecided save to state 2, where true led to state 1
  // above. State 0 is left in both cases, so an absent switch is also a decision.
  EXPECT_EQ(2, save->SaveState);
}

// ---------------------------------------------------------------------------------------------------
// The developer screens' skin.

TEST(ShellDevGui, SizeSkinFixesTheStylesAFingerTouchesAndTheHighlightIsDarkGrey) {
  ShellWorld world;
  const TravikImage* engine = travik_assembly_get_image(travik_domain_assembly_open(travik_domain_get(), "OrvexEngine"));
  TravikClass* styleClass = travik_class_from_name(engine, "OrvexEngine", "GUIStyle");
  auto* skin = reinterpret_cast<OrvexEngine_GUISkin_o*>(travik::vm::Object::New(travik_class_from_name(engine, "OrvexEngine", "GUISkin")));
  OrvexEngine_GUISkin_ctor(skin, nullptr);
  auto style = [&] {
    auto* made = reinterpret_cast<OrvexEngine_GUIStyle_o*>(travik::vm::Object::New(styleClass));
    OrvexEngine_GUIStyle_ctor(made, nullptr);
    return made;
  };
  // The skin's own styles (its wake-up builds them), each made here where it has none.
  OrvexEngine_GUIStyle_o** slots[] = {&skin->m_box,
                                      &skin->m_button,
                                      &skin->m_toggle,
                                      &skin->m_label,
                                      &skin->m_textField,
                                      &skin->m_textArea,
                                      &skin->m_window,
                                      &skin->m_horizontalSlider,
                                      &skin->m_horizontalSliderThumb,
                                      &skin->m_verticalSlider,
                                      &skin->m_verticalSliderThumb,
                                      &skin->m_horizontalScrollbar,
                                      &skin->m_horizontalScrollbarThumb,
                                      &skin->m_horizontalScrollbarLeftButton,
                                      &skin->m_horizontalScrollbarRightButton,
                                      &skin->m_verticalScrollbar,
                                      &skin->m_verticalScrollbarThumb,
                                      &skin->m_verticalScrollbarUpButton,
                                      &skin->m_verticalScrollbarDownButton,
                                      &skin->m_ScrollView};
  // The table holds the addresses of the skin's fields, not the styles, so this loop can fill an
  // empty field in place. Styles that already exist are kept.
  for (OrvexEngine_GUIStyle_o** slot : slots)
    if (*slot == nullptr) *slot = style();
  Game_Shell_DevGui_SizeSkin(nullptr, skin, nullptr);
  struct Expected {
    OrvexEngine_GUIStyle_o* style;
    float height;
    float width;
  };
  // Controls are fixed at a height of 48, the vertical scrollbar and its thumb at a width of 48,
  // and the horizontal slider's thumb in both directions. The box is the counter-check: it must
  // keep 0 in both, so sizing every style alike would fail.
  const Expected expected[] = {{skin->m_button, 48, 0},           {skin->m_label, 48, 0},
                               {skin->m_textField, 48, 0},        {skin->m_toggle, 48, 0},
                               {skin->m_horizontalSlider, 48, 0}, {skin->m_horizontalSliderThumb, 48, 48},
                               {skin->m_verticalScrollbar, 0, 48}, {skin->m_verticalScrollbarThumb, 0, 48},
                               {skin->m_box, 0, 0}};
  for (const Expected& e : expected) {
    EXPECT_EQ(e.height, OrvexEngine_GUIStyle_get_fixedHeight(e.style, nullptr));
    EXPECT_EQ(e.width, OrvexEngine_GUIStyle_get_fixedWidth(e.style, nullptr));
  }
  // The styles' native halves go with them now, not with a finalizer the process may never run.
  for (OrvexEngine_GUIStyle_o** slot : slots) OrvexEngine_GUIStyle_Cleanup(*slot, nullptr);
  // The error style belongs to the class and not to this skin, so the loop above does not reach
  // it. The field is cleared after the cleanup, so later code finds null and not a style whose
  // native half is gone.
  auto* skinStatics = static_cast<OrvexEngine_GUISkin_StaticFields*>(skin->klass->staticFields);
  if (skinStatics->ms_Error != nullptr) OrvexEngine_GUIStyle_Cleanup(skinStatics->ms_Error, nullptr);
  skinStatics->ms_Error = nullptr;
  // The skin goes last, because the cleanup above reaches the styles through its fields.
  OrvexEngine_Object_DestroyImmediate(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(skin), true, nullptr);
  EXPECT_EQ("NullReferenceException", ExceptionName([] { Game_Shell_DevGui_SizeSkin(nullptr, nullptr, nullptr); }));
  TravikClass* devGui = GameClass("Game.Shell", "DevGui");
  travik::vm::Class::Init(devGui);
  // The colour is assigned by the static constructor, which is run explicitly because reading the
  // static fields straight from memory, as below, does not trigger it.
  travik::vm::Runtime::RunStaticConstructor(devGui);
  const OrvexEngine_Color_t highlight = static_cast<Game_Shell_DevGui_StaticFields*>(devGui->staticFields)->HighlightColour;
  EXPECT_EQ(0.2f, highlight.r);
  EXPECT_EQ(0.2f, highlight.g);
  EXPECT_EQ(0.2f, highlight.b);
  EXPECT_EQ(1.0f, highlight.a);
}

}  // namespace
}  // namespace shell_save_test
