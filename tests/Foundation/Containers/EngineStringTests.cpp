/*
 * Checks a string that keeps short texts inside the object and moves longer ones to a labelled
 * heap block. HeapBufferOf asks the memory manager which allocator owns a string's bytes and how
 * large the block is, which is how the storage tests see the rounding and the label. Editing is
 * checked by applying each step to a std::string as well and comparing the two. The remaining
 * tests cover searching, ordering, lower-casing and formatting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

// The block the string's heap buffer lives in, as the memory manager sees it.
struct Buffer {
  const char* owner;
  size_t bytes;
};
template <class String>
Buffer HeapBufferOf(const String& s) {
  BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(s.data());
  // The manager may know no allocator for the address, so the owner's name and block size are read
  // only after this check.
  if (owner == nullptr) return {"", 0};
  return {owner->GetName(), owner->GetPtrSize(s.data())};
}

TEST(EngineString, TwentyTwoCharactersLiveInsideTheObject) {
  const int before = GetMemoryManager().GetAllocator(kMemString)->GetNumberOfAllocations();
  // The letters a to v make 22 characters, the longest text expected to fit without a heap buffer.
  EngineString s("abcdefghijklmnopqrstuv");
  ASSERT_EQ(s.size(), 22u);
  EXPECT_FALSE(s.is_heap());
  EXPECT_EQ(GetMemoryManager().GetAllocator(kMemString)->GetNumberOfAllocations(), before);
  const char* object = reinterpret_cast<const char*>(&s);
  // The text starts between the object's first and last byte, so it is stored in the object
  // itself.
  EXPECT_TRUE(s.data() >= object && s.data() < object + sizeof(s));
  EXPECT_EQ(s.c_str()[22], '\0');
  EXPECT_EQ(s.capacity(), 22u);
}

TEST(EngineString, HeapBufferIsTheLengthPlusTerminatorRoundedToSixteen) {
  struct Case {
    size_t length;
    size_t bytes;
  };
  // The block is the length plus one, rounded up to 16: 23 gives 24 and so 32, 31 gives exactly
  // 32, 32 gives 33 and so 48, and 1000 gives 1001 and so 1008.
  for (const Case& c : {Case{23, 32}, Case{31, 32}, Case{32, 48}, Case{47, 48}, Case{48, 64}, Case{1000, 1008}}) {
    EngineString s(std::string(c.length, 'x'));
    ASSERT_TRUE(s.is_heap()) << c.length;
    Buffer buffer = HeapBufferOf(s);
    EXPECT_STREQ(buffer.owner, "ALLOC_DEFAULT") << c.length;  // label String is served by the default heap
    EXPECT_EQ(buffer.bytes, c.bytes) << c.length;
    // One byte of the block is kept for the terminator, so 32 bytes hold 31 characters.
    EXPECT_EQ(s.capacity(), c.bytes - 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.data()) % 16, 0u);
  }
}

TEST(EngineString, TempStringBufferComesFromTheThreadStack) {
  TempString s(std::string(100, 'y'));
  EXPECT_STREQ(HeapBufferOf(s).owner, "ALLOC_TEMP_THREAD");
}

TEST(EngineString, TempStringReserveRoundsAndNeverDropsBelowTheLength) {
  struct Case {
    size_t length;
    size_t request;
    size_t capacity;
  };
  // Requests up to 22 stay inside the object. Above that, 23 + 1 rounds to 32 and leaves 31, and
  // 100 + 1 rounds to 112 and leaves 111. With 40 characters stored, a request for 10 is overruled
  // by the length: 41 rounds to 48 and leaves 47.
  for (const Case& c : {Case{0, 0, 22}, Case{0, 22, 22}, Case{0, 23, 31}, Case{0, 30720, 30735}, Case{40, 10, 47},
                        Case{10, 5, 22}, Case{5, 100, 111}}) {
    TempString s(std::string(c.length, 'q'));
    s.reserve(c.request);
    EXPECT_EQ(s.capacity(), c.capacity) << c.length << " " << c.request;
    EXPECT_EQ(s.size(), c.length);
    EXPECT_EQ(s.view(), std::string(c.length, 'q'));
  }
  // Reserving back down to the inline size moves the text inside the object again.
  TempString s("short");
  s.reserve(500);
  EXPECT_TRUE(s.is_heap());
  s.reserve(0);
  EXPECT_FALSE(s.is_heap());
  EXPECT_EQ(s, "short");
}

TEST(EngineString, LengthBeyondTheLimitThrowsLengthError) {
  EngineString s;
  EXPECT_THROW(s.reserve(EngineString::kMaxLength + 1), std::length_error);
  EXPECT_THROW(s.resize(size_t{1} << 40), std::length_error);
  // With its terminator the longest text takes 2147483632 bytes, a multiple of 16 just below 2^31,
  // so rounding up adds nothing more.
  EXPECT_EQ(EngineString::max_size(), 2147483631u);
}

TEST(EngineString, EditingMatchesTheStandardString) {
  // Every operation applied to both, with text taken from the string itself where that is tricky.
  EngineString e("hello");
  std::string r("hello");
  // ASSERT leaves only this lambda, so later steps still run after a failure. The terminator has
  // its own check because the view ends before it.
  auto check = [&](const char* step) {
    ASSERT_EQ(std::string(e.view()), r) << step;
    ASSERT_EQ(e.c_str()[e.size()], '\0') << step;
  };
  e += ", world";
  r += ", world";
  check("append");
  // The source is the string's own storage. Twelve characters become 24, which no longer fit
  // inside the object, so the old text must remain readable until it has been copied to the new
  // buffer.
  e.append(e.view());
  r.append(std::string(r));
  check("self append across growth");
  // The four source characters span the insertion point at 3, so opening the gap moves the last of
  // them. Copying carelessly after the shift would pick up a wrong byte.
  e.insert(3, e.view().substr(0, 4));
  r.insert(3, r.substr(0, 4));
  check("self insert");
  e.replace(2, 10, "ZZ");
  r.replace(2, 10, "ZZ");
  check("replace shorter");
  e.replace(1, 1, std::string(40, '#'));
  r.replace(1, 1, std::string(40, '#'));
  check("replace longer");
  e.erase(5, 30);
  r.erase(5, 30);
  check("erase");
  e.push_back('!');
  r.push_back('!');
  check("push_back");
  e.resize(60, '-');
  r.resize(60, '-');
  check("resize up");
  e.resize(3);
  r.resize(3);
  check("resize down");
  // Source and destination overlap, shifted by one byte, so the copy has to cope with overlapping
  // ranges.
  e.assign(e.view().substr(1));
  r.assign(r.substr(1));
  check("self assign");
  EXPECT_EQ(e.find('Z'), r.find('Z'));
  EngineString copy = e;
  EngineString moved = std::move(copy);
  EXPECT_EQ(moved, e);
  // A moved-from std::string has an unspecified value, but an EngineString is expected to be
  // empty, so this is checked without the reference string.
  EXPECT_TRUE(copy.empty());
  EXPECT_THROW(e.replace(100, 1, "x"), std::out_of_range);
}

TEST(EngineString, SearchesAndComparisons) {
  EngineString s("path/to/file.ext");
  EXPECT_EQ(s.find("to"), 5u);
  EXPECT_EQ(s.rfind('/'), 7u);
  // The argument is a set of characters, not a substring: the last "/" is at 7 and the "." at 12,
  // so 12 wins.
  EXPECT_EQ(s.find_last_of("./"), 12u);
  EXPECT_EQ(s.substr(8), "file.ext");
  EXPECT_EQ(s.substr(8, 4), "file");
  EXPECT_TRUE(s.starts_with("path"));
  EXPECT_TRUE(s.ends_with(".ext"));
  EXPECT_LT(EngineString("abc"), EngineString("abd"));
  // When one text is a prefix of the other, the shorter one sorts first.
  EXPECT_LT(EngineString("ab"), EngineString("abc"));
  EXPECT_EQ(EngineString("x") + "yz", "xyz");
}

TEST(EngineString, ToLowerChangesOnlyAsciiCapitals) {
  struct Case {
    const char* in;
    const char* out;
  };
  // "@" and "[" lie just outside A to Z, "`" and "{" just outside a to z, so a range that is off
  // by one would show. In the third case only the Z may change, not the two high bytes before it.
  for (const Case& c : {Case{"ABC xyz", "abc xyz"}, Case{"@[`{", "@[`{"}, Case{"\xC3\x84Z", "\xC3\x84z"},
                        Case{"", ""}, Case{"MiXeD 123 LONG TEXT THAT IS ON THE HEAP", "mixed 123 long text that is on the heap"}}) {
    EXPECT_EQ(ToLower(EngineString(c.in)), c.out);
    EXPECT_EQ(ToLower(std::string_view(c.in)), c.out);
  }
  // Bytes from 0x80 up are untouched: every byte value that is not 'A'..'Z' maps to itself.
  std::string all;
  // NUL is left out, so byte value b sits at index b - 1.
  for (int b = 1; b < 256; ++b) all.push_back(char(b));
  EngineString lowered = ToLower(EngineString(all));
  for (int b = 1; b < 256; ++b) {
    const unsigned char expected = (b >= 'A' && b <= 'Z') ? b + 32 : b;
    ASSERT_EQ(static_cast<unsigned char>(lowered[b - 1]), expected) << b;
  }
}

TEST(FormatString, FormatsAndCutsLongOutput) {
  EXPECT_EQ(FormatString("%d-%s-%zu", 42, "x", size_t(7)), "42-x-7");
  EngineString longText = FormatString("%s", std::string(20000, 'a').c_str());
  // Of the 20000 characters asked for, 10239 remain: output that is too long is cut and still
  // returned.
  EXPECT_EQ(longText.size(), 10239u);
  TempString temp = FormatTempString("%05d", 12);
  EXPECT_EQ(temp, "00012");
}

}  // namespace
