/*
 * Lays out GPU program data in memory, has ReadGpuProgramBlob turn it into a BinaryGpuProgram, and
 * checks either the resulting fields or the refusal. The data carries no section tags, so the
 * builder calls must follow the order in which the reader consumes the sections; moving one call
 * changes the meaning of everything after it. Reading also registers keyword names in a
 * process-wide table, which is why the fixture rebuilds that table around each test. Data that is
 * cut short, has another version or holds an out-of-range channel binding yields a null pointer,
 * not a partly filled program.
 */
#include "Runtime/Shaders/Runtime/GpuProgramBlob.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

// Lays out program data word by word, the way a shader compiler's output stores it.
class BlobBuilder {
 public:
  // Stores the low byte first whatever the host's byte order, so 0x30 becomes 30 00 00 00.
  BlobBuilder& Word(uint32_t value) {
    for (int i = 0; i < 4; ++i) m_Bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  BlobBuilder& Signed(int32_t value) { return Word(static_cast<uint32_t>(value)); }
  // The length word counts the characters alone, not the padding: "ABCDE" has length 5 but takes 4
  // + 5 + 3 = 12 bytes, and an empty string takes just its 4-byte length.
  BlobBuilder& Text(const std::string& text) {
    Word(static_cast<uint32_t>(text.size()));
    return Raw(std::vector<uint8_t>(text.begin(), text.end()));
  }
  // Pads the whole buffer to a multiple of 4. That pads these bytes correctly only because each
  // earlier append also ended on such a boundary; empty or already aligned input gets no padding.
  BlobBuilder& Raw(const std::vector<uint8_t>& bytes) {
    m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    while (m_Bytes.size() % 4 != 0) m_Bytes.push_back(0xCD);  // padding content is not read
    return *this;
  }
  // A name followed by six words. The fifth, 77, is a filler that no test here checks; matrix
  // decides whether the reader uses the vector or the matrix list, and count comes back as
  // arraySize.
  BlobBuilder& Parameter(const std::string& name, int32_t index, int32_t rows, int32_t columns, int32_t matrix,
                         int32_t count) {
    Text(name);
    for (int32_t w : {index, rows, columns, matrix, int32_t{77}, count}) Signed(w);
    return *this;
  }
  // Five words, 20 bytes, which the size sums below rely on. The three words after the type are
  // not checked by these tests.
  BlobBuilder& Header(uint32_t type) { return Word(kGpuProgramBlobVersion).Word(type).Word(1).Word(2).Word(3); }
  const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

 private:
  std::vector<uint8_t> m_Bytes;
};

// The caller owns what the reader returns and must release it under kMemShader, so the default
// deleter of unique_ptr does not fit.
struct ProgramDeleter {
  void operator()(BinaryGpuProgram* program) const { DeleteObjectWithLabel(program, kMemShader); }
};
using ProgramPtr = std::unique_ptr<BinaryGpuProgram, ProgramDeleter>;

ProgramPtr Read(const std::vector<uint8_t>& bytes) {
  return ProgramPtr(ReadGpuProgramBlob(bytes.data(), bytes.data() + bytes.size()));
}

// A program with something in every section: two keywords, 6 code bytes, two channel bindings, two
// constant buffers, and one resource binding of each kind plus one of an unknown kind.
std::vector<uint8_t> FullProgram() {
  BlobBuilder b;
  b.Header(5);
  b.Word(2).Text("FOG_LINEAR").Text("_EMISS");  // 6 characters: 2 bytes of padding
  b.Word(6).Raw({1, 2, 3, 4, 5, 6});
  b.Word(0x30);
  // Source 3 feeds target 4. Source 1 has target -1, which is valid and means that no target is
  // bound, yet the source still counts as used.
  b.Word(2).Signed(3).Signed(4).Signed(1).Signed(-1);
  b.Word(2);
  b.Text("$Globals").Signed(96).Word(2);
  b.Parameter("_Color", 0, 1, 4, 0, 1).Parameter("_World", 16, 4, 4, 1, 1);
  b.Text("Lights").Signed(256).Word(1);
  b.Parameter("_LightPos", 0, 1, 4, 0, 8);
  b.Word(4);
  b.Text("_MainTex").Word(0).Signed(2).Word(0xFFFFFF02u);
  b.Text("Lights").Word(1).Signed(1).Word(0);
  b.Text("_Particles").Word(2).Signed(3).Word(0);
  // Kind 9 must be skipped without rejecting the program and without adding to the texture,
  // constant buffer or buffer lists, each of which ends with one entry.
  b.Text("_Other").Word(9).Signed(4).Word(0);
  return b.Bytes();
}

class GpuProgramBlobTest : public ::testing::Test {
 protected:
  // A fresh table holds only the built-in keywords.
  static void ResetKeywords() {
    DestroyShaderKeywordTable();
    CreateShaderKeywordTable();
  }
  void SetUp() override {
    ResetKeywords();
    // Without this, a message already reported once by an earlier test could stay silent in the
    // test that looks for it.
    ClearLogMessageOnceSet();
  }
  // Keywords registered by a test would otherwise keep their indices and use up room in the table
  // for whatever runs next.
  void TearDown() override { ResetKeywords(); }
};

TEST_F(GpuProgramBlobTest, FillsEverySectionOfAProgram) {
  const std::vector<uint8_t> bytes = FullProgram();
  ProgramPtr program = Read(bytes);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->programType, 5);
  EXPECT_EQ(program->flags, 0x30u);
  EXPECT_EQ(std::vector<uint8_t>(program->code.begin(), program->code.end()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

  // Looking a name up also registers it when it is new. The proof that the reader did so is
  // therefore the enabled bits and the count below, not these calls.
  const int fog = GetShaderKeywordIndex("FOG_LINEAR");
  const int emission = GetShaderKeywordIndex("_EMISS");
  EXPECT_NE(fog, emission);
  EXPECT_TRUE(program->keywords.IsEnabled(fog));
  EXPECT_TRUE(program->keywords.IsEnabled(emission));
  EXPECT_EQ(program->keywords.Count(), 2);

  EXPECT_EQ(program->channels.sourceForTarget[4], 3);
  // Only target 4 sets a target bit, giving 0x10, while both sources are marked: bits 3 and 1 give
  // 0x0A.
  EXPECT_EQ(program->channels.targetMask, 1u << 4);
  EXPECT_EQ(program->channels.sourceMask, (1u << 3) | (1u << 1));

  // Both buffers are kept with their own parameters; the program's own lists stay empty.
  ASSERT_EQ(program->constantBuffers.size(), 2u);
  const GpuConstantBuffer& globals = program->constantBuffers[0];
  EXPECT_EQ(globals.name, "$Globals");
  EXPECT_EQ(globals.size, 96);
  ASSERT_EQ(globals.vectorParams.size(), 1u);
  EXPECT_EQ(globals.vectorParams[0].name, "_Color");
  EXPECT_EQ(globals.vectorParams[0].columnCount, 4);
  ASSERT_EQ(globals.matrixParams.size(), 1u);
  EXPECT_EQ(globals.matrixParams[0].name, "_World");
  EXPECT_EQ(globals.matrixParams[0].index, 16);
  EXPECT_EQ(globals.matrixParams[0].rowCount, 4);
  const GpuConstantBuffer& lights = program->constantBuffers[1];
  EXPECT_EQ(lights.name, "Lights");
  EXPECT_EQ(lights.size, 256);
  ASSERT_EQ(lights.vectorParams.size(), 1u);
  EXPECT_EQ(lights.vectorParams[0].arraySize, 8);
  EXPECT_TRUE(program->vectorParams.empty());
  EXPECT_TRUE(program->matrixParams.empty());

  ASSERT_EQ(program->textureParams.size(), 1u);
  EXPECT_EQ(program->textureParams[0].name, "_MainTex");
  EXPECT_EQ(program->textureParams[0].index, 2);
  EXPECT_EQ(program->textureParams[0].lowByte, 2);
  EXPECT_EQ(program->textureParams[0].upperValue, -1);
  ASSERT_EQ(program->constantBufferBindings.size(), 1u);
  EXPECT_EQ(program->constantBufferBindings[0].index, 1);
  ASSERT_EQ(program->bufferParams.size(), 1u);
  EXPECT_EQ(program->bufferParams[0].name, "_Particles");
  EXPECT_EQ(program->blobIndex, -1);
}

TEST_F(GpuProgramBlobTest, EveryTruncationIsRejected) {
  // Each cut lands in a different field: words, string bodies, their padding, code and its padding.
  const std::vector<uint8_t> bytes = FullProgram();
  // Starts with an empty range, where begin equals end, and stops one byte short of the full data,
  // which is valid.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(ReadGpuProgramBlob(bytes.data(), bytes.data() + cut), nullptr);
  }
}

TEST_F(GpuProgramBlobTest, StringPaddingMustBePresent) {
  struct Case {
    std::string keyword;
    size_t bytesAfterCount;  // length word, characters and padding
  };
  // Three padding bytes, an empty string and an exact multiple of 4, which gets no padding.
  for (const Case& c : {Case{"ABCDE", 12}, Case{"", 4}, Case{"ABCD", 8}}) {
    SCOPED_TRACE(c.keyword);
    BlobBuilder b;
    b.Header(1).Word(1).Text(c.keyword).Word(0).Word(0).Word(0).Word(0).Word(0);
    const std::vector<uint8_t> bytes = b.Bytes();
    // The header and the keyword count take 20 + 4 = 24 bytes, and the five zero words after the
    // keyword take 20. For "ABCDE" the total is 24 + 12 + 20 = 56.
    ASSERT_EQ(bytes.size(), 24 + c.bytesAfterCount + 20);
    EXPECT_NE(Read(bytes), nullptr);
    const size_t withoutPadding = 24 + 4 + c.keyword.size();
    std::vector<uint8_t> unpadded(bytes.begin(), bytes.begin() + withoutPadding);
    // Only "ABCDE" has padding to lose: its characters end at 24 + 4 + 5 = 33, the padded string
    // at 36.
    if (withoutPadding != 24 + c.bytesAfterCount) {
      EXPECT_EQ(Read(unpadded), nullptr);
    }
  }
}

TEST_F(GpuProgramBlobTest, CodeIsFollowedByPaddingBeforeTheFlags) {
  BlobBuilder b;
  // The two padding bytes are 0xCD. A reader that went on right after the six code bytes would
  // take CD CD CD AB as the flags, 0xABCDCDCD instead of 0xABCD.
  b.Header(1).Word(0).Word(6).Raw({9, 9, 9, 9, 9, 9}).Word(0xABCD).Word(0).Word(0).Word(0);
  ProgramPtr program = Read(b.Bytes());
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->code.size(), 6u);
  EXPECT_EQ(program->flags, 0xABCDu);
}

TEST_F(GpuProgramBlobTest, OneConstantBufferKeepsItsNameSizeAndParameters) {
  BlobBuilder b;
  b.Header(1).Word(0).Word(0).Word(0).Word(0);
  // Even a lone buffer named "$Globals" stays a constant buffer; its parameters are not moved to
  // the program's own lists.
  b.Word(1).Text("$Globals").Signed(32).Word(2);
  b.Parameter("_A", 0, 1, 4, 0, 1).Parameter("_B", 16, 1, 2, 0, 1);
  b.Word(0);
  ProgramPtr program = Read(b.Bytes());
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(program->constantBuffers.size(), 1u);
  EXPECT_EQ(program->constantBuffers[0].name, "$Globals");
  EXPECT_EQ(program->constantBuffers[0].size, 32);
  ASSERT_EQ(program->constantBuffers[0].vectorParams.size(), 2u);
  EXPECT_EQ(program->constantBuffers[0].vectorParams[1].name, "_B");
  EXPECT_EQ(program->constantBuffers[0].vectorParams[1].columnCount, 2);
  EXPECT_TRUE(program->vectorParams.empty());
}

TEST_F(GpuProgramBlobTest, ChannelBindingsOutsideTheirRangesRejectTheData) {
  struct Case {
    int32_t source, target;
    bool accepted;
  };
  // Sources run from 0 to 7 and targets from -1 to 27. The cases take both ends of each range, the
  // values just outside, and extremes that would be out of bounds as an index or a shift.
  const Case cases[] = {{0, 0, true},   {7, 27, true},   {2, -1, true},    {8, 0, false},
                        {-1, 0, false}, {0, 28, false},  {0, -2, false},   {INT32_MIN, 5, false},
                        {1, 1 << 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
    BlobBuilder b;
    b.Header(1).Word(0).Word(0).Word(0).Word(1).Signed(c.source).Signed(c.target).Word(0).Word(0);
    ProgramPtr program = Read(b.Bytes());
    EXPECT_EQ(program != nullptr, c.accepted);
    // Target -1 has no element in sourceForTarget, so it must not be used as an index.
    if (program && c.target >= 0) {
      EXPECT_EQ(program->channels.sourceForTarget[c.target], c.source);
    }
  }
}

TEST_F(GpuProgramBlobTest, TextureBindingSplitsItsPackedWord) {
  struct Case {
    uint32_t packed;
    int32_t low, upper;
  };
  // The low 8 bits and the upper 24 bits are separate values. The upper part is unsigned, so
  // 0xFFFFFE stays 16777214 and does not become -2; only 0xFFFFFF, all bits set, reads as -1.
  for (const Case c : {Case{0xFFFFFF02u, 2, -1}, Case{0x00000305u, 5, 3}, Case{0xFFFFFEFFu, 255, 0xFFFFFE}}) {
    BlobBuilder b;
    b.Header(1).Word(0).Word(0).Word(0).Word(0).Word(0).Word(1).Text("_T").Word(0).Signed(0).Word(c.packed);
    ProgramPtr program = Read(b.Bytes());
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->textureParams.size(), 1u);
    EXPECT_EQ(program->textureParams[0].lowByte, c.low);
    EXPECT_EQ(program->textureParams[0].upperValue, c.upper);
  }
}

TEST_F(GpuProgramBlobTest, ProgramTypeNeedsTheVersionAndTwoWords) {
  const std::vector<uint8_t> full = FullProgram();
  EXPECT_EQ(ReadGpuProgramBlobType(full.data(), full.data() + full.size()), 5);
  // Eight bytes hold the version and the type, enough for the type alone. With less, or with
  // another version, the type is 0.
  EXPECT_EQ(ReadGpuProgramBlobType(full.data(), full.data() + 8), 5);
  EXPECT_EQ(ReadGpuProgramBlobType(full.data(), full.data() + 4), 0);
  EXPECT_EQ(ReadGpuProgramBlob(full.data(), full.data() + 4), nullptr);
  std::vector<uint8_t> other = full;
  other[0] ^= 1;
  EXPECT_EQ(ReadGpuProgramBlobType(other.data(), other.data() + other.size()), 0);
  EXPECT_EQ(Read(other), nullptr);
}

TEST_F(GpuProgramBlobTest, KeywordsBeyondTheLimitShareTheLastBitAndAreReportedOnce) {
  // Fills each index the built-in keywords leave free, so that the next new name finds the table
  // full.
  for (int i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords; ++i)
    ASSERT_EQ(GetShaderKeywordIndex("K" + std::to_string(i)), i);
  EXPECT_EQ(GetShaderKeywordIndex("K50"), 50);
  LogCapture log;
  EXPECT_EQ(GetShaderKeywordIndex("EXTRA"), kMaxShaderKeywords - 1);
  EXPECT_EQ(GetShaderKeywordIndex("EXTRA"), kMaxShaderKeywords - 1);
  // The overflowing keyword shares index 127 but does not rename it.
  EXPECT_STREQ(GetShaderKeywordName(kMaxShaderKeywords - 1), "K127");
  const std::string all = log.All();
  const std::string head = "Maximum number (128) of shader keywords exceeded, keyword EXTRA will be ignored.";
  ASSERT_NE(all.find(head), std::string::npos);
  EXPECT_EQ(all.find(head, all.find(head) + 1), std::string::npos);
  // The names in use follow in byte order, built-in ones included: "DIRECTIONAL ... K100 K101 ...".
  EXPECT_NE(all.find("Keywords used in project now: DIRECTIONAL DIRECTIONAL_COOKIE DIRLIGHTMAP_COMBINED"),
            std::string::npos);
  // Byte order puts K127 before K32 because '1' sorts before '3'; K32 is the first name the loop
  // added.
  EXPECT_NE(all.find(" K126 K127 K32 K33"), std::string::npos);
}

}  // namespace
