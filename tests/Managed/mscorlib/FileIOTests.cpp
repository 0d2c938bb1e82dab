// The class library's file calls (System.IO.MonoIO) and the file stream over them: no call raises,
// failures come back as Win32 codes, and a buffer range outside the array touches nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "ClassLibraryTestSupport.h"
#include "icalls/CoreClasses.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/String.h"

namespace {

using classlib_test::ClassLibraryTest;
using classlib_test::Raised;
using classlib_test::Utf8;

TravikString* Managed(const std::string& text) { return travik::vm::String::New(text.c_str()); }

// The fill value is what lets a test see whether a call wrote into the array: a byte that still
// has it was not changed.
TravikArray* Bytes(int32_t length, uint8_t fill) {
  TravikArray* array = travik::vm::Array::New(travik::icalls::ByteClass(), length);
  memset(TravikArrayElements(array), fill, static_cast<size_t>(length));
  return array;
}

// Gives each test a new directory of its own under /tmp and removes it with all its content
// afterwards, so tests need not delete the files they leave there and cannot meet those of another
// test.
class FileIOTest : public ClassLibraryTest {
 protected:
  void SetUp() override {
    ClassLibraryTest::SetUp();
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal. After the call it holds the real path.
    char pattern[] = "/tmp/orvex_monoio_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder = pattern;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + folder + "'";
    ASSERT_EQ(0, system(command.c_str()));
  }

  // Shortens the open call for these tests, passing 0 for the two arguments they do not vary. It
  // returns the handle, or -1 with the reason in error.
  intptr_t Open(const std::string& path, int32_t mode, int32_t access, int32_t* error) {
    return System_IO_MonoIO_Open(nullptr, Managed(path), mode, access, 0, 0, error, nullptr);
  }

  std::string folder;
};

// Values of System.IO.FileMode and System.IO.FileAccess, which these calls take as plain integers.
// ReadWrite is 3 because it joins Read (1) and Write (2).
const int32_t kModeCreate = 2;
const int32_t kModeOpen = 3;
const int32_t kAccessRead = 1;
const int32_t kAccessReadWrite = 3;

TEST_F(FileIOTest, SeparatorsAndConsoleHandles) {
  EXPECT_EQ(u'/', System_IO_MonoIO_get_DirectorySeparatorChar(nullptr, nullptr));
  EXPECT_EQ(u'/', System_IO_MonoIO_get_AltDirectorySeparatorChar(nullptr, nullptr));
  EXPECT_EQ(u'/', System_IO_MonoIO_get_VolumeSeparatorChar(nullptr, nullptr));
  EXPECT_EQ(u':', System_IO_MonoIO_get_PathSeparator(nullptr, nullptr));
  int32_t error = -1;
  const intptr_t output = System_IO_MonoIO_get_ConsoleOutput(nullptr, nullptr);
  EXPECT_NE(0, output);
  EXPECT_NE(output, System_IO_MonoIO_get_ConsoleError(nullptr, nullptr));
  EXPECT_NE(0, System_IO_MonoIO_GetFileType(nullptr, System_IO_MonoIO_get_ConsoleInput(nullptr, nullptr), &error, nullptr));
  EXPECT_EQ(-1, error) << "GetFileType leaves error as it was";
}

TEST_F(FileIOTest, ReadWriteSeekLengthAndRangesOutsideTheArray) {
  int32_t error = -1;
  const intptr_t handle = Open(folder + "/data.bin", kModeCreate, kAccessReadWrite, &error);
  ASSERT_EQ(0, error);
  ASSERT_NE(-1, handle);
  TravikArray* source = Bytes(15, 0xAB);
  EXPECT_EQ(1, System_IO_MonoIO_GetFileType(nullptr, handle, &error, nullptr));
  // The rows probe the edges of a 15-byte array. 10+5 ends exactly at 15 and fits, while 10+6 ends
  // at 16 and does not. Offset 16 is refused even with a count of 0. In the last row 0x7FFFFFFF +
  // 2 does not fit in 32 bits, so a check that added the two as int32_t could wrap to a negative
  // end and let the range through.
  struct Range {
    int32_t offset;
    int32_t count;
    int32_t written;
  };
  // Each write either fits the 15-byte array or does nothing and reports no error.
  const Range ranges[] = {{0, 15, 15}, {10, 5, 5}, {10, 6, 0}, {16, 0, 0}, {-1, 2, 0}, {2, -1, 0}, {0x7FFFFFFF, 2, 0}};
  int64_t expectedLength = 0;
  for (const Range& range : ranges) {
    // Reset before each write, so that the 0 expected afterwards must have been stored by this
    // very call.
    error = -1;
    EXPECT_EQ(range.written, System_IO_MonoIO_Write(nullptr, handle, source, range.offset, range.count, &error, nullptr))
        << range.offset << "+" << range.count;
    EXPECT_EQ(0, error);
    // The offset counts into the array and not into the file, so each accepted write continues
    // where the last one ended. Only the first two rows write, which makes the file 15 + 5 = 20
    // bytes long.
    expectedLength += range.written;
  }
  EXPECT_EQ(expectedLength, System_IO_MonoIO_GetLength(nullptr, handle, &error, nullptr));
  // The writes left the position at the end of the file; without going back to the start the reads
  // below would find nothing.
  EXPECT_EQ(0, System_IO_MonoIO_Seek(nullptr, handle, 0, 0, &error, nullptr));
  // Filled with 0 while the file holds only 0xAB, so any byte that a read stores is visible.
  TravikArray* destination = Bytes(15, 0);
  error = -1;
  // One past the end: nothing read, nothing touched.
  EXPECT_EQ(0, System_IO_MonoIO_Read(nullptr, handle, destination, 1, 15, &error, nullptr));
  EXPECT_EQ(0, error);
  // Element 1 is the first one the refused read would have filled.
  EXPECT_EQ(0, static_cast<uint8_t*>(TravikArrayElements(destination))[1]);
  // All 15 bytes arrive because the refused read did not use up the file: had it consumed its 15,
  // only 5 of the 20 would be left.
  EXPECT_EQ(15, System_IO_MonoIO_Read(nullptr, handle, destination, 0, 15, &error, nullptr));
  EXPECT_EQ(0xAB, static_cast<uint8_t*>(TravikArrayElements(destination))[14]);
  // Cuts the file from 20 bytes to 4 while the position stands at 15, beyond the new end.
  EXPECT_TRUE(System_IO_MonoIO_SetLength(nullptr, handle, 4, &error, nullptr));
  EXPECT_EQ(4, System_IO_MonoIO_GetLength(nullptr, handle, &error, nullptr));
  EXPECT_TRUE(System_IO_MonoIO_Close(nullptr, handle, &error, nullptr));
  EXPECT_EQ(0, error);
}

TEST_F(FileIOTest, FailuresAreErrorCodesNeverExceptions) {
  int32_t error = 0;
  // Mode Open does not create the file, so the call gives -1 as its handle and the Win32 code 2,
  // file not found.
  EXPECT_EQ(-1, Open(folder + "/missing", kModeOpen, kAccessRead, &error));
  EXPECT_EQ(2, error);
  EXPECT_EQ(-1, System_IO_MonoIO_GetFileAttributes(nullptr, Managed(folder + "/missing"), &error, nullptr));
  EXPECT_EQ(2, error);
  EXPECT_FALSE(System_IO_MonoIO_DeleteFile(nullptr, Managed(folder + "/missing"), &error, nullptr));
  EXPECT_EQ(2, error);
  EXPECT_FALSE(System_IO_MonoIO_MoveFile(nullptr, Managed(folder + "/missing"), Managed(folder + "/b"), &error, nullptr));
  EXPECT_NE(0, error);
  // A missing file leaves the record as it was.
  System_IO_MonoIOStat_t stat = {};
  // Marks the record with values that a lookup of a missing file would not produce by chance, so a
  // partial write to it would show.
  stat.Length = 1234;
  stat.Attributes = 77;
  EXPECT_FALSE(System_IO_MonoIO_GetFileStat(nullptr, Managed(folder + "/no/such"), &stat, &error, nullptr));
  // Here the parent folder is missing as well, so both file not found (2) and path not found (3)
  // are fitting answers.
  EXPECT_TRUE(error == 2 || error == 3) << error;
  EXPECT_EQ(1234, stat.Length);
  EXPECT_EQ(77, stat.Attributes);
  EXPECT_EQ(nullptr, stat.Name);
}

// A string holding a NUL ("kept.txt\0.png") is refused as an invalid name (123) by every call that
// takes a path; cut at the NUL it would name "kept.txt" or "made", which stay as they were.
TEST_F(FileIOTest, PathsHoldingANulAreInvalidNames) {
  const std::string kept = folder + "/kept.txt";
  {
    // Written through the C library, so the setup does not rest on the calls under test.
    FILE* file = fopen(kept.c_str(), "w");
    ASSERT_NE(nullptr, file);
    fputs("kept", file);
    fclose(file);
  }
  const std::string made = folder + "/made";
  // Widens the path unit by unit, which is right for the ASCII paths used here, then appends the
  // NUL on its own and the tail after it. The length is passed explicitly because a string taken
  // up to its terminator would lose everything from the NUL on.
  auto withNul = [](const std::string& path, const char16_t* tail) {
    std::u16string units(path.begin(), path.end());
    units += u'\0';
    units += tail;
    return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
  };
  TravikString* keptNul = withNul(kept, u".png");
  TravikString* madeNul = withNul(made, u"x");
  // The calls report success in different ways (a handle, attributes, a bool, an array), so each
  // row reduces its own to one bool and the loop below can treat them alike.
  struct Case {
    const char* call;
    std::function<bool(int32_t*)> run;  // true when the call reports success
  };
  const Case cases[] = {
      {"Open",
       [&](int32_t* e) { return System_IO_MonoIO_Open(nullptr, keptNul, kModeOpen, kAccessRead, 0, 0, e, nullptr) != -1; }},
      {"Open to create",
       [&](int32_t* e) {
         return System_IO_MonoIO_Open(nullptr, madeNul, kModeCreate, kAccessReadWrite, 0, 0, e, nullptr) != -1;
       }},
      {"GetFileAttributes",
       [&](int32_t* e) { return System_IO_MonoIO_GetFileAttributes(nullptr, keptNul, e, nullptr) != -1; }},
      {"GetFileStat",
       [&](int32_t* e) {
         System_IO_MonoIOStat_t stat = {};
         return System_IO_MonoIO_GetFileStat(nullptr, keptNul, &stat, e, nullptr);
       }},
      {"CreateDirectory", [&](int32_t* e) { return System_IO_MonoIO_CreateDirectory(nullptr, madeNul, e, nullptr); }},
      {"DeleteFile", [&](int32_t* e) { return System_IO_MonoIO_DeleteFile(nullptr, keptNul, e, nullptr); }},
      {"MoveFile from",
       [&](int32_t* e) { return System_IO_MonoIO_MoveFile(nullptr, keptNul, Managed(made), e, nullptr); }},
      {"MoveFile to",
       [&](int32_t* e) { return System_IO_MonoIO_MoveFile(nullptr, Managed(kept), madeNul, e, nullptr); }},
      {"GetFileSystemEntries",
       [&](int32_t* e) {
         // The pattern cut at its NUL would be "*.txt" and match kept.txt, so an empty result
         // shows that it was refused. The length is read without a null check: the call has to
         // return an array even when it fails.
         TravikArray* entries = System_IO_MonoIO_GetFileSystemEntries(
             nullptr, Managed(folder), withNul(folder + "/*.txt", u""), 0, 0, e, nullptr);
         return entries->length != 0;
       }},
  };
  for (const Case& c : cases) {
    int32_t error = -1;
    EXPECT_FALSE(c.run(&error)) << c.call;
    EXPECT_EQ(123, error) << c.call;
    // Both files are checked after every row, not once at the end, so a call that acted on the
    // shortened path is named by its own message.
    EXPECT_EQ(0, access(kept.c_str(), F_OK)) << c.call;
    EXPECT_NE(0, access(made.c_str(), F_OK)) << c.call;
  }
  TravikClass* streamClass = Get("System.IO", "FileStream");
  // Object::New only allocates; the constructor runs inside the lambda below, where its exception
  // can be caught.
  auto* stream = reinterpret_cast<System_IO_FileStream_o*>(travik::vm::Object::New(streamClass));
  // The message names the path only up to the NUL: the closing quote follows "kept.txt" directly
  // and ".png" does not appear.
  EXPECT_EQ("System.IO.IOException: Invalid name: '" + kept + "'",
            Raised([&] { System_IO_FileStream_ctor(stream, keptNul, kModeOpen, kAccessRead, 0, nullptr); }));
}

TEST_F(FileIOTest, StatDirectoriesAndSortedEntries) {
  int32_t error = -1;
  ASSERT_TRUE(System_IO_MonoIO_CreateDirectory(nullptr, Managed(folder + "/sub"), &error, nullptr));
  // Created as b, then a, so the sorted listing expected below cannot be mistaken for the order of
  // creation.
  for (const char* name : {"b.txt", "a.txt"}) {
    FILE* file = fopen((folder + "/" + name).c_str(), "w");
    ASSERT_NE(nullptr, file);
    fputs("hello", file);
    fclose(file);
  }
  System_IO_MonoIOStat_t stat = {};
  ASSERT_TRUE(System_IO_MonoIO_GetFileStat(nullptr, Managed(folder + "/a.txt"), &stat, &error, nullptr));
  EXPECT_EQ(5, stat.Length);
  // The mask 0x90 covers the normal-file bit 0x80 and the directory bit 0x10, so this asks for the
  // first to be set and the second to be clear.
  EXPECT_EQ(0x80, stat.Attributes & 0x90);
  // The local variable named stat hides both the type and the function, hence the struct keyword
  // here and the leading :: in the call.
  struct stat system = {};
  ASSERT_EQ(0, ::stat((folder + "/a.txt").c_str(), &system));
  // File times count 100 ns units from 1601, and the constant is the distance from there to 1970.
  // An st_mtime of 1 would give 116444736010000000. The comparison is exact, so the time reported
  // carries whole seconds only.
  EXPECT_EQ(static_cast<int64_t>(system.st_mtime) * 10000000 + 116444736000000000LL, stat.LastWriteTime);
  EXPECT_EQ(0x10, System_IO_MonoIO_GetFileAttributes(nullptr, Managed(folder + "/sub"), &error, nullptr) & 0x10);

  TravikArray* entries = System_IO_MonoIO_GetFileSystemEntries(nullptr, Managed(folder), Managed(folder + "/*.txt"), 0,
                                                               0x10, &error, nullptr);
  ASSERT_EQ(0, error);
  ASSERT_EQ(2u, entries->length);
  TravikString** names = static_cast<TravikString**>(TravikArrayElements(entries));
  EXPECT_EQ(folder + "/a.txt", Utf8(names[0]));
  EXPECT_EQ(folder + "/b.txt", Utf8(names[1]));
  EXPECT_TRUE(System_IO_MonoIO_MoveFile(nullptr, Managed(folder + "/b.txt"), Managed(folder + "/sub/c.txt"), &error, nullptr));
  // Deleting the file under its new name succeeds only if the move really put it there.
  EXPECT_TRUE(System_IO_MonoIO_DeleteFile(nullptr, Managed(folder + "/sub/c.txt"), &error, nullptr));
  char current[4096];
  ASSERT_NE(nullptr, getcwd(current, sizeof(current)));
  EXPECT_EQ(std::string(current), Utf8(System_IO_MonoIO_GetCurrentDirectory(nullptr, &error, nullptr)));
}

TEST_F(FileIOTest, FileStreamRaisesWhatMonoIOReports) {
  TravikClass* streamClass = Get("System.IO", "FileStream");
  auto* stream = reinterpret_cast<System_IO_FileStream_o*>(travik::vm::Object::New(streamClass));
  const std::string missing = folder + "/missing.txt";
  EXPECT_EQ("System.IO.IOException: Cannot find the specified file: '" + missing + "'", Raised([&] {
              System_IO_FileStream_ctor(stream, Managed(missing), kModeOpen, kAccessRead, 0, nullptr);
            }));
  // The constructor runs again on the object whose first construction raised; this time it creates
  // the file and the stream is usable.
  System_IO_FileStream_ctor(stream, Managed(folder + "/s.bin"), kModeCreate, kAccessReadWrite, 0, nullptr);
  TravikArray* bytes = Bytes(8, 7);
  System_IO_FileStream_Write(stream, bytes, 0, 8, nullptr);
  // 4 + 5 = 9 passes the end of the 8-byte array. The stream raises here, where the MonoIO call
  // beneath it would report 0 bytes and no error. The length of 8 checked next shows that nothing
  // of the refused write was kept.
  EXPECT_EQ("System.ArgumentException: offset and count exceed the buffer",
            Raised([&] { System_IO_FileStream_Write(stream, bytes, 4, 5, nullptr); }));
  EXPECT_EQ(8, System_IO_FileStream_get_Length(stream, nullptr));
  EXPECT_EQ(0, System_IO_FileStream_Seek(stream, 0, 0, nullptr));
  // Asking for 20 bytes when 8 are left is no error: the read returns what there is.
  EXPECT_EQ(8, System_IO_FileStream_Read(stream, Bytes(20, 0), 0, 20, nullptr));
  System_IO_FileStream_Close(stream, nullptr);
  // Closing twice is allowed. The call stands outside Raised, so an exception from it would not be
  // expected by the test; only using the closed stream raises.
  System_IO_FileStream_Close(stream, nullptr);
  EXPECT_EQ("System.ObjectDisposedException: The stream is closed",
            Raised([&] { System_IO_FileStream_Read(stream, bytes, 0, 1, nullptr); }));
}

}  // namespace
