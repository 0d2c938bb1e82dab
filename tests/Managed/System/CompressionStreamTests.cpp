// GZipStream and DeflateStream over a file stream, checked against gzip(1) and Python's zlib in both
// directions; a cut stream and a failing base stream raise instead of ending early.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "System.h"
#include "Utilities/PythonReference.h"
#include "icalls/CoreClasses.h"
#include "mscorlib/ClassLibraryTestSupport.h"
#include "vm/Array.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

using classlib_test::ClassLibraryTest;
using classlib_test::Raised;

// The numbers of .NET's CompressionMode, FileMode and FileAccess, in pairs; the constructors are
// called directly here and take them as plain integers.
const int32_t kDecompress = 0;
const int32_t kCompress = 1;
const int32_t kModeCreate = 2;
const int32_t kModeOpen = 3;
const int32_t kAccessRead = 1;
const int32_t kAccessWrite = 2;

// Gives the same text on each run, since the generator's seed is fixed, and one that compresses
// well, since it repeats seven words. The size test below relies on that.
std::string Text(size_t size) {
  static const char* const kWords[] = {"free kick ", "header ", "volley ", "penalty ", "\n", "1-0 ", "extra time "};
  std::mt19937 random(11);
  std::string text;
  while (text.size() < size) text += kWords[random() % 7];
  // The loop stops at or past the size, so the last word may need cutting to give exactly the
  // bytes asked for.
  text.resize(size);
  return text;
}

// A file that can't be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The stream is closed on return, so the bytes are in the file before a tool or a managed stream
// opens it.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// True when the command exits with 0. For a pipeline that is the status of its last command, so in
// "gzip | cmp" it is cmp that decides.
bool Shell(const std::string& command) { return system(command.c_str()) == 0; }

class CompressionStreamTest : public ClassLibraryTest {
 protected:
  void SetUp() override {
    ClassLibraryTest::SetUp();
    // A writable array, because mkdtemp replaces the six X's in place. Each test gets a folder of
    // its own.
    char pattern[] = "/tmp/orvex_gzip_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder = pattern;
  }
  void TearDown() override { ASSERT_TRUE(Shell("rm -rf '" + folder + "'")); }

  static TravikClass* SystemClass(const char* namespaceName, const char* name) {
    return travik::vm::Image::ClassFromName(travik::vm::Image::GetByName("System.dll"), namespaceName, name);
  }

  System_IO_FileStream_o* File(const std::string& path, int32_t mode, int32_t access) {
    // New only allocates the object; the constructor call after it opens the file. Both steps are
    // needed before the stream is used.
    auto* stream = reinterpret_cast<System_IO_FileStream_o*>(travik::vm::Object::New(Get("System.IO", "FileStream")));
    System_IO_FileStream_ctor(stream, travik::vm::String::New(path.c_str()), mode, access, 0, nullptr);
    return stream;
  }

  System_IO_Compression_GZipStream_o* Gzip(System_IO_Stream_o* base, int32_t mode) {
    auto* stream = reinterpret_cast<System_IO_Compression_GZipStream_o*>(
        travik::vm::Object::New(SystemClass("System.IO.Compression", "GZipStream")));
    // An exception from the constructor passes through to the caller, which the test with a null
    // base stream relies on.
    System_IO_Compression_GZipStream_ctor(stream, base, mode, nullptr);
    return stream;
  }

  System_IO_Compression_DeflateStream_o* Deflate(System_IO_Stream_o* base, int32_t mode) {
    auto* stream = reinterpret_cast<System_IO_Compression_DeflateStream_o*>(
        travik::vm::Object::New(SystemClass("System.IO.Compression", "DeflateStream")));
    System_IO_Compression_DeflateStream_ctor(stream, base, mode, nullptr);
    return stream;
  }

  // Everything a decompressing stream gives, read in pieces of 3000 bytes.
  template <typename Stream, typename ReadCall>
  static std::string ReadAll(Stream* stream, ReadCall read) {
    // One buffer serves all the reads, so its bytes must be appended before the next read
    // overwrites them.
    TravikArray* buffer = travik::vm::Array::New(travik::icalls::ByteClass(), 3000);
    std::string out;
    for (;;) {
      // A read may give fewer than 3000 bytes, and 0 marks the end. An exception leaves the loop
      // and drops the text gathered so far, so a damaged stream can't pass for a short one.
      const int32_t got = read(stream, buffer, 0, 3000, nullptr);
      if (got == 0) return out;
      out.append(static_cast<const char*>(TravikArrayElements(buffer)), static_cast<size_t>(got));
    }
  }

  // Python's zlib decompresses the file with the window bits and compares it with the original.
  static bool PythonAgrees(const std::string& compressed, const std::string& original, int wbits) {
    // The script splits its input at white space, so neither path may contain a space. The window
    // bits choose the format: 31 is 16 + 15, a gzip wrapper with the largest window, and -15 is
    // bare deflate data.
    const std::string script =
        "import sys, zlib\n"
        "comp, orig, wbits = sys.stdin.read().split()\n"
        "ok = zlib.decompress(open(comp, 'rb').read(), int(wbits)) == open(orig, 'rb').read()\n"
        "print('ok' if ok else 'different')\n";
    std::vector<std::string> lines;
    return python_reference::Run(script, compressed + " " + original + " " + std::to_string(wbits) + "\n", &lines) &&
           lines.size() == 1 && lines[0] == "ok";
  }

  std::string folder;
};

TEST_F(CompressionStreamTest, GzipOutputReadsWithGzipToolAndPythonZlib) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string data = Text(1 << 20);
  WriteFile(folder + "/original", data);
  System_IO_Compression_GZipStream_o* gzip = Gzip(File(folder + "/ours.gz", kModeCreate, kAccessWrite), kCompress);
  TravikArray* chunk = travik::vm::Array::New(travik::icalls::ByteClass(), 10000);
  // 1048576 bytes in pieces of 10000 take 105 writes, the last of 8576 bytes.
  for (size_t at = 0; at < data.size(); at += 10000) {
    const int32_t count = static_cast<int32_t>(std::min<size_t>(10000, data.size() - at));
    // The same array is refilled for each write, so Write must have taken the bytes in by the time
    // it returns.
    memcpy(TravikArrayElements(chunk), data.data() + at, static_cast<size_t>(count));
    System_IO_Compression_GZipStream_Write(gzip, chunk, 0, count, nullptr);
    // One flush in the middle, after the 51st write: it must push out what is pending and still
    // leave a single stream that others can decode.
    if (at == 500000) System_IO_Compression_GZipStream_Flush(gzip, nullptr);
  }
  // Must come before the tools read the file: closing writes the end of the stream, with gzip's
  // checksum and length.
  System_IO_Compression_GZipStream_Close(gzip, nullptr);
  EXPECT_TRUE(Shell("gzip -dc '" + folder + "/ours.gz' | cmp -s - '" + folder + "/original'")) << "gzip(1) disagrees";
  EXPECT_TRUE(PythonAgrees(folder + "/ours.gz", folder + "/original", 31));
  // Correct output could still be stored without compression; staying under a third of the input,
  // 349525 bytes, rules that out.
  EXPECT_LT(ReadFile(folder + "/ours.gz").size(), data.size() / 3);
}

TEST_F(CompressionStreamTest, ReadsWhatGzipToolAndPythonMake) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string data = Text(300000);
  WriteFile(folder + "/original", data);
  ASSERT_TRUE(Shell("gzip -c -6 '" + folder + "/original' > '" + folder + "/tool.gz'"));
  std::vector<std::string> lines;
  // The -15 makes Python write deflate data without header or trailer, the form DeflateStream
  // reads; the gzip tool's file covers the wrapped form.
  ASSERT_TRUE(python_reference::Run("import sys, zlib\n"
                                    "path = sys.stdin.read().strip()\n"
                                    "c = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
                                    "open(path + '/raw', 'wb').write(c.compress(open(path + '/original', 'rb').read()) + c.flush())\n"
                                    "print('ok')\n",
                                    folder + "\n", &lines));
  System_IO_Compression_GZipStream_o* gzip = Gzip(File(folder + "/tool.gz", kModeOpen, kAccessRead), kDecompress);
  EXPECT_EQ(data, ReadAll(gzip, System_IO_Compression_GZipStream_Read));
  System_IO_Compression_GZipStream_Close(gzip, nullptr);
  System_IO_Compression_DeflateStream_o* raw = Deflate(File(folder + "/raw", kModeOpen, kAccessRead), kDecompress);
  EXPECT_EQ(data, ReadAll(raw, System_IO_Compression_DeflateStream_Read));
  System_IO_Compression_DeflateStream_Close(raw, nullptr);
}

TEST_F(CompressionStreamTest, ACutStreamRaisesInsteadOfEndingEarly) {
  const std::string data = Text(200000);
  WriteFile(folder + "/original", data);
  ASSERT_TRUE(Shell("gzip -c '" + folder + "/original' > '" + folder + "/whole.gz'"));
  const std::string whole = ReadFile(folder + "/whole.gz");
  // Three kinds of cut: after the fixed part of the gzip header, within the deflate data, and four
  // bytes short, where all the text is present but the length field that ends the trailer is gone.
  for (size_t keep : {size_t{10}, whole.size() / 2, whole.size() - 4}) {
    WriteFile(folder + "/cut.gz", whole.substr(0, keep));
    System_IO_Compression_GZipStream_o* gzip = Gzip(File(folder + "/cut.gz", kModeOpen, kAccessRead), kDecompress);
    EXPECT_EQ("System.IO.IOException: The compressed data is damaged or ends before its end marker",
              Raised([&] { ReadAll(gzip, System_IO_Compression_GZipStream_Read); }))
        << keep << " of " << whole.size() << " bytes";
    System_IO_Compression_GZipStream_Close(gzip, nullptr);
  }
}

TEST_F(CompressionStreamTest, TheBaseStreamsExceptionComesThrough) {
  WriteFile(folder + "/readonly", "x");
  // Compressed output for a file opened for reading only: the base stream's own exception surfaces.
  System_IO_Compression_GZipStream_o* gzip = Gzip(File(folder + "/readonly", kModeOpen, kAccessRead), kCompress);
  TravikArray* chunk = travik::vm::Array::New(travik::icalls::ByteClass(), 100);
  // Outside Raised, so it must not fail: 100 zero bytes stay in the compressor, and the read-only
  // file isn't written until the flush.
  System_IO_Compression_GZipStream_Write(gzip, chunk, 0, 100, nullptr);
  const std::string raised = Raised([&] { System_IO_Compression_GZipStream_Flush(gzip, nullptr); });
  // Position 0 means the text starts with this type. The rest is the base stream's own wording, so
  // it isn't compared; the next line just makes sure that it doesn't speak of the compressed
  // stream.
  EXPECT_EQ(0u, raised.find("System.IO.IOException: ")) << raised;
  EXPECT_EQ(std::string::npos, raised.find("compressed stream")) << raised;
  // Closing finishes the stream into the same failing file.
  EXPECT_EQ(0u, Raised([&] { System_IO_Compression_GZipStream_Close(gzip, nullptr); }).find("System.IO.IOException: "));
  // Wrong directions, a closed stream and bad arguments.
  System_IO_Compression_GZipStream_o* reader = Gzip(File(folder + "/readonly", kModeOpen, kAccessRead), kDecompress);
  EXPECT_EQ("System.InvalidOperationException: Target stream does not support writing.",
            Raised([&] { System_IO_Compression_GZipStream_Write(reader, chunk, 0, 1, nullptr); }));
  // 50 + 51 = 101, one byte more than the buffer holds.
  EXPECT_EQ("System.ArgumentException: offset and count exceed the buffer",
            Raised([&] { System_IO_Compression_GZipStream_Read(reader, chunk, 50, 51, nullptr); }));
  System_IO_Compression_GZipStream_Close(reader, nullptr);
  // A second close must be silent; only using the stream afterwards raises.
  System_IO_Compression_GZipStream_Close(reader, nullptr);
  EXPECT_EQ("System.ObjectDisposedException: The stream is closed",
            Raised([&] { System_IO_Compression_GZipStream_Read(reader, chunk, 0, 1, nullptr); }));
  EXPECT_EQ("System.ArgumentNullException (compressedStream)", Raised([&] { Gzip(nullptr, kCompress); }));
}

}  // namespace
