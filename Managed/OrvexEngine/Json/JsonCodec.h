#pragma once
// What the JSON reader, the writer and the reflection strategy behind OrvexEngine.Json share.
#include <cstddef>

namespace orvex_engine::json {

// Objects and arrays nest at most this deep, reading and writing: deeper text fails to read and a
// deeper graph (a cyclic one among them) fails to write, instead of recursing without end.
constexpr int kMaxDepth = 512;

// How many types the reflection strategy holds a getter list for.
size_t GetterTypeCount();

}  // namespace orvex_engine::json
