// SharedConstString: common text costs nothing, heap text is one counted block per assignment, shared
// by copies and freed once, under its own label, by whichever holder lets go last.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Containers/CommonStringTable.h"
#include "Runtime/Foundation/Containers/SharedConstString.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

int AllocationsOf(MemLabel label) { return GetMemoryManager().GetAllocator(label)->GetNumberOfAllocations(); }

class SharedConstStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GetCommonStringTable().IsBuilt()) CreateCommonStringTable(nullptr);
    ASSERT_TRUE(GetCommonStringTable().IsBuilt());
  }
};

TEST_F(SharedConstStringTest, NewStringHoldsTheCommonEmptyString) {
  SharedConstString s;
  EXPECT_EQ(s.c_str(), kCommonStringBuffer + 1042);
  EXPECT_FALSE(s.IsHeapText());
  EXPECT_EQ(s.GetHolderCount(), 0u);
}

TEST_F(SharedConstStringTest, CommonTextPointsIntoTheBufferAndAllocatesNothing) {
  struct Case {
    const char* text;
    size_t offset;
  };
  const Case cases[] = {{"Transform", 884}, {"m_Name", 427}, {"PPtr<Component>", 548}, {"", 1042}, {"AABB", 0}};
  for (const Case& c : cases) {
    const std::string copy = c.text;  // the text held in another buffer
    const int before = AllocationsOf(kMemString);
    {
      SharedConstString s;
      EXPECT_EQ(s.assign(copy.c_str(), kMemString), kCommonStringBuffer + c.offset) << c.text;
      EXPECT_EQ(s.c_str(), kCommonStringBuffer + c.offset);
      EXPECT_EQ(s.GetHolderCount(), 0u);
      SharedConstString t;
      t = s;
      EXPECT_EQ(t.c_str(), s.c_str());
      s.Release();
      EXPECT_EQ(s.c_str(), nullptr);
    }
    EXPECT_EQ(AllocationsOf(kMemString), before) << c.text;
  }
}

// Counted text, as a reader hands it over from its block: the bytes that follow are not part of it, and
// the text ends at a NUL inside it, just as the C-string form would see it.
TEST_F(SharedConstStringTest, CountedAssignTakesExactlyItsBytesUpToANul) {
  struct Case {
    std::string bytes;  // followed by more bytes, never by a NUL
    size_t length;
    std::string expected;
    bool common;
  };
  const Case cases[] = {
      {"Transformer", 9, "Transform", true},
      {"object-00001-and-more", 12, "object-00001", false},
      {std::string("m_Name\0tail", 11), 11, "m_Name", true},
      {std::string("abc\0def", 7), 7, "abc", false},
      {"anything", 0, "", true},
      {std::string(300, 'z'), 300, std::string(300, 'z'), false},
  };
  for (const Case& c : cases) {
    const std::string held = c.bytes + "0123";  // nothing after the text is a terminator
    const int before = AllocationsOf(kMemString);
    {
      SharedConstString s;
      s.assign(held.data(), c.length, kMemString);
      EXPECT_EQ(std::string(s.c_str()), c.expected) << c.expected;
      EXPECT_EQ(IsInCommonStringBuffer(s.c_str()), c.common) << c.expected;
      EXPECT_EQ(AllocationsOf(kMemString), before + (c.common ? 0 : 1)) << c.expected;
      if (!c.common) {
        EXPECT_EQ(s.GetHeapLabel(), kMemString);
      }
    }
    EXPECT_EQ(AllocationsOf(kMemString), before) << c.expected;
  }
  // Counted text that lies in the common buffer and ends at an entry's end is taken as it is.
  SharedConstString inside;
  EXPECT_EQ(inside.assign(kCommonStringBuffer + 884 + 3, 6, kMemString), kCommonStringBuffer + 887);
  // Its own text handed back, counted, keeps the text.
  SharedConstString own;
  own.assign("a name of its own", kMemString);
  own.assign(own.c_str(), std::strlen(own.c_str()), kMemString);
  EXPECT_STREQ(own.c_str(), "a name of its own");
}

TEST_F(SharedConstStringTest, SeparateAssignmentsMakeSeparateBlocksAndCopiesShareOne) {
  const int before = AllocationsOf(kMemString);
  SharedConstString a, b;
  a.assign("PlayerCharacter", kMemString);
  b.assign("PlayerCharacter", kMemString);
  EXPECT_NE(a.c_str(), b.c_str());
  EXPECT_STREQ(a.c_str(), "PlayerCharacter");
  EXPECT_EQ(AllocationsOf(kMemString), before + 2);
  b.Release();
  EXPECT_EQ(AllocationsOf(kMemString), before + 1);

  {
    SharedConstString copy;
    copy = a;
    EXPECT_EQ(copy.c_str(), a.c_str());
    EXPECT_EQ(a.GetHolderCount(), 2u);
    SharedConstString constructed(a);
    EXPECT_EQ(a.GetHolderCount(), 3u);
  }
  EXPECT_EQ(a.GetHolderCount(), 1u);
  SharedConstString last = a;
  a.Release();
  EXPECT_EQ(AllocationsOf(kMemString), before + 1) << "freed while a holder remained";
  EXPECT_STREQ(last.c_str(), "PlayerCharacter");
  last.Release();
  EXPECT_EQ(AllocationsOf(kMemString), before);
}

TEST_F(SharedConstStringTest, BlockIsFreedUnderTheLabelItWasAllocatedUnder) {
  const int objectsBefore = AllocationsOf(kMemBaseObject);
  SharedConstString holder;
  {
    SharedConstString owner;
    owner.assign("Enemy (12)", kMemBaseObject);
    EXPECT_EQ(owner.GetHeapLabel(), kMemBaseObject);
    EXPECT_EQ(AllocationsOf(kMemBaseObject), objectsBefore + 1);
    holder = owner;
  }
  // The holder took no label of its own; the block still frees under BaseObject.
  EXPECT_EQ(holder.GetHeapLabel(), kMemBaseObject);
  holder.assign("Transform", kMemString);
  EXPECT_EQ(AllocationsOf(kMemBaseObject), objectsBefore);
}

TEST_F(SharedConstStringTest, SeventyThousandHoldersReleaseToOneCorrectFree) {
  // Past 65535 holders a 16-bit count wraps into the label: the block would be freed while holders
  // remain and under a wrong label.
  const int before = AllocationsOf(kMemBaseObject);
  SharedConstString original;
  original.assign("SharedByManyObjects", kMemBaseObject);
  const char* text = original.c_str();
  {
    std::vector<SharedConstString> holders(70000, original);
    EXPECT_EQ(original.GetHolderCount(), 70001u);
    EXPECT_EQ(original.GetHeapLabel(), kMemBaseObject);
    original.Release();
    holders.resize(1);
    EXPECT_EQ(holders[0].GetHolderCount(), 1u);
    EXPECT_EQ(holders[0].c_str(), text);
    EXPECT_STREQ(holders[0].c_str(), "SharedByManyObjects");
    EXPECT_EQ(holders[0].GetHeapLabel(), kMemBaseObject);
    EXPECT_EQ(AllocationsOf(kMemBaseObject), before + 1);
  }
  EXPECT_EQ(AllocationsOf(kMemBaseObject), before);
}

TEST_F(SharedConstStringTest, AssignAndCopyOntoThemselvesKeepTheText) {
  const int before = AllocationsOf(kMemString);
  {
    SharedConstString s;
    s.assign("OnlyHolder", kMemString);
    s = s;  // the one holder must not free the block it is about to keep
    EXPECT_STREQ(s.c_str(), "OnlyHolder");
    EXPECT_EQ(s.GetHolderCount(), 1u);
    // The argument lies in the block that assign releases.
    s.assign(s.c_str(), kMemString);
    EXPECT_STREQ(s.c_str(), "OnlyHolder");
    s.assign(s.c_str() + 4, kMemString);
    EXPECT_STREQ(s.c_str(), "Holder");
    EXPECT_EQ(s.GetHolderCount(), 1u);
    EXPECT_EQ(AllocationsOf(kMemString), before + 1);
  }
  EXPECT_EQ(AllocationsOf(kMemString), before);
}

TEST_F(SharedConstStringTest, NullAssignsTheEmptyStringAndReleasedStringsReassign) {
  SharedConstString s;
  s.assign("NotCommon", kMemString);
  EXPECT_EQ(s.assign(nullptr, kMemString), GetCommonEmptyString());
  s.Release();
  s.Release();  // twice is harmless
  EXPECT_EQ(s.c_str(), nullptr);
  EXPECT_EQ(s.assign("Base", kMemString), kCommonStringBuffer + 55);
}

TEST_F(SharedConstStringTest, CopiesReleasedOnManyThreadsFreeTheBlockOnce) {
  const int before = AllocationsOf(kMemString);
  SharedConstString shared;
  shared.assign("LoadedOnAnotherThread", kMemString);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&shared] {
      std::vector<SharedConstString> mine(64);
      for (int round = 0; round < 2000; ++round) {
        SharedConstString& slot = mine[size_t(round) % mine.size()];
        slot = shared;
        if (std::strcmp(slot.c_str(), "LoadedOnAnotherThread") != 0) std::abort();
        if (round % 3 == 0) slot.Release();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(shared.GetHolderCount(), 1u);
  shared.Release();
  EXPECT_EQ(AllocationsOf(kMemString), before);
}

}  // namespace
