#pragma once
// What the JSON reader, the writer and the reflection strategy behind OrvexEngine.Json share.
#include <cstddef>
#include <string>

struct TravikObject;
struct TravikString;

namespace orvex_engine::json {

// Objects and arrays nest at most this deep, reading and writing: deeper text fails to read and a
// deeper graph (a cyclic one among them) fails to write, instead of recursing without end.
constexpr int kMaxDepth = 512;

// How many types the reflection strategy holds a getter list for.
size_t GetterTypeCount();

// The writer's text of a value (through the current strategy), appended to out, for a caller that writes
// the value inside text of its own; depth is the value's nesting there (0 at the top). False where
// JsonCodec.Serialize answers null: out then holds a part of the text.
bool AppendValue(std::u16string* out, TravikObject* value, int depth);
// A string as the writer quotes and escapes it.
void AppendString(std::u16string* out, TravikString* text);

}  // namespace orvex_engine::json
