/*
 * Keeps named strings and integers in one process-wide map behind a mutex and mirrors them to a
 * file. SetStoreFile picks the file and loads it, the getters and setters work on memory alone,
 * and Sync writes the whole map back once a setter or deletion has marked it changed. A record
 * states its key and value lengths before the bytes, so both may hold spaces and line breaks. A
 * null key is taken as the empty key.
 */
#include "Runtime/Player/Settings/PlayerPrefs.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Mutex.h"

namespace {

// isInteger tells which member counts: SetString leaves the former integer in place, and no reader
// looks at it.
struct Entry {
  bool isInteger = false;
  int32_t integer = 0;
  std::string text;
};

struct Store {
  Mutex lock;
  // std::less<> lets find take a string_view without building a string; the key order also makes
  // equal contents serialize to equal bytes.
  std::map<std::string, Entry, std::less<>> entries;
  std::string path;
  bool dirty = false;
};

// A function-local static: preferences may be read from static initialisers of other units.
Store& GetStore() {
  static Store store;
  return store;
}

constexpr std::string_view kHeader = "OrvexPrefs 1\n";

// Reads digits up to the terminator and steps past both; a number with no digits, over 64 bits or
// running to the end of the text fails and leaves text where it was.
bool ParseNumber(std::string_view& text, uint64_t& value, char terminator) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != terminator)
    return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()) + 1);
  return true;
}

// Parses into entries; the caller holds the lock.
bool ParseInto(std::string_view text, std::map<std::string, Entry, std::less<>>& entries) {
  if (text.substr(0, kHeader.size()) != kHeader) return false;
  text.remove_prefix(kHeader.size());
  while (!text.empty()) {
    // A record of "i 5 2", a line break, "level42" and a line break stores 42 under "level": the
    // lengths 5 and 2 split the bytes.
    if (text.size() < 2 || (text[0] != 's' && text[0] != 'i') || text[1] != ' ') return false;
    const bool isInteger = text[0] == 'i';
    text.remove_prefix(2);
    uint64_t keyLength = 0, valueLength = 0;
    if (!ParseNumber(text, keyLength, ' ') || !ParseNumber(text, valueLength, '\n')) return false;
    // Compared one by one, so that no sum of stored lengths can wrap.
    if (keyLength > text.size() || valueLength > text.size() - keyLength ||
        text.size() - keyLength - valueLength < 1 || text[keyLength + valueLength] != '\n')
      return false;
    Entry entry;
    entry.isInteger = isInteger;
    const std::string_view value = text.substr(keyLength, valueLength);
    if (isInteger) {
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), entry.integer);
      // The whole value must be the number: "42x" parses as 42 but ends early and is refused.
      if (error != std::errc() || end != value.data() + value.size()) return false;
    } else {
      entry.text.assign(value);
    }
    // A repeated key keeps its last record; records stored before a damaged one stay in the map
    // after false is returned.
    entries[std::string(text.substr(0, keyLength))] = std::move(entry);
    text.remove_prefix(keyLength + valueLength + 1);
  }
  return true;
}

std::string Serialize(const std::map<std::string, Entry, std::less<>>& entries) {
  std::string out(kHeader);
  for (const auto& [key, entry] : entries) {
    const std::string value = entry.isInteger ? std::to_string(entry.integer) : entry.text;
    out += entry.isInteger ? 'i' : 's';
    out += ' ' + std::to_string(key.size()) + ' ' + std::to_string(value.size()) + '\n';
    out += key;
    out += value;
    out += '\n';
  }
  return out;
}

const char* KeyOf(const char* key) { return key != nullptr ? key : ""; }

}  // namespace

namespace PlayerPrefs {

EngineString GetString(const char* key, const char* defaultValue) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  auto found = store.entries.find(std::string_view(KeyOf(key)));
  // The two kinds are not converted: a key holding the integer 7 gives the default here, as GetInt
  // does for the text "7".
  if (found == store.entries.end() || found->second.isInteger)
    return EngineString(defaultValue != nullptr ? defaultValue : "");
  return EngineString(std::string_view(found->second.text));
}

bool SetString(const char* key, const char* value) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  Entry& entry = store.entries[KeyOf(key)];
  entry.isInteger = false;
  entry.text = value != nullptr ? value : "";
  store.dirty = true;
  return true;
}

int32_t GetInt(const char* key, int32_t defaultValue) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  auto found = store.entries.find(std::string_view(KeyOf(key)));
  if (found == store.entries.end() || !found->second.isInteger) return defaultValue;
  return found->second.integer;
}

void SetInt(const char* key, int32_t value) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  Entry& entry = store.entries[KeyOf(key)];
  entry.isInteger = true;
  entry.integer = value;
  entry.text.clear();
  store.dirty = true;
}

bool HasKey(const char* key) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  return store.entries.find(std::string_view(KeyOf(key))) != store.entries.end();
}

void DeleteKey(const char* key) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  auto found = store.entries.find(std::string_view(KeyOf(key)));
  if (found == store.entries.end()) return;
  store.entries.erase(found);
  store.dirty = true;
}

void DeleteAll() {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  store.entries.clear();
  store.dirty = true;
}

bool ParseStore(const char* bytes, size_t size) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  // Merges into the present entries without marking them dirty, so these alone cause no write.
  return ParseInto(std::string_view(bytes, size), store.entries);
}

void SetStoreFile(const char* path) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  // Changes not yet synced are dropped with the former file's entries; call Sync first to keep
  // them.
  store.entries.clear();
  store.path = path != nullptr ? path : "";
  store.dirty = false;
  if (store.path.empty()) return;
  // Binary mode, here and in Sync: the stored lengths count bytes, which line-break translation
  // would shift.
  FILE* file = std::fopen(store.path.c_str(), "rb");
  if (file == nullptr) return;
  std::string contents;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) contents.append(buffer, n);
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError || !ParseInto(contents, store.entries)) {
    const std::string message = "Player preferences file '" + store.path + "' is damaged; later entries are lost";
    ORVEX_LOG_WARNING(message.c_str());
  }
}

bool Sync() {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  if (store.path.empty() || !store.dirty) return true;
  const std::string contents = Serialize(store.entries);
  // Written beside the store and renamed over it, so a failed write leaves the former file whole.
  const std::string temporary = store.path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  bool ok = file != nullptr;
  if (ok) {
    ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // fclose stands first so that the file is closed even after a short write, and its result
    // counts because buffered bytes may fail only here.
    ok = std::fclose(file) == 0 && ok;
  }
  if (ok) ok = std::rename(temporary.c_str(), store.path.c_str()) == 0;
  if (!ok) {
    std::remove(temporary.c_str());
    const std::string message = "Could not write the player preferences to '" + store.path + "'";
    ORVEX_LOG_ERROR(message.c_str());
    return false;
  }
  // After a failure the flag is still set, so the next Sync tries again.
  store.dirty = false;
  return true;
}

}  // namespace PlayerPrefs
