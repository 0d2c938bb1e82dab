// The contents controls show: what each constructor gives, the shared temporary contents that a second Temp
// overwrites and the end of a pass clears, and the caption lists that share nothing.
#include <gtest/gtest.h>

#include <string>

#include "BridgeTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"

namespace {

// A null string reads as "<null>", so a comparison with "" passes only for a string that exists
// and is empty. The tests rely on this to tell an empty text from one that was never set.
std::string ContentText(TravikString* text) {
  if (text == nullptr) return "<null>";
  return ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(text)).c_str();
}
TravikString* NewText(const char* text) { return reinterpret_cast<TravikString*>(ScriptingStringNew(text)); }

class GUIContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge_test::EnsureRuntimeStarted();
    contentClass = reinterpret_cast<TravikClass*>(bridge_test::Class("OrvexEngine", "GUIContent"));
    ASSERT_NE(contentClass, nullptr);
  }
  // Gives back a bare object: no constructor is called here, so a test calls the one it wants to
  // check before it reads the fields.
  OrvexEngine_GUIContent_o* New() {
    return reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(contentClass));
  }
  // The call that readies the statics also empties the shared contents. Take the pointer before
  // filling any of them, as a later call would wipe what the test has set up.
  OrvexEngine_GUIContent_StaticFields* Statics() {
    OrvexEngine_GUIContent_ClearStaticCache(nullptr, nullptr);  // runs the class initialiser
    return static_cast<OrvexEngine_GUIContent_StaticFields*>(contentClass->staticFields);
  }
  TravikClass* contentClass = nullptr;
};

TEST_F(GUIContentTest, ConstructorsFillTextImageAndTooltip) {
  OrvexEngine_GUIContent_o* plain = New();
  OrvexEngine_GUIContent_ctor(plain, nullptr);
  EXPECT_EQ(ContentText(plain->m_Text), "");
  EXPECT_EQ(ContentText(plain->m_Tooltip), "");
  EXPECT_EQ(plain->m_Image, nullptr);

  OrvexEngine_GUIContent_o* captioned = New();
  OrvexEngine_GUIContent_ctor_Text(captioned, NewText("Start"), nullptr);
  EXPECT_EQ(ContentText(OrvexEngine_GUIContent_get_text(captioned, nullptr)), "Start");
  EXPECT_EQ(ContentText(OrvexEngine_GUIContent_get_tooltip(captioned, nullptr)), "");

  captioned->m_Tooltip = NewText("begins the match");
  captioned->m_Image = reinterpret_cast<OrvexEngine_Texture_o*>(captioned);  // any object: only copied
  OrvexEngine_GUIContent_o* copy = New();
  OrvexEngine_GUIContent_ctor_Copy(copy, captioned, nullptr);
  // These compare pointers, not characters: the copy refers to the very same string and image
  // objects as its source.
  EXPECT_EQ(copy->m_Text, captioned->m_Text);
  EXPECT_EQ(copy->m_Image, captioned->m_Image);
  EXPECT_EQ(copy->m_Tooltip, captioned->m_Tooltip);
  // Setting the text puts another string into the copy's own field and leaves the string both
  // shared as it was, so the source still reads "Start".
  OrvexEngine_GUIContent_set_text(copy, NewText("Stop"), nullptr);
  EXPECT_EQ(ContentText(captioned->m_Text), "Start") << "a copy is apart from its source";

  OrvexEngine_GUIContent_o* fromNull = New();
  // Searching backwards from position 0 can match only at the very start, so the result is 0 when
  // the raised text begins with the exception's name and npos otherwise.
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] { OrvexEngine_GUIContent_ctor_Copy(fromNull, nullptr, nullptr); })
                .rfind("System.NullReferenceException", 0),
            0u);
}

TEST_F(GUIContentTest, TemporaryContentsAreSharedAndClearedAtTheEndOfAPass) {
  OrvexEngine_GUIContent_StaticFields* statics = Statics();
  ASSERT_NE(statics->none, nullptr);
  EXPECT_EQ(ContentText(statics->none->m_Text), "");

  OrvexEngine_GUIContent_o* first = OrvexEngine_GUIContent_Temp(nullptr, NewText("one"), nullptr);
  // Leaves something for the next Temp to clear; without it the check for an empty tooltip would
  // prove nothing.
  first->m_Tooltip = NewText("left over");
  OrvexEngine_GUIContent_o* second = OrvexEngine_GUIContent_Temp(nullptr, NewText("two"), nullptr);
  // Both calls answer one object, so by now the first pointer reads "two" as well. A caller can't
  // keep a Temp content across another text Temp.
  EXPECT_EQ(first, second);
  EXPECT_EQ(ContentText(second->m_Text), "two");
  EXPECT_EQ(ContentText(second->m_Tooltip), "") << "Temp clears the tooltip a previous user left";

  // A content object stands in for a texture: the test only stores and compares its pointer, so
  // its constructor need not run.
  auto* texture = reinterpret_cast<OrvexEngine_Texture_o*>(New());
  OrvexEngine_GUIContent_o* image = OrvexEngine_GUIContent_Temp_Image(nullptr, texture, nullptr);
  EXPECT_NE(image, second);
  EXPECT_EQ(image->m_Image, texture);
  EXPECT_EQ(ContentText(image->m_Tooltip), "");
  EXPECT_EQ(ContentText(second->m_Text), "two") << "the image content is a different object";

  // Filled by hand, so that the clearing below has both a text and an image to remove from this
  // third shared content.
  statics->s_TextImage->m_Text = NewText("both");
  statics->s_TextImage->m_Image = texture;
  OrvexEngine_GUIContent_ClearStaticCache(nullptr, nullptr);
  // Clearing leaves the text null but the tooltip an empty string, so the two are checked
  // differently.
  EXPECT_EQ(second->m_Text, nullptr);
  EXPECT_EQ(ContentText(second->m_Tooltip), "");
  EXPECT_EQ(image->m_Image, nullptr);
  EXPECT_EQ(statics->s_TextImage->m_Text, nullptr);
  EXPECT_EQ(statics->s_TextImage->m_Image, nullptr);
  EXPECT_EQ(ContentText(statics->none->m_Text), "") << "none is never touched";
  // Clearing empties the object in place, so pointers taken earlier still name the content that
  // the next Temp fills.
  EXPECT_EQ(OrvexEngine_GUIContent_Temp(nullptr, NewText("three"), nullptr), second) << "never replaced";
}

TEST_F(GUIContentTest, CaptionListsBecomeNewContentsInOrder) {
  struct Row {
    const char* name;
    std::vector<const char*> texts;
  };
  // The empty row expects an array of length 0 rather than null, and the "" in the last row must
  // yield a content of its own, not be skipped.
  const Row rows[] = {{"empty", {}}, {"one", {"A"}}, {"three", {"A", "", "C"}}};
  OrvexEngine_GUIContent_o* shared = OrvexEngine_GUIContent_Temp(nullptr, NewText("x"), nullptr);
  TravikClass* stringClass = travik_object_get_class(reinterpret_cast<TravikObject*>(NewText("")));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TravikArray* texts = travik_array_new(stringClass, static_cast<int32_t>(row.texts.size()));
    for (size_t i = 0; i < row.texts.size(); ++i)
      static_cast<TravikString**>(TravikArrayElements(texts))[i] = NewText(row.texts[i]);
    TravikArray* contents = OrvexEngine_GUIContent_Temp_Texts(nullptr, texts, nullptr);
    // Stops the test on a wrong length, because the loop below indexes the result by the row's
    // count.
    ASSERT_EQ(travik_array_length(contents), row.texts.size());
    auto* items = static_cast<OrvexEngine_GUIContent_o**>(TravikArrayElements(contents));
    for (size_t i = 0; i < row.texts.size(); ++i) {
      EXPECT_EQ(ContentText(items[i]->m_Text), row.texts[i]);
      EXPECT_EQ(ContentText(items[i]->m_Tooltip), "");
      EXPECT_NE(items[i], shared);
      // Compares each pair once: with three items, 1 with 0, then 2 with 0 and 1. A single content
      // reused for several captions would fail here.
      for (size_t j = 0; j < i; ++j) EXPECT_NE(items[i], items[j]);
    }
  }
  // A null list raises an exception, unlike the empty list above, which gives an empty result.
  EXPECT_EQ(bridge_test::RaisedWithMessage([] { OrvexEngine_GUIContent_Temp_Texts(nullptr, nullptr, nullptr); })
                .rfind("System.NullReferenceException", 0),
            0u);
}

}  // namespace
