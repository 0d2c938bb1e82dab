// A 10 MB loopback download through the engine's web request against libcurl's easy interface alone,
// from the same local server in the same run. The request's buffer is reserved once for the announced
// length (the counter "reservations").
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>
#include <vector>

#include "../Common/RatioReporter.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/iOS/Web/iPhoneWWW.h"
#include "Web/WebServer.h"

namespace {

// 10 * 1024 * 1024 is 10,485,760 bytes; the same constant forms the requested path and the size
// both benchmarks check.
constexpr size_t kBytes = 10 * 1024 * 1024;
// Points at a local of main, so it is valid only while the benchmarks run there.
web_test::WebServer* gServer = nullptr;

std::string URL() { return gServer->URL("/len/" + std::to_string(kBytes)); }

void BM_WWWDownload(benchmark::State& state) {
  const std::string url = URL();
  uint32_t reservations = 0;
  for (auto _ : state) {
    WWW* www = WWW::Create(url.c_str(), nullptr, 0, {});
    www->BlockUntilDone();
    // The error does not leave the body, so the request is still released below.
    if (www->GetSize() != kBytes) state.SkipWithError("short download");
    // Read before Release gives the request up; the counter reports the last iteration's value.
    reservations = static_cast<iPhoneWWW*>(www)->GetBufferReservations();
    www->Release();
  }
  state.counters["reservations"] = reservations;
  state.SetItemsProcessed(state.iterations());
}
// Wall time, because a download is mostly waiting that this thread's CPU time would miss;
// items_per_second, and so the ratio, follows it.
BENCHMARK(BM_WWWDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl aborts a transfer when its write callback returns a count other than the one it was
// handed.
size_t Append(char* data, size_t size, size_t count, void* user) {
  auto& buffer = *static_cast<std::vector<char>*>(user);
  buffer.insert(buffer.end(), data, data + size * count);
  return size * count;
}

void BM_CurlEasyDownload(benchmark::State& state) {
  const std::string url = URL();
  for (auto _ : state) {
    // Buffer and handle are new each time, so vector growth and connection set-up are part of the
    // peer's time.
    std::vector<char> buffer;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (buffer.size() != kBytes) state.SkipWithError("short download");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurlEasyDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Installs the platform's request as the one WWW::Create makes.
  RunStaticInitializers();
  web_test::WebServer server;
  gServer = &server;
  const int status = RunBenchmarksAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
    // The names must match the registered functions, or the lookup finds no runs and prints
    // nothing. Downloads of 12 ms against 10 ms give 1.20.
    PrintRatioSpreadLine(reporter, "10 MB download through WWW vs curl easy", "BM_WWWDownload", "BM_CurlEasyDownload");
    RecordAim(reporter, "10 MB loopback download through WWW vs libcurl's easy interface", "<= 1.2",
              "BM_WWWDownload", "BM_CurlEasyDownload", "libcurl easy");
  });
  gServer = nullptr;
  CleanupStaticInitializers();
  return status;
}
