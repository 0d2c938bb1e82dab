/*
 * Numbers shader keywords in a process-wide map and turns the numbers back into names. A new name
 * takes the table's size as its index, so names get 0, 1, 2 and so on until ClearShaderKeywords
 * starts the count again. Finding a name uses the map's order; finding an index walks the entries.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

using KeywordName = LabelledString<kMemShader>;
struct BytewiseLess {
  bool operator()(const KeywordName& a, const KeywordName& b) const { return a.view() < b.view(); }
};
using KeywordTable =
    std::map<KeywordName, int, BytewiseLess, LabelledStlAllocator<std::pair<const KeywordName, int>, kMemShader>>;

// Registration happens while shaders load, from one thread at a time (the shader system's rule); the
// table takes no lock.
KeywordTable& Table() {
  static KeywordTable* table = new KeywordTable();  // outlives every static that may still ask
  return *table;
}

}  // namespace

int GetShaderKeywordIndex(std::string_view name) {
  KeywordTable& table = Table();
  const KeywordName key(name);
  if (auto found = table.find(key); found != table.end()) return found->second;
  const int count = static_cast<int>(table.size());
  if (count < kMaxShaderKeywords) {
    table.emplace(key, count);
    return count;
  }
  // The name goes in with its length, since a string_view need not end in a null byte.
  EngineString message = FormatString(
      "Maximum number (%i) of shader keywords exceeded, keyword %.*s will be ignored.\nYou will have to delete some "
      "shaders or make them use less keywords.\nKeywords used in project now:",
      kMaxShaderKeywords, static_cast<int>(name.size()), name.data());
  for (const auto& entry : table) {
    message += " ";
    message += entry.first.view();
  }
  LogMessageOnce(message, kLogModeError, 0);
  return kMaxShaderKeywords - 1;
}

const char* GetShaderKeywordName(int index) {
  // The pointer returned leads into the table's own key, so it holds only until
  // ClearShaderKeywords.
  for (const auto& entry : Table())
    if (entry.second == index) return entry.first.c_str();
  return "";
}

void ClearShaderKeywords() { Table().clear(); }
