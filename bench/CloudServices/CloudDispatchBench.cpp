// Ten thousand events from QueueEvent to posted batches of 100 (the producer's blocks, the archive, the
// dispatcher's batches and headers, the engine's web requests), beside the same JSON texts built with
// plain string appends and posted with one libcurl request each, both to the same local service.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Files/Web/WWW.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Web/WebServer.h"

namespace {

using namespace OrvexEngine::CloudWebService;

constexpr int kEvents = 10000;
constexpr int kPerBatch = 100;
const char* const kHeader = "{\"appid\":\"bench\",\"sessionid\":42}";

std::string EventText(int i) { return "{\"type\":\"custom\",\"t\":" + std::to_string(i) + ",\"name\":\"level_done\"}"; }

struct Setup {
  Setup() {
    InitializeMainThreadMemory();
    RunStaticInitializers();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    char pattern[] = "/tmp/orvex_cloud_bench_XXXXXX";
    folder = mkdtemp(pattern);
    SetDocumentsPath(folder.c_str());
    server = std::make_unique<web_test::WebServer>(std::vector<std::string>{"--log", folder + "/posts.log"});
  }
  ~Setup() {
    server.reset();
    std::filesystem::remove_all(folder);
  }
  std::string folder;
  std::unique_ptr<web_test::WebServer> server;
};

Setup& GetSetup() {
  static Setup setup;
  return setup;
}

void BM_QueuedEventsToPostedBatches(benchmark::State& state) {
  Setup& setup = GetSetup();
  int run = 0;
  for (auto _ : state) {
    CloudServiceHandler* handler = CloudServiceHandler::Create();
    handler->SetServiceType(kCloudAnalytics);
    handler->Initialize("bench" + std::to_string(run++));
    handler->StartEventHandler(kHeader, kPerBatch, 1000);
    CloudServiceConfig config;
    config.maxEventsPerRequest = kPerBatch;
    config.maxContinuousRequests = 0;
    config.eventUrl = setup.server->URL("/events");
    handler->StartEventDispatcher(config, WWWRestHeaderMap{});
    for (int i = 0; i < kEvents; ++i) {
      CloudEvent* event = CloudEvent::Create(EventText(i), 0);
      handler->QueueEvent(event);
      event->Release();
    }
    const std::string archive = handler->GetArchiveFolder();
    // Done when every event was taken, every block sent and its folder deleted.
    while (handler->GetProducer().GetPending() != 0 || !handler->GetDispatcher().IsIdle() ||
           !std::filesystem::is_empty(archive)) {
      handler->Update();
      std::this_thread::yield();
    }
    handler->Release();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_QueuedEventsToPostedBatches)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_PlainBatchesWithOneCurlPostEach(benchmark::State& state) {
  Setup& setup = GetSetup();
  const std::string url = setup.server->URL("/events");
  for (auto _ : state) {
    for (int batch = 0; batch < kEvents / kPerBatch; ++batch) {
      std::string body = "{\"header\":";
      body += kHeader;
      body += ",\"events\":[";
      for (int i = 0; i < kPerBatch; ++i) {
        if (i != 0) body += ',';
        body += EventText(batch * kPerBatch + i);
      }
      body += "]}";
      CURL* curl = curl_easy_init();
      curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
      headers = curl_slist_append(headers, ("event_count: " + std::to_string(kPerBatch)).c_str());
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
      curl_easy_perform(curl);
      curl_slist_free_all(headers);
      curl_easy_cleanup(curl);
    }
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PlainBatchesWithOneCurlPostEach)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

bool WriteWholeFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  return ::close(fd) == 0 && written;
}

// Only what the dispatcher's contract forces on top of the plain peer, in its quickest form: each block
// lands in its own folder ("e" with one line per event, "s" with the header) before it is sent, and that
// folder is gone (two unlinks and a rmdir) before the next block is taken. The posts are the peer's.
void BM_PlainBatchesWithBlockFoldersWrittenAndDeleted(benchmark::State& state) {
  Setup& setup = GetSetup();
  const std::string url = setup.server->URL("/events");
  const std::string archive = setup.folder + "/plain_archive";
  if (::mkdir(archive.c_str(), 0755) != 0) {
    state.SkipWithError("cannot create the plain archive folder");
    return;
  }
  for (auto _ : state) {
    for (int batch = 0; batch < kEvents / kPerBatch; ++batch) {
      const std::string folder = archive + "/" + std::to_string(batch);
      const std::string eventsPath = folder + "/e";
      const std::string sessionPath = folder + "/s";
      std::string lines;
      std::string body = "{\"header\":";
      body += kHeader;
      body += ",\"events\":[";
      for (int i = 0; i < kPerBatch; ++i) {
        const std::string text = EventText(batch * kPerBatch + i);
        lines += text;
        lines += '\n';
        if (i != 0) body += ',';
        body += text;
      }
      body += "]}";
      if (::mkdir(folder.c_str(), 0755) != 0 || !WriteWholeFile(eventsPath, lines) ||
          !WriteWholeFile(sessionPath, kHeader)) {
        state.SkipWithError("cannot write a block folder");
        return;
      }
      CURL* curl = curl_easy_init();
      curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
      headers = curl_slist_append(headers, ("event_count: " + std::to_string(kPerBatch)).c_str());
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
      curl_easy_perform(curl);
      curl_slist_free_all(headers);
      curl_easy_cleanup(curl);
      if (::unlink(eventsPath.c_str()) != 0 || ::unlink(sessionPath.c_str()) != 0 || ::rmdir(folder.c_str()) != 0) {
        state.SkipWithError("cannot delete a block folder");
        return;
      }
    }
  }
  ::rmdir(archive.c_str());
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PlainBatchesWithBlockFoldersWrittenAndDeleted)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

// The same bodies through the engine's web request alone (no blocks, archive or dispatcher): how much of
// the road's cost is the request itself.
void BM_SameBodiesThroughTheEngineWebRequest(benchmark::State& state) {
  Setup& setup = GetSetup();
  const std::string url = setup.server->URL("/events");
  for (auto _ : state) {
    for (int batch = 0; batch < kEvents / kPerBatch; ++batch) {
      std::string body = "{\"header\":";
      body += kHeader;
      body += ",\"events\":[";
      for (int i = 0; i < kPerBatch; ++i) {
        if (i != 0) body += ',';
        body += EventText(batch * kPerBatch + i);
      }
      body += "]}";
      WWW* request = WWW::Create(url.c_str(), body.data(), int32_t(body.size()),
                                 WWWHeaders{{"Content-Type", "application/json"}});
      // Waits on the transfer's own completion rather than spinning beside it.
      request->BlockUntilDone();
      request->Release();
    }
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_SameBodiesThroughTheEngineWebRequest)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
