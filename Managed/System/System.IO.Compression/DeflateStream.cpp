// System.IO.Compression's deflate and gzip streams over the runtime's zlib stream helper. The helper
// calls back here for the compressed side; the callback reads or writes the base stream through its
// virtual methods. A managed exception of the base stream never unwinds through zlib: the callback
// keeps it, reports a failure, and the stream raises it again once the helper has returned.
#include <cstring>

#include "System.h"
#include "TravikInvoke.h"
#include "gc/GCHandle.h"
#include "icalls/System/System.IO.Compression/DeflateStreamNative.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/Object.h"

using travik::icalls::System::System::IO::Compression::DeflateStreamNative;
using travik::icalls::System::System::IO::Compression::ZStreamState;

namespace {

// Compresses or expands data through a native zlib state while the compressed bytes travel through
// a managed base stream. Read and Write call the native helper, which calls back into ReadBase or
// WriteBase; these find the stream again through a weak GC handle and pass bytes through
// io_buffer. A callback can report just a negative number, so a managed exception waits in the
// pending field until RaiseCode raises it. Close finishes the native state before it closes the
// base stream. The gzip stream wraps a deflate stream created with the gzip flag.
const int32_t kCompress = 1;
const int32_t kDecompress = 0;
// zlib's Z_DATA_ERROR. RaiseCode gives it a message of its own when reading; when writing it falls
// under the general message.
const int32_t kZlibDataError = -3;

// The managed field holds the native pointer as an integer, with 0 for no state. Callers check
// disposed or z_stream before they use the result.
ZStreamState* State(System_IO_Compression_DeflateStream_o* self) { return reinterpret_cast<ZStreamState*>(self->z_stream); }

[[noreturn]] void RaiseIOException(const char* message) {
  travik::vm::Exception::Raise(
      travik::vm::Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "System.IO", "IOException", message));
}

[[noreturn]] void RaiseDisposed() {
  travik::vm::Exception::Raise(travik::vm::Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "System",
                                                                 "ObjectDisposedException", "The stream is closed"));
}

// Checks a caller's range before a raw pointer is formed from it. For a 10-byte array, offset 10
// with count 0 passes, while offset 4 with count 7 gives 11 and is refused.
void CheckRange(TravikArray* buffer, int32_t offset, int32_t count) {
  if (buffer == nullptr) travik::vm::Exception::RaiseArgumentNullException("buffer");
  if (offset < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("offset");
  if (count < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("count");
  // The sum is taken in 64 bits: offset 2147483647 plus count 1 would overflow 32 bits and could
  // slip past the comparison.
  if (static_cast<int64_t>(offset) + count > static_cast<int64_t>(buffer->length))
    travik::vm::Exception::RaiseArgumentException(nullptr, "offset and count exceed the buffer");
}

// Finds the override by taking the slot number of Stream's Read and looking it up in the vtable of
// the object's actual class. The slot's method reference is resolved by the constructor, which has
// to run first. Bytes land at the start of the array.
int32_t VirtualRead(System_IO_Stream_o* stream, TravikArray* buffer, int32_t count) {
  const TravikVirtualTableSlot& slot = stream->klass->vtable[System_IO_Compression_DeflateStream_ctor_Gzip_use_streamRead->slot];
  return travik::CallMethodBody<int32_t>(slot.method, stream, buffer, int32_t{0}, count);
}

// The write counterpart of VirtualRead; it sends the first count bytes of the array and has no
// result to check.
void VirtualWrite(System_IO_Stream_o* stream, TravikArray* buffer, int32_t count) {
  const TravikVirtualTableSlot& slot = stream->klass->vtable[System_IO_Compression_DeflateStream_ctor_Gzip_use_streamWrite->slot];
  travik::CallMethodBody(slot.method, stream, buffer, int32_t{0}, count);
}

// Undoes the constructor's packing of the GC handle number into a pointer-sized value. The handle
// is weak, so the result is null once the stream has been collected; both callbacks test for that.
System_IO_Compression_DeflateStream_o* FromHandle(void* handle) {
  return reinterpret_cast<System_IO_Compression_DeflateStream_o*>(
      travik::gc::GCHandle::GetTarget(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle))));
}

// The helper's callback while decompressing: up to `length` bytes of the base stream.
int32_t ReadBase(uint8_t* buffer, int32_t length, void* handle) {
  System_IO_Compression_DeflateStream_o* self = FromHandle(handle);
  if (self == nullptr) return -1;
  try {
    // A request larger than io_buffer is cut to its size, so one call may return fewer bytes than
    // were asked for.
    const int32_t count = length < static_cast<int32_t>(self->io_buffer->length) ? length : self->io_buffer->length;
    const int32_t got = VirtualRead(self->base_stream, self->io_buffer, count);
    // The base stream may be a script's own class, so its answer is checked before it is used as a
    // copy length: a count below 0 or above the request counts as a failure. Zero is passed on as
    // it is.
    if (got < 0 || got > count) return -1;
    memcpy(buffer, TravikArrayElements(self->io_buffer), static_cast<size_t>(got));
    return got;
  } catch (const TravikExceptionWrapper& wrapper) {
    // Kept in the stream's own field so that the exception object survives the return through
    // native code; -1 tells the helper that the read failed.
    self->pending = reinterpret_cast<System_Exception_o*>(wrapper.exception);
    return -1;
  }
}

// The helper's callback while compressing: `length` bytes for the base stream.
int32_t WriteBase(uint8_t* buffer, int32_t length, void* handle) {
  System_IO_Compression_DeflateStream_o* self = FromHandle(handle);
  if (self == nullptr) return -1;
  try {
    // Output larger than io_buffer goes out in pieces: with a 100-byte buffer, 250 bytes become
    // writes of 100, 100 and 50. A length of 0 writes nothing and still succeeds.
    while (length > 0) {
      const int32_t count = length < static_cast<int32_t>(self->io_buffer->length) ? length : self->io_buffer->length;
      // The same array is refilled for each piece, so a base stream that keeps the array instead
      // of its contents would see it change.
      memcpy(TravikArrayElements(self->io_buffer), buffer, static_cast<size_t>(count));
      VirtualWrite(self->base_stream, self->io_buffer, count);
      buffer += count;
      length -= count;
    }
    return 0;
  } catch (const TravikExceptionWrapper& wrapper) {
    // Pieces written before the exception stay in the base stream; nothing is rolled back.
    self->pending = reinterpret_cast<System_Exception_o*>(wrapper.exception);
    return -1;
  }
}

// Raises what the base stream raised inside a callback, if anything.
void RaisePending(System_IO_Compression_DeflateStream_o* self) {
  TravikException* pending = reinterpret_cast<TravikException*>(self->pending);
  if (pending == nullptr) return;
  // Cleared before raising, so a later call on this stream does not raise the same exception
  // again.
  self->pending = nullptr;
  travik::vm::Exception::Raise(pending);
}

// The stream's exception for a negative code of the helper.
[[noreturn]] void RaiseCode(System_IO_Compression_DeflateStream_o* self, int32_t code, bool reading) {
  // The base stream's own exception goes first: it says more than the helper's code, which would
  // report just that the input or output failed. If there is one, the lines below are not reached.
  RaisePending(self);
  if (code == DeflateStreamNative::kInputOutputError)
    RaiseIOException(reading ? "Error reading the compressed stream's source" : "Error writing to the compressed stream");
  if (code == kZlibDataError && reading)
    RaiseIOException("The compressed data is damaged or ends before its end marker");
  const std::string message = travik::utils::StringUtils::Printf("Error %d in the compression library", code);
  RaiseIOException(message.c_str());
}

// Can be called repeatedly, because both fields are zeroed after release. The native state goes
// before the handle, since the state was given that handle for its callbacks. After a failed
// creation z_stream is still 0, and just the handle is freed.
void ReleaseNative(System_IO_Compression_DeflateStream_o* self) {
  if (self->z_stream != 0) DeflateStreamNative::CloseZStream(State(self));
  self->z_stream = 0;
  if (self->data != 0) travik::gc::GCHandle::Free(static_cast<uint32_t>(self->data));
  self->data = 0;
}

}  // namespace

void System_IO_Compression_DeflateStream_ctor(System_IO_Compression_DeflateStream_o* self, System_IO_Stream_o* compressedStream,
                                              int32_t mode, const MethodInfo*) {
  // Without a choice from the caller the base stream is closed along with this one, and the data
  // has no gzip wrapping.
  System_IO_Compression_DeflateStream_ctor_Gzip(self, compressedStream, mode, false, false, nullptr);
}

void System_IO_Compression_DeflateStream_ctor_Leave(System_IO_Compression_DeflateStream_o* self,
                                                    System_IO_Stream_o* compressedStream, int32_t mode, bool leaveOpen,
                                                    const MethodInfo*) {
  System_IO_Compression_DeflateStream_ctor_Gzip(self, compressedStream, mode, leaveOpen, false, nullptr);
}

void System_IO_Compression_DeflateStream_ctor_Gzip(System_IO_Compression_DeflateStream_o* self,
                                                   System_IO_Stream_o* compressedStream, int32_t mode, bool leaveOpen,
                                                   bool gzip, const MethodInfo*) {
  // Resolves the byte class used below and also the Read and Write references the callbacks use
  // later, so it must run before a native state exists.
  System_IO_Compression_DeflateStream_ctor_Gzip_ResolveUsages();
  System_IO_Stream_ctor(self, nullptr);
  if (compressedStream == nullptr) travik::vm::Exception::RaiseArgumentNullException("compressedStream");
  // The mode picks the callback further down, so a value other than 0 or 1 is refused here.
  if (mode != kCompress && mode != kDecompress)
    travik::vm::Exception::RaiseArgumentException("mode", "Enum value was out of legal range.");
  self->base_stream = compressedStream;
  self->mode = mode;
  self->leaveOpen = leaveOpen;
  self->io_buffer = travik::vm::Array::New(System_IO_Compression_DeflateStream_ctor_Gzip_use_byteClass,
                                           DeflateStreamNative::kBufferSize);
  // A weak handle lets the collector reclaim a stream that was dropped without Close; a strong one
  // would keep it alive and its finalizer would not run. It has to exist before CreateZStream,
  // which receives it as the callbacks' argument.
  self->data = static_cast<intptr_t>(travik::gc::GCHandle::NewWeakRef(self, false));
  ZStreamState* state = DeflateStreamNative::CreateZStream(mode == kCompress ? 1 : 0, gzip ? 1 : 0,
                                                           mode == kCompress ? &WriteBase : &ReadBase,
                                                           reinterpret_cast<void*>(static_cast<uintptr_t>(self->data)));
  // Frees the handle made above before raising, as no native state exists to go with it.
  if (state == nullptr) {
    ReleaseNative(self);
    travik::vm::Exception::RaiseOutOfMemoryException();
  }
  self->z_stream = reinterpret_cast<intptr_t>(state);
}

int32_t System_IO_Compression_DeflateStream_Read(System_IO_Compression_DeflateStream_o* self, TravikArray* buffer,
                                                 int32_t offset, int32_t count, const MethodInfo*) {
  // The disposed check comes first because Close sets z_stream to 0, which would leave the helper
  // no state to work on.
  if (self->disposed) RaiseDisposed();
  CheckRange(buffer, offset, count);
  if (self->mode != kDecompress) travik::vm::Exception::RaiseInvalidOperationException("Target stream does not support reading.");
  // While this runs, the helper may call ReadBase for more compressed input. A count of 0 or more
  // is returned unchanged, and negative codes become exceptions.
  const int32_t got = DeflateStreamNative::ReadZStream(State(self), static_cast<uint8_t*>(TravikArrayElements(buffer)) + offset, count);
  if (got < 0) RaiseCode(self, got, true);
  return got;
}

void System_IO_Compression_DeflateStream_Write(System_IO_Compression_DeflateStream_o* self, TravikArray* buffer,
                                               int32_t offset, int32_t count, const MethodInfo*) {
  if (self->disposed) RaiseDisposed();
  CheckRange(buffer, offset, count);
  if (self->mode != kCompress) travik::vm::Exception::RaiseInvalidOperationException("Target stream does not support writing.");
  // Compressed bytes may reach the base stream through WriteBase during this call; an exception
  // raised there comes out of RaiseCode below.
  const int32_t result =
      DeflateStreamNative::WriteZStream(State(self), static_cast<const uint8_t*>(TravikArrayElements(buffer)) + offset, count);
  if (result < 0) RaiseCode(self, result, false);
}

void System_IO_Compression_DeflateStream_Flush(System_IO_Compression_DeflateStream_o* self, const MethodInfo*) {
  if (self->disposed) RaiseDisposed();
  // A decompressing stream has no output waiting, so Flush does nothing and raises nothing.
  if (self->mode != kCompress) return;
  const int32_t result = DeflateStreamNative::Flush(State(self));
  if (result < 0) RaiseCode(self, result, false);
}

void System_IO_Compression_DeflateStream_Close(System_IO_Compression_DeflateStream_o* self, const MethodInfo*) {
  System_IO_Compression_DeflateStream_Close_ResolveUsages();
  if (self->disposed) return;
  // Set before the steps that can fail, so a second Close returns at once even if this one raises.
  self->disposed = true;
  int32_t result = 0;
  // The result is held back instead of raised here, so that the handle is released and the base
  // stream closed first.
  if (self->z_stream != 0) result = DeflateStreamNative::CloseZStream(State(self));
  // Zeroed so that ReleaseNative does not close the same state twice; it then has just the handle
  // to free.
  self->z_stream = 0;
  ReleaseNative(self);
  // With leaveOpen the caller keeps the base stream and can go on using it, for example to append
  // more data.
  if (!self->leaveOpen) {
    const TravikVirtualTableSlot& slot =
        self->base_stream->klass->vtable[System_IO_Compression_DeflateStream_Close_use_streamClose->slot];
    travik::CallMethodBody(slot.method, self->base_stream);
  }
  // A failure in writing the last compressed bytes surfaces here, after the cleanup.
  if (result < 0) RaiseCode(self, result, false);
}

// A stream dropped without Close: the helper's state is freed; nothing more is written, and the base
// stream is left to its own finalizer.
void System_IO_Compression_DeflateStream_Finalize(System_IO_Compression_DeflateStream_o* self, const MethodInfo*) {
  // After a Close both fields are already 0 and this does nothing.
  ReleaseNative(self);
  System_Object_Finalize(self, nullptr);
}

System_IO_Stream_o* System_IO_Compression_DeflateStream_get_BaseStream(System_IO_Compression_DeflateStream_o* self,
                                                                       const MethodInfo*) {
  return self->base_stream;
}

void System_IO_Compression_GZipStream_ctor(System_IO_Compression_GZipStream_o* self, System_IO_Stream_o* compressedStream,
                                           int32_t mode, const MethodInfo*) {
  System_IO_Compression_GZipStream_ctor_ResolveUsages();
  System_IO_Stream_ctor(self, nullptr);
  auto* inner = reinterpret_cast<System_IO_Compression_DeflateStream_o*>(
      travik::vm::Object::New(System_IO_Compression_GZipStream_ctor_use_deflateClass));
  // The inner stream checks the arguments, so a null base stream or a bad mode raises from here,
  // before deflateStream is set. The last flag, true, selects the gzip format.
  System_IO_Compression_DeflateStream_ctor_Gzip(inner, compressedStream, mode, false, true, nullptr);
  self->deflateStream = inner;
}

void System_IO_Compression_GZipStream_ctor_Leave(System_IO_Compression_GZipStream_o* self, System_IO_Stream_o* compressedStream,
                                                 int32_t mode, bool leaveOpen, const MethodInfo*) {
  System_IO_Compression_GZipStream_ctor_Leave_ResolveUsages();
  System_IO_Stream_ctor(self, nullptr);
  auto* inner = reinterpret_cast<System_IO_Compression_DeflateStream_o*>(
      travik::vm::Object::New(System_IO_Compression_GZipStream_ctor_Leave_use_deflateClass));
  // leaveOpen is handed to the inner stream, which is the one that closes the base stream.
  System_IO_Compression_DeflateStream_ctor_Gzip(inner, compressedStream, mode, leaveOpen, true, nullptr);
  self->deflateStream = inner;
}

int32_t System_IO_Compression_GZipStream_Read(System_IO_Compression_GZipStream_o* self, TravikArray* buffer, int32_t offset,
                                              int32_t count, const MethodInfo*) {
  return System_IO_Compression_DeflateStream_Read(self->deflateStream, buffer, offset, count, nullptr);
}

void System_IO_Compression_GZipStream_Write(System_IO_Compression_GZipStream_o* self, TravikArray* buffer, int32_t offset,
                                            int32_t count, const MethodInfo*) {
  System_IO_Compression_DeflateStream_Write(self->deflateStream, buffer, offset, count, nullptr);
}

void System_IO_Compression_GZipStream_Flush(System_IO_Compression_GZipStream_o* self, const MethodInfo*) {
  System_IO_Compression_DeflateStream_Flush(self->deflateStream, nullptr);
}

void System_IO_Compression_GZipStream_Close(System_IO_Compression_GZipStream_o* self, const MethodInfo*) {
  // The disposed state lives in the inner stream, so closing twice is harmless here too, and later
  // reads or writes raise from there.
  System_IO_Compression_DeflateStream_Close(self->deflateStream, nullptr);
}

System_IO_Stream_o* System_IO_Compression_GZipStream_get_BaseStream(System_IO_Compression_GZipStream_o* self,
                                                                    const MethodInfo*) {
  // Gives the stream the caller passed in, not the inner deflate stream.
  return self->deflateStream->base_stream;
}
