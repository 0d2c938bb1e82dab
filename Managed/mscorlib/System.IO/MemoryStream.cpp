// System.IO.MemoryStream: the bytes in one array, either the stream's own (grown on demand) or the
// caller's (fixed). Bytes between the length and the capacity are never read, and every way of moving
// the length out over them zeroes them first, so nothing an earlier, longer content left shows again.
#include <cstring>

#include "mscorlib.h"
#include "mscorlib/System.IO/StreamChecks.h"
#include "vm/Array.h"
#include "vm/Exception.h"
#include "vm/Image.h"

namespace {

using Memory = System_IO_MemoryStream_o;

// Serves reads, writes and seeks over one byte array, steered by _position and _length. Writes
// first call Extend, which gets room from EnsureCapacity and clears any gap, then store their
// bytes and only then move the length and position. The position may be set beyond the length:
// reads there find nothing, and the next write fills the gap with zeros. A caller's array is used
// in place and can be overwritten but not outgrown.
constexpr int32_t kMinimumGrowth = 256;

uint8_t* BytesOf(Memory* stream) { return static_cast<uint8_t*>(TravikArrayElements(stream->_buffer)); }
// A stream without an array has capacity 0, which lets EnsureCapacity treat the first allocation
// like any other growth.
int32_t CapacityOf(const Memory* stream) {
  return stream->_buffer != nullptr ? static_cast<int32_t>(stream->_buffer->length) : 0;
}

[[noreturn]] void RaiseIO(const char* message) {
  travik::vm::Exception::Raise(
      travik::vm::Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "System.IO", "IOException", message));
}

// Makes room for the length `end` and zeroes what lies between the current length and it.
void Extend(Memory* stream, int32_t end) {
  if (end <= stream->_length) return;
  // Has to come before BytesOf, since it may replace the array. If there is room already it
  // returns at once, and the zeroing still happens.
  System_IO_MemoryStream_EnsureCapacity(stream, end, nullptr);
  std::memset(BytesOf(stream) + stream->_length, 0, static_cast<size_t>(end - stream->_length));
}

}  // namespace

void System_IO_MemoryStream_ctor(Memory* self, const MethodInfo*) {
  System_IO_Stream_ctor(self, nullptr);
  self->_expandable = true;
}

void System_IO_MemoryStream_ctor_Capacity(Memory* self, int32_t capacity, const MethodInfo*) {
  System_IO_MemoryStream_ctor(self, nullptr);
  if (capacity < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("capacity");
  // Only reserves room; the length is not changed.
  if (capacity > 0) System_IO_MemoryStream_EnsureCapacity(self, capacity, nullptr);
}

void System_IO_MemoryStream_ctor_Buffer(Memory* self, TravikArray* buffer, const MethodInfo*) {
  System_IO_Stream_ctor(self, nullptr);
  if (buffer == nullptr) travik::vm::Exception::RaiseArgumentNullException("buffer");
  // The array is shared, not copied, so writes to the stream show in the caller's array. All its
  // bytes count as content from the start.
  self->_buffer = buffer;
  self->_length = static_cast<int32_t>(buffer->length);
  self->_expandable = false;
}

void System_IO_MemoryStream_EnsureCapacity(Memory* self, int32_t capacity, const MethodInfo*) {
  System_IO_MemoryStream_EnsureCapacity_ResolveUsages();
  const int32_t current = CapacityOf(self);
  if (capacity <= current) return;
  // Reached only when more room is needed, so writes that fit a fixed array still succeed.
  if (!self->_expandable) travik::vm::Exception::RaiseNotSupportedException("Memory stream is not expandable.");
  // Doubling keeps repeated small writes cheap, with a floor of 256 and the request as the
  // minimum. From 0 a request for 10 gives 256; from 256, 300 gives 512 and 1000 gives 1000. The
  // first test keeps the doubling from overflowing.
  int32_t grown = current > INT32_MAX / 2 ? INT32_MAX : current * 2;
  if (grown < kMinimumGrowth) grown = kMinimumGrowth;
  if (grown < capacity) grown = capacity;
  TravikArray* bytes = travik::vm::Array::New(System_IO_MemoryStream_EnsureCapacity_use_byteClass, grown);
  // Only bytes below the length are carried over; Extend clears the others as the length reaches
  // them.
  if (self->_length > 0) std::memcpy(TravikArrayElements(bytes), BytesOf(self), static_cast<size_t>(self->_length));
  self->_buffer = bytes;
}

int32_t System_IO_MemoryStream_Read(Memory* self, TravikArray* buffer, int32_t offset, int32_t count, const MethodInfo*) {
  classlib::CheckStreamRange(buffer, offset, count);
  // The position may lie past the length, where the plain difference would be negative.
  const int32_t available = self->_position < self->_length ? self->_length - self->_position : 0;
  // With length 10, position 7 and count 5, this gives 3. At the end it gives 0, and the position
  // stays put.
  const int32_t n = count < available ? count : available;
  if (n > 0) std::memcpy(static_cast<uint8_t*>(TravikArrayElements(buffer)) + offset, BytesOf(self) + self->_position, static_cast<size_t>(n));
  self->_position += n;
  return n;
}

int32_t System_IO_MemoryStream_ReadByte(Memory* self, const MethodInfo*) {
  if (self->_position >= self->_length) return -1;
  // The byte widens without a sign, so 0xFF comes back as 255 and cannot be confused with the -1
  // for the end.
  return BytesOf(self)[self->_position++];
}

void System_IO_MemoryStream_Write(Memory* self, TravikArray* buffer, int32_t offset, int32_t count, const MethodInfo*) {
  classlib::CheckStreamRange(buffer, offset, count);
  // Compared by subtraction, because position plus count could itself overflow.
  if (count > INT32_MAX - self->_position) RaiseIO("Stream was too long.");
  const int32_t end = self->_position + count;
  // Runs while _length still holds the old value, from which the zeroing starts. With the position
  // past the length, even a count of 0 extends the stream up to the position.
  Extend(self, end);
  if (count > 0) std::memcpy(BytesOf(self) + self->_position, static_cast<const uint8_t*>(TravikArrayElements(buffer)) + offset, static_cast<size_t>(count));
  // Overwriting inside the content leaves the length alone: length 10, position 4 and count 3 end
  // at 7.
  if (end > self->_length) self->_length = end;
  self->_position = end;
}

void System_IO_MemoryStream_WriteByte(Memory* self, uint8_t value, const MethodInfo*) {
  // One more byte would need an end that does not fit in 32 bits.
  if (self->_position == INT32_MAX) RaiseIO("Stream was too long.");
  const int32_t end = self->_position + 1;
  Extend(self, end);
  BytesOf(self)[self->_position] = value;
  if (end > self->_length) self->_length = end;
  self->_position = end;
}

// Writes go straight into the array, so nothing is pending.
void System_IO_MemoryStream_Flush(Memory*, const MethodInfo*) {}

int64_t System_IO_MemoryStream_Seek(Memory* self, int64_t offset, int32_t loc, const MethodInfo*) {
  int64_t base = 0;
  // The origin is 0 for the start, 1 for the current position and 2 for the length.
  switch (loc) {
    case 0: base = 0; break;
    case 1: base = self->_position; break;
    case 2: base = self->_length; break;
    default: travik::vm::Exception::RaiseArgumentException("loc", "Invalid seek origin.");
  }
  // Both terms lie within 32 bits of sign, so the sum cannot overflow 64.
  if (offset < INT64_MIN / 2 || offset > INT64_MAX / 2) travik::vm::Exception::RaiseArgumentOutOfRangeException("offset");
  const int64_t target = base + offset;
  if (target < 0) RaiseIO("An attempt was made to move the position before the beginning of the stream.");
  if (target > INT32_MAX) travik::vm::Exception::RaiseArgumentOutOfRangeException("offset");
  // Stored only after the checks, so a refused seek leaves the position as it was. A target past
  // the length allocates nothing.
  self->_position = static_cast<int32_t>(target);
  return target;
}

// A shorter length pulls the position back with it; a longer one reads as zeros.
void System_IO_MemoryStream_SetLength(Memory* self, int64_t value, const MethodInfo*) {
  if (value < 0 || value > INT32_MAX) travik::vm::Exception::RaiseArgumentOutOfRangeException("value");
  const int32_t length = static_cast<int32_t>(value);
  // Must precede the new length. On a fixed array that is too small it raises, leaving the length
  // unchanged. Going from 10 to 4 and back to 8 clears bytes 4 to 7.
  Extend(self, length);
  self->_length = length;
  if (self->_position > length) self->_position = length;
}

int64_t System_IO_MemoryStream_get_Length(Memory* self, const MethodInfo*) { return self->_length; }

int64_t System_IO_MemoryStream_get_Position(Memory* self, const MethodInfo*) { return self->_position; }

void System_IO_MemoryStream_set_Position(Memory* self, int64_t value, const MethodInfo*) {
  // The length is no limit here, only the 32-bit range is.
  if (value < 0 || value > INT32_MAX) travik::vm::Exception::RaiseArgumentOutOfRangeException("value");
  self->_position = static_cast<int32_t>(value);
}

int32_t System_IO_MemoryStream_get_Capacity(Memory* self, const MethodInfo*) { return CapacityOf(self); }

TravikArray* System_IO_MemoryStream_ToArray(Memory* self, const MethodInfo*) {
  System_IO_MemoryStream_ToArray_ResolveUsages();
  // Sized by the length, not the capacity, and independent of the position. Later writes to the
  // stream do not reach the copy.
  TravikArray* copy = travik::vm::Array::New(System_IO_MemoryStream_ToArray_use_byteClass, self->_length);
  if (self->_length > 0) std::memcpy(TravikArrayElements(copy), BytesOf(self), static_cast<size_t>(self->_length));
  return copy;
}
