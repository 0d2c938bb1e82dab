// The producer's blocks on the handler's worker thread, events queued from the main thread, and the
// handler's folders and service files.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <set>

#include "CloudTestSupport.h"

namespace cloud_test {
namespace {

// Drives a DataProducer, and later a whole CloudServiceHandler, from the test's thread while a
// worker thread does the queued work. Results are read from two places: what the listener recorded
// and what lies in the archive folder. The order matters: queue, wait until nothing is pending,
// then look, because the listener's vectors are filled on the worker and many checks read them
// without the lock. BlockFolders sorts the names, since a directory is listed in no fixed order,
// and returns an empty list for a missing archive.
std::vector<std::string> BlockFolders(const std::string& archive) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(archive)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(archive)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Records what the producer hands over; holds the blocks when asked, as a busy dispatcher does.
class RecordingListener : public IDataProducerListener {
 public:
  void OnDataBlockStarted(DataBlock& block) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    started.push_back(block.folderName);
  }
  void OnDataBlockReady(DataBlock& block) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    ready.push_back(block.events.size());
    // A held block is not free for new events, so holding them all leaves the producer with none
    // to fill.
    if (hold) block.held = true;
  }
  // Takes the lock so that a test can poll while the worker is still adding. Direct reads of the
  // vector belong after Drain.
  size_t ReadyCount() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return ready.size();
  }
  bool hold = false;
  std::vector<std::string> started;
  std::vector<size_t> ready;

 private:
  std::mutex m_Mutex;
};

class CloudProducerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    ASSERT_TRUE(m_Scheduler.Start());
    ASSERT_TRUE(m_Producer.Initialize(m_Folder.Path(), &m_Scheduler));
    m_Producer.SetListener(&m_Listener);
  }
  // The producer is shut down while its scheduler still runs, and the blocks are emptied last,
  // after the scheduler has stopped. This includes blocks the listener left held.
  void TearDown() override {
    m_Producer.Uninitialize();
    m_Scheduler.Stop();
    for (int i = 0; i < DataProducer::kBlockCount; ++i) m_Producer.GetBlock(i).Reset();
  }
  // Releases the test's own reference whether or not the event was taken, so a queued event lives
  // on the producer's reference alone.
  bool Queue(const std::string& text, uint32_t flags = 0) {
    CloudEvent* event = CloudEvent::Create(text, flags);
    const bool queued = m_Producer.QueueEvent(event);
    event->Release();
    return queued;
  }
  // Spins until the worker has dealt with what was queued. It has no time limit, so a count that
  // never returns to zero hangs the test.
  void Drain() {
    while (m_Producer.GetPending() != 0) std::this_thread::yield();
  }
  TemporaryFolder m_Folder{"orvex_cloud_producer_"};
  CloudJobScheduler m_Scheduler;
  DataProducer m_Producer;
  RecordingListener m_Listener;
};

TEST_F(CloudProducerTest, EventsAreRefusedUntilStartedAndAStartedProducerRefusesASecondStartQuietly) {
  EXPECT_FALSE(Queue("{}"));
  EXPECT_FALSE(m_Producer.Pause(false));
  EXPECT_FALSE(m_Producer.Stop());
  EXPECT_TRUE(m_Producer.Start("h", 10, 100));
  // A second start reports success but is not applied, whereas a second Initialize below returns
  // false.
  EXPECT_TRUE(m_Producer.Start("other", 1, 1));
  EXPECT_TRUE(Queue("{}"));
  EXPECT_FALSE(m_Producer.Initialize(m_Folder.Path(), &m_Scheduler));
}

// 0 and 1 both finish the block after every event; a negative count never finishes by count.
TEST_F(CloudProducerTest, TheEventCountFinishesBlocksAsUnsignedNumbers) {
  struct Case {
    int32_t maxEvents;
    size_t expectedReady;
  };
  // With a limit of 2, three events finish one block and leave the third event in an open one. As
  // an unsigned number -1 is 4294967295, which three events never reach.
  for (const Case c : {Case{0, 3}, Case{1, 3}, Case{2, 1}, Case{-1, 0}}) {
    m_Listener.ready.clear();
    ASSERT_TRUE(m_Producer.Start("h", c.maxEvents, 1000));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Queue("{\"i\":" + std::to_string(i) + "}"));
    Drain();
    EXPECT_EQ(m_Listener.ReadyCount(), c.expectedReady) << c.maxEvents;
    // Stop closes a block still open, and the Drain after it keeps the worker away from the list
    // that the next round clears.
    ASSERT_TRUE(m_Producer.Stop());
    Drain();
  }
}

TEST_F(CloudProducerTest, PersistWritesAndStartsTheBlockOnceAndFlushFinishesIt) {
  ASSERT_TRUE(m_Producer.Start("{\"s\":1}", 100, 1000));
  ASSERT_TRUE(Queue("{\"a\":1}", kCloudPersistBlock));
  // The second persist rewrites the same folder with both events, and the start is not announced
  // again.
  ASSERT_TRUE(Queue("{\"b\":2}", kCloudPersistBlock));
  Drain();
  ASSERT_EQ(m_Listener.started.size(), 1u);
  const std::string folder = m_Folder / m_Listener.started[0];
  EXPECT_EQ(ReadFile(folder + "/e"), "(2){\"a\":1}\n(2){\"b\":2}\n");
  EXPECT_EQ(ReadFile(folder + "/s"), "{\"s\":1}");
  // The two flags combine to 3, which is the prefix this event gets in the file.
  ASSERT_TRUE(Queue("{\"c\":3}", kCloudFlushBlock | kCloudPersistBlock));
  Drain();
  EXPECT_EQ(m_Listener.started.size(), 1u);
  ASSERT_EQ(m_Listener.ready, std::vector<size_t>{3});
  EXPECT_EQ(ReadFile(folder + "/e"), "(2){\"a\":1}\n(2){\"b\":2}\n(3){\"c\":3}\n");
}

// The producer's work keeps its order on the worker: a pause with flush queued after five events finishes
// the block of the fifth, after the two blocks the count finished, however the worker shares its turns.
TEST_F(CloudProducerTest, APauseFlushesTheBlockOfTheEventsQueuedBeforeIt) {
  ASSERT_TRUE(m_Producer.Start("h", 2, 1000));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}"));
  ASSERT_TRUE(m_Producer.Pause(true));
  // A flush that never comes ends in a failed comparison after 60 seconds instead of an endless
  // wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (m_Listener.ReadyCount() < 3 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  Drain();
  EXPECT_EQ(m_Listener.ready, (std::vector<size_t>{2, 2, 1}));
  EXPECT_EQ(m_Producer.GetCurrentIndex(), DataProducer::kNoBlock);
}

TEST_F(CloudProducerTest, WithFourBlocksHeldTheNextEventIsDropped) {
  m_Listener.hold = true;
  ASSERT_TRUE(m_Producer.Start("h", 1, 1000));
  // With one event per block, the first four events use up the blocks and the fifth finds none.
  // Queueing it still succeeds, as the drop happens later on the worker, and it must leave the
  // pending count or Drain would not end.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}"));
  Drain();
  EXPECT_EQ(m_Listener.ready.size(), 4u);
  EXPECT_EQ(m_Producer.GetCurrentIndex(), DataProducer::kNoBlock);
  EXPECT_EQ(BlockFolders(m_Folder.Path()).size(), 4u);
}

TEST_F(CloudProducerTest, BlocksStartedInOneSecondGetDistinctTimeIDs) {
  // Stops the clock so that the three blocks start in the same second. Their names share these ten
  // digits, and only the digits between them and the dot can tell the blocks apart.
  SetCloudWallClockForTests(1700000000);
  ASSERT_TRUE(m_Producer.Start("h", 1, 1000));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Queue("{}"));
  Drain();
  SetCloudWallClockForTests(-1);
  const std::vector<std::string> folders = BlockFolders(m_Folder.Path());
  ASSERT_EQ(folders.size(), 3u);
  std::set<std::string> ids;
  for (const std::string& name : folders) {
    EXPECT_EQ(name.compare(0, 10, "1700000000"), 0) << name;
    ids.insert(name.substr(0, name.find('.')));
  }
  EXPECT_EQ(ids.size(), 3u);
}

TEST_F(CloudProducerTest, StopWithNothingPendingFinishesTheBlockAtOnce) {
  ASSERT_TRUE(m_Producer.Start("h", 100, 1000));
  ASSERT_TRUE(Queue("{\"a\":1}"));
  Drain();
  // The event has no persist flag and the block is far from its limit of 100, so nothing has been
  // written yet.
  EXPECT_TRUE(BlockFolders(m_Folder.Path()).empty());
  ASSERT_TRUE(m_Producer.Stop());
  // There is no Drain after Stop, so the folder must already be there when Stop returns.
  ASSERT_EQ(BlockFolders(m_Folder.Path()).size(), 1u);
  EXPECT_EQ(ReadFile(m_Folder / BlockFolders(m_Folder.Path())[0] + "/e"), "{\"a\":1}\n");
  // Stopped: the listener is not told.
  EXPECT_TRUE(m_Listener.ready.empty());
}

TEST_F(CloudProducerTest, TheFlushTimerFinishesTheBlockAfterItsSeconds) {
  ASSERT_TRUE(m_Producer.Start("h", 100, 1));
  ASSERT_TRUE(Queue("{\"t\":1}"));
  Drain();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (m_Listener.ReadyCount() == 0 && std::chrono::steady_clock::now() < limit) {
    // The timer acts only when polled. One event out of 100 cannot finish the block by count, so
    // the one second given to Start is what ends it here.
    m_Producer.UpdateFlushTimer();
    std::this_thread::yield();
  }
  EXPECT_EQ(m_Listener.ReadyCount(), 1u);
}

using CloudServiceHandlerTest = CloudHandlerTest;

TEST_F(CloudServiceHandlerTest, EventsStillQueuedAtUninitializeAreWrittenBeforeTheWorkerExits) {
  CloudServiceHandler& handler = NewHandler();
  ASSERT_TRUE(handler.StartEventHandler("{\"s\":0}", 1000, 1000));
  std::string expected;
  // 200 events stay below the limit of 1000, so they land in one block. Comparing the whole file
  // then shows a lost event as well as a changed order.
  for (int i = 0; i < 200; ++i) {
    const std::string text = "{\"i\":" + std::to_string(i) + "}";
    CloudEvent* event = CloudEvent::Create(text, 0);
    ASSERT_TRUE(handler.QueueEvent(event));
    event->Release();
    expected += text + "\n";
  }
  const std::string archive = handler.GetArchiveFolder();
  ASSERT_TRUE(handler.Uninitialize());
  EXPECT_FALSE(handler.Uninitialize());
  const std::vector<std::string> folders = BlockFolders(archive);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(ReadFile(archive + "/" + folders[0] + "/e"), expected);
}

TEST_F(CloudServiceHandlerTest, TheFoldersFollowTheProjectAndAnOlderFolderIsMovedOnce) {
  // Lays out the older folder before the handler exists, because the move takes place when the
  // handler is set up.
  std::filesystem::create_directories(m_Folder / "Orvex/p1/Cloud/Analytics/ArchivedEvents/9.0000abcd");
  std::ofstream(m_Folder / "Orvex/p1/Cloud/Analytics/ArchivedEvents/9.0000abcd/e") << "{}\n";
  CloudServiceHandler& handler = NewHandler("p1");
  EXPECT_EQ(handler.GetServiceFolder(), m_Folder / "Orvex/p1/Analytics");
  EXPECT_EQ(handler.GetArchiveFolder(), m_Folder / "Orvex/p1/Analytics/ArchivedEvents");
  EXPECT_TRUE(Exists(m_Folder / "Orvex/p1/Analytics/ArchivedEvents/9.0000abcd/e"));
  EXPECT_FALSE(Exists(m_Folder / "Orvex/p1/Cloud/Analytics"));
  // With the archive in place nothing older is looked at.
  std::filesystem::create_directories(m_Folder / "Orvex/p1/Cloud/Analytics/Other");
  ASSERT_TRUE(handler.Uninitialize());
  ASSERT_TRUE(handler.Initialize("p1"));
  EXPECT_TRUE(Exists(m_Folder / "Orvex/p1/Cloud/Analytics/Other"));
}

TEST_F(CloudServiceHandlerTest, FilesAreSavedAndRestoredInTheServiceFolder) {
  // A handler that was never initialized has no service folder, so saving has to fail.
  CloudServiceHandler* uninitialized = CloudServiceHandler::Create();
  uninitialized->SetServiceType(kCloudAnalytics);
  EXPECT_FALSE(uninitialized->SaveFile("a.txt", std::string("x")));
  uninitialized->Release();

  CloudServiceHandler& handler = NewHandler();
  // The starting text shows whether a failed restore touched the caller's string.
  std::string text = "kept";
  EXPECT_FALSE(handler.RestoreFile("missing.txt", text));
  EXPECT_TRUE(handler.SaveFile("empty.txt", std::string()));
  EXPECT_TRUE(Exists(handler.GetServiceFolder() + "/empty.txt"));
  // An empty file exists on disk, yet restoring it counts as a failure, just like a missing one.
  EXPECT_FALSE(handler.RestoreFile("empty.txt", text));
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(handler.SaveFile("config.json", std::string("{\"v\":2}")));
  // The shorter second text must replace the first completely, with nothing of it left behind.
  EXPECT_TRUE(handler.SaveFile("config.json", std::string("{}")));
  ASSERT_TRUE(handler.RestoreFile("config.json", text));
  EXPECT_EQ(text, "{}");

  // Restored on the worker, told to the listener there.
  struct Restored : CloudServiceListener {
    void OnFileDownloaded(const std::string&, const std::string&, bool, int32_t) override {}
    void OnFileRestored(const std::string& name, const std::string& content, bool result) override {
      std::lock_guard<std::mutex> lock(mutex);
      got.push_back(name + "|" + content + "|" + (result ? "1" : "0"));
    }
    size_t Count() {
      std::lock_guard<std::mutex> lock(mutex);
      return got.size();
    }
    std::mutex mutex;
    std::vector<std::string> got;
  } listener;
  handler.SetListener(&listener);
  ASSERT_TRUE(handler.RestoreFileAsync("config.json"));
  ASSERT_TRUE(handler.RestoreFileAsync("missing.txt"));
  ASSERT_TRUE(PumpUntil(handler, [&] { return listener.Count() == 2; }));
  // The listener lives on this test's stack, so the handler must drop its pointer before the test
  // returns.
  handler.SetListener(nullptr);
  // The results arrive in the order of the requests, and a missing file is still reported, with
  // empty content and a false result.
  EXPECT_EQ(listener.got, (std::vector<std::string>{"config.json|{}|1", "missing.txt||0"}));
  // A count of 1 shows that neither finished restore still holds a reference to the handler.
  EXPECT_EQ(handler.GetRefCount(), 1);
}

}  // namespace
}  // namespace cloud_test
