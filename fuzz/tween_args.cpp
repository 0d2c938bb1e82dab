// Argument tables a script hands the tweening library: keys in any letter case and values of the types
// the normalization converts or keeps. A table either normalizes (every key lower case, every 32-bit
// integer and double now a float in the caller's table, every other value the same object) or is refused
// with the table's duplicate-key error; an odd pair list gives null; a kind filter of any text counts
// without raising.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "TravikApi.h"
#include "TravikRecords.h"
#include "Tweening.h"
#include "vm/CoreClassTable.h"
#include "vm/Object.h"
#include "vm/String.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  static const char* const kArguments[] = {"fuzz_tween_args"};
  FUZZ_CHECK(InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, kArguments));
  return 0;
}

namespace {

using travik::vm::g_CoreClasses;

TravikObject* Item(const std::u16string& text, uint8_t type) {
  switch (type % 5) {
    case 0: {
      const int32_t v = static_cast<int32_t>(text.size()) - 3;
      return travik::vm::Object::Box(g_CoreClasses.int32Class, const_cast<int32_t*>(&v));
    }
    case 1: {
      const double v = static_cast<double>(text.size()) / 7.0;
      return travik::vm::Object::Box(g_CoreClasses.doubleClass, const_cast<double*>(&v));
    }
    case 2: {
      const int64_t v = static_cast<int64_t>(text.size());
      return travik::vm::Object::Box(g_CoreClasses.int64Class, const_cast<int64_t*>(&v));
    }
    case 3: {
      const float v = static_cast<float>(text.size());
      return travik::vm::Object::Box(g_CoreClasses.singleClass, const_cast<float*>(&v));
    }
    default:
      return reinterpret_cast<TravikObject*>(travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size())));
  }
}

bool Lowered(TravikString* key) {
  const char16_t* chars = TravikStringChars(key);
  for (int32_t i = 0; i < key->length; ++i)
    if ((chars[i] >= u'A' && chars[i] <= u'Z') || (chars[i] >= 0xC0 && chars[i] <= 0xDE && chars[i] != 0xD7)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Items split at zero bytes; each item's first byte picks its type, the rest (one UTF-16 unit a byte)
  // its text. Even items are keys (always texts), odd ones values.
  std::vector<TravikObject*> items;
  std::vector<uint8_t> types;
  size_t at = 0;
  while (at < size && items.size() < 64) {
    size_t end = at;
    while (end < size && data[end] != 0) ++end;
    const uint8_t type = end > at ? data[at] : 4;
    const std::u16string text(data + std::min(end, at + 1), data + end);
    const bool key = items.size() % 2 == 0;
    items.push_back(Item(text, key ? 4 : type));
    types.push_back(key ? 4 : type % 5);
    at = end + 1;
  }
  TravikArray* array = travik_array_new(g_CoreClasses.objectClass, static_cast<int32_t>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) static_cast<TravikObject**>(TravikArrayElements(array))[i] = items[i];
  System_Collections_Hashtable_o* table = nullptr;
  try {
    table = Tweening_Tween_BuildTweenArgs(nullptr, array, nullptr);
  } catch (const TravikExceptionWrapper&) {
    return 0;  // two equal keys: the table's duplicate-key error
  }
  if (items.size() % 2 != 0) {
    FUZZ_CHECK(table == nullptr);
    return 0;
  }
  FUZZ_CHECK(table != nullptr);
  System_Collections_Hashtable_o* normalized = nullptr;
  try {
    normalized = Tweening_Tween_NormalizeArgs(nullptr, table, nullptr);
  } catch (const TravikExceptionWrapper&) {
    return 0;  // two keys equal once lowered
  }
  FUZZ_CHECK(System_Collections_Hashtable_get_Count(normalized, nullptr) == System_Collections_Hashtable_get_Count(table, nullptr));
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    TravikObject* value = System_Collections_Hashtable_get_Item(table, items[i], nullptr);
    FUZZ_CHECK(value != nullptr);
    if (types[i + 1] == 0 || types[i + 1] == 1) FUZZ_CHECK(value->klass == g_CoreClasses.singleClass);
    else FUZZ_CHECK(value == items[i + 1]);
  }
  for (int32_t entry = 0; entry < normalized->_used; ++entry) {
    if (static_cast<int32_t*>(TravikArrayElements(normalized->_hashes))[entry] == -1) continue;
    FUZZ_CHECK(Lowered(static_cast<TravikString**>(TravikArrayElements(normalized->_keys))[entry]));
  }
  if (!items.empty() && items[0]->klass == g_CoreClasses.stringClass)
    FUZZ_CHECK(Tweening_Tween_CountTweens_Filter(nullptr, reinterpret_cast<TravikString*>(items[0]), nullptr) >= 0);
  return 0;
}
