// The font's serialized layout and its glyph record: exact bytes against an independent Python writer,
// both streamed readers, the field table through a recording back end, and the repairs of older layouts
// through a fake that answers as such a stored layout would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "Runtime/Text/Font.h"
#include "SerializeTestSupport.h"

using namespace serialize_test;
using layout_test::LayoutRecorder;
using layout_test::ObjectBytes;
using layout_test::ReadObject;
using layout_test::StoredLayoutReader;

namespace {

// Checks how Font and its glyph records are stored. FillFont builds a sample in memory and the
// Python script writes the same font byte by byte; the FontStream tests compare the engine's bytes
// with the script's and read both byte orders back into new fonts. The FontLayout tests pin the
// size of one glyph and the declared field table. The FontOldLayouts tests hand a reader named
// values under a chosen version and check what the font makes of them. A change to the current
// layout has to reach FillFont, the script and the table together.
CharacterInfo Glyph(uint32_t index, Rectf uv, Rectf vert, float advance, bool flipped) {
  CharacterInfo glyph;
  glyph.index = index;
  glyph.uv = uv;
  glyph.vert = vert;
  glyph.advance = advance;
  glyph.flipped = flipped;
  return glyph;
}

// The script repeats these values by hand. Kerning goes in here with 84 before 65, while the
// script sorts its pairs, so the byte comparison holds only if a font filled this way writes them
// in key order.
void FillFont(Font& font) {
  font.SetName("Arial");
  font.m_AsciiStartOffset = 32;
  font.m_Tracking = 1.25f;
  font.m_LineSpacing = 14.5f;
  font.m_CharacterSpacing = 2;
  font.m_CharacterPadding = 1;
  font.m_ConvertCase = 0;
  font.m_DefaultMaterial.SetInstanceID(41);
  font.m_CharacterRects.push_back(Glyph(65, Rectf(0, 0.5f, 0.25f, 0.5f), Rectf(0, -1, 8, -12), 9, true));
  font.m_CharacterRects.push_back(Glyph(66, Rectf(0.25f, 0.5f, 0.125f, 0.5f), Rectf(1, -2, 7, -11), 7.5f, false));
  font.m_Texture.SetInstanceID(-8);
  font.m_KerningValues[{84, 111}] = -0.75f;
  font.m_KerningValues[{65, 86}] = -1.5f;
  font.m_PixelScale = 0.125f;
  // The list holds ints, so -1 narrows to the char with byte 0xFF, the fourth data byte in the
  // script.
  for (char c : {0, 1, 2, -1, 0x7F}) font.m_FontData.push_back(c);
  font.m_FontSize = 12;
  font.m_Ascent = 11.5f;
  font.m_DefaultStyle = 3;
  font.m_FontNames.emplace_back("Arial");
  font.m_FontNames.emplace_back("Helvetica Neue");
  font.m_FallbackFonts.push_back(PPtr<Font>(90));
  font.m_FontRenderingMode = 1;
}

// MODE selects the glyph table: "plain" the sample's, "dynamic" a dynamic font that stores none,
// "dynamic-stored" a dynamic font whose data nevertheless holds the sample's glyphs; "unsorted-kerning"
// is the sample with kerning stored out of key order and with a repeated pair.
const char* kFontWriter = R"PY(
import struct
glyphs = [(65, (0, 0.5, 0.25, 0.5), (0, -1, 8, -12), 9, True),
          (66, (0.25, 0.5, 0.125, 0.5), (1, -2, 7, -11), 7.5, False)]
convert_case = -2 if MODE.startswith('dynamic') else 0
stored_glyphs = [] if MODE == 'dynamic' else glyphs
def encode(order):
    out = bytearray()
    def put(fmt, *values): out.extend(struct.pack(order + fmt, *values))
    def align():
        while len(out) % 4: out.append(0)
    def string(text): put('i', len(text)); out.extend(text.encode())
    def reference(instance_id): put('i', instance_id); put('q', 0)
    string('Arial'); align()
    put('i', 32); put('f', 1.25); put('f', 14.5); put('i', 2); put('i', 1); put('i', convert_case)
    reference(41)
    put('i', len(stored_glyphs))
    for index, uv, vert, advance, flipped in stored_glyphs:
        put('I', index); put('4f', *uv); put('4f', *vert); put('f', advance); put('?', flipped); align()
    reference(-8)
    kerning = sorted({(84, 111): -0.75, (65, 86): -1.5}.items())
    if MODE == 'unsorted-kerning':
        kerning = [((84, 111), -0.75), ((65, 86), -1.5), ((65, 86), 2.0), ((1, 2), 0.5)]
    put('i', len(kerning))
    for (left, right), amount in kerning:
        put('H', left); put('H', right); put('f', amount)
    put('f', 0.125); align()
    data = bytes([0, 1, 2, 0xFF, 0x7F])
    put('i', len(data)); out.extend(data); align()
    put('f', 12.0); put('f', 11.5); put('I', 3)
    names = ['Arial', 'Helvetica Neue']
    put('i', len(names))
    for name in names:
        string(name); align()
    put('i', 1); reference(90); align()
    put('i', 1)
    return out.hex()
print(encode('<'))
print(encode('>'))
)PY";

// The script reads MODE at its top level, so the assignment has to come before it. The mode is
// pasted between single quotes as it is and must not contain one. The script prints the
// little-endian stream first, then the big-endian one.
layout_test::ReferenceStreams FontStreams(const char* mode) {
  const std::string script = std::string("MODE = '") + mode + "'\n" + kFontWriter;
  return layout_test::RunReferenceWriter(script.c_str());
}

// Floats are compared without a tolerance: streaming copies their bits, so any difference is an
// error.
void ExpectSameGlyph(const CharacterInfo& a, const CharacterInfo& b) {
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(a.uv, b.uv);
  EXPECT_EQ(a.vert, b.vert);
  EXPECT_EQ(a.advance, b.advance);
  EXPECT_EQ(a.flipped, b.flipped);
}

// The size check returns from this helper before the loop could index past the shorter table. It
// does not end the calling test, which goes on with its next statement.
void ExpectSameGlyphs(const dynamic_array<CharacterInfo>& a, const dynamic_array<CharacterInfo>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ExpectSameGlyph(a[i], b[i]);
}

// Everything but the glyph table.
void ExpectSameSettings(const Font& a, const Font& b) {
  // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
  EXPECT_STREQ(a.GetName(), b.GetName());
  EXPECT_EQ(a.m_AsciiStartOffset, b.m_AsciiStartOffset);
  EXPECT_EQ(a.m_Tracking, b.m_Tracking);
  EXPECT_EQ(a.m_LineSpacing, b.m_LineSpacing);
  EXPECT_EQ(a.m_CharacterSpacing, b.m_CharacterSpacing);
  EXPECT_EQ(a.m_CharacterPadding, b.m_CharacterPadding);
  EXPECT_EQ(a.m_ConvertCase, b.m_ConvertCase);
  EXPECT_EQ(a.m_DefaultMaterial.GetInstanceID(), b.m_DefaultMaterial.GetInstanceID());
  EXPECT_EQ(a.m_Texture.GetInstanceID(), b.m_Texture.GetInstanceID());
  EXPECT_EQ(a.m_KerningValues, b.m_KerningValues);
  EXPECT_EQ(a.m_PixelScale, b.m_PixelScale);
  ASSERT_EQ(a.m_FontData.size(), b.m_FontData.size());
  for (size_t i = 0; i < a.m_FontData.size(); ++i) EXPECT_EQ(a.m_FontData[i], b.m_FontData[i]);
  EXPECT_EQ(a.m_FontSize, b.m_FontSize);
  EXPECT_EQ(a.m_Ascent, b.m_Ascent);
  EXPECT_EQ(a.m_DefaultStyle, b.m_DefaultStyle);
  ASSERT_EQ(a.m_FontNames.size(), b.m_FontNames.size());
  for (size_t i = 0; i < a.m_FontNames.size(); ++i) EXPECT_EQ(a.m_FontNames[i], b.m_FontNames[i]);
  ASSERT_EQ(a.m_FallbackFonts.size(), b.m_FallbackFonts.size());
  for (size_t i = 0; i < a.m_FallbackFonts.size(); ++i)
    EXPECT_EQ(a.m_FallbackFonts[i].GetInstanceID(), b.m_FallbackFonts[i].GetInstanceID());
  EXPECT_EQ(a.m_FontRenderingMode, b.m_FontRenderingMode);
}

// googletest builds a new fixture for each test, so a test may change the sample without affecting
// the others.
class FontStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    FillFont(sample);
  }
  Font sample{kMemFont, CreationMode::Register};
};

TEST_F(FontStream, StreamsLikeAnIndependentWriterInBothByteOrders) {
  const layout_test::ReferenceStreams reference = FontStreams("plain");
  ASSERT_TRUE(reference.ok);
  // Writing is checked in native order only; the big-endian stream is used for reading.
  EXPECT_EQ(ObjectBytes(sample), reference.little);

  // With blocks of 8 bytes, fields cross block borders: the name's 4-byte count and five letters
  // already take bytes 0 to 8. With 4096, the whole 256-byte stream fits in one block.
  for (uint64_t blockSize : {8u, 4096u}) {
    SCOPED_TRACE(blockSize);
    Font native(kMemFont, CreationMode::Register), swapped(kMemFont, CreationMode::Register);
    ReadOutcome outcome = ReadObject<StreamedReader>(reference.little, native, blockSize);
    EXPECT_FALSE(outcome.failed);
    // Ending exactly at the stream's size shows that no padding or trailing field was left unread,
    // which equal field values alone would not prove.
    EXPECT_EQ(outcome.position, reference.little.size());
    ExpectSameSettings(native, sample);
    ExpectSameGlyphs(native.m_CharacterRects, sample.m_CharacterRects);

    outcome = ReadObject<SwappedStreamedReader>(reference.big, swapped, blockSize);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, reference.big.size());
    ExpectSameSettings(swapped, sample);
    ExpectSameGlyphs(swapped.m_CharacterRects, sample.m_CharacterRects);
  }
}

TEST_F(FontStream, ADynamicFontKeepsItsGlyphsOutOfTheData) {
  const layout_test::ReferenceStreams empty = FontStreams("dynamic");
  const layout_test::ReferenceStreams stored = FontStreams("dynamic-stored");
  ASSERT_TRUE(empty.ok && stored.ok);

  // The script writes -2 for this field in its dynamic modes, so the comparison below also pins
  // the constant's value.
  sample.m_ConvertCase = Font::kDynamicFont;
  for (uint32_t i = 0; i < 8; ++i) sample.m_CharacterRects.push_back(Glyph(100 + i, Rectf(), Rectf(), 1, false));
  ASSERT_EQ(sample.m_CharacterRects.size(), 10u);
  EXPECT_EQ(ObjectBytes(sample), empty.little);
  // Writing puts a count of 0 in the stream but must leave the font's own table alone: the
  // sample's two glyphs and the eight added above are still there.
  EXPECT_EQ(sample.m_CharacterRects.size(), 10u);

  // Stored glyphs of a dynamic font are read past and dropped, in either byte order; the rest is read.
  for (const std::vector<uint8_t>* bytes : {&stored.little, &stored.big}) {
    Font read(kMemFont, CreationMode::Register);
    // This glyph is in the font before the read and has to survive it, so the stored table may
    // neither replace nor clear the font's own. The 88 bytes of the two stored glyphs must still
    // be consumed, or m_Texture and all fields after it would be read from the wrong place.
    read.m_CharacterRects.push_back(Glyph(7, Rectf(1, 2, 3, 4), Rectf(5, 6, 7, 8), 9, true));
    const ReadOutcome outcome = bytes == &stored.little ? ReadObject<StreamedReader>(*bytes, read)
                                                        : ReadObject<SwappedStreamedReader>(*bytes, read);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, bytes->size());
    ExpectSameSettings(read, sample);
    ASSERT_EQ(read.m_CharacterRects.size(), 1u);
    EXPECT_EQ(read.m_CharacterRects[0].index, 7u);
  }
}

// Kerning is kept as stored: data whose pairs are out of order (or repeated) reads back in that order
// and writes the same bytes again, whichever byte order it was read from.
TEST_F(FontStream, KerningStoredOutOfOrderWritesBackTheSameBytes) {
  const layout_test::ReferenceStreams reference = FontStreams("unsorted-kerning");
  ASSERT_TRUE(reference.ok);
  const std::vector<std::pair<Font::KerningKey, float>> stored = {
      {{84, 111}, -0.75f}, {{65, 86}, -1.5f}, {{65, 86}, 2.0f}, {{1, 2}, 0.5f}};
  for (const std::vector<uint8_t>* bytes : {&reference.little, &reference.big}) {
    const bool little = bytes == &reference.little;
    SCOPED_TRACE(little ? "little" : "big");
    Font read(kMemFont, CreationMode::Register);
    const ReadOutcome outcome = little ? ReadObject<StreamedReader>(*bytes, read)
                                       : ReadObject<SwappedStreamedReader>(*bytes, read);
    ASSERT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, bytes->size());
    // Copied into a vector so that the comparison covers order and duplicates: the pair (65, 86)
    // must appear twice, with -1.5 before 2.0. A container that sorted or merged keys while
    // reading would fail here.
    const std::vector<std::pair<Font::KerningKey, float>> kept(read.m_KerningValues.begin(), read.m_KerningValues.end());
    EXPECT_EQ(kept, stored);
    EXPECT_EQ(ObjectBytes(read), reference.little);  // the writer streams in native order
  }
}

// A stream cut anywhere is reported as failed and reads no further than its end.
TEST_F(FontStream, TruncatedStreamsFailWithoutReadingPastTheirEnd) {
  const layout_test::ReferenceStreams reference = FontStreams("plain");
  ASSERT_TRUE(reference.ok);
  // The lengths run 0, 7, 14 and so on up to 252 of the 256 bytes. As 7 is not a multiple of four,
  // many cuts fall inside a field: length 7 keeps the name's count and only three of its five
  // letters. Length 252 lacks just the last field, m_FontRenderingMode, and must fail as well.
  for (size_t length = 0; length < reference.little.size(); length += 7) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> cut(reference.little.begin(), reference.little.begin() + static_cast<long>(length));
    Font read(kMemFont, CreationMode::Register);
    EXPECT_TRUE(ReadObject<StreamedReader>(cut, read, 8).failed);
  }
}

TEST(FontLayout, OneGlyphStreamsAsCountAndFortyFourBytes) {
  dynamic_array<CharacterInfo> glyphs(kMemFont);
  glyphs.push_back(Glyph(0x263A, Rectf(0.5f, 0.25f, 0.125f, 1), Rectf(-1, 2, 3, -4), 5.5f, true));
  const std::vector<uint8_t> bytes = WriteStream(glyphs);
  // The 44 bytes are 4 for the index, 16 for each rectangle, 4 for the advance, 1 for the flag and
  // 3 of padding. The padding belongs to every glyph, so the next one in a table starts at a
  // multiple of four.
  EXPECT_EQ(bytes, ByteBuilder()
                       .Put<int32_t>(1).Put<uint32_t>(0x263A)
                       .Put(0.5f).Put(0.25f).Put(0.125f).Put(1.0f)
                       .Put(-1.0f).Put(2.0f).Put(3.0f).Put(-4.0f)
                       .Put(5.5f).Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(0)
                       .bytes);
  EXPECT_EQ(bytes.size(), 4u + 44u);
}

TEST(FontLayout, DeclaresTheVersionFourTable) {
  Font font(kMemFont, CreationMode::Register);
  LayoutRecorder recorder;
  recorder.Root(font, "Font");
  // Each line gives a node's depth, name and type, followed by a version and flags where the
  // recorder prints them. The order is the order of the stream. The font is empty, yet the nodes
  // of one array element are listed, because the table describes types and not contents.
  const std::vector<std::string> expected = {
      "0 Base Font v4 0x8000",
      "1 m_Name string 0x4001",
      "1 m_AsciiStartOffset int",
      "1 m_Tracking float",
      "1 m_LineSpacing float",
      "1 m_CharacterSpacing int",
      "1 m_CharacterPadding int",
      "1 m_ConvertCase int",
      "1 m_DefaultMaterial PPtr<Material>",
      "1 m_CharacterRects vector 0x8000",
      "2 Array Array 0x8000",
      "3 size int",
      "3 data CharacterInfo v2 0x8000",
      "4 index unsigned int",
      "4 uv Rectf v2",
      "5 x float",
      "5 y float",
      "5 width float",
      "5 height float",
      "4 vert Rectf v2",
      "5 x float",
      "5 y float",
      "5 width float",
      "5 height float",
      "4 advance float",
      "4 flipped bool 0x4000",
      "1 m_Texture PPtr<Texture> 0x1",
      "1 m_KerningValues map 0x1",
      "2 Array Array",
      "3 size int",
      "3 data pair",
      "4 first pair",
      "5 first UInt16",
      "5 second UInt16",
      "4 second float",
      "1 m_PixelScale float 0x4001",
      "1 m_FontData vector 0x4001",
      "2 Array Array",
      "3 size int",
      "3 data char",
      "1 m_FontSize float 0x1",
      "1 m_Ascent float 0x1",
      "1 m_DefaultStyle unsigned int 0x1",
      "1 m_FontNames vector 0x8001",
      "2 Array Array 0x8000",
      "3 size int",
      "3 data string 0x4000",
      "1 m_FallbackFonts vector 0x4001",
      "2 Array Array",
      "3 size int",
      "3 data PPtr<Font>",
      "1 m_FontRenderingMode int",
  };
  EXPECT_EQ(recorder.Lines(), expected);

  // A dynamic font declares the same nodes from its empty temporary.
  font.m_ConvertCase = Font::kDynamicFont;
  LayoutRecorder dynamicRecorder;
  dynamicRecorder.Root(font, "Font");
  EXPECT_EQ(dynamicRecorder.Lines(), expected);
}

// ---------------------------------------------------------------------------------------------------
// Older layouts

TEST(FontOldLayouts, VersionOneLineSpacingGainsOneLine) {
  // Only version 1 is repaired: its stored 10 becomes 11, while from version 2 on the value is
  // taken as it is.
  const struct {
    int version;
    float expected;
  } cases[] = {{1, 11.0f}, {2, 10.0f}, {3, 10.0f}, {4, 10.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    StoredLayoutReader stored;
    stored.StoredVersion("", c.version).Put("m_LineSpacing", 10.0f);
    Font font(kMemFont, CreationMode::Register);
    stored.Read(font);
    EXPECT_EQ(font.m_LineSpacing, c.expected);
  }
}

TEST(FontOldLayouts, StoredFontSizeIsTruncatedTowardZero) {
  // The size is a float in the data and an int in the font. -3.7 gives -3, where rounding down
  // would give -4. Converting NaN or an out-of-range float to int is undefined in C++, so those
  // values have to be caught before the cast.
  const struct {
    float stored;
    int32_t expected;
  } cases[] = {
      {12.9f, 12},
      {12.0f, 12},
      {-3.7f, -3},
      {0.99f, 0},
      // Values an int cannot hold clamp instead of being undefined.
      {3e9f, std::numeric_limits<int32_t>::max()},
      {-3e9f, std::numeric_limits<int32_t>::min()},
      {INFINITY, std::numeric_limits<int32_t>::max()},
      {NAN, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    StoredLayoutReader stored;
    stored.StoredVersion("", 4).Put("m_FontSize", c.stored);
    Font font(kMemFont, CreationMode::Register);
    // None of the cases expects 77, so a read that skipped the field would show.
    font.m_FontSize = 77;
    stored.Read(font);
    EXPECT_EQ(font.m_FontSize, c.expected);
  }
  // Without a stored size the size stays.
  StoredLayoutReader none;
  Font font(kMemFont, CreationMode::Register);
  font.m_FontSize = 77;
  none.StoredVersion("", 4).Read(font);
  EXPECT_EQ(font.m_FontSize, 77);
}

TEST(FontOldLayouts, AVersionThreeGridFontGainsOneGlyphPerCell) {
  StoredLayoutReader stored;
  stored.StoredVersion("", 3).Put("m_GridFont", true).Put("m_FontCountX", int32_t{2}).Put("m_FontCountY", int32_t{2});
  Font font(kMemFont, CreationMode::Register);
  stored.Read(font);

  // A grid font's pixel scale becomes minus the number of columns, here -2.
  EXPECT_EQ(font.m_PixelScale, -2.0f);
  ASSERT_EQ(font.m_CharacterRects.size(), 4u);
  // Cells are numbered along each row, starting with the top row, while uv y grows upwards. With
  // two rows, cells 0 and 1 therefore have y = 1 - 1/2 = 0.5 and cells 2 and 3 have y = 0; each
  // column moves x by 1/2.
  const float origins[4][2] = {{0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CharacterInfo& glyph = font.m_CharacterRects[i];
    EXPECT_EQ(glyph.index, i);
    EXPECT_EQ(glyph.uv, Rectf(origins[i][0], origins[i][1], 0.5f, 0.5f));
    EXPECT_EQ(glyph.vert, Rectf(0, 0, 1, -1));
    EXPECT_EQ(glyph.advance, 1.0f);
    EXPECT_FALSE(glyph.flipped);
  }
}

TEST(FontOldLayouts, PerCharacterKerningReplacesTheAdvanceOfItsCell) {
  StoredLayoutReader stored;
  stored.StoredVersion("", 2)
      .Put("m_AsciiStartOffset", int32_t{32})
      .Put("m_GridFont", true)
      .Put("m_FontCountX", int32_t{3})
      .Put("m_FontCountY", int32_t{1})
      .PutCount("m_PerCharacterKerning", 4);
  // The first number is a character code, and its cell is the code minus m_AsciiStartOffset: 33 is
  // cell 1 and 34 is cell 2. Code 99 would be cell 67 of a grid with three and must be ignored.
  // Cell 0 has no entry and keeps the default advance of 1.
  const std::pair<int32_t, float> entries[] = {{33, 0.5f}, {34, 0.25f}, {33, 0.75f}, {99, 3.0f}};
  for (int i = 0; i < 4; ++i) {
    const std::string element = "m_PerCharacterKerning/" + std::to_string(i);
    stored.Put(element + "/first", entries[i].first).Put(element + "/second", entries[i].second);
  }
  Font font(kMemFont, CreationMode::Register);
  stored.Read(font);
  ASSERT_EQ(font.m_CharacterRects.size(), 3u);
  EXPECT_EQ(font.m_CharacterRects[0].advance, 1.0f);
  EXPECT_EQ(font.m_CharacterRects[1].advance, 0.75f);  // the last entry for the cell wins
  EXPECT_EQ(font.m_CharacterRects[2].advance, 0.25f);
  // One row of three: thirds across, the full height.
  EXPECT_FLOAT_EQ(font.m_CharacterRects[1].uv.x, 1.0f / 3.0f);
  // A third has no exact binary form, so it is compared with a small tolerance; the 0 and 1 below
  // are exact.
  EXPECT_FLOAT_EQ(font.m_CharacterRects[2].uv.width, 1.0f / 3.0f);
  EXPECT_EQ(font.m_CharacterRects[2].uv.y, 0.0f);
  EXPECT_EQ(font.m_CharacterRects[2].uv.height, 1.0f);
}

// The largest grid with a long kerning list (all entries for the first cell, the last one winning):
// one pass over the list, where scanning it for each of the 65,536 cells took minutes.
TEST(FontOldLayouts, AFullGridWithLongKerningIsBuiltInOnePass) {
  // A scan per cell could take 65,536 times 1,000,000 steps, about 65 billion. Only entry 7 and
  // the last entry are given values; the rest read as code 0 with advance 0, so cell 0 is
  // overwritten again and again until the last entry leaves 0.5.
  constexpr int32_t kEntries = 1000000;
  StoredLayoutReader stored;
  stored.StoredVersion("", 3)
      .Put("m_AsciiStartOffset", int32_t{0})
      .Put("m_GridFont", true)
      .Put("m_FontCountX", int32_t{256})
      .Put("m_FontCountY", int32_t{256})
      .PutCount("m_PerCharacterKerning", kEntries)
      .Put("m_PerCharacterKerning/" + std::to_string(kEntries - 1) + "/second", 0.5f)
      .Put("m_PerCharacterKerning/7/first", int32_t{65535})
      .Put("m_PerCharacterKerning/7/second", 2.0f);
  Font font(kMemFont, CreationMode::Register);
  stored.Read(font);
  ASSERT_EQ(font.m_CharacterRects.size(), 65536u);
  EXPECT_EQ(font.m_CharacterRects[0].advance, 0.5f);  // entries missing from the fake read as (0, 0)
  EXPECT_EQ(font.m_CharacterRects[1].advance, 1.0f);
  EXPECT_EQ(font.m_CharacterRects[65535].advance, 2.0f);
}

// Stored grid sizes are outside input: grids without cells give no glyphs (and divide by nothing), and
// a grid with more cells than there are 16-bit character codes is not built.
TEST(FontOldLayouts, GridsWithoutCellsOrWithTooManyAddNoGlyphs) {
  // Checking only the product of the two counts is not enough: -2 by -2 gives a positive 4, and
  // 100000 by 100000 is 10 billion, which overflows 32 bits. 65537 by 1 is one cell above the
  // largest grid that is built, the 256 by 256 of the previous test.
  const struct {
    int32_t countX, countY;
  } cases[] = {{0, 4}, {4, 0}, {0, 0}, {-2, -2}, {-3, 5}, {100000, 100000}, {65537, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.countX) + "x" + std::to_string(c.countY));
    StoredLayoutReader stored;
    stored.StoredVersion("", 3).Put("m_GridFont", true).Put("m_FontCountX", c.countX).Put("m_FontCountY", c.countY);
    Font font(kMemFont, CreationMode::Register);
    stored.Read(font);
    EXPECT_TRUE(font.m_CharacterRects.empty());
    // The pixel scale is replaced even when no glyph is built: -3 columns give 3. For 0 columns
    // this is -0.0f, which compares equal to 0.
    EXPECT_EQ(font.m_PixelScale, -static_cast<float>(c.countX));
  }
}

TEST(FontOldLayouts, GridFieldsAreReadOnlyFromGridFontsUpToVersionThree) {
  // Both conditions have to hold: version 3 without the grid flag and version 4 with it add
  // nothing and keep the stored scale of 0.5. Version 1 with the flag builds its single cell, and
  // the scale of -1 must win over the stored one.
  const struct {
    int version;
    bool grid;
    size_t glyphs;
  } cases[] = {{3, false, 0}, {4, true, 0}, {1, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    StoredLayoutReader stored;
    stored.StoredVersion("", c.version)
        .Put("m_PixelScale", 0.5f)
        .Put("m_GridFont", c.grid)
        .Put("m_FontCountX", int32_t{1})
        .Put("m_FontCountY", int32_t{1});
    Font font(kMemFont, CreationMode::Register);
    stored.Read(font);
    EXPECT_EQ(font.m_CharacterRects.size(), c.glyphs);
    EXPECT_EQ(font.m_PixelScale, c.glyphs != 0 ? -1.0f : 0.5f);
  }
}

TEST(FontOldLayouts, VersionOneGlyphsTakeTheirAdvanceFromTheQuadWidth) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    StoredLayoutReader stored;
    // An advance of 3 is offered to both versions, so version 1 has to ignore it and take the
    // width of 7.5.
    stored.StoredVersion("", version).Put("vert/width", 7.5f).Put("advance", 3.0f);
    CharacterInfo glyph;
    stored.Read(glyph);
    EXPECT_EQ(glyph.vert.width, 7.5f);
    EXPECT_EQ(glyph.advance, version == 1 ? 7.5f : 3.0f);
  }

  // The same inside a current font's glyph table.
  StoredLayoutReader stored;
  // The repair follows the version of each glyph, not that of the font: both glyphs sit in a
  // version 4 font and are 6 wide, but only the one at version 1 takes 6 as its advance. The other
  // keeps its stored 4.
  stored.StoredVersion("", 4)
      .PutCount("m_CharacterRects", 2)
      .StoredVersion("m_CharacterRects/0", 1)
      .Put("m_CharacterRects/0/vert/width", 6.0f)
      .StoredVersion("m_CharacterRects/1", 2)
      .Put("m_CharacterRects/1/vert/width", 6.0f)
      .Put("m_CharacterRects/1/advance", 4.0f);
  Font font(kMemFont, CreationMode::Register);
  stored.Read(font);
  ASSERT_EQ(font.m_CharacterRects.size(), 2u);
  EXPECT_EQ(font.m_CharacterRects[0].advance, 6.0f);
  EXPECT_EQ(font.m_CharacterRects[1].advance, 4.0f);
}

}  // namespace
