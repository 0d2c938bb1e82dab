// The deflate and gzip stream helper against zlib's other users: Python's zlib and gzip(1), both ways,
// with cut and failing input, and each flush mode checked by what a separate decompressor can read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Utilities/PythonReference.h"
#include "icalls/System/System.IO.Compression/DeflateStreamNative.h"

namespace {

using travik::icalls::System::System::IO::Compression::DeflateStreamNative;
using travik::icalls::System::System::IO::Compression::ZStreamState;

// The compressed side of a stream: what compression hands out, or the input decompression draws from,
// given out in pieces of at most `piece` bytes; `failAt` makes the callback fail once that much was read.
struct Channel {
  std::string bytes;
  size_t position = 0;
  size_t piece = 4096;
  size_t failAt = std::string::npos;
  bool failWrites = false;
  int calls = 0;

  static int32_t Callback(uint8_t* buffer, int32_t length, void* handle) {
    Channel* channel = static_cast<Channel*>(handle);
    ++channel->calls;
    return channel->Transfer(buffer, length);
  }

  int32_t Transfer(uint8_t* buffer, int32_t length) {
    if (writing) {
      if (failWrites) return -1;
      bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
      return length;
    }
    if (position >= failAt) return -1;
    size_t count = std::min({static_cast<size_t>(length), piece, bytes.size() - position});
    if (failAt != std::string::npos) count = std::min(count, failAt - position);
    memcpy(buffer, bytes.data() + position, count);
    position += count;
    return static_cast<int32_t>(count);
  }

  bool writing = false;
};

std::string Text(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"ball ", "pass ", "goal ", "keeper ", "corner ", "offside ", "\n", "42 "};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += kWords[random() % 8];
  text.resize(size);
  return text;
}

std::string Compress(const std::string& data, bool gzip, size_t writeSize = 1000) {
  Channel out;
  out.writing = true;
  ZStreamState* state = DeflateStreamNative::CreateZStream(1, gzip, &Channel::Callback, &out);
  EXPECT_NE(nullptr, state);
  for (size_t at = 0; at < data.size(); at += writeSize) {
    const int32_t count = static_cast<int32_t>(std::min(writeSize, data.size() - at));
    EXPECT_EQ(count, DeflateStreamNative::WriteZStream(state, reinterpret_cast<const uint8_t*>(data.data()) + at, count));
  }
  EXPECT_EQ(0, DeflateStreamNative::CloseZStream(state));
  return out.bytes;
}

// Everything a decompression state gives, and the first negative code it ended with (0 for a clean end).
std::string Decompress(Channel* in, bool gzip, int32_t* code, int32_t readSize = 777) {
  ZStreamState* state = DeflateStreamNative::CreateZStream(0, gzip, &Channel::Callback, in);
  EXPECT_NE(nullptr, state);
  std::string out;
  std::vector<uint8_t> buffer(static_cast<size_t>(readSize));
  *code = 0;
  for (;;) {
    const int32_t got = DeflateStreamNative::ReadZStream(state, buffer.data(), readSize);
    if (got < 0) {
      *code = got;
      // The error stays: a second read does not turn it into a clean end.
      EXPECT_EQ(got, DeflateStreamNative::ReadZStream(state, buffer.data(), readSize));
      break;
    }
    if (got == 0) break;
    out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got));
  }
  EXPECT_EQ(0, DeflateStreamNative::CloseZStream(state));
  return out;
}

std::string Hex(const std::string& bytes) {
  return python_reference::ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  if (hex == "-") return bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Python's zlib as the peer: each input line is "<operation> <wbits> <hex>", each output line the hex result.
const char kZlibPeer[] = R"(
import sys, zlib
for line in sys.stdin:
    op, wbits, data = line.split()
    wbits = int(wbits)
    data = b"" if data == "-" else bytes.fromhex(data)
    if op == "inflate":
        d = zlib.decompressobj(wbits)
        out = d.decompress(data)
        print((out.hex() or "-") + (" end" if d.eof else " open"))
    elif op == "deflate":
        c = zlib.compressobj(6, zlib.DEFLATED, wbits)
        print((c.compress(data) + c.flush()).hex() or "-")
    elif op == "syncprefix":
        # The first half flushed with a sync flush, the rest never sent.
        c = zlib.compressobj(6, zlib.DEFLATED, wbits)
        half = len(data) // 2
        print((c.compress(data[:half]) + c.flush(zlib.Z_SYNC_FLUSH)).hex())
)";

std::vector<std::string> Peer(const std::vector<std::string>& lines) {
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  std::vector<std::string> output;
  EXPECT_TRUE(python_reference::Run(kZlibPeer, input, &output));
  EXPECT_EQ(lines.size(), output.size());
  output.resize(lines.size());
  return output;
}

// Runs gzip(1) over the bytes: "-c" compresses, "-dc" decompresses; false when it fails.
bool Gzip(const char* options, const std::string& input, std::string* output) {
  std::string path;
  if (!python_reference::WriteTempFile(input, &path)) return false;
  const std::string command = std::string("gzip ") + options + " < " + path + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    unlink(path.c_str());
    return false;
  }
  char buffer[65536];
  size_t n;
  output->clear();
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, n);
  const bool ok = pclose(pipe) == 0;
  unlink(path.c_str());
  return ok;
}

TEST(DeflateStreamNativeTest, GzipAndRawOutputDecompressWithPythonAndGzipTool) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string data = Text(300000, 1);
  const std::string gzipped = Compress(data, true);
  const std::string raw = Compress(data, false, 4096 * 3 + 5);
  const std::vector<std::string> verdicts = Peer({"inflate 31 " + Hex(gzipped), "inflate -15 " + Hex(raw)});
  EXPECT_EQ(Hex(data) + " end", verdicts[0]);
  EXPECT_EQ(Hex(data) + " end", verdicts[1]);
  std::string unzipped;
  ASSERT_TRUE(Gzip("-dc", gzipped, &unzipped)) << "gzip(1) rejected the helper's output";
  EXPECT_EQ(data, unzipped);
}

TEST(DeflateStreamNativeTest, ReadsWhatPythonAndGzipToolCompress) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string data = Text(120000, 2);
  const std::vector<std::string> made = Peer({"deflate 31 " + Hex(data), "deflate -15 " + Hex(data)});
  std::string fromTool;
  ASSERT_TRUE(Gzip("-c -9", data, &fromTool));
  struct Case {
    const char* what;
    std::string compressed;
    bool gzip;
    size_t piece;
  };
  const Case cases[] = {
      {"python gzip", FromHex(made[0]), true, 4096},
      {"python raw", FromHex(made[1]), false, 4096},
      {"gzip(1)", fromTool, true, 4096},
      {"gzip(1), one byte per callback", fromTool, true, 1},
  };
  for (const Case& c : cases) {
    Channel in;
    in.bytes = c.compressed;
    in.piece = c.piece;
    int32_t code = 0;
    EXPECT_EQ(data, Decompress(&in, c.gzip, &code)) << c.what;
    EXPECT_EQ(0, code) << c.what;
  }
}

TEST(DeflateStreamNativeTest, CutOrFailingInputIsAReadErrorAfterTheBytesBeforeIt) {
  const std::string data = Text(50000, 3);
  const std::string gzipped = Compress(data, true);
  struct Case {
    const char* what;
    size_t keep;
    size_t failAt;
    int32_t code;
  };
  const Case cases[] = {
      {"cut inside the header", 5, std::string::npos, -3},
      {"cut in the middle", gzipped.size() / 2, std::string::npos, -3},
      {"cut before the trailer", gzipped.size() - 8, std::string::npos, -3},
      {"cut inside the trailer", gzipped.size() - 1, std::string::npos, -3},
      {"callback fails at the start", gzipped.size(), 0, DeflateStreamNative::kInputOutputError},
      {"callback fails in the middle", gzipped.size(), gzipped.size() / 2, DeflateStreamNative::kInputOutputError},
      {"whole stream", gzipped.size(), std::string::npos, 0},
  };
  for (const Case& c : cases) {
    Channel in;
    in.bytes = gzipped.substr(0, c.keep);
    in.failAt = c.failAt;
    int32_t code = 0;
    const std::string out = Decompress(&in, true, &code);
    EXPECT_EQ(c.code, code) << c.what;
    EXPECT_EQ(data.substr(0, out.size()), out) << c.what << ": what came out is a prefix of the data";
    if (c.code == 0) {
      EXPECT_EQ(data, out) << c.what;
    }
  }
  // A damaged stream gives zlib's own code.
  std::string damaged = gzipped;
  damaged[20] = static_cast<char>(damaged[20] ^ 0xFF);
  damaged[21] = static_cast<char>(damaged[21] ^ 0xFF);
  Channel in;
  in.bytes = damaged;
  int32_t code = 0;
  Decompress(&in, true, &code);
  EXPECT_EQ(-3, code);
}

TEST(DeflateStreamNativeTest, EdgeCasesOfTheStateMachine) {
  // Closed without a write: nothing at all, not even an empty gzip member.
  {
    Channel out;
    out.writing = true;
    ZStreamState* state = DeflateStreamNative::CreateZStream(1, 1, &Channel::Callback, &out);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(0, DeflateStreamNative::Flush(state));
    EXPECT_EQ(0, DeflateStreamNative::CloseZStream(state));
    EXPECT_EQ(0, out.calls);
  }
  // An input that ends at once is an empty stream, and stays at its end.
  {
    Channel in;
    ZStreamState* state = DeflateStreamNative::CreateZStream(0, 1, &Channel::Callback, &in);
    uint8_t buffer[16];
    EXPECT_EQ(0, DeflateStreamNative::ReadZStream(state, buffer, 16));
    EXPECT_EQ(0, DeflateStreamNative::ReadZStream(state, buffer, 16));
    EXPECT_EQ(1, in.calls);
    // Writing after the end of a decompression state.
    EXPECT_EQ(DeflateStreamNative::kInputOutputError, DeflateStreamNative::WriteZStream(state, buffer, 4));
    EXPECT_EQ(DeflateStreamNative::kInvalidArgument, DeflateStreamNative::ReadZStream(state, buffer, -1));
    EXPECT_EQ(DeflateStreamNative::kInvalidArgument, DeflateStreamNative::ReadZStream(state, nullptr, 4));
    EXPECT_EQ(0, DeflateStreamNative::CloseZStream(state));
  }
  {
    Channel out;
    out.writing = true;
    ZStreamState* state = DeflateStreamNative::CreateZStream(1, 0, &Channel::Callback, &out);
    uint8_t byte = 0;
    EXPECT_EQ(DeflateStreamNative::kInvalidArgument, DeflateStreamNative::WriteZStream(state, &byte, -1));
    EXPECT_EQ(0, DeflateStreamNative::WriteZStream(state, &byte, 0));
    EXPECT_EQ(0, DeflateStreamNative::CloseZStream(state));
    EXPECT_EQ(0, out.calls);
  }
  EXPECT_EQ(nullptr, DeflateStreamNative::CreateZStream(1, 1, nullptr, nullptr));
  EXPECT_EQ(DeflateStreamNative::kInvalidArgument, DeflateStreamNative::CloseZStream(nullptr));
  EXPECT_EQ(DeflateStreamNative::kInvalidArgument, DeflateStreamNative::Flush(nullptr));
}

TEST(DeflateStreamNativeTest, AFailingOutputCallbackIsAnInputOutputError) {
  // Random bytes: deflate hands out output long before the end.
  std::mt19937 random(4);
  std::string data(100000, '\0');
  for (char& c : data) c = static_cast<char>(random());
  Channel out;
  out.writing = true;
  out.failWrites = true;
  ZStreamState* state = DeflateStreamNative::CreateZStream(1, 1, &Channel::Callback, &out);
  int32_t result = 0;
  for (size_t at = 0; at < data.size() && result >= 0; at += 10000)
    result = DeflateStreamNative::WriteZStream(state, reinterpret_cast<const uint8_t*>(data.data()) + at, 10000);
  EXPECT_EQ(DeflateStreamNative::kInputOutputError, result);
  EXPECT_EQ(DeflateStreamNative::kInputOutputError, DeflateStreamNative::CloseZStream(state));
}

// What each flush mode makes readable to a decompressor that never sees the rest: no flush may keep
// everything back, a partial flush (Flush) and finishing (Close) give every byte written so far, only
// finishing ends the stream; reading uses a sync flush, so a sender's sync-flushed half reads at once.
TEST(DeflateStreamNativeTest, FlushModes) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string data = Text(3000, 5);
  struct Case {
    const char* mode;
    bool flush;
    bool close;
    bool allReadable;
    bool ended;
  };
  const Case cases[] = {
      {"no flush (write only)", false, false, false, false},
      {"partial flush", true, false, true, false},
      {"finish", false, true, true, true},
      {"partial flush, then finish", true, true, true, true},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) {
    Channel out;
    out.writing = true;
    ZStreamState* state = DeflateStreamNative::CreateZStream(1, 0, &Channel::Callback, &out);
    ASSERT_EQ(static_cast<int32_t>(data.size()),
              DeflateStreamNative::WriteZStream(state, reinterpret_cast<const uint8_t*>(data.data()),
                                                static_cast<int32_t>(data.size())));
    if (c.flush) {
      EXPECT_EQ(0, DeflateStreamNative::Flush(state));
    }
    const std::string before = out.bytes;
    EXPECT_EQ(0, DeflateStreamNative::CloseZStream(state));
    lines.push_back("inflate -15 " + Hex(c.close ? out.bytes : before));
  }
  const std::vector<std::string> verdicts = Peer(lines);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string out = FromHex(verdicts[i].substr(0, verdicts[i].find(' ')));
    if (c.allReadable) {
      EXPECT_EQ(data, out) << c.mode;
    } else {
      EXPECT_LT(out.size(), data.size()) << c.mode;
    }
    EXPECT_EQ(c.ended ? "end" : "open", verdicts[i].substr(verdicts[i].find(' ') + 1)) << c.mode;
  }
  // The sync-flushed first half of a stream reads in full before the rest exists; the missing rest is
  // then a cut stream.
  const std::string prefix = FromHex(Peer({"syncprefix -15 " + Hex(data)})[0]);
  Channel in;
  in.bytes = prefix;
  int32_t code = 0;
  EXPECT_EQ(data.substr(0, data.size() / 2), Decompress(&in, false, &code, 100000));
  EXPECT_EQ(-3, code);
}

}  // namespace
