// The player's command line as the headless host reads it: the input is split at NUL bytes into the
// argument vector after the program name. Whatever it holds, the parse ends with an error or with values
// inside their stated ranges, and the engine is handed a part of the line.
#include <cstdint>
#include <string>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Platform/Host/HeadlessHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartFoundationForFuzzing(), true);
  (void)started;
  std::vector<std::string> words(1, "orvex-player");
  words.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back().push_back(static_cast<char>(data[i]));
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  const HostArguments arguments = ParseHostArguments(static_cast<int>(argv.size()), argv.data());
  if (!arguments.error.empty()) return 0;
  FUZZ_CHECK(arguments.frames >= -1 && arguments.frames <= INT32_MAX);
  FUZZ_CHECK(arguments.config.screenWidth > 0 && arguments.config.screenWidth <= 16384);
  FUZZ_CHECK(arguments.config.screenHeight > 0 && arguments.config.screenHeight <= 16384);
  for (const HostScriptedEvent& event : arguments.config.events) {
    FUZZ_CHECK(event.frame >= 0 && event.frame <= INT32_MAX);
    // Test input reaches the engine only with a key code it can index and a position on some screen.
    if (event.event == HostEvent::kKeyDown || event.event == HostEvent::kKeyUp)
      FUZZ_CHECK(event.key >= 1 && event.key <= 569);
    if (event.event == HostEvent::kOpenURL) FUZZ_CHECK(!event.url.empty());
    if (event.event == HostEvent::kTouch) FUZZ_CHECK(event.x >= 0 && event.x <= 16384 && event.y >= 0 && event.y <= 16384);
  }
  // A screenshot path is one whole word of the line, never empty.
  if (!arguments.screenshotPath.empty()) {
    bool found = false;
    for (const std::string& word : words) found = found || word == arguments.screenshotPath.c_str();
    FUZZ_CHECK(found);
  }
  // What the engine is handed is the program path and then arguments of the line, in their order.
  FUZZ_CHECK(!arguments.engineArguments.empty() && arguments.engineArguments[0] == argv[0]);
  size_t next = 1;
  for (size_t i = 1; i < arguments.engineArguments.size(); ++i) {
    while (next < argv.size() && argv[next] != arguments.engineArguments[i]) ++next;
    FUZZ_CHECK(next < argv.size());
    ++next;
  }
  return 0;
}
