/*
 * Appends objects to a byte buffer and fills their fields through a stack of frames, where the top
 * frame is the object being written. Reserve adds an object at the end, Store writes at its
 * cursor, and LeaveObject returns to the parent with its cursor unchanged. WritePointer computes
 * where the next object will land, so that object must be reserved before anything else is
 * appended.
 */
#include "Runtime/Serialize/BlobWriter.h"

#include <cassert>

namespace {

uint64_t RoundUp(uint64_t value, uint64_t alignment) {
  assert(alignment != 0 && (alignment & (alignment - 1)) == 0);
  // The mask works only for powers of two: 13 rounded to 8 is 20 & ~7 = 16, and 16 stays 16.
  return (value + alignment - 1) & ~(alignment - 1);
}

// Targets whose blobs are read by 64-bit code.
bool TargetHasWideOffsets(int32_t targetPlatform) {
  return targetPlatform == -2 || targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25;
}

}  // namespace

BlobWriter::BlobWriter(dynamic_array<uint8_t>& output, uint32_t flags, int32_t targetPlatform)
    : m_Flags(flags),
      m_Output(output),
      m_TargetPlatform(targetPlatform),
      m_WideOffsets(TargetHasWideOffsets(targetPlatform)),
      m_Swap((flags & kTransferSwapEndianess) != 0),
      m_Frames(kMemTempAlloc) {}

void BlobWriter::GrowTo(uint64_t length) {
  if (length <= m_Output.size()) return;
  // Exactly the requested length: a blob is written once and then copied away whole.
  if (length > m_Output.capacity()) m_Output.reserve(length);
  m_Output.resize_initialized(length, 0);
}

// With 13 bytes written, an object of 16 bytes aligned to 8 starts at 16 and the buffer grows to
// 32.
void BlobWriter::Reserve(size_t size, const void* source, size_t alignment) {
  const uint64_t base = RoundUp(m_Output.size(), alignment);
  m_Frames.push_back(Frame{base, 0, source, size});
  GrowTo(base + size);
  m_ReserveNext = false;
}

void BlobWriter::LeaveObject() {
  assert(!m_Frames.empty());
  m_Frames.pop_back();
}

void BlobWriter::Align(size_t alignment) {
  assert(!m_Frames.empty());
  Frame& frame = m_Frames.back();
  // Rounds the absolute position, not the cursor: base 4 and cursor 5 aligned to 8 give position
  // 16, so cursor 12.
  frame.cursor = RoundUp(frame.base + frame.cursor, alignment) - frame.base;
  EnterObject();
}

void BlobWriter::Store(const void* bytes, size_t size) {
  Frame& frame = m_Frames.back();
  const uint64_t at = frame.base + frame.cursor;
  // A caller that writes more than it reserved still gets its bytes, never a write past the buffer.
  GrowTo(at + size);
  std::memcpy(m_Output.data() + at, bytes, size);
  frame.cursor += size;
}

void BlobWriter::WritePointer(bool nonNull, size_t targetAlignment) {
  // Aligned before the position is taken, as the offset counts from the field's final place. A
  // field at 8 in an 18-byte buffer, with a target aligned to 8, stores 24 - 8 = 16.
  Align(OffsetSize());
  const Frame& frame = m_Frames.back();
  const int64_t fieldPosition = static_cast<int64_t>(frame.base + frame.cursor);
  const int64_t target = static_cast<int64_t>(RoundUp(m_Output.size(), targetAlignment));
  const int64_t offset = nonNull ? target - fieldPosition : 0;
  if (m_WideOffsets) {
    WriteValue(offset);
  } else {
    WriteValue(static_cast<int32_t>(offset));
  }
  m_ReserveNext = nonNull;
}
