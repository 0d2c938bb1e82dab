// Text generation in a rectangle against a Python model (layout_peer.py) over the font's own advances
// (fontTools) and FreeType's glyph boxes (python3-freetype): every vertex, character and line of a table of
// texts with tags, wrapping, tabs, alignment, best fit, overflow and anchors; and the layout pass's own
// edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Textures/Texture2D.h"

// Named: the test groups compile several files as one unit.
namespace text_generation_tests {

// Generates text with one dynamic font loaded from memory and checks the vertices, characters and
// lines. The main test flattens each result into numbers, writes the same case as a JSON line,
// sends all lines to the model in one run and compares number by number, so Flatten and Json must
// agree with the model on order and key names. The other tests populate one small case or run a
// single layout pass and check limits directly.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Gives an empty string when the file cannot be opened, which SetUp checks for the font. It also
// reads the model's source for the comparison test.
std::string ReadFontBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Encodes each 16-bit unit on its own, in one, two or three bytes. Surrogate pairs are not joined,
// so case texts have to stay within the basic plane. For U+00E9 the top bits are 0xE9 >> 6 = 3,
// giving 0xC3, and the low six bits are 0x29, giving 0xA9.
std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 63)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 63)));
      out.push_back(static_cast<char>(0x80 | (c & 63)));
    }
  }
  return out;
}

// One row of the comparison table. The defaults describe plain white text in a box of 200 by 100,
// so a case sets only what it is about. The fields feed both Populate and Json; a new one has to
// be added to both, or the model would lay out something else.
struct PopulateCase {
  const char* name;
  std::u16string text;
  float extentsX = 200, extentsY = 100;
  int32_t anchor = 0;
  int32_t fontSize = 16;
  float scaleFactor = 1, lineSpacing = 1;
  uint32_t style = 0;
  bool richText = true;
  bool bestFit = false;
  int32_t minSize = 10, maxSize = 40;
  int32_t verticalOverflow = 0, horizontalOverflow = 0;
  bool updateBounds = false;
  // With this pivot and anchor 0, the cursor of an empty text lies at the origin.
  float pivotX = 0, pivotY = 1;
  bool outOfBounds = false, geometry = false;
  ColorRGBAf color{1, 1, 1, 1};
};

// The numbers the model prints for one case, in its order.
std::vector<double> Flatten(bool result, const NativeTextGenerator& g) {
  // Each list is preceded by its count. Position 0 holds the result and position 3 the vertex
  // count; the length mismatch message in the comparison test reads these two by index.
  std::vector<double> out = {result ? 1.0 : 0.0, g.rectExtents[0], g.rectExtents[1], double(g.vertices.size())};
  for (const UIVertex& v : g.vertices)
    out.insert(out.end(), {v.position[0], v.position[1], double(v.color.r), double(v.color.g), double(v.color.b),
                           double(v.color.a)});
  out.push_back(double(g.characters.size()));
  for (const UICharInfo& c : g.characters) out.insert(out.end(), {c.cursorPosition[0], c.cursorPosition[1], c.charWidth});
  out.push_back(double(g.lines.size()));
  for (const UILineInfo& l : g.lines) out.insert(out.end(), {double(l.startCharIndex), double(l.height), l.topY});
  return out;
}

// Writes one case as one line, ended by a newline, since the model answers line for line. The
// font's size, ascent, line spacing and kerning are sent along, so both sides start from the same
// metrics.
std::string Json(const PopulateCase& c, const Font& font) {
  std::ostringstream o;
  // Nine significant digits are enough to bring back any float exactly.
  o.precision(9);
  o << "{\"font\": \"" << kDejaVu << "\", \"fontSize\": " << font.m_FontSize << ", \"ascent\": " << font.m_Ascent
    << ", \"fontLineSpacing\": " << font.m_LineSpacing << ", \"text\": [";
  // Sending the text as code numbers avoids having to escape its quotes, tabs and line breaks in
  // JSON.
  for (size_t i = 0; i < c.text.size(); ++i) o << (i ? ", " : "") << unsigned(c.text[i]);
  o << "], \"kerning\": [";
  bool first = true;
  for (const auto& [pair, value] : font.m_KerningValues) {
    o << (first ? "" : ", ") << "[" << pair.first << ", " << pair.second << ", " << value << "]";
    first = false;
  }
  o << "], \"color\": [" << c.color.r << ", " << c.color.g << ", " << c.color.b << ", " << c.color.a << "]"
    << ", \"fontSizeArg\": " << c.fontSize << ", \"scaleFactor\": " << c.scaleFactor
    << ", \"lineSpacing\": " << c.lineSpacing << ", \"style\": " << c.style
    << ", \"richText\": " << (c.richText ? "true" : "false") << ", \"bestFit\": " << (c.bestFit ? "true" : "false")
    << ", \"minSize\": " << c.minSize << ", \"maxSize\": " << c.maxSize
    << ", \"verticalOverflow\": " << c.verticalOverflow << ", \"horizontalOverflow\": " << c.horizontalOverflow
    << ", \"updateBounds\": " << (c.updateBounds ? "true" : "false") << ", \"anchor\": " << c.anchor
    << ", \"extentsX\": " << c.extentsX << ", \"extentsY\": " << c.extentsY << ", \"pivotX\": " << c.pivotX
    << ", \"pivotY\": " << c.pivotY << ", \"outOfBounds\": " << (c.outOfBounds ? "true" : "false")
    << ", \"geometry\": " << (c.geometry ? "true" : "false") << "}\n";
  return o.str();
}

}  // namespace text_generation_tests

using namespace text_generation_tests;

// Gives each test a loaded font, a texture and a recording device. The device and the texture
// limit are global, so SetUp saves the old ones and TearDown puts them back.
class TextGeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFontEngine();
    Texture::InitializeClass();
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    savedMax = GetGraphicsCaps().maxTextureSize;
    // A fixed limit keeps the room for texture growth the same on every machine.
    GetGraphicsCaps().maxTextureSize = 4096;
    texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    ASSERT_NE(texture, nullptr);
    const std::string bytes = ReadFontBytes(kDejaVu);
    ASSERT_FALSE(bytes.empty()) << "scripts/setup.sh installs fonts-dejavu-core";
    font.m_ConvertCase = Font::kDynamicFont;
    font.m_Tracking = 1;
    font.m_FontSize = 16;
    font.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    font.m_Texture = decltype(font.m_Texture)(texture->GetInstanceID());
    // Needs the font data assigned above, and RebuildDynamicTexture in turn needs the texture
    // reference, so the order of these steps matters.
    LoadFontFromMemory(font);
    ASSERT_TRUE(font.RebuildDynamicTexture());
    // The ascent is not set by hand here; a value above 0 shows that it was read from the face.
    ASSERT_GT(font.m_Ascent, 0.0f);
  }
  void TearDown() override {
    // The texture goes first, while the device it was used with is still installed; the class
    // clean-up comes last.
    DestroySingleObject(texture);
    GetGraphicsCaps().maxTextureSize = savedMax;
    SetGfxDevice(previous);
    Texture::CleanupClass();
  }

  bool Populate(NativeTextGenerator& g, const PopulateCase& c) {
    const std::string utf8 = Utf8(c.text);
    // The entry point takes UTF-8 with a byte count, so the length passed is that of the converted
    // text, not of the UTF-16 one.
    return PopulateTextGenerator(g, utf8.data(), utf8.size(), &font, c.color, c.fontSize, c.scaleFactor,
                                 c.lineSpacing, c.style, c.richText, c.bestFit, c.minSize, c.maxSize,
                                 c.verticalOverflow, c.horizontalOverflow, c.updateBounds, c.anchor, c.extentsX,
                                 c.extentsY, c.pivotX, c.pivotY, c.outOfBounds, c.geometry);
  }

  // One layout pass as the generator cache runs it: y down, no snapping, unbounded height.
  TextLayout& Layout(const std::u16string& text, int32_t tabSize = 4, float wrapWidth = 0) {
    // Four vertices per character and four more for the end position: a text of 2 characters needs
    // 12.
    vertices.resize_initialized(4 * text.size() + 4, UIVertex());
    TextLayoutSettings settings;
    settings.text = reinterpret_cast<const uint16_t*>(text.data());
    settings.length = static_cast<int32_t>(text.size());
    settings.font = &font;
    // A width of 0 turns wrapping off; the tab tests rely on this to read positions along a single
    // line.
    settings.extentsWidth = wrapWidth;
    settings.extentsHeight = 3.4e38f;
    settings.richText = true;
    settings.tabSize = tabSize;
    // Replaces the pass of an earlier call, so a reference returned before is no longer valid.
    layout.emplace(settings, vertices);
    layout->Prepare();
    // The settings hold only a pointer to the text, and callers pass temporaries. The pass
    // therefore has to finish before this method returns, and only its results may be read
    // afterwards.
    layout->Run();
    return *layout;
  }

  // The advance at the font's own size in plain style. Call it after Layout has run on a text with
  // this character, as a glyph that is not cached reads as 0.
  float Advance(char16_t c) { return font.GetCharacterAdvance(c, 0, 0); }

  RecordingGfxDevice device;
  GfxDevice* previous = nullptr;
  int savedMax = 0;
  Texture2D* texture = nullptr;
  Font font{kMemBaseObject, CreationMode::Register};
  // The layout pass writes its vertices here, so tests read positions from this array after
  // Layout. It is declared before the layout and therefore outlives it.
  dynamic_array<UIVertex> vertices{kMemTempAlloc};
  std::optional<TextLayout> layout;
};

TEST_F(TextGeneration, PopulateMatchesThePythonModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Set before any case runs, and passed on by Json, so the generator and the model apply the same
  // pairs.
  font.m_KerningValues[{'A', 'V'}] = -1.5f;
  font.m_KerningValues[{'T', 'o'}] = -2;
  const std::vector<PopulateCase> cases = [] {
    std::vector<PopulateCase> t;
    // Returns a pointer into the vector, which the next push_back may invalidate. Each case must
    // be finished before the next one is added.
    auto add = [&](const char* name, std::u16string text) {
      t.push_back(PopulateCase{});
      t.back().name = name;
      t.back().text = std::move(text);
      return &t.back();
    };
    add("empty", u"");
    add("two lines", u"a\nb");
    add("wrapped", u"Hello world, this text wraps in a narrow box")->extentsX = 90;
    auto* c = add("centred with trailing spaces", u"one two   three   four\nend   ");
    c->extentsX = 80, c->anchor = 4;
    c = add("right, lower", u"Right aligned lines of text");
    c->extentsX = 70, c->extentsY = 120, c->anchor = 8;
    add("tabs", u"a\tbc\t\td\tWWWWW\tx");
    add("tags", u"<b>bold</b> <i>it</i> <color=#f00>red</color> <color=RED>R</color> <size=30>big</size> "
                u"<color=#12345>w</color> <material=3>m</material>");
    add("unbalanced tags print", u"<b>x</i> <size=20>y");
    add("quad with a stray material", u"a<quad material=9 size=20 x=0.1 y=0.2 width=0.5 height=0.25>bc");
    add("kerning", u"AVAV To To")->style = 0;
    c = add("best fit shrinks", u"Best fit shrinks this text until every word fits the box");
    // Starts at 40, the default upper limit, in a box too small for it, so the search has to go
    // down towards 10.
    c->extentsX = 120, c->extentsY = 60, c->bestFit = true, c->fontSize = 40;
    c = add("best fit grows", u"Big");
    // Starts at 12 in a roomy box, so a larger size up to the limit of 40 can be chosen.
    c->extentsX = 300, c->extentsY = 200, c->bestFit = true, c->fontSize = 12, c->anchor = 4;
    c = add("overflow with bounds", u"No wrapping at all here\nand a second line");
    c->extentsX = 50, c->extentsY = 10, c->verticalOverflow = 1, c->horizontalOverflow = 1, c->updateBounds = true;
    c->anchor = 5;
    c = add("shorter than a line", u"Nothing shows");
    c->extentsY = 5, c->anchor = 7;
    c = add("truncated lines", u"one\ntwo\nthree\nfour");
    c->extentsY = 40, c->anchor = 6;
    c = add("out of bounds", u"one\ntwo\nthree\nfour words wrap");
    c->extentsX = 40, c->extentsY = 40, c->outOfBounds = true;
    c = add("by geometry", u"Wide W\njj");
    c->anchor = 1, c->geometry = true;
    c = add("scaled and spaced", u"Scaled <size=12>small</size> text\nspaced");
    c->scaleFactor = 2, c->lineSpacing = 1.5f, c->pivotX = 0.5f, c->pivotY = 0.5f, c->anchor = 4;
    c = add("one long word", u"Supercalifragilistic");
    c->extentsX = 50;
    c = add("bold italic", u"Styled text");
    // Blue at 1.5 and alpha at -1 lie outside the 0 to 1 range, so both sides must bring them into
    // a byte in the same way.
    c->style = 3, c->color = ColorRGBAf(0.25f, 0.5f, 1.5f, -1);
    c = add("plain markup", u"<b>not bold</b>");
    c->richText = false;
    return t;
  }();
  std::string input;
  std::vector<std::vector<double>> ours;
  for (const PopulateCase& c : cases) {
    // A new generator for each case keeps results apart; the font is shared, so its cached glyphs
    // build up from case to case.
    NativeTextGenerator g;
    const bool result = Populate(g, c);
    // The returned result is one of the numbers compared with the model, while the valid flag must
    // be set whatever that result is.
    EXPECT_TRUE(g.valid) << c.name;
    EXPECT_EQ(g.vertexCount, static_cast<int32_t>(g.vertices.size())) << c.name;
    ours.push_back(Flatten(result, g));
    input += Json(c, font);
  }
  std::vector<std::string> peer;
  // All cases go through a single run, so the interpreter starts once rather than once per case.
  ASSERT_TRUE(python_reference::Run(ReadFontBytes(std::string(build_paths::kTestsSourceDir) + "/Text/layout_peer.py"),
                                    input, &peer));
  ASSERT_EQ(peer.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    std::istringstream line(peer[k]);
    std::vector<double> theirs;
    // Reading stops at the end of the line or at the first word that is not a number; the length
    // check below catches a line cut short this way.
    for (double v; line >> v;) theirs.push_back(v);
    ASSERT_EQ(theirs.size(), ours[k].size()) << cases[k].name << "\nours at 0..3: " << ours[k][0] << " "
                                             << ours[k][3] << "\npeer: " << peer[k].substr(0, 200);
    for (size_t i = 0; i < theirs.size(); ++i) {
      // The tolerance is relative above 1 and absolute below it: 0.02 for a value of 200, but
      // 0.0001 for a value of 0.
      const double tolerance = 1e-4 * std::max(1.0, std::fabs(theirs[i]));
      ASSERT_NEAR(ours[k][i], theirs[i], tolerance) << cases[k].name << " number " << i;
    }
  }
}

TEST_F(TextGeneration, EmptyTextIsOneEndQuadOneCharacterAndOneLine) {
  NativeTextGenerator g;
  PopulateCase c;
  // The default case has an empty text, and its size equals the font's own 16 at scale 1.
  EXPECT_TRUE(Populate(g, c));
  EXPECT_EQ(g.vertexCount, 4);
  ASSERT_EQ(g.characters.size(), 1u);
  EXPECT_EQ(g.characters[0].cursorPosition[0], 0.0f);
  EXPECT_EQ(g.characters[0].cursorPosition[1], 0.0f);
  EXPECT_EQ(g.characters[0].charWidth, 0.0f);
  ASSERT_EQ(g.lines.size(), 1u);
  // The line height is stored as a whole number, so the font's spacing is truncated before
  // comparing. No scaling is needed, as the sizes match.
  EXPECT_EQ(g.lines[0].height, static_cast<int32_t>(font.m_LineSpacing));
}

TEST_F(TextGeneration, TabsStopAtWholeTabWidths) {
  // Tab width 4 spaces; the stops are multiples of it whatever came before.
  TextLayout& pass = Layout(u"a\tbcdef\tg");
  const float tab = std::floor(4 * Advance(' '));
  const float word = Advance('b') + Advance('c') + Advance('d') + Advance('e') + Advance('f');
  // The second half of the test needs a word wider than one tab; with a narrower one the position
  // might not pass the second stop.
  ASSERT_GT(word, tab);
  const auto& chars = pass.GetCharacters();
  EXPECT_FLOAT_EQ(chars[1].cursorPosition[0], Advance('a'));
  // The width of a tab is the distance left to its stop, so it shrinks by what stands before it.
  EXPECT_FLOAT_EQ(chars[1].charWidth, tab - Advance('a'));
  EXPECT_FLOAT_EQ(chars[2].cursorPosition[0], tab);
  // The word ran past the second stop: the tab goes on to the third.
  EXPECT_FLOAT_EQ(chars[7].cursorPosition[0], tab + word);
  // The next stop is one past the whole tabs already covered. With a tab of 20 and a word of 30
  // the position is 50, and floor(2.5) + 1 = 3 gives 60.
  EXPECT_FLOAT_EQ(chars[8].cursorPosition[0], tab * (std::floor((tab + word) / tab) + 1));
}

TEST_F(TextGeneration, ATabWidthTruncatedToZeroAdvancesNothing) {
  // A tab size of 0 (the cache's tab sizes are truncated) leaves no stop to go to.
  TextLayout& pass = Layout(u"a\tb", 0);
  const auto& chars = pass.GetCharacters();
  EXPECT_EQ(chars[1].charWidth, 0.0f);
  EXPECT_FLOAT_EQ(chars[2].cursorPosition[0], Advance('a'));
  // Finding a stop divides by the tab width, so a width of 0 could spread infinities or NaN into
  // the vertices; this covers all positions, the end included.
  for (int32_t i = 0; i < 4 * pass.GetPositionCount(); ++i) EXPECT_TRUE(std::isfinite(vertices[i].position[0])) << i;
}

TEST_F(TextGeneration, TooLongATextIsCutAtTheLastPositionIndicesReach) {
  LogCapture log;
  std::u16string text(16400, u'x');
  TextLayout& pass = Layout(text);
  EXPECT_TRUE(log.Contains("String too long for TextMeshGenerator. Cutting off characters."));
  EXPECT_EQ(pass.GetCharacterCount(), 16382);
  // One position is kept for the end of the text, so 16382 characters make 16383 positions. At
  // four vertices each that is 65532, which 16-bit indices can still number.
  EXPECT_EQ(pass.GetPositionCount(), 16383);
  EXPECT_EQ(pass.GetCharacters().size(), 16383u);
  // 16383 is already too many; one less is not.
  LogCapture quiet;
  Layout(std::u16string(16382, u'x'));
  EXPECT_FALSE(quiet.Contains("String too long"));
}

TEST_F(TextGeneration, MaterialTagsNameAtMostEightMaterials) {
  const struct {
    const char16_t* text;
    // The count is the highest material used plus one, so material 7 gives 8 and material 2 gives
    // 3. A number of 8 or more is refused with a warning, and the text falls back to material 0,
    // which leaves a count of 1.
    int32_t materialCount;
    bool warned;
  } cases[] = {
      {u"<material=7>a</material>", 8, false},
      {u"<material=8>a</material>", 1, true},
      {u"<material=99999999999999999999>a</material>", 1, true},
      {u"<material=-1>a</material>", 1, false},  // no digits: material 0
      {u"a<quad material=2>", 3, false},
  };
  for (const auto& c : cases) {
    // A new capture for each row keeps a warning from an earlier row out of this check.
    LogCapture log;
    TextLayout& pass = Layout(c.text);
    EXPECT_EQ(pass.GetMaterialCount(), c.materialCount) << c.materialCount;
    EXPECT_EQ(log.Contains("Only 8 materials are allowed per TextMesh."), c.warned);
    if (c.warned) {
      EXPECT_EQ(log.LevelOf("Only 8 materials"), kConsoleLevelWarning);
    }
    // The glyph lands in the list of the material it asked for, or of material 0.
    size_t indices = 0;
    for (int32_t m = 0; m < TextLayout::kMaxMaterials; ++m) indices += pass.GetIndices(m).size();
    // One glyph is two triangles, or six indices. The bound is a minimum because the last row
    // draws a quad besides its letter.
    EXPECT_GE(indices, 6u);
  }
}

// The first text saturates its size at 2147483647 and then reads a signed size as 0. The others
// divide by a height of 0 and by one so small that the ratio cannot be held in a float. None of
// this may reach the vertices as infinity or NaN.
TEST_F(TextGeneration, TagValuesBeyondTheirRangeLeavePositionsFinite) {
  const char16_t* cases[] = {
      u"<size=99999999999>a</size><size=-5>b</size>",
      // No height: no ratio; a ratio beyond the float range.
      u"a<quad height=0>b",
      u"a<quad width=1e39 height=1e-39>b",
  };
  for (const char16_t* text : cases) {
    TextLayout& pass = Layout(text);
    for (int32_t i = 0; i < 4 * pass.GetPositionCount(); ++i) {
      EXPECT_TRUE(std::isfinite(vertices[i].position[0])) << i;
      EXPECT_TRUE(std::isfinite(vertices[i].position[1])) << i;
    }
  }
}

TEST_F(TextGeneration, ABestFitTextWhoseLastLineIsCutDoesNotFit) {
  // Two lines in a box one line high: the size that drops the second line does not count as fitting.
  NativeTextGenerator g;
  PopulateCase c;
  c.text = u"a\nb";
  c.fontSize = 40;
  c.bestFit = true;
  c.minSize = 4;
  c.maxSize = 40;
  // Two lines in 30 units leave 15 for each, so the search has to settle well below the starting
  // size of 40. The width keeps its default of 200, so height alone decides.
  c.extentsY = 30;
  EXPECT_TRUE(Populate(g, c));
  ASSERT_EQ(g.lines.size(), 2u);
  // The two letters, the line break and the end position; a dropped second line would leave fewer.
  EXPECT_EQ(g.characters.size(), 4u);
}
