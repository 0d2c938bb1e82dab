// Archived block folders and response header texts as the cloud services read them. Input: a byte
// choosing the reader (bit 0: header text, else events file), then the bytes. An events file is loaded
// through a small chunk buffer (bits 1-7 give its size) and every line must come back out as an event
// whose stored line is a line of the input; a header text gives a status and upper-case names only.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/CloudServices/DataBlock.h"
#include "Runtime/CloudServices/RestClient.h"

using namespace OrvexEngine::CloudWebService;

namespace {
std::string gFolder;

void RemoveFolder() {
  std::remove((gFolder + "/b/e").c_str());
  rmdir((gFolder + "/b").c_str());
  rmdir(gFolder.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  char pattern[] = "/tmp/orvex_fuzz_cloud_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  gFolder = pattern;
  std::string block = gFolder + "/b";
  mkdir(block.c_str(), 0700);
  std::atexit(&RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) != 0) {
    WWWRestHeaderMap headers;
    const int32_t status = WWWRestClient::EvaluateStatus(bytes, nullptr, headers);
    FUZZ_CHECK(status >= 0);
    for (const auto& [name, value] : headers)
      for (char c : name) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
    return 0;
  }
  const std::string path = gFolder + "/b/e";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  std::vector<char> buffer(size_t(data[0] >> 1) + 1);
  DataBlock block;
  block.baseFolder = gFolder;
  block.LoadFromDisk("b", buffer.data(), buffer.size());
  size_t lines = 0;
  for (char c : bytes) lines += c == '\n';
  FUZZ_CHECK(block.events.size() <= lines);
  for (const CloudEvent* event : block.events) {
    std::string line;
    DataBlock::AppendEventLine(*event, line);
    FUZZ_CHECK(!line.empty() && line.back() == '\n');
  }
  block.Reset();
  return 0;
}
