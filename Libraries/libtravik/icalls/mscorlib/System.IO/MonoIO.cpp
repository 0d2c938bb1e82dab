/*
 * Carries the class library's file and directory calls over to os::File and os::Directory. Paths
 * are turned into UTF-8 first, handles pass through as opaque pointers, and reads and writes are
 * checked against the managed array before a raw pointer into it is formed. Answers come back as
 * numbers, booleans or freshly built runtime strings and arrays. No state is kept here between
 * calls; an open file is known by the handle its caller holds.
 */
#include "icalls/mscorlib/System.IO/MonoIO.h"

#include <string>

#include "icalls/CoreClasses.h"
#include "os/Directory.h"
#include "os/File.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/String.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace IO {

namespace {

// Every unit of the string: a NUL inside it stays, for the OS layer to refuse the path.
std::string Utf8(TravikString* text) {
  // A null string becomes an empty path, so the length and characters of a null object are not
  // read.
  return text == nullptr ? std::string()
                         : utils::StringUtils::Utf16ToUtf8(TravikStringChars(text), static_cast<size_t>(text->length));
}

os::FileHandle* Handle(void* handle) { return static_cast<os::FileHandle*>(handle); }

// Whether [offset, offset + count) lies inside the array, computed without overflow.
bool InRange(const TravikArray* array, int32_t offset, int32_t count) {
  if (array == nullptr || offset < 0 || count < 0) return false;
  // With length 10, offset 8 and count 2 pass (10 <= 10) while count 3 fails. Offset 2147483647
  // with count 1 gives 2147483648 in 64 bits and is refused, where a 32-bit sum could not hold it.
  return static_cast<int64_t>(offset) + count <= static_cast<int64_t>(array->length);
}

}  // namespace

void* MonoIO::get_ConsoleInput() { return os::File::StandardInput(); }
void* MonoIO::get_ConsoleOutput() { return os::File::StandardOutput(); }
void* MonoIO::get_ConsoleError() { return os::File::StandardError(); }

void* MonoIO::Open(TravikString* path, int32_t mode, int32_t access, int32_t share, int32_t options, int32_t* error) {
  return os::File::Open(Utf8(path), mode, access, share, options, error);
}

bool MonoIO::Close(void* handle, int32_t* error) {
  os::File::Close(Handle(handle), error);
  return true;
}

int32_t MonoIO::Read(void* handle, TravikArray* destination, int32_t destinationOffset, int32_t count, int32_t* error) {
  *error = 0;
  if (!InRange(destination, destinationOffset, count)) return 0;
  // The offset moves a byte pointer but InRange compared it with the element count, so the two
  // agree for arrays of one-byte elements.
  return os::File::Read(Handle(handle), static_cast<uint8_t*>(TravikArrayElements(destination)) + destinationOffset, count,
                        error);
}

int32_t MonoIO::Write(void* handle, TravikArray* source, int32_t sourceOffset, int32_t count, int32_t* error) {
  *error = 0;
  if (!InRange(source, sourceOffset, count)) return 0;
  return os::File::Write(Handle(handle), static_cast<const uint8_t*>(TravikArrayElements(source)) + sourceOffset, count,
                         error);
}

int64_t MonoIO::Seek(void* handle, int64_t offset, int32_t origin, int32_t* error) {
  return os::File::Seek(Handle(handle), offset, origin, error);
}

int64_t MonoIO::GetLength(void* handle, int32_t* error) { return os::File::GetLength(Handle(handle), error); }

bool MonoIO::SetLength(void* handle, int64_t length, int32_t* error) {
  return os::File::SetLength(Handle(handle), length, error);
}

int32_t MonoIO::GetFileType(void* handle, int32_t*) { return os::File::GetFileType(Handle(handle)); }

int32_t MonoIO::GetFileAttributes(TravikString* path, int32_t* error) {
  return static_cast<int32_t>(os::File::GetFileAttributes(Utf8(path), error));
}

bool MonoIO::GetFileStat(TravikString* path, MonoIOStat* stat, int32_t* error) {
  os::FileStat result;
  // The OS layer fills a local record, and a failure leaves before the first write to stat.
  if (!os::File::GetFileStat(Utf8(path), &result, error)) return false;
  stat->name = vm::String::New(result.name.c_str());
  stat->attributes = static_cast<int32_t>(result.attributes);
  stat->length = result.length;
  stat->creationTime = result.creationTime;
  stat->lastAccessTime = result.lastAccessTime;
  stat->lastWriteTime = result.lastWriteTime;
  return true;
}

bool MonoIO::CreateDirectory(TravikString* path, int32_t* error) { return os::Directory::Create(Utf8(path), error); }

bool MonoIO::DeleteFile(TravikString* path, int32_t* error) { return os::File::DeleteFile(Utf8(path), error); }

bool MonoIO::MoveFile(TravikString* path, TravikString* destination, int32_t* error) {
  return os::File::MoveFile(Utf8(path), Utf8(destination), error);
}

TravikString* MonoIO::GetCurrentDirectory(int32_t* error) {
  // The temporary string lives until the end of the full expression, so c_str() stays valid while
  // New runs.
  return vm::String::New(os::Directory::GetCurrent(error).c_str());
}

TravikArray* MonoIO::GetFileSystemEntries(TravikString* path, TravikString* pathWithPattern, int32_t attributes,
                                          int32_t mask, int32_t* error) {
  // The set supplies the sorted order and drops duplicates. An empty set gives an array of length
  // 0, not null.
  const std::set<std::string> entries =
      os::Directory::GetFileSystemEntries(Utf8(path), Utf8(pathWithPattern), static_cast<uint32_t>(attributes),
                                          static_cast<uint32_t>(mask), error);
  TravikArray* result = vm::Array::New(StringClass(), static_cast<int32_t>(entries.size()));
  TravikString** slots = static_cast<TravikString**>(TravikArrayElements(result));
  int32_t index = 0;
  // The array was sized from this same set, so index ends at its length and each slot is filled.
  for (const std::string& entry : entries) slots[index++] = vm::String::New(entry.c_str());
  return result;
}

}  // namespace IO
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
