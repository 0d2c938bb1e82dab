// The converter with its worker thread: the feeder only stores bytes while the worker converts them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Files/Archives/ArchiveConversionFixtures.h"
#include "Files/Archives/ArchiveFixtures.h"
#include "Runtime/Files/Archives/ArchiveConverter.h"

namespace {

using namespace archive_fixtures;

// Fails the run instead of letting a hung hand-over hold the suite until its time-out.
class Watchdog {
 public:
  explicit Watchdog(int seconds)
      : m_Thread([this, seconds] {
          for (int i = 0; i < seconds * 10 && !m_Done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (!m_Done) {
            std::fprintf(stderr, "conversion still running after %d s: the feeder and the worker wait for each other\n",
                         seconds);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    m_Done = true;
    m_Thread.join();
  }

 private:
  std::atomic<bool> m_Done{false};
  std::thread m_Thread;
};

TEST(ArchiveConverterWorker, FeedingInAnyPiecesGivesTheSameFileAsWithoutWorker) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  TemporaryFolder folder;
  const std::vector<Node> nodes = {{"level0", Compressible(600000, 21)}, {"level0.resS", Noise(20000, 22)}};
  ASSERT_TRUE(WriteCurrentArchive(folder / "current.orvex", nodes, kCompressionLz4, 131072));
  const ArchiveCase* legacy = WrittenArchives::Get().Find("web_legacy");
  ASSERT_NE(legacy, nullptr);
  Watchdog watchdog(120);
  struct Case {
    std::string input;
    CompressionType type;
  };
  for (const Case& c : {Case{legacy->file, kCompressionLz4}, Case{folder / "current.orvex", kCompressionLz4},
                        Case{folder / "current.orvex", kCompressionNone}}) {
    SCOPED_TRACE(testing::Message() << c.input << " to type " << c.type);
    const Conversion reference = Convert(c.input, folder / "reference.orvex", c.type, 1 << 24, false);
    ASSERT_TRUE(reference.finished);
    const std::string expected = ReadWholeFile(folder / "reference.orvex");
    for (size_t piece : {size_t{1}, size_t{777}, size_t{1} << 24}) {
      SCOPED_TRACE(piece);
      const Conversion result = Convert(c.input, folder / "worker.orvex", c.type, piece, true);
      ASSERT_TRUE(result.finished);
      EXPECT_EQ(result.crc, reference.crc);
      EXPECT_EQ(ReadWholeFile(folder / "worker.orvex"), expected);
      EXPECT_EQ(result.progressAfter, 1.0f);
    }
  }
}

TEST(ArchiveConverterWorker, BlockLargerThanTheIncomingWindowConvertsWhileDataKeepArriving) {
  TemporaryFolder folder;
  // One LZ4 block whose stored bytes are far more than the 7 x 64 KiB the feeder may run ahead: it is
  // decoded only once all of them are there.
  const std::vector<Node> nodes = {{"big", Compressible(3 << 20, 23)}};
  ASSERT_TRUE(WriteCurrentArchive(folder / "in.orvex", nodes, kCompressionLz4, 3 << 20));
  const uint64_t window = ArchiveStorageConverter::kIncomingWindowBlocks * ArchiveStorageConverter::kIncomingBlockSize;
  ASSERT_GT(ReadWholeFile(folder / "in.orvex").size(), 2 * window);
  const std::string bytes = ReadWholeFile(folder / "in.orvex");
  Watchdog watchdog(120);
  // Decoded and written again, or copied (the copy keeps the block's stored bytes until it decodes).
  for (const CompressionType type : {kCompressionNone, kCompressionLz4}) {
    SCOPED_TRACE(type);
    OutputListener listener(folder / "out.orvex", type);
    ArchiveStorageConverter converter(&listener, true);
    // As a download does: the header first, and the rest only once the worker holds the feeder back.
    const size_t headerPart = 200;
    ASSERT_EQ(converter.ProcessData(bytes.data(), headerPart), 0);
    while (converter.GetArchiveSize() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (size_t at = headerPart; at < bytes.size(); at += 4096)
      ASSERT_EQ(converter.ProcessData(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at)), 0);
    uint32_t crc = 0;
    ASSERT_TRUE(converter.Finish(&crc));
    EXPECT_EQ(crc, Crc(nodes[0].bytes)) << "decoded and written again, or copied and checked";
    EXPECT_EQ(ReadStream(folder / "out.orvex"), nodes[0].bytes);
  }
}

TEST(ArchiveConverterWorker, WorkerFailureReachesTheFeederWithoutHangingIt) {
  TemporaryFolder folder;
  ASSERT_TRUE(WriteCurrentArchive(folder / "in.orvex", {{"big", Noise(2 << 20, 24)}}, kCompressionLz4, 131072));
  const std::string bytes = ReadWholeFile(folder / "in.orvex");
  Watchdog watchdog(120);
  OutputListener listener(folder / "out.orvex", kCompressionLz4, false);
  ArchiveStorageConverter converter(&listener, true);
  int result = 0;
  for (size_t at = 0; at < bytes.size() && result >= 0; at += 4096)
    result = converter.ProcessData(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at));
  // The worker fails at the header; the feeder learns it at some later call, or at Finish.
  EXPECT_FALSE(converter.Finish(nullptr));
  EXPECT_EQ(converter.ProcessData(bytes.data(), 1), -1);
}

}  // namespace
