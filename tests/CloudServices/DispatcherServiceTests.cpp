// The dispatcher's batches posted to the tests' own service on 127.0.0.1: bodies and headers checked by
// an independent Python model, retries after scripted failures, archived blocks sent after a restart,
// expired blocks dropped and counted, and service files with ETags.
#include <gtest/gtest.h>

#include <filesystem>

#include "CloudTestSupport.h"

namespace cloud_test {
namespace {

class CloudDispatcherTest : public CloudHandlerTest {
 protected:
  CloudServiceConfig Config(int32_t maxEventsPerRequest) {
    CloudServiceConfig config;
    config.maxEventsPerRequest = maxEventsPerRequest;
    config.eventUrl = m_Server->URL("/events");
    config.retryIntervals = {1};
    return config;
  }
  static void Queue(CloudServiceHandler& handler, const std::string& text, uint32_t flags = 0) {
    CloudEvent* event = CloudEvent::Create(text, flags);
    ASSERT_TRUE(handler.QueueEvent(event));
    event->Release();
  }
  static std::string Events(const std::vector<std::string>& events) {
    std::string out = "[";
    for (size_t i = 0; i < events.size(); ++i) out += (i ? "," : "") + JsonString(events[i]);
    return out + "]";
  }
  bool PumpUntilPosts(size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (CountPosts(m_Log) < count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::yield();
    }
    return true;
  }
  static bool ArchiveEmpty(const CloudServiceHandler& handler) {
    return std::filesystem::is_empty(handler.GetArchiveFolder());
  }
};

TEST_F(CloudDispatcherTest, ABlockGoesOutInRequestsOfAtMostTheLimitAndItsFolderGoes) {
  struct Case {
    int32_t maxEventsPerRequest;
    int events;
    size_t requests;
  };
  for (const Case c : {Case{2, 5, 3}, Case{0, 4, 1}, Case{1, 2, 2}}) {
    StartServer();
    CloudServiceHandler& handler = NewHandler(("p" + std::to_string(c.maxEventsPerRequest)).c_str());
    ASSERT_TRUE(handler.StartEventHandler("{\"session\":\"s1\"}", 1000, 1000));
    ASSERT_TRUE(handler.StartEventDispatcher(Config(c.maxEventsPerRequest), WWWRestHeaderMap{}));
    std::vector<std::string> events;
    for (int i = 0; i < c.events; ++i) {
      events.push_back("{\"type\":\"custom\",\"n\":" + std::to_string(i) + "}");
      Queue(handler, events.back(), i + 1 == c.events ? uint32_t(kCloudFlushBlock) : 0u);
    }
    ASSERT_TRUE(PumpUntil(handler, [&] { return CountPosts(m_Log) >= c.requests && ArchiveEmpty(handler); }));
    EXPECT_EQ(Check("{\"header\":\"{\\\"session\\\":\\\"s1\\\"}\",\"maxEventsPerRequest\":" +
                    std::to_string(c.maxEventsPerRequest) + ",\"blocks\":[" + Events(events) + "]}"),
              "ok\n")
        << c.maxEventsPerRequest;
    ASSERT_TRUE(handler.Uninitialize());
    m_Server.reset();
    std::filesystem::remove(m_Log);
  }
}

// A 500 and a dropped connection are sent again with the same body and a growing retry count.
TEST_F(CloudDispatcherTest, FailedPostsAreSentAgainAfterTheWait) {
  StartServer("500,drop,200");
  CloudServiceHandler& handler = NewHandler();
  ASSERT_TRUE(handler.StartEventHandler("{\"s\":2}", 1000, 1000));
  ASSERT_TRUE(handler.StartEventDispatcher(Config(0), WWWRestHeaderMap{}));
  Queue(handler, "{\"a\":1}");
  Queue(handler, "{\"b\":2}", kCloudFlushBlock);
  ASSERT_TRUE(PumpUntil(handler, [&] { return CountPosts(m_Log) >= 3 && ArchiveEmpty(handler); }));
  EXPECT_EQ(Check("{\"header\":\"{\\\"s\\\":2}\",\"maxEventsPerRequest\":0,\"blocks\":[" +
                  Events({"{\"a\":1}", "{\"b\":2}"}) + "],\"retries\":[3]}"),
            "ok\n");
  EXPECT_EQ(handler.GetDispatcher().GetRetryIndex(), 0u);
}

// A request the service holds for a while is waited for, never sent a second time meanwhile.
TEST_F(CloudDispatcherTest, AStalledServiceGetsTheBodyOnce) {
  StartServer("stall");
  CloudServiceHandler& handler = NewHandler();
  ASSERT_TRUE(handler.StartEventHandler("{\"s\":3}", 1000, 1000));
  ASSERT_TRUE(handler.StartEventDispatcher(Config(0), WWWRestHeaderMap{}));
  Queue(handler, "{\"slow\":1}", kCloudFlushBlock);
  ASSERT_TRUE(PumpUntil(handler, [&] { return CountPosts(m_Log) >= 1 && ArchiveEmpty(handler); }));
  EXPECT_EQ(Check("{\"header\":\"{\\\"s\\\":3}\",\"maxEventsPerRequest\":0,\"blocks\":[" + Events({"{\"slow\":1}"}) +
                  "]}"),
            "ok\n");
}

// After the limit of requests in a row the next one waits out the pause and counts from 1 again.
TEST_F(CloudDispatcherTest, ARunOfRequestsPausesAfterItsLimit) {
  StartServer();
  CloudServiceHandler& handler = NewHandler();
  ASSERT_TRUE(handler.StartEventHandler("{\"s\":4}", 1000, 1000));
  CloudServiceConfig config = Config(1);
  config.maxContinuousRequests = 2;
  config.continuousRequestPauseSeconds = 1;
  ASSERT_TRUE(handler.StartEventDispatcher(config, WWWRestHeaderMap{}));
  const std::vector<std::string> events = {"{\"n\":0}", "{\"n\":1}", "{\"n\":2}", "{\"n\":3}"};
  for (size_t i = 0; i < events.size(); ++i) Queue(handler, events[i], i + 1 == events.size() ? uint32_t(kCloudFlushBlock) : 0u);
  ASSERT_TRUE(PumpUntil(handler, [&] { return CountPosts(m_Log) >= 2; }));
  // The third request is prepared at once but waits for the pause.
  ASSERT_TRUE(PumpUntil(handler, [&] { return handler.GetDispatcher().GetWaitSeconds() == 1; }));
  EXPECT_EQ(CountPosts(m_Log), 2u);
  ASSERT_TRUE(PumpUntil(handler, [&] { return CountPosts(m_Log) >= 4 && ArchiveEmpty(handler); }));
  EXPECT_EQ(Check("{\"header\":\"{\\\"s\\\":4}\",\"maxEventsPerRequest\":1,\"blocks\":[" + Events(events) +
                  "],\"continuous\":[1,2,1,2]}"),
            "ok\n");
}

TEST_F(CloudDispatcherTest, TheRetryWaitsFollowTheIntervalsAndTheResetGoesBackToTheFirst) {
  StartServer("500,500,500");
  CloudServiceHandler& handler = NewHandler();
  ASSERT_TRUE(handler.StartEventHandler("h", 1000, 1000));
  CloudServiceConfig config = Config(0);
  config.retryIntervals = {1, 30, 120};
  ASSERT_TRUE(handler.StartEventDispatcher(config, WWWRestHeaderMap{}));
  Queue(handler, "{}", kCloudFlushBlock);
  ASSERT_TRUE(PumpUntil(handler, [&] { return handler.GetDispatcher().GetWaitSeconds() == 30; }));
  handler.ResetNetworkRetryIndex();
  EXPECT_EQ(handler.GetDispatcher().GetWaitSeconds(), 1);
  EXPECT_EQ(handler.GetDispatcher().GetRetryIndex(), 0u);
  ASSERT_TRUE(PumpUntil(handler, [&] { return CountPosts(m_Log) >= 2; }));
  ASSERT_TRUE(PumpUntil(handler, [&] { return handler.GetDispatcher().GetWaitSeconds() == 30; }));
}

TEST_F(CloudDispatcherTest, ArchivedBlocksAreSentOnceAfterARestart) {
  StartServer();
  CloudServiceHandler& first = NewHandler("restart");
  ASSERT_TRUE(first.StartEventHandler("{\"run\":1}", 1000, 1000));
  Queue(first, "{\"kept\":1}");
  Queue(first, "{\"kept\":2}", kCloudFlushBlock);
  ASSERT_TRUE(PumpUntil(first, [&] { return first.GetProducer().GetPending() == 0; }));
  ASSERT_TRUE(first.Uninitialize());
  ASSERT_FALSE(ArchiveEmpty(first));
  EXPECT_EQ(CountPosts(m_Log), 0u);

  CloudServiceHandler& second = NewHandler("restart");
  ASSERT_TRUE(second.StartEventDispatcher(Config(0), WWWRestHeaderMap{}));
  ASSERT_TRUE(PumpUntil(second, [&] { return CountPosts(m_Log) >= 1 && ArchiveEmpty(second); }));
  ASSERT_TRUE(second.Uninitialize());
  CloudServiceHandler& third = NewHandler("restart");
  ASSERT_TRUE(third.StartEventDispatcher(Config(0), WWWRestHeaderMap{}));
  ASSERT_TRUE(PumpUntil(third, [&] { return third.GetDispatcher().IsIdle(); }));
  for (int i = 0; i < 100; ++i) third.Update();
  EXPECT_EQ(Check("{\"header\":\"{\\\"run\\\":1}\",\"maxEventsPerRequest\":0,\"blocks\":[" +
                  Events({"{\"kept\":1}", "{\"kept\":2}"}) + "]}"),
            "ok\n");
}

TEST_F(CloudDispatcherTest, AnExpiredBlockIsDroppedAndCountedInTheNextRequestOnly) {
  StartServer();
  CloudServiceHandler& first = NewHandler("old");
  ASSERT_TRUE(first.StartEventHandler("{\"old\":1}", 1000, 1000));
  Queue(first, "{\"stale\":1}", kCloudFlushBlock);
  ASSERT_TRUE(PumpUntil(first, [&] { return first.GetProducer().GetPending() == 0; }));
  ASSERT_TRUE(first.Uninitialize());
  for (const auto& entry : std::filesystem::directory_iterator(first.GetArchiveFolder())) {
    const time_t old = time(nullptr) - 1000;
    utimbuf times{old, old};
    ASSERT_EQ(utime(entry.path().c_str(), &times), 0);
  }
  CloudServiceHandler& second = NewHandler("old");
  CloudServiceConfig config = Config(0);
  config.archiveMaxAgeSeconds = 100;
  ASSERT_TRUE(second.StartEventHandler("{\"new\":1}", 1000, 1000));
  ASSERT_TRUE(second.StartEventDispatcher(config, WWWRestHeaderMap{}));
  ASSERT_TRUE(PumpUntil(second, [&] { return ArchiveEmpty(second) && second.GetDispatcher().IsIdle(); }));
  Queue(second, "{\"fresh\":1}", kCloudFlushBlock);
  ASSERT_TRUE(PumpUntil(second, [&] { return CountPosts(m_Log) >= 1 && ArchiveEmpty(second); }));
  Queue(second, "{\"fresh\":2}", kCloudFlushBlock);
  ASSERT_TRUE(PumpUntil(second, [&] { return CountPosts(m_Log) >= 2 && ArchiveEmpty(second); }));
  EXPECT_EQ(Check("{\"header\":\"{\\\"new\\\":1}\",\"maxEventsPerRequest\":0,\"blocks\":[" + Events({"{\"fresh\":1}"}) +
                  "," + Events({"{\"fresh\":2}"}) + "],\"expired\":[1,0]}"),
            "ok\n");
}

// A second request releases the first one in progress: only the second's outcome is delivered.
TEST_F(CloudDispatcherTest, ASecondSendReleasesTheFirstRequest) {
  StartServer("stall,201");
  struct Counting : IRestDownloaderListener {
    void OnDownloaderDone(RestDownloader& downloader) override {
      ++done;
      failed = downloader.HasFailed();
    }
    int done = 0;
    bool failed = true;
  } listener;
  RestDownloader receiver;
  receiver.SetListener(&listener);
  WWWRestClient client;
  client.SetDownloader(&receiver);
  client.SetUrl(m_Server->URL("/events"));
  const std::string first = "{\"first\":1}", second = "{\"second\":2}";
  client.SetBody(first.data(), uint32_t(first.size()));
  ASSERT_TRUE(client.Post());
  ASSERT_TRUE(PumpUntilPosts(1));
  client.SetBody(second.data(), uint32_t(second.size()));
  ASSERT_TRUE(client.Post());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (listener.done == 0 && std::chrono::steady_clock::now() < end) {
    client.Poll();
    std::this_thread::yield();
  }
  EXPECT_EQ(listener.done, 1);
  EXPECT_FALSE(listener.failed);
  EXPECT_EQ(client.GetStatusCode(), 201);
}

class RecordingDownloads : public CloudServiceListener {
 public:
  void OnFileDownloaded(const std::string& fileName, const std::string& etag, bool changed, int32_t status) override {
    downloads.push_back({fileName, etag, changed, status});
  }
  void OnFileRestored(const std::string&, const std::string&, bool) override {}
  struct Download {
    std::string fileName, etag;
    bool changed;
    int32_t status;
  };
  std::vector<Download> downloads;
};

TEST_F(CloudDispatcherTest, ServerFilesAreSavedWithTheirETagAndAnUnchangedOneIsKept) {
  StartServer();
  CloudServiceHandler& handler = NewHandler();
  RecordingDownloads listener;
  handler.SetListener(&listener);
  ASSERT_TRUE(handler.SaveFileFromServer("config.json", m_Server->URL("/file/a"), WWWRestHeaderMap{}));
  ASSERT_TRUE(handler.SaveFileFromServer("config.json", m_Server->URL("/file/b"),
                                         WWWRestHeaderMap{{"If-None-Match", "\"v1\""}}));
  ASSERT_TRUE(PumpUntil(handler, [&] { return listener.downloads.size() == 2; }));
  handler.SetListener(nullptr);
  EXPECT_EQ(listener.downloads[0].status, 200);
  EXPECT_EQ(listener.downloads[0].etag, "\"v1\"");
  EXPECT_TRUE(listener.downloads[0].changed);
  EXPECT_EQ(listener.downloads[1].status, 304);
  EXPECT_EQ(listener.downloads[1].etag, "\"v1\"");
  EXPECT_FALSE(listener.downloads[1].changed);
  // The 304 leaves the first answer in place.
  EXPECT_EQ(ReadFile(handler.GetServiceFolder() + "/config.json"), "content of a");
}

}  // namespace
}  // namespace cloud_test
