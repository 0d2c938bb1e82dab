// WWW::Create hands the platform's maker the prepared request, and makes nothing while no platform has
// installed one.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Files/Web/WWW.h"

namespace {

// The last request RecordRequest received. URL and body are copied, so the checks after
// WWW::Create don't depend on the caller's pointers.
struct Made {
  int calls = 0;
  std::string url;
  std::string body;
  int32_t length = 0;
  WWWHeaders headers;
  bool cache = false;
  Hash128 hash;
  uint32_t crc = 0;
};
Made gMade;

// Returns null, so no request object exists to clean up and the tests judge a call by gMade alone.
WWW* RecordRequest(const char* url, const void* body, int32_t length, const WWWHeaders& headers, bool cache,
                   const Hash128& hash, uint32_t crc) {
  ++gMade.calls;
  gMade.url = url;
  // A null body or a length of 0 gives an empty string; otherwise the length, not a terminator,
  // sets how much is copied.
  gMade.body = body != nullptr && length > 0 ? std::string(static_cast<const char*>(body), length) : std::string();
  gMade.length = length;
  gMade.headers = headers;
  gMade.cache = cache;
  gMade.hash = hash;
  gMade.crc = crc;
  return nullptr;
}

// Puts the program's own maker back whatever the test does.
class WWWFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMade = Made{};
    // SetWWWFactory returns the maker it replaces, which TearDown reinstalls.
    m_Previous = SetWWWFactory(&RecordRequest);
  }
  void TearDown() override { SetWWWFactory(m_Previous); }
  WWWFactory m_Previous = nullptr;
};

TEST_F(WWWFactoryTest, MakerGetsThePreparedRequest) {
  struct Case {
    const char* url;
    bool versioned;
  };
  // The http request must gain the X-Orvex-Version header, the file one must not; both keep the
  // caller's own header "A".
  const Case cases[] = {{"http://127.0.0.1/a", true}, {"file:///tmp/b", false}};
  for (const Case& c : cases) {
    // Starts the count again, so calls == 1 covers this case alone.
    gMade = Made{};
    Hash128 hash;
    hash.bytes[12] = 7;
    EXPECT_EQ(WWW::Create(c.url, "body", 4, {{"A", "1"}}, true, hash, 99), nullptr);
    ASSERT_EQ(gMade.calls, 1) << c.url;
    EXPECT_EQ(gMade.url, c.url);
    EXPECT_EQ(gMade.body, "body");
    EXPECT_EQ(gMade.length, 4);
    EXPECT_EQ(gMade.headers.at("A"), "1");
    EXPECT_EQ(gMade.headers.count("X-Orvex-Version"), c.versioned ? 1u : 0u) << c.url;
    EXPECT_TRUE(gMade.cache);
    EXPECT_EQ(gMade.hash, hash);
    EXPECT_EQ(gMade.crc, 99u);
  }
}

TEST_F(WWWFactoryTest, EmptySlotMakesNothing) {
  EXPECT_EQ(SetWWWFactory(nullptr), &RecordRequest);
  EXPECT_EQ(WWW::Create("http://127.0.0.1/a", nullptr, 0, {}), nullptr);
  // RecordRequest returns null too, so only the count shows that it was not called.
  EXPECT_EQ(gMade.calls, 0);
}

}  // namespace
