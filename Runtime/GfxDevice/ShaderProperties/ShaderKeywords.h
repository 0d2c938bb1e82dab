#pragma once
// Shader keywords: a process-wide table that gives every keyword name a bit number below 128, the
// 128-bit set those bits live in, and the pass context (the keywords and global property values in
// force when a pass is applied). The first 32 keywords are built in with fixed numbers; later ones are
// numbered in order of first use, so code never assumes a number above 31 and always asks the table.
// GPU program data, materials and the renderer all use the one table, so the bits mean the same
// everywhere. No lock: keywords and the global context are changed from one thread at a time.
#include <cstdint>
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class ShaderPropertySheet;

inline constexpr int kMaxShaderKeywords = 128;
inline constexpr int kBuiltinShaderKeywordCount = 32;

// The built-in keywords' fixed numbers, named from their table.
enum BuiltinShaderKeyword : int {
#define ORVEX_BUILTIN_KEYWORD(id, name, index) kShaderKeyword##id = index,
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderKeywords.inc"
};
static_assert(kShaderKeywordSpot == 0 && kShaderKeywordVertexLightOn == 24 &&
              kShaderKeywordETC1ExternalAlpha == kBuiltinShaderKeywordCount - 1);

struct ShaderKeywordSet {
  uint64_t words[2] = {0, 0};

  void Enable(int index) { words[index / 64] |= uint64_t{1} << (index % 64); }
  void Disable(int index) { words[index / 64] &= ~(uint64_t{1} << (index % 64)); }
  bool IsEnabled(int index) const { return (words[index / 64] >> (index % 64)) & 1; }
  int Count() const { return __builtin_popcountll(words[0]) + __builtin_popcountll(words[1]); }
  bool IsEmpty() const { return (words[0] | words[1]) == 0; }
  void Reset() { words[0] = words[1] = 0; }
  ShaderKeywordSet operator|(const ShaderKeywordSet& o) const { return {{words[0] | o.words[0], words[1] | o.words[1]}}; }
  ShaderKeywordSet operator&(const ShaderKeywordSet& o) const { return {{words[0] & o.words[0], words[1] & o.words[1]}}; }
  ShaderKeywordSet operator~() const { return {{~words[0], ~words[1]}}; }
  bool operator==(const ShaderKeywordSet&) const = default;
};

// Creates the table with the 32 built-in keywords ("SPOT" 0 ... "ETC1_EXTERNAL_ALPHA" 31); destroying
// frees every name. Run by the shader system's start-up and shut-down.
void CreateShaderKeywordTable();
void DestroyShaderKeywordTable();
bool HasShaderKeywordTable();

// The index of name, registering it when new. Once 128 names exist a new name is not registered: the
// limit is reported once per distinct text and 127 comes back. Names are compared byte by byte. A
// table not created yet is created first, so readers of stored data never find it missing.
int GetShaderKeywordIndex(std::string_view name);
// The name registered under index, or "" when none has it.
const char* GetShaderKeywordName(int index);

// The set named by a space-separated text (the stored form of a material's keywords); empty pieces are
// skipped and new names registered.
void SetShaderKeywordsFromString(std::string_view text, ShaderKeywordSet& set);
// The names of the set, sorted bytewise (upper-case letters before '_').
void GetShaderKeywordNames(const ShaderKeywordSet& set, dynamic_array<EngineString>& names);
// The sorted names joined by single spaces; "" for the empty set.
void ShaderKeywordSetToString(const ShaderKeywordSet& set, EngineString& text);

// The keywords and global property values in force for every pass the renderer applies.
struct ShaderPassContext {
  uint32_t reserved = 0;  // copied with the record; not read here
  ShaderKeywordSet keywords;
  ShaderPropertySheet* properties;  // owned; label Shader
  bool stencilEnabled = true;  // pass application sets a pass's stencil state only when true

  ShaderPassContext();
  ~ShaderPassContext();
  ShaderPassContext(const ShaderPassContext&) = delete;
  ShaderPassContext& operator=(const ShaderPassContext&) = delete;
};

// The one global context, created by the static initialisers (order -1) and freed by their clean-up;
// null outside that span.
extern ShaderPassContext* g_SharedPassContext;
ShaderPassContext& GetDefaultPassContext();
// Copies the word, the keyword set and the property values (replacement and depth passes keep one).
void CopyShaderPassContext(ShaderPassContext& destination, const ShaderPassContext& source);
void CreateSharedPassContext();
void DestroySharedPassContext();
