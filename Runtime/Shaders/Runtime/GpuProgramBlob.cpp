/*
 * Decodes a stored program blob into a newly allocated BinaryGpuProgram. The blob has no table of
 * offsets: each section starts where the last one ended, so the readers must run in the stored
 * order and consume every word, used or not. They share one BlobCursor, which checks the remaining
 * length before each read. The first failure passes up as false, and ReadGpuProgramBlob then
 * deletes the partly filled program and returns null.
 */
#include "Runtime/Shaders/Runtime/GpuProgramBlob.h"


namespace {

// Borrows the data, which must outlive it, and needs data not to lie beyond end, since Remaining
// casts the difference to unsigned. A failed Word or Bytes leaves the position where it was.
class BlobCursor {
 public:
  BlobCursor(const uint8_t* data, const uint8_t* end) : m_At(data), m_End(end) {}

  bool Word(uint32_t& value) {
    if (Remaining() < 4) return false;
    // Put together byte by byte, low byte first, so neither alignment nor the host's byte order
    // matters: 01 02 00 00 gives 513.
    value = uint32_t{m_At[0]} | uint32_t{m_At[1]} << 8 | uint32_t{m_At[2]} << 16 | uint32_t{m_At[3]} << 24;
    m_At += 4;
    return true;
  }
  bool Signed(int32_t& value) {
    uint32_t word;
    if (!Word(word)) return false;
    value = static_cast<int32_t>(word);
    return true;
  }
  // length bytes and the padding after them, which must be there too.
  bool Bytes(uint32_t length, const uint8_t*& bytes) {
    // Rounds up to a multiple of 4: 5 becomes 8, and 0 stays 0. The sum is done in 64 bits because
    // a length of 0xFFFFFFFF would wrap in 32 bits, round to 0 and pass the test below.
    const uint64_t padded = (uint64_t{length} + 3) & ~uint64_t{3};
    if (Remaining() < padded) return false;
    bytes = m_At;
    m_At += padded;
    return true;
  }
  bool String(EngineString& text) {
    uint32_t length;
    const uint8_t* bytes;
    if (!Word(length) || !Bytes(length, bytes)) return false;
    // The length excludes the padding and is passed explicitly, as the stored text needs no
    // terminator.
    text.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
  }

 private:
  uint64_t Remaining() const { return static_cast<uint64_t>(m_End - m_At); }
  const uint8_t* m_At;
  const uint8_t* m_End;
};

bool ReadKeywords(BlobCursor& in, BinaryGpuProgram& program) {
  uint32_t count;
  if (!in.Word(count)) return false;
  // The count isn't tested beforehand; if it is too large, the loop ends at the first read that
  // runs out of data.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length;
    const uint8_t* name;
    if (!in.Word(length) || !in.Bytes(length, name)) return false;
    program.keywords.Enable(GetShaderKeywordIndex(std::string_view(reinterpret_cast<const char*>(name), length)));
  }
  return true;
}

bool ReadCode(BlobCursor& in, BinaryGpuProgram& program) {
  uint32_t size;
  const uint8_t* code;
  if (!in.Word(size) || !in.Bytes(size, code)) return false;
  // Copies only the real bytes: a size of 6 advances the cursor by 8 but stores 6.
  program.code.assign(code, code + size);
  return true;
}

bool ReadChannels(BlobCursor& in, BinaryGpuProgram& program) {
  uint32_t count;
  if (!in.Word(count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t source, target;
    if (!in.Signed(source) || !in.Signed(target)) return false;
    // A pair out of range fails the whole blob, unlike an unknown resource kind, which is skipped.
    if (!program.SetChannel(source, target)) return false;
  }
  return true;
}

bool ReadConstantBuffers(BlobCursor& in, BinaryGpuProgram& program) {
  uint32_t count;
  if (!in.Word(count)) return false;
  for (uint32_t j = 0; j < count; ++j) {
    EngineString name;
    int32_t size;
    uint32_t parameterCount;
    if (!in.String(name) || !in.Signed(size) || !in.Word(parameterCount)) return false;
    // Every buffer is kept, the first included, so that its parameters stay with their buffer.
    program.AddConstantBuffer(name, size);
    for (uint32_t p = 0; p < parameterCount; ++p) {
      EngineString parameterName;
      int32_t w[6];
      if (!in.String(parameterName)) return false;
      // All six words are consumed to reach the next parameter, though w[4] goes unused. A matrix
      // drops its column count and a vector its row count.
      for (int32_t& word : w)
        if (!in.Signed(word)) return false;
      const int32_t index = w[0], rowCount = w[1], columnCount = w[2], isMatrix = w[3], arraySize = w[5];
      if (isMatrix != 0)
        program.AddMatrixParam(index, arraySize, parameterName, rowCount);
      else
        program.AddVectorParam(index, arraySize, columnCount, parameterName);
    }
  }
  return true;
}

enum ResourceKind : uint32_t { kResourceTexture = 0, kResourceConstantBuffer = 1, kResourceBuffer = 2 };

bool ReadResourceBindings(BlobCursor& in, BinaryGpuProgram& program) {
  uint32_t count;
  if (!in.Word(count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    EngineString name;
    uint32_t kind, packed;
    int32_t index;
    // The whole entry is read before the kind is looked at, so a skipped kind still leaves the
    // cursor at the next entry.
    if (!in.String(name) || !in.Word(kind) || !in.Signed(index) || !in.Word(packed)) return false;
    switch (kind) {
      case kResourceTexture: {
        // Packed 0x00000205 gives low byte 5 and upper value 2; 0xFFFFFF05 gives 5 and -1.
        const uint32_t upper = packed >> 8;
        program.AddTextureParam(index, name, static_cast<int32_t>(packed & 0xFF),
                                upper == 0xFFFFFF ? -1 : static_cast<int32_t>(upper));
        break;
      }
      case kResourceConstantBuffer:
        program.AddConstantBufferBinding(name, index);
        break;
      case kResourceBuffer:
        program.AddBufferParam(index, name);
        break;
      default:
        break;  // kinds this reader does not know are passed over
    }
  }
  return true;
}

bool ReadProgram(BlobCursor& in, BinaryGpuProgram& program) {
  uint32_t version, type, unused;
  // The version is tested first, so that a different layout isn't read as this one.
  if (!in.Word(version) || version != kGpuProgramBlobVersion || !in.Word(type)) return false;
  program.programType = static_cast<int32_t>(type);
  for (int i = 0; i < 3; ++i)
    if (!in.Word(unused)) return false;
  uint32_t flags;
  // The || chain runs left to right and stops at the first failure, so its order is the order of
  // the sections in the blob.
  if (!ReadKeywords(in, program) || !ReadCode(in, program) || !in.Word(flags) || !ReadChannels(in, program) ||
      !ReadConstantBuffers(in, program) || !ReadResourceBindings(in, program))
    return false;
  program.flags |= flags;
  return true;
}

}  // namespace

// Reads just the first two words and allocates nothing. It answers 0 on failure, which a stored
// type of 0 also gives.
int32_t ReadGpuProgramBlobType(const uint8_t* data, const uint8_t* end) {
  BlobCursor in(data, end);
  uint32_t version, type;
  if (!in.Word(version) || !in.Word(type) || version != kGpuProgramBlobVersion) return 0;
  return static_cast<int32_t>(type);
}

// The caller owns the result and frees it under kMemShader. Null means either a failed allocation
// or a blob that couldn't be read.
BinaryGpuProgram* ReadGpuProgramBlob(const uint8_t* data, const uint8_t* end) {
  BlobCursor in(data, end);
  BinaryGpuProgram* program = NewObjectWithLabel<BinaryGpuProgram>(kMemShader, __FILE__, __LINE__);
  if (program == nullptr) return nullptr;
  if (!ReadProgram(in, *program)) {
    DeleteObjectWithLabel(program, kMemShader);
    return nullptr;
  }
  return program;
}
