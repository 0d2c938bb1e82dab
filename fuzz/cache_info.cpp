// The asset cache's "__info" texts as a previous run (or anyone who can write the cache folder) left
// them: an item's (marker, time stamp, line count, lines) and the cache folder's (expiry, check, oldest
// time). Any bytes are taken without harm; the lines handed back are never more than the count names nor
// than the text holds, none empty or spanning a line feed, and what was read writes back to the same.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  int32_t stamp = 0;
  std::vector<EngineString> lines;
  const bool complete = ParseCacheInfo(text, &stamp, &lines);
  FUZZ_CHECK(lines.size() <= size / 2 + 1);
  for (const EngineString& line : lines) {
    FUZZ_CHECK(!line.empty());
    FUZZ_CHECK(std::string_view(line.c_str(), line.size()).find('\n') == std::string_view::npos);
  }
  // Without a lines request only the first three lines count.
  int32_t stampOnly = 0;
  const bool headed = ParseCacheInfo(text, &stampOnly, nullptr);
  FUZZ_CHECK(!complete || headed);
  FUZZ_CHECK(stampOnly == stamp);
  // (A list of no lines reads back incomplete: a written "__info" needs a fourth line.)
  if (complete && !lines.empty()) {
    std::string written = "-1\n" + std::to_string(stamp) + "\n" + std::to_string(lines.size()) + "\n";
    for (const EngineString& line : lines) written += std::string(line.c_str(), line.size()) + "\n";
    int32_t again = 0;
    std::vector<EngineString> reread;
    FUZZ_CHECK(ParseCacheInfo(written, &again, &reread));
    FUZZ_CHECK(again == stamp);
    FUZZ_CHECK(reread == lines);
  }

  int64_t expiry = -5;
  const bool checked = ParseCacheRootInfo(text, &expiry);
  FUZZ_CHECK(size == 0 ? expiry == -5 && !checked : expiry >= INT32_MIN && expiry <= INT32_MAX);
  return 0;
}
