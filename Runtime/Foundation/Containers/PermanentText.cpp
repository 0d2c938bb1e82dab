#include "Runtime/Foundation/Containers/PermanentText.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "Runtime/Foundation/Threads/Mutex.h"

namespace {

// Static storage: nothing to free at shutdown, and the range test is two comparisons.
constexpr size_t kStorageSize = size_t{1} << 20;
alignas(8) char gStorage[kStorageSize];
size_t gUsed = 0;

struct Texts {
  Mutex mutex;
  std::unordered_map<std::string_view, const char*> byContent;
};
Texts& GetTexts() {
  static Texts texts;
  return texts;
}

}  // namespace

const char* PermanentText(const char* text) {
  if (text == nullptr || IsPermanentText(text)) return text;
  Texts& texts = GetTexts();
  Mutex::AutoLock lock(texts.mutex);
  const std::string_view content(text);
  if (auto found = texts.byContent.find(content); found != texts.byContent.end()) return found->second;
  if (content.size() + 1 > kStorageSize - gUsed) return text;
  char* copy = gStorage + gUsed;
  std::memcpy(copy, text, content.size() + 1);
  gUsed += content.size() + 1;
  texts.byContent.emplace(std::string_view(copy, content.size()), copy);
  return copy;
}

bool IsPermanentText(const void* address) {
  const char* at = static_cast<const char*>(address);
  return at >= gStorage && at < gStorage + kStorageSize;
}
