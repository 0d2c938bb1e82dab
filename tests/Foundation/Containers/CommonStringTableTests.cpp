// The common string buffer is part of the type-tree file format: its bytes and offsets are checked
// against the published list, and the index against an ELF hash written in Python.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Containers/CommonStringTable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Utilities/PythonReference.h"

namespace {

// The format's list as published, (offset, text) in buffer order; kept apart from the engine's list.
const char* kPublishedList =
    R"LIST(0 "AABB"; 5 "AnimationClip"; 19 "AnimationCurve"; 34 "AnimationState"; 49 "Array"; 55 "Base"; )LIST"
    R"LIST(60 "BitField"; 69 "bitset"; 76 "bool"; 81 "char"; 86 "ColorRGBA"; 96 "Component"; 106 "data"; )LIST"
    R"LIST(111 "deque"; 117 "double"; 124 "dynamic_array"; 138 "FastPropertyName"; 155 "first"; 161 "float"; )LIST"
    R"LIST(167 "Font"; 172 "GameObject"; 183 "Generic Mono"; 196 "GradientNEW"; 208 "GUID"; 213 "GUIStyle"; )LIST"
    R"LIST(222 "int"; 226 "list"; 231 "long long"; 241 "map"; 245 "Matrix4x4f"; 256 "MdFour"; )LIST"
    R"LIST(263 "MonoBehaviour"; 277 "MonoScript"; 288 "m_ByteSize"; 299 "m_Curve"; )LIST"
    R"LIST(307 "m_EditorClassIdentifier"; 331 "m_EditorHideFlags"; 349 "m_Enabled"; 359 "m_ExtensionPtr"; )LIST"
    R"LIST(374 "m_GameObject"; 387 "m_Index"; 395 "m_IsArray"; 405 "m_IsStatic"; 416 "m_MetaFlag"; )LIST"
    R"LIST(427 "m_Name"; 434 "m_ObjectHideFlags"; 452 "m_PrefabInternal"; 469 "m_PrefabParentObject"; )LIST"
    R"LIST(490 "m_Script"; 499 "m_StaticEditorFlags"; 519 "m_Type"; 526 "m_Version"; 536 "Object"; 543 "pair"; )LIST"
    R"LIST(548 "PPtr<Component>"; 564 "PPtr<GameObject>"; 581 "PPtr<Material>"; 596 "PPtr<MonoBehaviour>"; )LIST"
    R"LIST(616 "PPtr<MonoScript>"; 633 "PPtr<Object>"; 646 "PPtr<Prefab>"; 659 "PPtr<Sprite>"; )LIST"
    R"LIST(672 "PPtr<TextAsset>"; 688 "PPtr<Texture>"; 702 "PPtr<Texture2D>"; 718 "PPtr<Transform>"; )LIST"
    R"LIST(734 "Prefab"; 741 "Quaternionf"; 753 "Rectf"; 759 "RectInt"; 767 "RectOffset"; 778 "second"; )LIST"
    R"LIST(785 "set"; 789 "short"; 795 "size"; 800 "SInt16"; 807 "SInt32"; 814 "SInt64"; 821 "SInt8"; )LIST"
    R"LIST(827 "staticvector"; 840 "string"; 847 "TextAsset"; 857 "TextMesh"; 866 "Texture"; 874 "Texture2D"; )LIST"
    R"LIST(884 "Transform"; 894 "TypelessData"; 907 "UInt16"; 914 "UInt32"; 921 "UInt64"; 928 "UInt8"; )LIST"
    R"LIST(934 "unsigned int"; 947 "unsigned long long"; 966 "unsigned short"; 981 "vector"; 988 "Vector2f"; )LIST"
    R"LIST(997 "Vector3f"; 1006 "Vector4f"; 1015 "m_ScriptingClassIdentifier"; 1042 "".)LIST";

// One item of the list: where the text starts in the buffer, and the text without its closing NUL.
struct Published {
  size_t offset;
  std::string text;
};

// Walks from quote to quote. For the second item the search resumes after the first closing quote,
// skips "; " to the digit 5, converts "5 " (stoul stops at the space) and takes what lies between
// the quotes. Digits inside a text, as in "Matrix4x4f", do no harm because each search for digits
// starts before the item's offset.
std::vector<Published> ParsePublishedList() {
  std::vector<Published> entries;
  // Items read: <offset> "<text>", separated by "; ".
  const std::string list(kPublishedList);
  size_t at = 0;
  while (at < list.size()) {
    const size_t open = list.find('"', at);
    // Only the final full stop is left after the last item, so no further quote is found and the
    // loop ends.
    if (open == std::string::npos) break;
    const size_t close = list.find('"', open + 1);
    const size_t digits = list.find_first_of("0123456789", at);
    entries.push_back({std::stoul(list.substr(digits, open - digits)), list.substr(open + 1, close - open - 1)});
    at = close + 1;
  }
  return entries;
}

class CommonStringTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is shared by the whole process and may have been built already. It is built here
    // only if it was not, and it stays built for the tests that follow.
    if (!GetCommonStringTable().IsBuilt()) CreateCommonStringTable(nullptr);
    ASSERT_TRUE(GetCommonStringTable().IsBuilt());
  }
};

TEST(CommonStringBuffer, MatchesThePublishedOffsetsAndBytes) {
  const std::vector<Published> entries = ParsePublishedList();
  ASSERT_EQ(entries.size(), size_t(kCommonStringCount));
  // Running offset at which the next string must start: the previous start plus its length plus
  // one NUL. "AABB" gives 0 + 4 + 1 = 5, and "AnimationClip" gives 5 + 13 + 1 = 19.
  size_t at = 0;
  for (const Published& e : entries) {
    EXPECT_EQ(e.offset, at) << e.text;
    EXPECT_STREQ(kCommonStringBuffer + e.offset, e.text.c_str()) << "at " << e.offset;
    at = e.offset + e.text.size() + 1;
  }
  // The empty string at 1042 still takes up its NUL, so the walk ends at 1043, which must be the
  // full buffer size.
  EXPECT_EQ(at, kCommonStringBufferSize);
  EXPECT_EQ(entries.back().offset, 1042u);
  EXPECT_EQ(GetCommonEmptyString(), kCommonStringBuffer + 1042);
  EXPECT_EQ(kCommonStringBuffer[1042], '\0');
}

TEST(CommonStringBuffer, RangeCheckCoversExactlyTheBuffer) {
  EXPECT_TRUE(IsInCommonStringBuffer(kCommonStringBuffer));
  // Offset 1042 is the last byte of the buffer and 1043 is one past it, so these two lines pin the
  // upper bound.
  EXPECT_TRUE(IsInCommonStringBuffer(kCommonStringBuffer + 1042));
  EXPECT_FALSE(IsInCommonStringBuffer(kCommonStringBuffer + 1043));
  // The address goes through an integer because pointer arithmetic to before the start of an array
  // is undefined.
  EXPECT_FALSE(IsInCommonStringBuffer(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(kCommonStringBuffer) - 1)));
  EXPECT_FALSE(IsInCommonStringBuffer(nullptr));
}

TEST_F(CommonStringTableTest, FindsEveryCommonStringFromACopy) {
  for (const Published& e : ParsePublishedList()) {
    // A pointer into the common buffer would be handed straight back, so only a copy makes Find
    // compare the text.
    const std::string copy = e.text;  // same text, another buffer
    EXPECT_EQ(GetCommonStringTable().Find(copy.c_str()), kCommonStringBuffer + e.offset) << e.text;
  }
}

TEST_F(CommonStringTableTest, FindEdgeCases) {
  const CommonStringTable& table = GetCommonStringTable();
  EXPECT_EQ(table.Find(nullptr), nullptr);
  // Inside the buffer is its own answer, even mid-string where no entry starts.
  const char* middle = kCommonStringBuffer + 884 + 3;
  // Offset 884 holds "Transform", and three bytes further on it reads "nsform". The address alone
  // gets an answer, while the same text from elsewhere must miss because no entry starts there.
  ASSERT_STREQ(middle, "nsform");
  EXPECT_EQ(table.Find(middle), middle);
  EXPECT_EQ(table.Find("nsform"), nullptr);
  // The misses cover a text that runs past an entry, one that stops short, a changed case, a
  // leading space and a text that merely resembles the entries.
  for (const char* miss : {"Transformer", "transform", "Transfor", "m_name", " Base", "PPtr<Mesh>"})
    EXPECT_EQ(table.Find(std::string(miss).c_str()), nullptr) << miss;
}

// Both lookups against a plain scan of the published list, over texts that share a length and a first
// byte with common strings (so no cheap test can tell them apart) and over near misses. The counted
// lookup reads its text from a buffer that goes on after it without a NUL.
TEST_F(CommonStringTableTest, LookupsAgreeWithAScanOfThePublishedList) {
  const std::vector<Published> entries = ParsePublishedList();
  // The reference answer: a linear comparison without hashing or length tricks, giving null when
  // no entry has the text.
  const auto scan = [&](const std::string& text) -> const char* {
    for (const Published& e : entries)
      if (e.text == text) return kCommonStringBuffer + e.offset;
    return nullptr;
  };
  std::vector<std::string> texts;
  std::mt19937 rng(2024);
  for (const Published& e : entries) {
    texts.push_back(e.text);
    // A derived text could happen to be an entry itself. That does no harm, since scan decides the
    // expected answer for each text.
    texts.push_back(e.text + "x");
    // The empty string has no byte to drop or change: size() - 1 would wrap around and back()
    // would be undefined.
    if (!e.text.empty()) {
      texts.push_back(e.text.substr(0, e.text.size() - 1));
      texts.push_back(e.text.substr(1));
      std::string lastChanged = e.text;
      // Flipping bit 0x20 swaps the case of a letter, so "Transform" becomes "TransforM": same
      // length, and different only in the last byte.
      lastChanged.back() = char(lastChanged.back() ^ 0x20);
      texts.push_back(lastChanged);
      std::string random(e.text.size(), ' ');  // same length and first byte, other bytes
      random[0] = e.text[0];
      // The values run from 1 to 255. A zero would end the text early for the lookup that takes a
      // C string, and the two lookups would then see different texts.
      for (size_t i = 1; i < random.size(); ++i) random[i] = char(1 + rng() % 255);
      texts.push_back(random);
    }
  }
  // The longest entry, "m_ScriptingClassIdentifier", has 26 characters. This text and the next
  // have 27, one more than any entry.
  texts.push_back(std::string(27, 'm'));
  texts.push_back("m_ScriptingClassIdentifierX");
  const CommonStringTable& table = GetCommonStringTable();
  for (const std::string& text : texts) {
    const char* expected = scan(text);
    EXPECT_EQ(table.Find(text.c_str()), expected) << text;
    // The extra bytes follow directly, so a counted lookup that read beyond the given length would
    // compare the wrong text and miss.
    const std::string followed = text + "trailing bytes, no terminator here";
    EXPECT_EQ(table.Find(followed.data(), text.size()), expected) << text;
  }
}

TEST_F(CommonStringTableTest, CountedLookupEdgeCases) {
  const CommonStringTable& table = GetCommonStringTable();
  // A null pointer gives null even with a length of 0, whereas a real pointer with a length of 0
  // names the empty string, as two lines below.
  EXPECT_EQ(table.Find(nullptr, 0), nullptr);
  // The first nine characters of "Transformer" are "Transform", the entry at 884.
  EXPECT_EQ(table.Find("Transformer", 9), kCommonStringBuffer + 884);
  EXPECT_EQ(table.Find("Transformer", 0), GetCommonEmptyString());
  // A range of the buffer itself is answered with the entry, not with the range: "Texture" inside
  // "Texture2D" is the entry at 866.
  EXPECT_EQ(table.Find(kCommonStringBuffer + 874, 7), kCommonStringBuffer + 866);
  EXPECT_EQ(table.Find(kCommonStringBuffer + 884 + 3, 6), nullptr);  // "nsform"
  // Nothing has been indexed in this table yet, so even a text that is in the list must come back
  // as null.
  CommonStringTable unbuilt;
  EXPECT_EQ(unbuilt.Find("Base", 4), nullptr);
}

TEST_F(CommonStringTableTest, BucketsHoldEveryStringOnceAtItsHashAndFitExactly) {
  const CommonStringTable& table = GetCommonStringTable();
  // One counter for each byte of the buffer, raised where an entry's text starts, so that both
  // missing and repeated strings show up.
  std::vector<int> seen(kCommonStringBufferSize, 0);
  size_t total = 0;
  for (int b = 0; b < CommonStringTable::kBucketCount; ++b) {
    const CommonStringTable::Bucket& bucket = table.GetBucket(b);
    // Equal capacity and size mean that the bucket carries no spare room.
    EXPECT_EQ(bucket.capacity(), bucket.size()) << "bucket " << b;
    EXPECT_EQ(bucket.label(), kMemString);
    for (const CommonStringTable::Entry& e : bucket) {
      ASSERT_TRUE(IsInCommonStringBuffer(e.text));
      EXPECT_EQ(e.hash, CommonStringTable::Hash(e.text));
      // An entry in the wrong bucket would never be found, because its hash leads a lookup
      // elsewhere.
      EXPECT_EQ(int(e.hash % CommonStringTable::kBucketCount), b) << e.text;
      ++seen[size_t(e.text - kCommonStringBuffer)];
      ++total;
    }
  }
  EXPECT_EQ(total, size_t(kCommonStringCount));
  // Together with the total above, one hit at each published offset leaves no room for an entry
  // that starts anywhere else.
  for (const Published& e : ParsePublishedList()) EXPECT_EQ(seen[e.offset], 1) << e.text;
  // The empty string hashes to 0 and sits in bucket 0.
  bool emptyInZero = false;
  // Compares addresses, not text, so only the entry at the buffer's own empty string counts.
  for (const CommonStringTable::Entry& e : table.GetBucket(0)) emptyInZero |= e.text == GetCommonEmptyString();
  EXPECT_TRUE(emptyInZero);
}

TEST(CommonStringTable, ElfHashMatchesPythonReference) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Reads one hex-coded text per line, with "-" standing for no bytes, and prints the hash as
  // eight hex digits. Python integers do not wrap, so the masks keep the value to 32 bits. For
  // "Base" the hash goes 42, 481, 4883, 48895 in hex; only longer texts reach the top four bits,
  // which are folded back in and then cleared.
  const char* script = R"PY(
import sys
for line in sys.stdin:
    field = line.split()[0]
    data = b'' if field == '-' else bytes.fromhex(field)
    h = 0
    for c in data:
        h = ((h << 4) + c) & 0xFFFFFFFF
        g = h & 0xF0000000
        if g:
            h ^= g >> 24
        h &= ~g & 0xFFFFFFFF
    print('%08x' % h)
)PY";
  // The fixed seed produces the same texts on each run, so a failing case number can be
  // reproduced.
  std::mt19937 rng(1140);
  std::vector<std::string> texts;
  for (const Published& e : ParsePublishedList()) texts.push_back(e.text);
  for (int i = 0; i < 300; ++i) {
    // Lengths run from 0 to 63, so an empty text can turn up here too.
    std::string s(rng() % 64, ' ');
    // Bytes from 0x80 up are negative where char is signed, while Python reads them as 128 to 255.
    // They show whether Hash treats its bytes as unsigned.
    for (char& c : s) c = char(1 + rng() % 255);  // every byte but NUL, the high ones included
    texts.push_back(s);
  }
  std::string input;
  for (const std::string& t : texts)
    input += python_reference::ToHex(reinterpret_cast<const unsigned char*>(t.data()), t.size()) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, input, &lines));
  // Answers are matched to texts by position, so a missing or extra line would shift the
  // comparisons after it.
  ASSERT_EQ(lines.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    char hex[16];
    // Zero padding to eight digits matches the script's output, so the two can be compared as
    // strings.
    std::snprintf(hex, sizeof(hex), "%08" PRIx32, CommonStringTable::Hash(texts[i].c_str()));
    EXPECT_EQ(lines[i], hex) << "case " << i;
  }
}

TEST(CommonStringTable, UnbuiltTableOnlyRecognisesBufferPointersAndBuildBalancesMemory) {
  BaseAllocator* strings = GetMemoryManager().GetAllocator(kMemString);
  ASSERT_NE(strings, nullptr);
  // Other users may hold blocks under this label, so the test compares with this starting count
  // instead of with zero.
  const int before = strings->GetNumberOfAllocations();
  {
    // The inner scope ends the table's life before the count is read again, so its destructor is
    // covered as well.
    CommonStringTable table;
    EXPECT_FALSE(table.IsBuilt());
    // The address range is enough for this answer, which is why it works without an index. The
    // next line needs the index and gets null.
    EXPECT_EQ(table.Find(kCommonStringBuffer + 5), kCommonStringBuffer + 5);
    EXPECT_EQ(table.Find(std::string("Base").c_str()), nullptr);
    table.Build();
    table.Build();  // rebuilding must not leak the first index
    EXPECT_EQ(table.Find(std::string("Base").c_str()), kCommonStringBuffer + 55);
    table.Destroy();
    EXPECT_FALSE(table.IsBuilt());
  }
  EXPECT_EQ(strings->GetNumberOfAllocations(), before);
}

TEST(CommonStringTable, IsRegisteredAsAStaticInitialiserPairAtOrderZero) {
  const StaticInitRegistry& registry = GetStaticInitRegistry();
  int found = 0;
  for (int i = 0; i < registry.GetCount(); ++i) {
    const StaticInitEntry& e = registry.GetEntry(i);
    // The entry is recognised by its initialise function. Counting the matches catches a missing
    // registration as well as a double one.
    if (e.initialize != &CreateCommonStringTable) continue;
    ++found;
    EXPECT_EQ(e.order, 0);
    EXPECT_EQ(e.cleanup, &DestroyCommonStringTable);
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
