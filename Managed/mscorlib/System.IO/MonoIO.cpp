// System.IO.MonoIO, the file calls of the class library, and the file stream over them.
#include <cstddef>
#include <string>

#include "icalls/mscorlib/System.IO/MonoIO.h"
#include "mscorlib.h"
#include "mscorlib/System.IO/StreamChecks.h"
#include "os/ErrorCodes.h"
#include "os/ErrorMessages.h"
#include "utils/StringUtils.h"
#include "vm/Exception.h"
#include "vm/Image.h"

using travik::icalls::mscorlib::System::IO::MonoIO;
using travik::icalls::mscorlib::System::IO::MonoIOStat;

static_assert(sizeof(MonoIOStat) == sizeof(System_IO_MonoIOStat_t), "the runtime fills the managed record");
static_assert(offsetof(MonoIOStat, attributes) == offsetof(System_IO_MonoIOStat_t, Attributes), "");
static_assert(offsetof(MonoIOStat, length) == offsetof(System_IO_MonoIOStat_t, Length), "");
static_assert(offsetof(MonoIOStat, lastWriteTime) == offsetof(System_IO_MonoIOStat_t, LastWriteTime), "");

namespace {

void* Handle(intptr_t handle) { return reinterpret_cast<void*>(handle); }

}  // namespace

char16_t System_IO_MonoIO_get_DirectorySeparatorChar(TravikObject*, const MethodInfo*) { return MonoIO::get_DirectorySeparatorChar(); }
char16_t System_IO_MonoIO_get_AltDirectorySeparatorChar(TravikObject*, const MethodInfo*) { return MonoIO::get_AltDirectorySeparatorChar(); }
char16_t System_IO_MonoIO_get_VolumeSeparatorChar(TravikObject*, const MethodInfo*) { return MonoIO::get_VolumeSeparatorChar(); }
char16_t System_IO_MonoIO_get_PathSeparator(TravikObject*, const MethodInfo*) { return MonoIO::get_PathSeparator(); }
intptr_t System_IO_MonoIO_get_ConsoleInput(TravikObject*, const MethodInfo*) { return reinterpret_cast<intptr_t>(MonoIO::get_ConsoleInput()); }
intptr_t System_IO_MonoIO_get_ConsoleOutput(TravikObject*, const MethodInfo*) { return reinterpret_cast<intptr_t>(MonoIO::get_ConsoleOutput()); }
intptr_t System_IO_MonoIO_get_ConsoleError(TravikObject*, const MethodInfo*) { return reinterpret_cast<intptr_t>(MonoIO::get_ConsoleError()); }

intptr_t System_IO_MonoIO_Open(TravikObject*, TravikString* filename, int32_t mode, int32_t access, int32_t share,
                               int32_t options, int32_t* error, const MethodInfo*) {
  return reinterpret_cast<intptr_t>(MonoIO::Open(filename, mode, access, share, options, error));
}
bool System_IO_MonoIO_Close(TravikObject*, intptr_t handle, int32_t* error, const MethodInfo*) {
  return MonoIO::Close(Handle(handle), error);
}
int32_t System_IO_MonoIO_Read(TravikObject*, intptr_t handle, TravikArray* dest, int32_t dest_offset, int32_t count,
                              int32_t* error, const MethodInfo*) {
  return MonoIO::Read(Handle(handle), dest, dest_offset, count, error);
}
int32_t System_IO_MonoIO_Write(TravikObject*, intptr_t handle, TravikArray* src, int32_t src_offset, int32_t count,
                               int32_t* error, const MethodInfo*) {
  return MonoIO::Write(Handle(handle), src, src_offset, count, error);
}
int64_t System_IO_MonoIO_Seek(TravikObject*, intptr_t handle, int64_t offset, int32_t origin, int32_t* error, const MethodInfo*) {
  return MonoIO::Seek(Handle(handle), offset, origin, error);
}
int64_t System_IO_MonoIO_GetLength(TravikObject*, intptr_t handle, int32_t* error, const MethodInfo*) {
  return MonoIO::GetLength(Handle(handle), error);
}
bool System_IO_MonoIO_SetLength(TravikObject*, intptr_t handle, int64_t length, int32_t* error, const MethodInfo*) {
  return MonoIO::SetLength(Handle(handle), length, error);
}
int32_t System_IO_MonoIO_GetFileType(TravikObject*, intptr_t handle, int32_t* error, const MethodInfo*) {
  return MonoIO::GetFileType(Handle(handle), error);
}
int32_t System_IO_MonoIO_GetFileAttributes(TravikObject*, TravikString* path, int32_t* error, const MethodInfo*) {
  return MonoIO::GetFileAttributes(path, error);
}
bool System_IO_MonoIO_GetFileStat(TravikObject*, TravikString* path, System_IO_MonoIOStat_t* stat, int32_t* error,
                                  const MethodInfo*) {
  return MonoIO::GetFileStat(path, reinterpret_cast<MonoIOStat*>(stat), error);
}
bool System_IO_MonoIO_CreateDirectory(TravikObject*, TravikString* path, int32_t* error, const MethodInfo*) {
  return MonoIO::CreateDirectory(path, error);
}
bool System_IO_MonoIO_DeleteFile(TravikObject*, TravikString* path, int32_t* error, const MethodInfo*) {
  return MonoIO::DeleteFile(path, error);
}
bool System_IO_MonoIO_MoveFile(TravikObject*, TravikString* path, TravikString* dest, int32_t* error, const MethodInfo*) {
  return MonoIO::MoveFile(path, dest, error);
}
TravikString* System_IO_MonoIO_GetCurrentDirectory(TravikObject*, int32_t* error, const MethodInfo*) {
  return MonoIO::GetCurrentDirectory(error);
}
TravikArray* System_IO_MonoIO_GetFileSystemEntries(TravikObject*, TravikString* path, TravikString* path_with_pattern,
                                                   int32_t attrs, int32_t mask, int32_t* error, const MethodInfo*) {
  return MonoIO::GetFileSystemEntries(path, path_with_pattern, attrs, mask, error);
}

void System_IO_Stream_ctor(System_IO_Stream_o*, const MethodInfo*) {}
void System_IO_Stream_Close(System_IO_Stream_o*, const MethodInfo*) {}

namespace {

const intptr_t kInvalidHandle = -1;

[[noreturn]] void RaiseIOException(int32_t error, TravikString* path) {
  const char* message = travik::os::ErrorMessages::Lookup(error);
  std::string text = *message != '\0' ? message : travik::utils::StringUtils::Printf("Win32 IO returned %d", error);
  if (path != nullptr) text += ": '" + travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(path)) + "'";
  travik::vm::Exception::Raise(
      travik::vm::Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "System.IO", "IOException", text.c_str()));
}

void CheckOpen(System_IO_FileStream_o* self) {
  if (self->handle == kInvalidHandle)
    travik::vm::Exception::Raise(travik::vm::Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "System",
                                                                   "ObjectDisposedException", "The stream is closed"));
}

}  // namespace

void System_IO_FileStream_ctor(System_IO_FileStream_o* self, TravikString* path, int32_t mode, int32_t access,
                               int32_t share, const MethodInfo*) {
  System_IO_Stream_ctor(self, nullptr);
  self->handle = kInvalidHandle;
  if (path == nullptr) travik::vm::Exception::RaiseArgumentNullException("path");
  int32_t error = 0;
  const intptr_t handle = reinterpret_cast<intptr_t>(MonoIO::Open(path, mode, access, share, 0, &error));
  if (handle == kInvalidHandle) RaiseIOException(error, path);
  self->handle = handle;
  self->name = path;
}

int32_t System_IO_FileStream_Read(System_IO_FileStream_o* self, TravikArray* buffer, int32_t offset, int32_t count,
                                  const MethodInfo*) {
  classlib::CheckStreamRange(buffer, offset, count);
  CheckOpen(self);
  int32_t error = 0;
  const int32_t read = MonoIO::Read(Handle(self->handle), buffer, offset, count, &error);
  if (error != 0) RaiseIOException(error, self->name);
  return read;
}

void System_IO_FileStream_Write(System_IO_FileStream_o* self, TravikArray* buffer, int32_t offset, int32_t count,
                                const MethodInfo*) {
  classlib::CheckStreamRange(buffer, offset, count);
  CheckOpen(self);
  // The OS layer may write less than asked (a pipe, a signal): the rest goes after it.
  while (count > 0) {
    int32_t error = 0;
    const int32_t written = MonoIO::Write(Handle(self->handle), buffer, offset, count, &error);
    if (error != 0) RaiseIOException(error, self->name);
    if (written <= 0) RaiseIOException(travik::os::kErrorCodeWriteFault, self->name);
    offset += written;
    count -= written;
  }
}

void System_IO_FileStream_Flush(System_IO_FileStream_o* self, const MethodInfo*) { CheckOpen(self); }

void System_IO_FileStream_Close(System_IO_FileStream_o* self, const MethodInfo*) {
  if (self->handle == kInvalidHandle) return;
  int32_t error = 0;
  MonoIO::Close(Handle(self->handle), &error);
  self->handle = kInvalidHandle;
  if (error != 0) RaiseIOException(error, self->name);
}

int64_t System_IO_FileStream_Seek(System_IO_FileStream_o* self, int64_t offset, int32_t origin, const MethodInfo*) {
  CheckOpen(self);
  int32_t error = 0;
  const int64_t position = MonoIO::Seek(Handle(self->handle), offset, origin, &error);
  if (error != 0) RaiseIOException(error, self->name);
  return position;
}

int64_t System_IO_FileStream_get_Length(System_IO_FileStream_o* self, const MethodInfo*) {
  CheckOpen(self);
  int32_t error = 0;
  const int64_t length = MonoIO::GetLength(Handle(self->handle), &error);
  if (error != 0) RaiseIOException(error, self->name);
  return length;
}
