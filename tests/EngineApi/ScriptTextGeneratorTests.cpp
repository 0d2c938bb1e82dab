// The engine assembly's TextGenerator over the native generator: generations skipped while text and
// settings are unchanged, the repair of settings a font without a dynamic texture cannot honour, the
// result lists read once per generation, the visible character count and disposal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Text/TextGenerator.h"
#include "Text/DynamicFontFixture.h"

using namespace engine_api_test;

namespace {

using Generator = OrvexEngine_TextGenerator_o;
using Settings = OrvexEngine_TextGenerationSettings_t;

// Fixture for the generator tests: it keeps a list of the generators made through NewGenerator, so
// a test can leave its generators undisposed or dispose them itself and still end cleanly. The
// font the tests lay text out with comes from DynamicFontTest.
class ScriptTextGeneratorTest : public text_test::DynamicFontTest {
 protected:
  // Allocation and construction are two steps here: the object is made first and its constructor
  // is then called by hand. The generator is listed only after the constructor returns, so one
  // whose construction raised is not disposed by TearDown.
  Generator* NewGenerator(int32_t capacity = 50) {
    auto* generator = reinterpret_cast<Generator*>(ScriptingObjectNew(Class("OrvexEngine", "TextGenerator")));
    OrvexEngine_TextGenerator_ctor(generator, capacity, nullptr);
    m_Generators.push_back(generator);
    return generator;
  }
  // Generators are disposed before the base class takes its own state down, so none outlives the
  // fixture's font. A generator the test already disposed is disposed again here, which is
  // harmless because a second Dispose does nothing.
  void TearDown() override {
    for (Generator* generator : m_Generators) OrvexEngine_TextGenerator_Dispose(generator, nullptr);
    DynamicFontTest::TearDown();
  }
  // Settings the font can honour, with each field not named here left at zero or false: no style,
  // no best fit, no overflow and no bounds update. Passing no font picks the fixture's dynamic
  // one. Tests change single fields of the result, so a new default here must still differ from
  // the values in their case tables.
  Settings DefaultSettings(Font* with = nullptr) {
    Settings s{};
    s.font = reinterpret_cast<OrvexEngine_Font_o*>(GetScriptingWrapperForObject(with != nullptr ? with : font));
    s.color = {1, 1, 1, 1};
    s.fontSize = 16;
    s.lineSpacing = 1;
    s.richText = true;
    s.scaleFactor = 1;
    s.resizeTextMinSize = 10;
    s.resizeTextMaxSize = 40;
    s.generationExtents = {200, 100};
    s.pivot = {0, 1};
    return s;
  }
  // Gives direct access to the native record behind the managed object, so tests can read and
  // overwrite its counts. Call it only on a generator that has not been disposed: Dispose sets
  // m_Ptr to 0, and the reference would then point nowhere.
  static NativeTextGenerator& Native(Generator* generator) {
    return *reinterpret_cast<NativeTextGenerator*>(generator->m_Ptr);
  }
  // Makes a new managed string for each call, so a generation is skipped only if the texts are
  // compared by content and not by object. The result is whatever the engine's Populate returns.
  bool Populate(Generator* generator, const char* text, const Settings& settings) {
    return OrvexEngine_TextGenerator_Populate(generator, ScriptingStringNew(text), settings, nullptr);
  }

  // A member, so it lives until the fixture is destroyed, which is after TearDown has run; the
  // Dispose calls there still find the scripting state up.
  ScopedScriptingManager m_Scripting;
  std::vector<Generator*> m_Generators;
};

// Reads the whole file unchanged, without newline conversion. A file that cannot be opened gives
// an empty string and no error.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A native record the test marks: a generation writes it again, a skipped one leaves the mark.
constexpr int32_t kMark = 12345;

// A second dynamic font of the same file: equal in every field, another engine object.
OrvexEngine_Font_o* gOtherFont = nullptr;

// Runs each case against the same baseline and changes one thing at a time. Two witnesses tell a
// generation from a skipped one: the managed m_CachedVerts flag, which a generation clears, and
// the native vertex count, which it writes again.
TEST_F(ScriptTextGeneratorTest, UnchangedTextAndSettingsAreNotGeneratedAgain) {
  auto* otherTexture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  auto* other = static_cast<Font*>(ProduceObject(kClassIDFont, 0, kMemBaseObject, CreationMode::Register));
  ASSERT_NE(otherTexture, nullptr);
  ASSERT_NE(other, nullptr);
  other->m_ConvertCase = font->m_ConvertCase;
  other->m_Tracking = font->m_Tracking;
  other->m_FontSize = font->m_FontSize;
  other->m_FontData = font->m_FontData;
  // The second font gets a texture of its own, named by instance ID, so building its glyphs does
  // not touch the texture of the fixture's font.
  other->m_Texture = decltype(other->m_Texture)(otherTexture->GetInstanceID());
  LoadFontFromMemory(*other);
  ASSERT_TRUE(other->RebuildDynamicTexture());
  gOtherFont = reinterpret_cast<OrvexEngine_Font_o*>(GetScriptingWrapperForObject(other));
  Generator* generator = NewGenerator();
  const Settings settings = DefaultSettings();
  ASSERT_TRUE(Populate(generator, "ab", settings));
  // Each character takes a quad of four vertices and the end of the text takes one more: "ab"
  // gives (2 + 1) * 4 = 12.
  ASSERT_EQ(Native(generator).vertexCount, 12);

  struct Case {
    const char* name;
    const char* text;
    // A plain function pointer, so only lambdas that capture nothing fit. That is why the case
    // with the second font reaches it through gOtherFont, which must be set before the loop runs.
    void (*change)(Settings&);
    bool generates;
  };
  // The tolerance cases use values that really differ as floats: 1.0f - 1e-7f lies just below 1,
  // and 200.0001f is several float steps above 200. An exact comparison would therefore generate
  // again and fail them. The remaining rows that expect a generation each differ from the baseline
  // in one setting or in the text.
  const Case cases[] = {
      {"the same text and settings", "ab", [](Settings&) {}, false},
      {"only generateOutOfBounds differs", "ab", [](Settings& s) { s.generateOutOfBounds = true; }, false},
      {"a colour within the float tolerance", "ab", [](Settings& s) { s.color.r = 1.0f - 1e-7f; }, false},
      {"an extent within the float tolerance", "ab", [](Settings& s) { s.generationExtents.x = 200.0001f; }, false},
      {"a pivot within the float tolerance", "ab", [](Settings& s) { s.pivot.y = 1.0f + 1e-7f; }, false},
      {"another text", "abc", [](Settings&) {}, true},
      {"a text differing in case only", "aB", [](Settings&) {}, true},
      {"another colour", "ab", [](Settings& s) { s.color.g = 0.5f; }, true},
      {"another alpha", "ab", [](Settings& s) { s.color.a = 0.5f; }, true},
      {"another size", "ab", [](Settings& s) { s.fontSize = 20; }, true},
      {"another line spacing", "ab", [](Settings& s) { s.lineSpacing = 1.5f; }, true},
      {"rich text off", "ab", [](Settings& s) { s.richText = false; }, true},
      {"another scale", "ab", [](Settings& s) { s.scaleFactor = 2.0f; }, true},
      {"another style", "ab", [](Settings& s) { s.fontStyle = 1; }, true},
      {"another anchor", "ab", [](Settings& s) { s.textAnchor = 4; }, true},
      {"aligned by geometry", "ab", [](Settings& s) { s.alignByGeometry = true; }, true},
      {"best fit", "ab", [](Settings& s) { s.resizeTextForBestFit = true; }, true},
      {"another smallest size", "ab", [](Settings& s) { s.resizeTextMinSize = 11; }, true},
      {"another largest size", "ab", [](Settings& s) { s.resizeTextMaxSize = 41; }, true},
      {"bounds updated", "ab", [](Settings& s) { s.updateBounds = true; }, true},
      {"vertical overflow", "ab", [](Settings& s) { s.verticalOverflow = 1; }, true},
      {"horizontal overflow", "ab", [](Settings& s) { s.horizontalOverflow = 1; }, true},
      {"another width", "ab", [](Settings& s) { s.generationExtents.x = 150.0f; }, true},
      {"another height", "ab", [](Settings& s) { s.generationExtents.y = 50.0f; }, true},
      {"another pivot", "ab", [](Settings& s) { s.pivot.x = 0.5f; }, true},
      {"another vertical pivot", "ab", [](Settings& s) { s.pivot.y = 0.5f; }, true},
      {"no font", "ab", [](Settings& s) { s.font = nullptr; }, true},
      {"another font of the same file", "ab", [](Settings& s) { s.font = gOtherFont; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to the first generation with its vertices read: a generation marks them stale.
    OrvexEngine_TextGenerator_Invalidate(generator, nullptr);
    ASSERT_TRUE(Populate(generator, "ab", settings));
    // Reading the vertices sets m_CachedVerts, without which the flag could not show a later
    // generation clearing it. The mark is written after this read, so the list is filled from the
    // true count.
    OrvexEngine_TextGenerator_get_verts(generator, nullptr);
    Native(generator).vertexCount = kMark;
    Settings changed = settings;
    c.change(changed);
    Populate(generator, c.text, changed);
    // Checked for every case, the one without a font included: there the flag is the only sign
    // that the call was not skipped.
    EXPECT_EQ(!generator->m_CachedVerts, c.generates);
    // Without a font the engine has nothing to lay out and leaves its record.
    if (changed.font != nullptr) {
      EXPECT_EQ(Native(generator).vertexCount != kMark, c.generates);
    }
  }
  // Invalidate makes even an unchanged call generate.
  Populate(generator, "ab", settings);
  // The call above returned to the baseline after the last case had used the other font, so the
  // same call again would be skipped and leave the mark. A count of 12 below shows that Invalidate
  // alone made it generate.
  Native(generator).vertexCount = kMark;
  OrvexEngine_TextGenerator_Invalidate(generator, nullptr);
  EXPECT_TRUE(Populate(generator, "ab", settings));
  EXPECT_EQ(Native(generator).vertexCount, 12);
  // The global is cleared before its font is destroyed, so it never names a dead object. The
  // generator's last call used the fixture's font again.
  gOtherFont = nullptr;
  DestroySingleObject(other);
  DestroySingleObject(otherTexture);
}

TEST_F(ScriptTextGeneratorTest, AFontWithoutADynamicTextureDropsSizeStyleAndBestFitOnce) {
  auto* fixed = static_cast<Font*>(ProduceObject(kClassIDFont, 0, kMemBaseObject, CreationMode::Register));
  // A font produced without font data or a texture is not dynamic. The rest of the test depends on
  // that, so it stops here otherwise.
  ASSERT_FALSE(fixed->IsDynamic());
  Generator* generator = NewGenerator();
  Settings settings = DefaultSettings(fixed);
  settings.fontSize = 12;
  settings.fontStyle = 1;
  settings.resizeTextForBestFit = true;
  {
    LogCapture log;
    Populate(generator, "ab", settings);
    // Three settings are dropped but two messages are expected, since size and style share one.
    EXPECT_EQ(log.Entries().size(), 2u) << log.All();
    EXPECT_TRUE(log.Contains("Font size and style overrides are only supported for dynamic fonts.")) << log.All();
    EXPECT_TRUE(log.Contains("BestFit is only supported for dynamic fonts.")) << log.All();
  }
  // What was asked is kept, so the same call again is served from the last generation, silently.
  EXPECT_EQ(generator->m_LastSettings.fontSize, 12);
  EXPECT_TRUE(generator->m_LastSettings.resizeTextForBestFit);
  {
    LogCapture log;
    Populate(generator, "ab", settings);
    EXPECT_EQ(log.All(), "");
  }
  // A dynamic font keeps every setting without a word.
  {
    LogCapture log;
    Settings dynamic = DefaultSettings();
    dynamic.fontStyle = 1;
    dynamic.resizeTextForBestFit = true;
    Populate(generator, "ab", dynamic);
    EXPECT_EQ(log.All(), "");
  }
  // Disposed before its former font is destroyed, not left to TearDown, whose second Dispose then
  // has nothing to do.
  OrvexEngine_TextGenerator_Dispose(generator, nullptr);
  DestroySingleObject(fixed);
}

TEST_F(ScriptTextGeneratorTest, ResultListsAreReadOncePerGenerationAndKeepTheirObjects) {
  Generator* generator = NewGenerator(0);
  // Capacity 0: room for one character's quad, one character and 20 lines.
  EXPECT_EQ(generator->m_Verts->_items->length, 4u);
  EXPECT_EQ(generator->m_Characters->_items->length, 1u);
  EXPECT_EQ(generator->m_Lines->_items->length, 20u);
  ASSERT_TRUE(Populate(generator, "ab\ncd", DefaultSettings()));
  auto* verts = OrvexEngine_TextGenerator_get_verts(generator, nullptr);
  EXPECT_EQ(verts, generator->m_Verts);
  // "ab\ncd" counts five characters, the line break among them, plus the end: 6 * 4 = 24 vertices.
  // The character list below holds the same 6 entries.
  EXPECT_EQ(verts->_size, 24);
  // _version is the managed list's own change counter, so an unchanged value shows that a read did
  // not touch the contents, which comparing sizes could not.
  const int32_t version = verts->_version;
  EXPECT_EQ(OrvexEngine_TextGenerator_get_verts(generator, nullptr), verts);
  EXPECT_EQ(verts->_version, version) << "a second read fills nothing";
  EXPECT_EQ(OrvexEngine_TextGenerator_get_characters(generator, nullptr)->_size, 6);
  EXPECT_EQ(OrvexEngine_TextGenerator_get_lines(generator, nullptr)->_size, 2);
  // A new generation makes the next read fill the same list again.
  ASSERT_TRUE(Populate(generator, "x", DefaultSettings()));
  // The list object stays the same across generations, so a script that kept it sees the new
  // contents after the next read.
  EXPECT_EQ(OrvexEngine_TextGenerator_get_verts(generator, nullptr), verts);
  EXPECT_EQ(verts->_size, 8);
  // The whole refill counts as one change to the list, not one for each element added.
  EXPECT_EQ(verts->_version, version + 1);
  EXPECT_EQ(OrvexEngine_TextGenerator_get_lines(generator, nullptr)->_size, 1);
}

TEST_F(ScriptTextGeneratorTest, VisibleCharactersCountWholeQuadsAfterTheFirst) {
  Generator* generator = NewGenerator();
  EXPECT_EQ(OrvexEngine_TextGenerator_get_characterCountVisible(generator, nullptr), 0) << "nothing generated";
  ASSERT_TRUE(Populate(generator, "abc", DefaultSettings()));
  struct Case {
    int32_t vertices;
    int32_t visible;
  };
  // The expected values follow (vertices - 4) / 4, rounded down and held between 0 and the text's
  // length. 15 vertices give 11 / 4 = 2; 400 give 99, held to the 3 characters of "abc"; fewer
  // than 8 give 0.
  for (const Case& c : {Case{0, 0}, Case{3, 0}, Case{7, 0}, Case{8, 1}, Case{15, 2}, Case{16, 3}, Case{400, 3}}) {
    Native(generator).vertexCount = c.vertices;
    EXPECT_EQ(OrvexEngine_TextGenerator_get_characterCountVisible(generator, nullptr), c.visible) << c.vertices;
  }
  Populate(generator, "", DefaultSettings());
  // By vertices alone this would be 99 visible characters; the text's length of 0 brings it down
  // to 0.
  Native(generator).vertexCount = 400;
  EXPECT_EQ(OrvexEngine_TextGenerator_get_characterCountVisible(generator, nullptr), 0) << "an empty text";
}

TEST_F(ScriptTextGeneratorTest, PreferredSizesLetTheTextOverflowItsRectangle) {
  Generator* generator = NewGenerator();
  Settings narrow = DefaultSettings();
  // Deliberately too small for the text, so a preferred width above 30 can only come from a layout
  // that ignored the rectangle's width.
  narrow.generationExtents = {30, 10};
  const float width = OrvexEngine_TextGenerator_GetPreferredWidth(generator, ScriptingStringNew("wide text"), narrow, nullptr);
  // The same text laid out without limits, by hand.
  Settings open = narrow;
  open.horizontalOverflow = 1;
  open.verticalOverflow = 1;
  open.updateBounds = true;
  // A second generator keeps the layout done by hand apart from the one that answers the preferred
  // sizes. Both should do the same work on the same input, so the results are compared exactly,
  // without a tolerance.
  Generator* other = NewGenerator();
  ASSERT_TRUE(Populate(other, "wide text", open));
  EXPECT_EQ(width, OrvexEngine_TextGenerator_get_rectExtents(other, nullptr).m_Width);
  EXPECT_GT(width, 30.0f);
  // Height keeps the wrap: the words stack on lines of the narrow width.
  const float height = OrvexEngine_TextGenerator_GetPreferredHeight(generator, ScriptingStringNew("wide text"), narrow, nullptr);
  // Only the horizontal limit comes back; vertical overflow stays on, so lines beyond the height
  // of 10 still count. The line count checked at the end proves that the text really wrapped.
  open.horizontalOverflow = 0;
  ASSERT_TRUE(Populate(other, "wide text", open));
  EXPECT_EQ(height, OrvexEngine_TextGenerator_get_rectExtents(other, nullptr).m_Height);
  EXPECT_GT(OrvexEngine_TextGenerator_get_lineCount(other, nullptr), 1);
}

// A one-line text's preferred width is the sum of its advances on the pixel grid, as fontTools and
// FreeType read them from the DejaVu file the font was made from; narrow and wide glyphs show an
// advance kept off the grid.
TEST_F(ScriptTextGeneratorTest, APreferredWidthIsTheFontsOwnWidthOfTheText) {
  const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  struct Case {
    const char* text;
    int32_t size;
  };
  const Case cases[] = {{"Orvex kicks off", 16}, {"Goal! 2-1", 16}, {"Half time", 32}, {"iiii llll", 16}, {"WWWW MMMM", 24}};
  std::string input;
  for (const Case& c : cases) {
    // One request per line: font file, size and text, separated by spaces. The text goes as hex
    // because samples such as "Half time" contain spaces that would otherwise split the fields.
    input += std::string(kFontFile) + " " + std::to_string(c.size) + " " +
             python_reference::ToHex(reinterpret_cast<const unsigned char*>(c.text), std::strlen(c.text)) + "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(ReadFile(build_paths::kTextWidthPeer), input, &lines));
  // Replies are matched to cases by position, so the counts must agree before lines[i] is read.
  ASSERT_EQ(lines.size(), std::size(cases));
  Generator* generator = NewGenerator();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    float byTables = 0, byFreeType = 0;
    ASSERT_EQ(2, std::sscanf(lines[i].c_str(), "%f %f", &byTables, &byFreeType)) << lines[i];
    Settings settings = DefaultSettings();
    settings.fontSize = cases[i].size;
    const float width = OrvexEngine_TextGenerator_GetPreferredWidth(generator, ScriptingStringNew(cases[i].text), settings, nullptr);
    // The tolerance of one pixel covers the whole line, not each glyph, so small errors add up and
    // show: 0.2 pixels too much on each of the nine characters of "iiii llll" would make 1.8 and
    // fail.
    EXPECT_NEAR(byTables, width, 1.0f);
    EXPECT_NEAR(byFreeType, width, 1.0f);
  }
}

TEST_F(ScriptTextGeneratorTest, ADisposedGeneratorRaisesGetRefAndDisposesOnce) {
  Generator* generator = NewGenerator();
  ASSERT_TRUE(Populate(generator, "ab", DefaultSettings()));
  OrvexEngine_TextGenerator_Dispose(generator, nullptr);
  EXPECT_EQ(generator->m_Ptr, 0);
  OrvexEngine_TextGenerator_Dispose(generator, nullptr);
  EXPECT_EQ(Raised([&] { OrvexEngine_TextGenerator_get_vertexCount(generator, nullptr); }),
            "System.NullReferenceException: GetRef");
  // The changed size keeps the call from being answered by the last generation, so it has to reach
  // the native generator that is gone.
  Settings changed = DefaultSettings();
  changed.fontSize = 30;
  EXPECT_EQ(Raised([&] { Populate(generator, "ab", changed); }), "System.NullReferenceException: GetRef");
  // The managed fields stay readable.
  EXPECT_EQ(generator->m_Verts->_size, 0);
  // The finalizer disposes a generator nobody disposed, and finds nothing to free in a disposed one.
  Generator* forgotten = NewGenerator();
  // Without this check, the zero expected after Finalize could also come from a generator that
  // never had a native part.
  ASSERT_NE(forgotten->m_Ptr, 0);
  OrvexEngine_TextGenerator_Finalize(forgotten, nullptr);
  EXPECT_EQ(forgotten->m_Ptr, 0);
  OrvexEngine_TextGenerator_Finalize(forgotten, nullptr);
  // rfind with position 0 tests only how the message starts, so the text after the exception's
  // type is left open.
  EXPECT_EQ(Raised([&] { OrvexEngine_TextGenerator_ctor(generator, -1, nullptr); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
}

// The records that hold references cannot cross to native code by value: their generated marshalling
// raises both ways, naming the first reference field, and their clean-up does nothing.
TEST(RecordMarshallingTest, RecordsHoldingReferencesRefuseBothWays) {
  // This test has no fixture to prepare scripting, so it does so itself before anything can raise.
  EnsureStarted();
  // Zeroed records are enough: the refusal depends on the declared type of a field, not on its
  // value, so it comes even when the references are null.
  Settings settings{};
  OrvexEngine_RaycastHit_t hit{};
  OrvexEngine_RaycastHit2D_t hit2D{};
  OrvexEngine_ContactPoint2D_t contact{};
  // The two classes laid out in sequence cross as their objects; their fields alone decide the refusal.
  OrvexEngine_Collision2D_o collision{};
  OrvexEngine_ControllerColliderHit_o controllerHit{};
  alignas(16) uint8_t native[256] = {};
  const std::string prefix = "System.Runtime.InteropServices.MarshalDirectiveException: Cannot marshal field ";
  const std::string suffix = ": Reference type field marshaling is not supported.";
  struct Case {
    // These lambdas capture the records and the buffer by reference, so they need std::function,
    // and those locals must outlive the table.
    std::function<void()> toNative, back, cleanup;
    std::string message;
  };
  const Case cases[] = {
      {[&] { OrvexEngine_TextGenerationSettings_marshal_pinvoke(settings, native); },
       [&] { OrvexEngine_TextGenerationSettings_marshal_pinvoke_back(native, settings); },
       [&] { OrvexEngine_TextGenerationSettings_marshal_pinvoke_cleanup(native); },
       prefix + "'font' of type 'TextGenerationSettings'" + suffix},
      {[&] { OrvexEngine_RaycastHit_marshal_pinvoke(hit, native); },
       [&] { OrvexEngine_RaycastHit_marshal_pinvoke_back(native, hit); },
       [&] { OrvexEngine_RaycastHit_marshal_pinvoke_cleanup(native); }, prefix + "'m_Collider' of type 'RaycastHit'" + suffix},
      {[&] { OrvexEngine_RaycastHit2D_marshal_pinvoke(hit2D, native); },
       [&] { OrvexEngine_RaycastHit2D_marshal_pinvoke_back(native, hit2D); },
       [&] { OrvexEngine_RaycastHit2D_marshal_pinvoke_cleanup(native); },
       prefix + "'m_Collider' of type 'RaycastHit2D'" + suffix},
      {[&] { OrvexEngine_ContactPoint2D_marshal_pinvoke(contact, native); },
       [&] { OrvexEngine_ContactPoint2D_marshal_pinvoke_back(native, contact); },
       [&] { OrvexEngine_ContactPoint2D_marshal_pinvoke_cleanup(native); },
       prefix + "'m_Collider' of type 'ContactPoint2D'" + suffix},
      {[&] { OrvexEngine_Collision2D_marshal_pinvoke(collision, native); },
       [&] { OrvexEngine_Collision2D_marshal_pinvoke_back(native, collision); },
       [&] { OrvexEngine_Collision2D_marshal_pinvoke_cleanup(native); },
       prefix + "'m_Rigidbody' of type 'Collision2D'" + suffix},
      {[&] { OrvexEngine_ControllerColliderHit_marshal_pinvoke(controllerHit, native); },
       [&] { OrvexEngine_ControllerColliderHit_marshal_pinvoke_back(native, controllerHit); },
       [&] { OrvexEngine_ControllerColliderHit_marshal_pinvoke_cleanup(native); },
       prefix + "'m_Controller' of type 'ControllerColliderHit'" + suffix},
  };
  for (const Case& c : cases) {
    // The whole message is compared, so the exception type, the field and the record's name must
    // all match, and both directions must name the same field. An empty result for the clean-up
    // means nothing was raised.
    EXPECT_EQ(Raised(c.toNative), c.message);
    EXPECT_EQ(Raised(c.back), c.message);
    EXPECT_EQ(Raised(c.cleanup), "") << c.message;
  }
}

}  // namespace
