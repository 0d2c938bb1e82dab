/*
 * Gives shader keywords small numbers through one process-wide table, and converts between
 * space-separated keyword text and sets of those numbers. The table is built on first use with the
 * built-in keywords first; after that, looking up an unknown name registers it, so parsing text
 * can grow the table. Writing a set back goes through the stored names in byte order. The end of
 * the file manages the shared pass context, which pairs a keyword set with a property sheet and
 * has to be created explicitly before use. Neither global is guarded by a lock here.
 */
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <new>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

namespace {

using KeywordName = LabelledString<kMemShader>;
// Compares case-sensitively. The mixed overloads, with is_transparent, let find take a string_view
// directly, so a lookup builds no KeywordName.
struct BytewiseLess {
  bool operator()(const KeywordName& a, const KeywordName& b) const { return a.view() < b.view(); }
  bool operator()(const KeywordName& a, std::string_view b) const { return a.view() < b; }
  bool operator()(std::string_view a, const KeywordName& b) const { return a < b.view(); }
  using is_transparent = void;
};
using KeywordTable =
    std::map<KeywordName, int, BytewiseLess, LabelledStlAllocator<std::pair<const KeywordName, int>, kMemShader>>;

// Registered in this order when the table is created, which fixes their numbers.
constexpr const char* kBuiltinKeywords[] = {
#define ORVEX_BUILTIN_KEYWORD(id, name, index) name,
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderKeywords.inc"
};
static_assert(std::size(kBuiltinKeywords) == kBuiltinShaderKeywordCount);
// Each entry's number is its place in the list, as the table hands numbers out in order.
constexpr bool KeywordsInOrder() {
  // Evaluated at compile time: each list entry expands to one check, so the third entry must carry
  // index 2 or the build stops.
  int expected = 0;
#define ORVEX_BUILTIN_KEYWORD(id, name, index) \
  if (index != expected++) return false;
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderKeywords.inc"
  return true;
}
static_assert(KeywordsInOrder());

KeywordTable* gTable = nullptr;

KeywordTable& Table() {
  if (gTable == nullptr) CreateShaderKeywordTable();
  return *gTable;
}

// Pieces of a keyword text are looked up one at a time from scratch space; short texts (nearly all)
// stay on the stack.
constexpr size_t kStackScratch = 2000;

}  // namespace

void CreateShaderKeywordTable() {
  if (gTable != nullptr) return;
  // gTable is set before the loop because GetShaderKeywordIndex goes through Table(), which would
  // otherwise call back into this function without end.
  gTable = NewObjectWithLabel<KeywordTable>(kMemShader, __FILE__, __LINE__);
  for (const char* keyword : kBuiltinKeywords) GetShaderKeywordIndex(keyword);
}

// A later lookup builds a fresh table: built-in keywords get their old numbers again, but others
// are numbered by their new order of registration, so sets holding them must not be kept across
// this call.
void DestroyShaderKeywordTable() {
  DeleteObjectWithLabel(gTable, kMemShader);
  gTable = nullptr;
}

bool HasShaderKeywordTable() { return gTable != nullptr; }

int GetShaderKeywordIndex(std::string_view name) {
  KeywordTable& table = Table();
  if (auto found = table.find(name); found != table.end()) return found->second;
  const int count = static_cast<int>(table.size());
  // Entries are never erased singly, so the size is the next free number: with 5 names, 0 to 4 are
  // taken and the new one gets 5.
  if (count < kMaxShaderKeywords) {
    table.emplace(KeywordName(name), count);
    return count;
  }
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

// Scans the whole table, since it is keyed by name and not by number. The pointer belongs to the
// table entry and lasts until the table is destroyed; an unassigned number gives an empty string.
const char* GetShaderKeywordName(int index) {
  for (const auto& entry : Table())
    if (entry.second == index) return entry.first.c_str();
  return "";
}

void SetShaderKeywordsFromString(std::string_view text, ShaderKeywordSet& set) {
  set.Reset();
  char stackScratch[kStackScratch];
  TempString heapScratch;
  char* scratch = stackScratch;
  // The longest piece is the whole text plus its NUL, so one buffer of this size serves every
  // piece. Texts up to 1984 bytes stay on the stack.
  if (text.size() + 16 > kStackScratch) {
    heapScratch.resize(text.size() + 16);
    scratch = heapScratch.data();
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    // Skips the empty pieces that leading or repeated spaces produce: in "A  B" the pieces start
    // at 0, 2 and 3, and the one at 2 has no length.
    if (end > start) {
      const size_t length = end - start;
      std::memcpy(scratch, text.data() + start, length);
      scratch[length] = '\0';
      set.Enable(GetShaderKeywordIndex(std::string_view(scratch, length)));
    }
    start = end + 1;
  }
}

void GetShaderKeywordNames(const ShaderKeywordSet& set, dynamic_array<EngineString>& names) {
  names.clear();
  names.reserve(static_cast<size_t>(set.Count()));
  // The table's own names, whole: a stored name holding a NUL would lose its tail as a C string, and the
  // list written from the set would then name another keyword.
  for (const auto& entry : Table())
    if (set.IsEnabled(entry.second)) names.emplace_back(entry.first.view());
  // Ordering by bytes and not by number makes the result independent of the order in which
  // keywords were registered.
  std::sort(names.begin(), names.end(),
            [](const EngineString& a, const EngineString& b) { return a.view() < b.view(); });
}

void ShaderKeywordSetToString(const ShaderKeywordSet& set, EngineString& text) {
  dynamic_array<EngineString> names(kMemTempAlloc);
  GetShaderKeywordNames(set, names);
  // One space goes between neighbours, so "A" and "BC" need 1 + 3 = 4 bytes. The empty case is
  // separate because 0 - 1 would wrap to a huge size.
  size_t length = names.empty() ? 0 : names.size() - 1;
  for (const EngineString& name : names) length += name.size();
  text.clear();
  text.reserve(length);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i != 0) text += " ";
    text += names[i].view();
  }
}

ShaderPassContext* g_SharedPassContext = nullptr;

ShaderPassContext::ShaderPassContext()
    : properties(NewObjectWithLabel<ShaderPropertySheet>(kMemShader, __FILE__, __LINE__, kMemShader)) {}

// Gives up the context's hold on the sheet its constructor created.
ShaderPassContext::~ShaderPassContext() { ThreadSharedObject::Release(properties, kMemShader); }

// Dereferences the global directly, so CreateSharedPassContext must have run and
// DestroySharedPassContext must not.
ShaderPassContext& GetDefaultPassContext() { return *g_SharedPassContext; }

void CopyShaderPassContext(ShaderPassContext& destination, const ShaderPassContext& source) {
  destination.reserved = source.reserved;
  destination.keywords = source.keywords;
  // Copies into the destination's own sheet; assigning the pointer instead would leave both
  // destructors releasing the same one.
  destination.properties->CopyFrom(*source.properties);
}

// Repeated calls keep the existing context. The memory is requested with 16-byte alignment and the
// object constructed in place, under the same label that DestroySharedPassContext passes when
// deleting it.
void CreateSharedPassContext() {
  if (g_SharedPassContext != nullptr) return;
  void* memory = NewWithLabel(sizeof(ShaderPassContext), kMemShader, 16, __FILE__, __LINE__);
  g_SharedPassContext = new (memory) ShaderPassContext();
}

void DestroySharedPassContext() {
  DeleteObjectWithLabel(g_SharedPassContext, kMemShader);
  g_SharedPassContext = nullptr;
}
