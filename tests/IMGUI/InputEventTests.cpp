// Input event records: initialisation, copies and assignment. Each record owns its text, so a copy
// must never share the buffer; the sanitizer build catches a buffer freed twice or never.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/IMGUI/InputEvent.h"

namespace {

// Allocates the length plus one byte for the terminator. The caller owns the buffer and hands it
// on by storing it in a record.
char* NewText(const char* s) {
  char* buffer = new char[std::strlen(s) + 1];
  std::strcpy(buffer, s);
  return buffer;
}

// A null text stays null, while an empty string gets a one-byte buffer; the tests below tell the
// two apart.
InputEvent MakeEvent(uint64_t type, int32_t target, const char* text) {
  InputEvent event(target);
  event.type = type;
  event.text = text != nullptr ? NewText(text) : nullptr;
  return event;
}

TEST(InputEvent, FreshRecordCarriesNoEvent) {
  const InputEvent event(5);
  EXPECT_EQ(event.type, 11u);
  EXPECT_EQ(event.targetIndex, 5);
  EXPECT_EQ(event.text, nullptr);
}

TEST(InputEvent, TypeWordIsAtTheStart) {
  const InputEvent event(0);
  // Comparing plain addresses pins the type at offset 0, and the size check pins it to eight
  // bytes, so code that reads the first word of a record finds the whole type.
  EXPECT_EQ(static_cast<const void*>(&event.type), static_cast<const void*>(&event));
  EXPECT_EQ(sizeof(event.type), 8u);
}

TEST(InputEvent, CopyWithoutTextStaysWithoutText) {
  const InputEvent original = MakeEvent(3, 2, nullptr);
  const InputEvent copy(original);
  EXPECT_EQ(copy.type, 3u);
  EXPECT_EQ(copy.targetIndex, 2);
  EXPECT_EQ(copy.text, nullptr);
}

TEST(InputEvent, CopyOwnsAnIndependentText) {
  // The original lives on the heap so that it can be destroyed while the copy is still in use.
  auto* original = new InputEvent(MakeEvent(4, 1, "hello"));
  const InputEvent copy(*original);
  ASSERT_NE(copy.text, nullptr);
  EXPECT_NE(copy.text, original->text);
  EXPECT_STREQ(copy.text, "hello");
  // Writing through the original would show up in the copy if both pointed at one buffer.
  original->text[0] = 'j';
  EXPECT_STREQ(copy.text, "hello");
  delete original;  // the copy's buffer must outlive the original's
  EXPECT_STREQ(copy.text, "hello");
  EXPECT_EQ(copy.type, 4u);
  EXPECT_EQ(copy.targetIndex, 1);
}

TEST(InputEvent, CopyOfEmptyTextKeepsTheTerminator) {
  // Empty text must not collapse into null: the copy needs its own buffer holding just the
  // terminator.
  const InputEvent original = MakeEvent(4, 0, "");
  const InputEvent copy(original);
  ASSERT_NE(copy.text, nullptr);
  EXPECT_NE(copy.text, original.text);
  EXPECT_STREQ(copy.text, "");
}

// Table: (destination text, source text) in every combination of present and absent.
TEST(InputEvent, AssignmentReplacesTheTextAndPlainFields) {
  struct Case {
    const char* destination;
    const char* source;
  };
  const Case cases[] = {{"old text", "new"}, {nullptr, "new"}, {"old text", nullptr}, {nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.destination ? c.destination : "(null)") << " <- "
                                    << (c.source ? c.source : "(null)"));
    // Type and target differ from the source's, so a field that the assignment leaves out keeps 7
    // or 6 and fails the checks.
    InputEvent destination = MakeEvent(7, 6, c.destination);
    const InputEvent source = MakeEvent(9, 3, c.source);
    destination = source;
    EXPECT_EQ(destination.type, 9u);
    EXPECT_EQ(destination.targetIndex, 3);
    if (c.source == nullptr) {
      EXPECT_EQ(destination.text, nullptr);
    } else {
      ASSERT_NE(destination.text, nullptr);
      EXPECT_NE(destination.text, source.text);
      EXPECT_STREQ(destination.text, c.source);
    }
  }
}

TEST(InputEvent, AssignmentToItselfKeepsTheText) {
  InputEvent event = MakeEvent(2, 1, "self");
  InputEvent& alias = event;
  // Assignment through a reference to the same record: releasing the old text before copying from
  // the source would read freed memory here.
  event = alias;
  ASSERT_NE(event.text, nullptr);
  EXPECT_STREQ(event.text, "self");
  EXPECT_EQ(event.type, 2u);
}

}  // namespace
