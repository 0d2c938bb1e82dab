// The compressed mesh's encoding rules and its refusals of records that disagree with themselves.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"

namespace {

class CompressedMeshTest : public ::testing::Test {
 protected:
  Mesh mesh{kMemBaseObject, CreationMode::Register};
  Mesh decoded{kMemBaseObject, CreationMode::Register};

  CompressedMesh Compress(int level) {
    CompressedMesh record;
    record.Compress(mesh, GetMeshCompressionSettings(level));
    return record;
  }
};

TEST_F(CompressedMeshTest, EqualPositionsTakeNoBitsAndDecodeToTheStart) {
  const Vector3f positions[3] = {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}};
  mesh.SetVertices(positions, 3);
  const CompressedMesh record = Compress(1);
  EXPECT_EQ(record.m_Vertices.m_BitSize, 0);
  EXPECT_TRUE(record.m_Vertices.m_Data.empty());
  ASSERT_TRUE(record.Decompress(decoded));
  Vector3f out[3];
  decoded.GetVertices(out);
  EXPECT_EQ(out[2], Vector3f(2, 2, 2));
}

TEST_F(CompressedMeshTest, TextureCoordinatesGetBitsForTheirRange) {
  const Vector3f positions[2] = {{0, 0, 0}, {1, 1, 1}};
  mesh.SetVertices(positions, 2);
  struct Case {
    float high;
    int bits;
  };
  for (const Case& c : {Case{1, 10}, Case{4, 12}}) {
    SCOPED_TRACE(c.high);
    const float uv[4] = {0, 0, c.high, c.high};
    mesh.SetUVs(0, uv, 2, 2);
    const CompressedMesh record = Compress(2);
    EXPECT_EQ(record.m_UV.m_BitSize, c.bits);
    EXPECT_EQ(record.m_UVInfo, 0x5u);
  }
}

TEST_F(CompressedMeshTest, ColoursAboveOneDecodeIntoAFloatChannel) {
  const Vector3f positions[2] = {{0, 0, 0}, {1, 1, 1}};
  mesh.SetVertices(positions, 2);
  const ColorRGBAf bright[2] = {{0, 0, 0, 2}, {1, 1, 1, 1}};
  mesh.SetColors(bright, 2);
  ASSERT_TRUE(Compress(1).Decompress(decoded));
  EXPECT_EQ(decoded.GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
  const ColorRGBAf plain[2] = {{0, 0, 0, 1}, {1, 0.5f, 1, 1}};
  mesh.SetColors(plain, 2);
  ASSERT_TRUE(Compress(1).Decompress(decoded));
  EXPECT_EQ(decoded.GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatColor);
}

// A stored colour range that is not a number gives NaN values, which become byte 0, not whatever a
// conversion of NaN gives.
TEST_F(CompressedMeshTest, ColoursOfARangeThatIsNotANumberDecodeToZero) {
  const Vector3f positions[2] = {{0, 0, 0}, {1, 1, 1}};
  mesh.SetVertices(positions, 2);
  const ColorRGBAf plain[2] = {{0, 0, 0, 1}, {1, 0.5f, 1, 1}};
  mesh.SetColors(plain, 2);
  CompressedMesh record = Compress(1);
  record.m_FloatColors.m_Range = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(record.Decompress(decoded));
  ColorRGBA32 colors[2];
  decoded.GetColors32(colors);
  EXPECT_EQ(colors[1].GetPacked(), 0u);
}

TEST_F(CompressedMeshTest, FourEqualWeightsDecodeToSevenSevenSevenAndTen) {
  mesh.GetWritableSharedData().m_Skin.resize_initialized(1);
  const Vector3f positions[1] = {{0, 0, 0}};
  mesh.SetVertices(positions, 1);
  mesh.GetWritableSharedData().m_Skin[0] = BoneInfluence{{0.25f, 0.25f, 0.25f, 0.25f}, {4, 5, 6, 7}};
  ASSERT_TRUE(Compress(3).Decompress(decoded));
  const BoneInfluence& influence = decoded.GetSharedData().m_Skin[0];
  const float expected[4] = {static_cast<float>(7 / 31.0), static_cast<float>(7 / 31.0), static_cast<float>(7 / 31.0),
                             static_cast<float>(10 / 31.0)};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(influence.weight[j], expected[j]) << j;
    EXPECT_EQ(influence.boneIndex[j], 4 + j) << j;
  }
}

// Bone influences read the plainest way: one share and one bone per call, a vertex ending once its
// shares reach 31 or after its third share (the fourth weight taking what is left); what the shares
// or the bones do not reach stays zero.
std::vector<BoneInfluence> PlainInfluences(const CompressedMesh& record, uint32_t vertexCount) {
  std::vector<BoneInfluence> skin(vertexCount);
  uint32_t vertex = 0, sum = 0, bone = 0;
  int slot = 0;
  for (uint32_t i = 0; i < record.m_Weights.m_NumItems && vertex < vertexCount; ++i) {
    const uint32_t share = record.m_Weights.GetItem(i);
    BoneInfluence& influence = skin[vertex];
    influence.weight[slot] = static_cast<float>(share / 31.0);
    influence.boneIndex[slot] = static_cast<int32_t>(record.m_BoneIndices.GetItem(bone++));
    sum += share;
    if (sum >= 31) {
      ++vertex, sum = 0, slot = 0;
    } else if (++slot == 3) {
      influence.weight[3] = static_cast<float>((31 - sum) / 31.0);
      influence.boneIndex[3] = static_cast<int32_t>(record.m_BoneIndices.GetItem(bone++));
      ++vertex, sum = 0, slot = 0;
    }
  }
  return skin;
}

// Influences of one to four bones in every order of vertices, and stored shares and bones that the
// encoder would not write: too few of either (a vertex cut off mid-way, bones past the end), more than
// the vertices take, shares above 31 and sums that wrap, a share bit size of 0. Each decoded vertex must
// be what the plain reading gives, to the bit.
TEST_F(CompressedMeshTest, BoneInfluencesDecodeAsThePlainReadingOfTheirShares) {
  struct Case {
    const char* name;
    uint32_t vertices;
    std::vector<uint32_t> shares;  // empty: as the encoder writes them
    std::vector<uint32_t> bones;   // empty: as the encoder writes them
  };
  std::vector<uint32_t> wrapping = {0xFFFFFFFFu, 1, 30, 0xFFFFFFF0u, 16, 5, 40, 63, 2, 2, 2};
  std::vector<uint32_t> many(300);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint32_t>(i * 7 % 33);
  const Case cases[] = {
      {"as encoded, 1 vertex", 1, {}, {}},
      {"as encoded, 2 vertices", 2, {}, {}},
      {"as encoded, 1001 vertices", 1001, {}, {}},
      {"all shares 0", 50, std::vector<uint32_t>(150, 0), {}},
      {"shares run out mid-vertex", 40, {10, 10, 31, 5, 5}, {}},
      {"bones run out", 40, {}, {1, 2, 3}},
      {"more shares than the vertices take", 3, many, {}},
      {"shares above 31 and wrapping sums", 8, wrapping, {}},
      {"varied shares and a short bone list", 120, many, std::vector<uint32_t>(250, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vector3f> positions(c.vertices);
    for (uint32_t v = 0; v < c.vertices; ++v) positions[v] = Vector3f(static_cast<float>(v), 0, 0);
    mesh.GetWritableSharedData().m_Skin.resize_initialized(c.vertices);
    mesh.SetVertices(positions.data(), c.vertices);
    auto& skin = mesh.GetWritableSharedData().m_Skin;
    for (uint32_t v = 0; v < c.vertices; ++v) {
      const int kind = static_cast<int>(v * 5 % 4);  // one, two, three or four bones
      const float w = static_cast<float>(v % 11) / 40.0f;
      const int b = static_cast<int>(v % 97);
      if (kind == 0) skin[v] = BoneInfluence{{1, 0, 0, 0}, {b, 0, 0, 0}};
      if (kind == 1) skin[v] = BoneInfluence{{0.7f - w, 0.3f + w, 0, 0}, {b, b + 1, 0, 0}};
      if (kind == 2) skin[v] = BoneInfluence{{0.5f, 0.3f - w / 2, 0.2f + w / 2, 0}, {b, b + 2, b + 3, 0}};
      if (kind == 3) skin[v] = BoneInfluence{{0.4f, 0.3f, 0.2f - w / 3, 0.1f + w / 3}, {b, b + 1, b + 5, b + 9}};
    }
    CompressedMesh record = Compress(2);
    if (!c.shares.empty()) record.m_Weights.PackInts(c.shares.data(), c.shares.size());
    if (!c.bones.empty()) record.m_BoneIndices.PackInts(c.bones.data(), c.bones.size());
    ASSERT_TRUE(record.Decompress(decoded));
    const std::vector<BoneInfluence> want = PlainInfluences(record, c.vertices);
    const dynamic_array<BoneInfluence>& got = decoded.GetSharedData().m_Skin;
    ASSERT_EQ(got.size(), want.size());
    for (uint32_t v = 0; v < c.vertices; ++v)
      ASSERT_EQ(std::memcmp(&got[v], &want[v], sizeof(BoneInfluence)), 0)
          << "vertex " << v << ": " << got[v].weight[0] << " " << got[v].weight[1] << " " << got[v].weight[2] << " "
          << got[v].weight[3] << " / " << got[v].boneIndex[0] << " " << got[v].boneIndex[1] << " "
          << got[v].boneIndex[2] << " " << got[v].boneIndex[3] << " vs " << want[v].weight[0] << " "
          << want[v].weight[1] << " " << want[v].weight[2] << " " << want[v].weight[3] << " / "
          << want[v].boneIndex[0] << " " << want[v].boneIndex[1] << " " << want[v].boneIndex[2] << " "
          << want[v].boneIndex[3];
  }
}

TEST_F(CompressedMeshTest, OlderRecordsWithoutUVInfoTakeTwoSetsFromFourItemsPerVertex) {
  CompressedMesh record;
  const float positions[6] = {0, 0, 0, 1, 1, 1};
  record.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
  const float uv[8] = {0, 0, 1, 1, 0.5f, 0.5f, 0.25f, 0.25f};
  record.m_UV.PackFloats(uv, 8, 0, 1, 16, false);
  ASSERT_TRUE(record.Decompress(decoded));
  EXPECT_TRUE(decoded.GetVertexData().HasChannel(kShaderChannelTexCoord0));
  EXPECT_TRUE(decoded.GetVertexData().HasChannel(kShaderChannelTexCoord1));
  float second[4];
  decoded.GetUVs(1, second, 2);
  EXPECT_NEAR(second[0], 0.5f, 1e-4);
}

struct CorruptCase {
  const char* name;
  void (*spoil)(CompressedMesh& record);
};

TEST_F(CompressedMeshTest, RecordsThatDisagreeWithThemselvesAreCorruptAndChangeNothing) {
  const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.SetVertices(positions, 3);
  const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  mesh.SetNormals(normals, 3);
  const int32_t triangles[3] = {0, 1, 2};
  ASSERT_TRUE(mesh.SetTriangles(triangles, 3, 0));
  const CorruptCase cases[] = {
      {"positions not a multiple of 3", [](CompressedMesh& r) { r.m_Vertices.m_NumItems = 8; }},
      {"normal signs fewer than vertices", [](CompressedMesh& r) { r.m_NormalSigns.m_NumItems = 2; }},
      {"a bit size above 32", [](CompressedMesh& r) { r.m_Triangles.m_BitSize = 33; }},
      {"data short of its items", [](CompressedMesh& r) { r.m_Vertices.m_Data.pop_back(); }},
      {"more than 65535 vertices", [](CompressedMesh& r) {
         r.m_Vertices.m_NumItems = 3 * 65536;
         r.m_Vertices.m_BitSize = 0;
       }},
  };
  for (const CorruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompressedMesh record = Compress(1);
    c.spoil(record);
    LogCapture log;
    Mesh target(kMemBaseObject, CreationMode::Register);
    target.SetVertices(positions, 2);
    EXPECT_FALSE(record.Decompress(target));
    EXPECT_TRUE(log.Contains("Corrupt compressed mesh"));
    EXPECT_EQ(target.GetVertexCount(), 2u);
  }
}

TEST(PackedBitVectorTest, ItemsLieLeastSignificantBitFirst) {
  PackedIntVector vector;
  const uint32_t values[3] = {5, 2, 7};
  vector.PackInts(values, 3);
  EXPECT_EQ(vector.m_BitSize, 3);
  ASSERT_EQ(vector.m_Data.size(), 2u);
  EXPECT_EQ(vector.m_Data[0], 0xD5);  // 101, 010, then the low bits of 111
  EXPECT_EQ(vector.m_Data[1], 0x01);
  uint32_t out[3];
  vector.UnpackInts(out);
  EXPECT_EQ(out[2], 7u);
}

// The bulk unpackers read most items with whole-word loads and the last ones byte by byte, and tabulate
// short codes; every item must still be what the single-item reader gives, up to the stream's last bit
// and past it (the start), with the bytes between chunks left alone.
TEST(PackedBitVectorTest, BulkUnpackingAgreesWithSingleItems) {
  struct Case {
    int bits;
    uint32_t items;
    int perChunk;
    size_t firstItem;
    int64_t chunks;  // may run past the stored items
  };
  const Case cases[] = {
      {5, 120, 3, 0, 40},     // tabulated codes, all items
      {5, 120, 3, 7, 40},     // from an offset, running past the end
      {17, 61, 2, 4, 32},     // codes too long to tabulate
      {32, 9, 1, 0, 12},      // whole words, a stream shorter than a load
      {10, 2000, 5, 3, 400},  // a chunk width without a loop of its own
      {16, 300, 4, 0, 80},    // short codes, too few items to tabulate
      {3, 2, 4, 0, 2},        // a one-byte stream
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bits " << c.bits << ", from " << c.firstItem);
    std::vector<float> values(c.items);
    uint32_t seed = 12345;
    for (float& v : values) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<float>(seed >> 8) / 65536.0f - 100.0f;
    }
    PackedFloatVector vector;
    vector.PackFloats(values.data(), 1, 4, values.size(), c.bits, false);
    ASSERT_EQ(vector.m_BitSize, c.bits);
    const size_t stride = static_cast<size_t>(c.perChunk) * 4 + 3;
    std::vector<uint8_t> floats(stride * static_cast<size_t>(c.chunks), 0xAB);
    vector.UnpackFloats(reinterpret_cast<float*>(floats.data()), c.perChunk, stride, c.firstItem, c.chunks);
    std::vector<uint8_t> bytes(stride * static_cast<size_t>(c.chunks), 0xAB);
    auto toByte = [](float v) { return static_cast<uint8_t>(static_cast<int>(v) & 0xFF); };
    vector.UnpackBytes(bytes.data(), c.perChunk, stride, c.firstItem, c.chunks, +toByte);
    for (int64_t chunk = 0; chunk < c.chunks; ++chunk) {
      for (int k = 0; k < c.perChunk; ++k) {
        const size_t index = c.firstItem + static_cast<size_t>(chunk) * c.perChunk + static_cast<size_t>(k);
        const float expected = index < c.items ? vector.GetItem(index) : vector.m_Start;
        float got;
        std::memcpy(&got, floats.data() + static_cast<size_t>(chunk) * stride + 4 * static_cast<size_t>(k), 4);
        ASSERT_EQ(std::memcmp(&got, &expected, 4), 0) << "item " << index << ": " << got << " vs " << expected;
        ASSERT_EQ(bytes[static_cast<size_t>(chunk) * stride + static_cast<size_t>(k)], toByte(expected)) << "item " << index;
      }
      for (size_t gap = static_cast<size_t>(c.perChunk) * 4; gap < stride; ++gap)
        ASSERT_EQ(floats[static_cast<size_t>(chunk) * stride + gap], 0xAB);
      for (size_t gap = static_cast<size_t>(c.perChunk); gap < stride; ++gap)
        ASSERT_EQ(bytes[static_cast<size_t>(chunk) * stride + gap], 0xAB);
    }
  }
}

TEST(PackedBitVectorTest, BulkIntUnpackingAgreesWithSingleItemsForEveryBitSize) {
  for (int bits = 1; bits <= 32; ++bits) {
    SCOPED_TRACE(bits);
    std::vector<uint32_t> values(37);
    uint32_t seed = 99;
    for (uint32_t& v : values) {
      seed = seed * 1664525u + 1013904223u;
      v = bits == 32 ? seed : seed & ((1u << bits) - 1);
    }
    values[0] = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;  // the bit size is that of the largest value
    PackedIntVector vector;
    vector.PackInts(values.data(), values.size());
    ASSERT_EQ(vector.m_BitSize, bits);
    std::vector<uint32_t> out(values.size());
    vector.UnpackInts(out.data());
    EXPECT_EQ(out, values);
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(vector.GetItem(i), values[i]);
  }
}

// The stored form read the plainest way: item i's bits one at a time, least significant first.
uint32_t PlainItem(const dynamic_array<uint8_t>& data, int bits, size_t index) {
  uint32_t value = 0;
  for (int b = 0; b < bits; ++b) {
    const uint64_t bit = index * static_cast<uint64_t>(bits) + static_cast<uint64_t>(b);
    if (bit / 8 < data.size() && (data[bit / 8] >> (bit % 8) & 1) != 0) value |= 1u << b;
  }
  return value;
}

// Runs body with the codes cut out one by one, then (where the CPU has it) eight at a time.
template <class Body>
void ForEachUnpackWay(Body body) {
  const bool chosen = PackedBitWideUnpackInUse();
  for (bool wide : {false, true}) {
    if (!SetPackedBitWideUnpack(wide)) continue;
    SCOPED_TRACE(wide ? "eight at a time" : "one by one");
    body();
  }
  SetPackedBitWideUnpack(chosen);
}

// Every bit size and counts that leave groups of eight, loads of sixteen bytes and blocks of codes
// unfinished: the bulk unpackers must give what the plain bit-by-bit reading gives.
TEST(PackedBitVectorTest, BulkUnpackingAgreesWithAPlainReadingForEveryBitSizeAndCount) {
  ForEachUnpackWay([] {
    for (int bits = 1; bits <= 32; ++bits) {
      for (uint32_t count : {1u, 7u, 9u, 63u, 1031u, 3001u}) {
        SCOPED_TRACE(::testing::Message() << "bits " << bits << ", items " << count);
        std::vector<uint32_t> values(count);
        uint32_t seed = 7u * static_cast<uint32_t>(bits) + count;
        for (uint32_t& v : values) {
          seed = seed * 1664525u + 1013904223u;
          v = bits == 32 ? seed : seed >> (32 - bits);
        }
        values[0] = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        PackedIntVector ints;
        ints.PackInts(values.data(), values.size());
        ASSERT_EQ(ints.m_BitSize, bits);
        std::vector<uint32_t> out32(count);
        std::vector<uint16_t> out16(count);
        ints.UnpackInts(out32.data());
        ints.UnpackInts(out16.data());
        for (size_t i = 0; i < count; ++i) {
          const uint32_t plain = PlainItem(ints.m_Data, bits, i);
          ASSERT_EQ(out32[i], plain) << "item " << i;
          ASSERT_EQ(out16[i], static_cast<uint16_t>(plain)) << "item " << i;
        }

        // The same codes as floats: start + code x range / (2^bits - 1), in threes 13 bytes apart from an
        // odd first item, and as bytes.
        PackedFloatVector floats;
        floats.m_NumItems = count;
        floats.m_BitSize = static_cast<uint8_t>(bits);
        floats.m_Start = -3.25f;
        floats.m_Range = 1000.5f;
        floats.m_Data = ints.m_Data;
        const size_t first = count > 1 ? 1 : 0;
        const size_t chunks = (count - first) / 3 + 1;  // the last chunk runs past the items
        std::vector<uint8_t> written(chunks * 13, 0xAB);
        floats.UnpackFloats(reinterpret_cast<float*>(written.data()), 3, 13, first, static_cast<int64_t>(chunks));
        std::vector<uint8_t> bytes(chunks * 5, 0xAB);
        auto toByte = [](float v) { return static_cast<uint8_t>(static_cast<int>(v) & 0xFF); };
        floats.UnpackBytes(bytes.data(), 3, 5, first, static_cast<int64_t>(chunks), +toByte);
        const double maxCode = static_cast<double>((uint64_t{1} << bits) - 1);
        const auto expectedAt = [&](size_t index) {
          return index < count ? static_cast<float>(-3.25 + PlainItem(ints.m_Data, bits, index) * 1000.5 / maxCode)
                               : -3.25f;
        };
        for (size_t c = 0; c < chunks; ++c) {
          for (size_t k = 0; k < 3; ++k) {
            const size_t index = first + 3 * c + k;
            const float expected = expectedAt(index);
            float got;
            std::memcpy(&got, written.data() + c * 13 + 4 * k, 4);
            ASSERT_EQ(std::memcmp(&got, &expected, 4), 0) << "item " << index << ": " << got << " vs " << expected;
            ASSERT_EQ(bytes[c * 5 + k], toByte(expected)) << "item " << index;
          }
          ASSERT_EQ(written[c * 13 + 12], 0xAB);
          ASSERT_EQ(bytes[c * 5 + 3], 0xAB);
          ASSERT_EQ(bytes[c * 5 + 4], 0xAB);
        }
        // As bytes in fours too, a colour's chunk, 6 bytes apart.
        const size_t quads = (count - first) / 4 + 1;
        std::vector<uint8_t> quadBytes(quads * 6, 0xAB);
        floats.UnpackBytes(quadBytes.data(), 4, 6, first, static_cast<int64_t>(quads), +toByte);
        for (size_t c = 0; c < quads; ++c) {
          for (size_t k = 0; k < 4; ++k)
            ASSERT_EQ(quadBytes[c * 6 + k], toByte(expectedAt(first + 4 * c + k))) << "item " << first + 4 * c + k;
          ASSERT_EQ(quadBytes[c * 6 + 4], 0xAB);
          ASSERT_EQ(quadBytes[c * 6 + 5], 0xAB);
        }
      }
    }
  });
}

// Stored bytes copied so that their last one is the last readable byte before a page the process may
// not touch: an unpacker that loads a word, a group or a shuffle's sixteen bytes past the stream faults
// here, where in the heap it would read what follows unnoticed.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t capacity) {
    m_Page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    m_Readable = (capacity + m_Page - 1) / m_Page * m_Page;
    void* mapping = mmap(nullptr, m_Readable + m_Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return;
    m_Base = static_cast<uint8_t*>(mapping);
    if (mprotect(m_Base + m_Readable, m_Page, PROT_NONE) != 0) {
      munmap(m_Base, m_Readable + m_Page);
      m_Base = nullptr;
    }
  }
  ~GuardedBytes() {
    if (m_Base != nullptr) munmap(m_Base, m_Readable + m_Page);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  bool IsMapped() const { return m_Base != nullptr; }

  // Points data at a copy of its bytes that ends at the guard page; data must not outlive this.
  void Guard(dynamic_array<uint8_t>& data) const {
    uint8_t* at = m_Base + m_Readable - data.size();
    if (!data.empty()) std::memcpy(at, data.data(), data.size());
    data.assign_external(at, data.size());
  }

 private:
  size_t m_Page = 0;
  size_t m_Readable = 0;
  uint8_t* m_Base = nullptr;
};

// Every bit size, counts that end inside a group of eight, on one and just past one, within a block of
// codes and past it, and first items off a group's start: what the bulk and single-item unpackers give
// must be the plain bit-by-bit reading of bytes that end where the stream ends.
TEST(PackedBitVectorTest, UnpackersGiveThePlainReadingAndNeverReadPastTheStoredBytes) {
  constexpr uint32_t kCounts[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1023, 1031, 1033};
  constexpr size_t kFirsts[] = {0, 1, 5, 8, 13};
  GuardedBytes guard(size_t{1033} * 32 / 8 + 1);
  ASSERT_TRUE(guard.IsMapped());
  ForEachUnpackWay([&] {
    for (int bits = 1; bits <= 32; ++bits) {
      for (uint32_t count : kCounts) {
        SCOPED_TRACE(::testing::Message() << "bits " << bits << ", items " << count);
        uint32_t seed = 31u * static_cast<uint32_t>(bits) + count;
        std::vector<uint32_t> values(count);
        for (uint32_t& v : values) {
          seed = seed * 1664525u + 1013904223u;
          v = bits == 32 ? seed : seed >> (32 - bits);
        }
        values[count - 1] = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;  // the last item fills its bits
        PackedIntVector ints;
        ints.PackInts(values.data(), values.size());
        ASSERT_EQ(ints.m_BitSize, bits);
        ASSERT_EQ(ints.m_Data.size(), (size_t{count} * static_cast<size_t>(bits) + 7) / 8);
        guard.Guard(ints.m_Data);

        std::vector<uint32_t> out32(count);
        std::vector<uint16_t> out16(count);
        ints.UnpackInts(out32.data());
        ints.UnpackInts(out16.data());
        for (size_t i = 0; i < count; ++i) {
          const uint32_t plain = PlainItem(ints.m_Data, bits, i);
          ASSERT_EQ(plain, values[i]) << "item " << i;
          ASSERT_EQ(out32[i], plain) << "item " << i;
          ASSERT_EQ(out16[i], static_cast<uint16_t>(plain)) << "item " << i;
          ASSERT_EQ(ints.GetItem(i), plain) << "item " << i;
        }
        // Any run of up to 32 bits starting in the last eight bytes, partly past the end too: the bits
        // past the stream read as zeros.
        const uint64_t streamBits = uint64_t{ints.m_Data.size()} * 8;
        for (uint64_t bit = streamBits > 64 ? streamBits - 64 : 0; bit < streamBits; ++bit) {
          for (int width : {1, 7, 8, 9, 24, 25, 31, 32}) {
            uint32_t plain = 0;
            for (int b = 0; b < width; ++b)
              if (bit + b < streamBits && (ints.m_Data[(bit + b) / 8] >> ((bit + b) % 8) & 1) != 0) plain |= 1u << b;
            ASSERT_EQ(ReadPackedBits(ints.m_Data.data(), ints.m_Data.size(), bit, width), plain)
                << "bit " << bit << ", width " << width;
          }
        }

        // The same bytes as floats and as bytes, chunks of two 11 bytes apart, from several first items,
        // the last chunk running past the items (written as the start).
        PackedFloatVector floats;
        floats.m_NumItems = count;
        floats.m_BitSize = static_cast<uint8_t>(bits);
        floats.m_Start = 0.75f;
        floats.m_Range = 250.25f;
        floats.m_Data.assign_external(ints.m_Data.data(), ints.m_Data.size());
        const double maxCode = static_cast<double>((uint64_t{1} << bits) - 1);
        auto toByte = [](float v) { return static_cast<uint8_t>(static_cast<int>(v) & 0xFF); };
        for (size_t first : kFirsts) {
          if (first >= count) continue;
          SCOPED_TRACE(::testing::Message() << "from item " << first);
          const size_t chunks = (count - first) / 2 + 1;
          std::vector<uint8_t> written(chunks * 11, 0xAB);
          floats.UnpackFloats(reinterpret_cast<float*>(written.data()), 2, 11, first, static_cast<int64_t>(chunks));
          std::vector<uint8_t> bytes(chunks * 3, 0xAB);
          floats.UnpackBytes(bytes.data(), 2, 3, first, static_cast<int64_t>(chunks), +toByte);
          for (size_t c = 0; c < chunks; ++c) {
            for (size_t k = 0; k < 2; ++k) {
              const size_t index = first + 2 * c + k;
              const float expected =
                  index < count ? static_cast<float>(0.75 + PlainItem(ints.m_Data, bits, index) * 250.25 / maxCode)
                                : 0.75f;
              float got;
              std::memcpy(&got, written.data() + c * 11 + 4 * k, 4);
              ASSERT_EQ(std::memcmp(&got, &expected, 4), 0) << "item " << index << ": " << got << " vs " << expected;
              ASSERT_EQ(bytes[c * 3 + k], toByte(expected)) << "item " << index;
              if (index < count) {
                const float single = floats.GetItem(index);
                ASSERT_EQ(std::memcmp(&single, &expected, 4), 0) << "item " << index;
              }
            }
            ASSERT_EQ(std::memcmp(written.data() + c * 11 + 8, "\xAB\xAB\xAB", 3), 0) << "chunk " << c;
            ASSERT_EQ(bytes[c * 3 + 2], 0xAB) << "chunk " << c;
          }
        }
      }
    }
  });
}

// Normals are x and y with z's sign: z from them, or, for a pair outside the unit circle, z = 0 and the
// pair scaled to length 1. Many vertices at once, some past a multiple of eight, with both signs and both
// kinds of pair, must each come out as the one-vertex formula gives.
TEST_F(CompressedMeshTest, NormalsDecodeAsTheOneVertexFormulaForEveryVertex) {
  ForEachUnpackWay([this] {
    for (uint32_t count : {3u, 8u, 29u, 1000u, 1001u}) {
      // Odd counts have every normal below the plane: no sign is positive, so none is stored.
      const bool allBelow = count % 2 == 1;
      SCOPED_TRACE(count);
      std::vector<Vector3f> positions(count), normals(count);
      std::vector<Vector4f> tangents(count);
      for (uint32_t i = 0; i < count; ++i) {
        const float a = static_cast<float>(i) * 0.37f;
        positions[i] = Vector3f(static_cast<float>(i), 0, 0);
        // Every third one lies on the circle, where quantising pushes some pairs just outside.
        const float r = i % 3 == 0 ? 1.0f : 0.6f;
        normals[i] = Vector3f(r * std::cos(a), r * std::sin(a), i % 2 == 0 && !allBelow ? 0.5f : -0.5f);
        tangents[i] = Vector4f(r * std::sin(a), r * std::cos(a), i % 4 < 2 ? 0.3f : -0.3f, i % 5 < 2 ? 1.0f : -1.0f);
      }
      mesh.SetVertices(positions.data(), count);
      mesh.SetNormals(normals.data(), count);
      mesh.SetTangents(tangents.data(), count);
      const CompressedMesh record = Compress(2);
      ASSERT_TRUE(record.Decompress(decoded));
      ASSERT_EQ(record.m_NormalSigns.m_BitSize, allBelow ? 0 : 1);
      const MeshChannelRange n = decoded.GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3);
      const MeshChannelRange t = decoded.GetChannelRange(kShaderChannelTangent, kChannelFormatFloat, 4);
      ASSERT_NE(n.begin, nullptr);
      ASSERT_NE(t.begin, nullptr);
      auto expect = [](const PackedFloatVector& xy, const PackedIntVector& signs, size_t zSign, size_t v,
                       float out[3]) {
        float x = xy.GetItem(2 * v), y = xy.GetItem(2 * v + 1), z = 0;
        const float t = 1 - x * x - y * y;
        if (t >= 0) {
          z = std::sqrt(t);
        } else {
          const float length = std::sqrt(x * x + y * y);
          x /= length;
          y /= length;
        }
        out[0] = x;
        out[1] = y;
        out[2] = signs.GetItem(zSign) != 0 ? z : -z;
      };
      bool outside = false;
      for (uint32_t v = 0; v < count; ++v) {
        float want[3], got[3];
        expect(record.m_Normals, record.m_NormalSigns, v, v, want);
        std::memcpy(got, n.begin + size_t{v} * n.stride, 12);
        ASSERT_EQ(std::memcmp(got, want, 12), 0) << "normal " << v << ": " << got[0] << " " << got[1] << " " << got[2];
        const float x = record.m_Normals.GetItem(2 * size_t{v}), y = record.m_Normals.GetItem(2 * size_t{v} + 1);
        outside = outside || 1 - x * x - y * y < 0;
        expect(record.m_Tangents, record.m_TangentSigns, 2 * size_t{v}, v, want);
        float tangent[4];
        std::memcpy(tangent, t.begin + size_t{v} * t.stride, 16);
        ASSERT_EQ(std::memcmp(tangent, want, 12), 0) << "tangent " << v;
        ASSERT_EQ(tangent[3], record.m_TangentSigns.GetItem(2 * size_t{v} + 1) != 0 ? 1.0f : -1.0f) << "tangent " << v;
      }
      if (count >= 29) {
        EXPECT_TRUE(outside) << "no pair fell outside the circle";
      }
    }
  });
}

}  // namespace
