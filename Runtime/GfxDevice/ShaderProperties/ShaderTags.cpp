/*
 * Interns tag strings in one process-wide map from text to integer ID. Creation fills the map with
 * the built-in tags, later lookups add an unknown string under the next number, and destruction
 * drops the map. All functions share one table pointer, which is null outside that span.
 */
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"

#include <cassert>
#include <map>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"

namespace {

using TagText = LabelledString<kMemShader>;
// Comparing directly with a string_view lets find search the map without first building a TagText.
struct CaseInsensitiveLess {
  bool operator()(const TagText& a, std::string_view b) const { return CompareCaseInsensitive(a.view(), b) < 0; }
  bool operator()(std::string_view a, const TagText& b) const { return CompareCaseInsensitive(a, b.view()) < 0; }
  bool operator()(const TagText& a, const TagText& b) const { return CompareCaseInsensitive(a.view(), b.view()) < 0; }
  using is_transparent = void;
};
using TagTable =
    std::map<TagText, int32_t, CaseInsensitiveLess, LabelledStlAllocator<std::pair<const TagText, int32_t>, kMemShader>>;

TagTable* gTags = nullptr;

// Registered in this order at start-up, so their IDs are the enum's.
constexpr const char* kBuiltinTags[kBuiltinShaderTagCount] = {
    "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM",
    "true", "QUEUE", "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT"};

}  // namespace

int32_t GetShaderTagID(std::string_view text) {
  assert(gTags != nullptr && "shader tags are asked for between shader-system start-up and shut-down");
  if (auto found = gTags->find(text); found != gTags->end()) return found->second;
  // The size is read before the insertion, so the first string after the twelve built-ins gets 12.
  const int32_t id = static_cast<int32_t>(gTags->size());
  gTags->emplace(TagText(text), id);
  return id;
}

// The map is ordered by text, so finding an ID walks the entries one by one.
EngineString GetShaderTagName(int32_t id) {
  // IDs are unique, so the first match is the only one.
  if (gTags != nullptr)
    for (const auto& [text, tagID] : *gTags)
      if (tagID == id) return EngineString(text.view());
  return EngineString("<unknown tag>");
}

void CreateShaderTagRegistry() {
  if (gTags != nullptr) return;
  gTags = NewObjectWithLabel<TagTable>(kMemShader, __FILE__, __LINE__);
  // IDs follow the table's size, so this loop must run while the table is still empty.
  for (const char* tag : kBuiltinTags) GetShaderTagID(tag);
}

void DestroyShaderTagRegistry() {
  DeleteObjectWithLabel(gTags, kMemShader);
  gTags = nullptr;
}

bool HasShaderTagRegistry() { return gTags != nullptr; }
