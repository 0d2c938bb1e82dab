// The typed accessors every part of the shell reads and changes a property-list dictionary through.
#include <string>

#include "ShellSupport.h"
#include "vm/CoreClassTable.h"

using namespace game_shell;

namespace {

using travik::vm::g_CoreClasses;

// Called before key is dereferenced, because HasMarker reads its length without a test of its own.
// An empty key passes this check.
void CheckKey(TravikString* key) {
  if (key == nullptr) travik::vm::Exception::RaiseArgumentNullException("key");
}

// Compares UTF-16 units exactly and finds the marker anywhere in the key, not only at its start.
// The key must already be known to be non-null.
bool HasMarker(TravikString* key) {
  TravikString* marker = PLIST_TEXT(pathMarker);
  const std::u16string_view text(TravikStringChars(key), static_cast<size_t>(key->length));
  return text.find(std::u16string_view(TravikStringChars(marker), static_cast<size_t>(marker->length))) != std::u16string_view::npos;
}

// Letter case ignored as the invariant culture does.
bool SameIgnoringCase(TravikString* a, TravikString* b) {
  return System_StringComparer_Equals_Strings(System_StringComparer_get_InvariantCultureIgnoreCase(nullptr, nullptr), a, b, nullptr);
}

}  // namespace

// Every typed getter below reads through here, so each of them accepts a path as well as a plain
// key. A key without the marker is looked up whole, in this dictionary only. The result is null
// when nothing is found, and the getters turn that into their own default.
TravikObject* Game_Shell_PlistStore_GetValue(TravikObject*, Dict* dictionary, TravikString* key, const MethodInfo*) {
  CheckKey(key);
  if (HasMarker(key)) return Game_Shell_PlistStore_GetValueAtPath(nullptr, dictionary, key, nullptr, nullptr);
  return Find(dictionary, key);
}

// Walks the path one segment at a time, splitting at each slash: for "a/b/c" it finds a, looks for
// b inside it, then for c inside that. A segment that is not found ends the walk with
// defaultValue, however much of the path was matched before it.
TravikObject* Game_Shell_PlistStore_GetValueAtPath(TravikObject*, Dict* dictionary, TravikString* path, TravikObject* defaultValue,
                                                   const MethodInfo*) {
  if (path == nullptr) travik::vm::Exception::RaiseArgumentNullException("path");
  const std::u16string_view text(TravikStringChars(path), static_cast<size_t>(path->length));
  TravikObject* current = AsObject(dictionary);
  TravikObject* last = nullptr;
  size_t start = 0;
  for (;;) {
    // On the last segment find gives npos, and substr then takes the rest of the text. A path
    // without a slash is therefore a single segment that is also the final one.
    const size_t end = text.find(u'/', start);
    const std::u16string_view segment = text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    const bool final = end == std::u16string_view::npos;
    // Tested before the cast below. Since current only ever moves to dictionaries, this decides
    // the case of a starting dictionary that is not usable.
    if (!IsDictionary(current)) return defaultValue;
    TravikObject* found = Find(reinterpret_cast<Dict*>(current), travik::vm::String::NewUtf16(segment.data(), static_cast<int32_t>(segment.size())));
    if (found == nullptr) return defaultValue;
    last = found;
    // A number (or any other value) in the middle leaves the walk in the same dictionary.
    if (IsDictionary(found)) current = found;
    else if (final) return found;
    if (final) break;
    start = end + 1;
  }
  // Reached only when the final segment names a dictionary, which is then itself the result; a
  // final value of another kind has already been returned inside the loop.
  return last;
}

// The default covers a missing key only. A value of another kind is converted: the text "12" gives
// 12 and 2.5 rounds to the even 2, while text that is no number raises instead of giving the
// default.
int32_t Game_Shell_PlistStore_GetInt(TravikObject*, Dict* dictionary, TravikString* key, int32_t defaultValue, const MethodInfo*) {
  TravikObject* value = Game_Shell_PlistStore_GetValue(nullptr, dictionary, key, nullptr);
  return value == nullptr ? defaultValue : System_Convert_ToInt32_Object(nullptr, value, nullptr);
}

TravikString* Game_Shell_PlistStore_GetString(TravikObject*, Dict* dictionary, TravikString* key, TravikString* defaultValue, const MethodInfo*) {
  TravikObject* value = Game_Shell_PlistStore_GetValue(nullptr, dictionary, key, nullptr);
  return value == nullptr ? defaultValue : TextOf(value);
}

// Text is compared with one accepted word, so any other text gives false, not the default and not
// an exception. Values that are not text go through the general conversion, where a number is true
// unless it is zero.
bool Game_Shell_PlistStore_GetBool(TravikObject*, Dict* dictionary, TravikString* key, bool defaultValue, const MethodInfo*) {
  TravikObject* value = Game_Shell_PlistStore_GetValue(nullptr, dictionary, key, nullptr);
  if (value == nullptr) return defaultValue;
  if (IsText(value)) return SameIgnoringCase(reinterpret_cast<TravikString*>(value), PLIST_TEXT(trueText));
  return System_Convert_ToBoolean_Object(nullptr, value, nullptr);
}

double Game_Shell_PlistStore_GetDouble(TravikObject*, Dict* dictionary, TravikString* key, double defaultValue, const MethodInfo*) {
  TravikObject* value = Game_Shell_PlistStore_GetValue(nullptr, dictionary, key, nullptr);
  return value == nullptr ? defaultValue : System_Convert_ToDouble_Object(nullptr, value, nullptr);
}

System_DateTime_t Game_Shell_PlistStore_GetDateTime(TravikObject*, Dict* dictionary, TravikString* key, System_DateTime_t defaultValue,
                                                    const MethodInfo*) {
  TravikObject* value = Game_Shell_PlistStore_GetValue(nullptr, dictionary, key, nullptr);
  if (value == nullptr) return defaultValue;
  // Dates are not converted from other kinds. The check has to come before the unboxing, which
  // reads the object's payload as a date whatever it really holds.
  if (!IsDate(value)) RaiseInvalidCast("Specified cast is not valid.");
  return *static_cast<System_DateTime_t*>(travik::vm::Object::Unbox(value));
}

// A missing key and a value of another kind both give null. The result is the stored dictionary
// itself, so changes made through it show up in the parent.
Dict* Game_Shell_PlistStore_GetDictionary(TravikObject*, Dict* dictionary, TravikString* key, const MethodInfo*) {
  TravikObject* value = Game_Shell_PlistStore_GetValue(nullptr, dictionary, key, nullptr);
  return IsDictionary(value) ? reinterpret_cast<Dict*>(value) : nullptr;
}

// The setters use the key whole and never split it as a path. Each boxes its value as one exact
// kind, which later picks the element the writer uses, and returns the value it was given.
bool Game_Shell_PlistStore_SetBool(TravikObject*, Dict* dictionary, TravikString* key, bool value, const MethodInfo*) {
  CheckKey(key);
  Store(dictionary, key, BoxBool(value));
  return value;
}

int32_t Game_Shell_PlistStore_SetInt(TravikObject*, Dict* dictionary, TravikString* key, int32_t value, const MethodInfo*) {
  CheckKey(key);
  Store(dictionary, key, BoxInt(value));
  return value;
}

TravikString* Game_Shell_PlistStore_SetString(TravikObject*, Dict* dictionary, TravikString* key, TravikString* value, const MethodInfo*) {
  CheckKey(key);
  // A stored null could never be written: the whole save would fail.
  if (value == nullptr) travik::vm::Exception::RaiseArgumentNullException("value");
  Store(dictionary, key, AsObject(value));
  return value;
}

double Game_Shell_PlistStore_SetDouble(TravikObject*, Dict* dictionary, TravikString* key, double value, const MethodInfo*) {
  CheckKey(key);
  Store(dictionary, key, BoxDouble(value));
  return value;
}

System_DateTime_t Game_Shell_PlistStore_SetDateTime(TravikObject*, Dict* dictionary, TravikString* key, System_DateTime_t value,
                                                    const MethodInfo*) {
  CheckKey(key);
  Store(dictionary, key, BoxDate(value));
  return value;
}

// A missing key counts as zero, so the amount itself is stored and returned. The lookup is direct,
// without path handling, so that the key read is the same one that is written.
int32_t Game_Shell_PlistStore_AddInt(TravikObject*, Dict* dictionary, TravikString* key, int32_t amount, const MethodInfo*) {
  CheckKey(key);
  TravikObject* value = Find(dictionary, key);
  if (value == nullptr) {
    Store(dictionary, key, BoxInt(amount));
    return amount;
  }
  // Only an exact 32-bit integer can be added to. Unlike GetInt, nothing is converted: a number
  // kept as text or as a double raises and stays unchanged.
  if (value->klass != g_CoreClasses.int32Class) RaiseInvalidCast("Specified cast is not valid.");
  // The addition is done unsigned because signed overflow is undefined in C++. It wraps instead:
  // 2147483647 plus 1 gives -2147483648.
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(*static_cast<int32_t*>(travik::vm::Object::Unbox(value))) + static_cast<uint32_t>(amount));
  Store(dictionary, key, BoxInt(sum));
  return sum;
}

void Game_Shell_PlistStore_DumpToLog(TravikObject*, Dict* dictionary, int32_t indent, const MethodInfo*) {
  // A negative indent counts as zero; cast directly to size_t it would ask for an enormous string.
  const std::string spaces(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
  const std::string quote = Utf8(PLIST_TEXT(dumpQuote));
  const std::string separator = Utf8(PLIST_TEXT(dumpSeparator));
  ForEach(dictionary, [&](TravikString* key, TravikObject* value) {
    Log(Text(spaces + quote + Utf8(key) + separator + Utf8(TextOf(value)) + quote));
    // A nested dictionary is logged twice: first as one line with its own text, then entry by
    // entry, two spaces further in.
    if (IsDictionary(value)) Game_Shell_PlistStore_DumpToLog(nullptr, reinterpret_cast<Dict*>(value), indent + 2, nullptr);
  });
}

TravikString* Game_Shell_PlistStore_GetPath(TravikObject*, TravikString* name, const MethodInfo*) {
  return Game_Shell_SaveManager_GetSavePath(nullptr, name, nullptr);
}

TravikString* Game_Shell_PlistStore_GetCachePath(TravikObject*, TravikString* name, const MethodInfo*) {
  return Game_Shell_SaveManager_GetSavePath(nullptr, name, nullptr);
}
