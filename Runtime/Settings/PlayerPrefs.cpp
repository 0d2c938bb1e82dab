#include "Runtime/Settings/PlayerPrefs.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "Platform/Kit/PropertyList.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Mutex.h"

namespace {

// The stored values are the user defaults' own: integers and texts as the player writes them, and whatever
// else another writer put there, kept as it is.
using Entries = std::map<std::string, PlistValue, std::less<>>;

struct Store {
  Mutex lock;
  Entries entries;
  std::string path;
  bool dirty = false;
};

// A function-local static: preferences may be read from static initialisers of other units.
Store& GetStore() {
  static Store store;
  return store;
}

// The store of earlier players, still read so that their preferences carry over.
constexpr std::string_view kTextHeader = "OrvexPrefs 1\n";

bool ParseNumber(std::string_view& text, uint64_t& value, char terminator) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != terminator)
    return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()) + 1);
  return true;
}

// Parses the earlier text store into entries; the caller holds the lock.
bool ParseTextInto(std::string_view text, Entries& entries) {
  text.remove_prefix(kTextHeader.size());
  while (!text.empty()) {
    if (text.size() < 2 || (text[0] != 's' && text[0] != 'i') || text[1] != ' ') return false;
    const bool isInteger = text[0] == 'i';
    text.remove_prefix(2);
    uint64_t keyLength = 0, valueLength = 0;
    if (!ParseNumber(text, keyLength, ' ') || !ParseNumber(text, valueLength, '\n')) return false;
    // Compared one by one, so that no sum of stored lengths can wrap.
    if (keyLength > text.size() || valueLength > text.size() - keyLength ||
        text.size() - keyLength - valueLength < 1 || text[keyLength + valueLength] != '\n')
      return false;
    const std::string_view value = text.substr(keyLength, valueLength);
    PlistValue entry;
    if (isInteger) {
      int32_t integer = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), integer);
      if (error != std::errc() || end != value.data() + value.size()) return false;
      entry = PlistValue::Integer(integer);
    } else {
      entry = PlistValue::String(std::string(value));
    }
    entries[std::string(text.substr(0, keyLength))] = std::move(entry);
    text.remove_prefix(keyLength + valueLength + 1);
  }
  return true;
}

// The store is a property list of one dictionary, as the device keeps its user defaults; the earlier
// text store is read too. The caller holds the lock.
bool ParseInto(std::string_view bytes, Entries& entries) {
  if (bytes.substr(0, kTextHeader.size()) == kTextHeader) return ParseTextInto(bytes, entries);
  PlistValue store;
  if (!ParsePropertyList(bytes.data(), bytes.size(), store) || store.GetKind() != PlistValue::Kind::kDictionary)
    return false;
  for (const auto& [key, value] : store.Entries()) entries[key] = value;
  return true;
}

std::string Serialize(const Entries& entries) {
  PlistValue store = PlistValue::Dictionary();
  for (const auto& [key, value] : entries) store.Set(key, value);
  return WritePropertyList(store, PlistFormat::kBinary);
}

// Every '@' of a key is stored as '_': the user defaults' key paths give '@' a meaning of their own.
std::string KeyOf(const char* key) {
  std::string converted = key != nullptr ? key : "";
  std::replace(converted.begin(), converted.end(), '@', '_');
  return converted;
}

}  // namespace

namespace PlayerPrefs {

EngineString GetString(const char* key, const char* defaultValue) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  auto found = store.entries.find(KeyOf(key));
  if (found == store.entries.end() || found->second.GetKind() != PlistValue::Kind::kString)
    return EngineString(defaultValue != nullptr ? defaultValue : "");
  return EngineString(std::string_view(found->second.GetString()));
}

bool SetString(const char* key, const char* value) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  store.entries[KeyOf(key)] = PlistValue::String(value != nullptr ? value : "");
  store.dirty = true;
  return true;
}

int32_t GetInt(const char* key, int32_t defaultValue) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  auto found = store.entries.find(KeyOf(key));
  if (found == store.entries.end()) return defaultValue;
  // Integer kinds only (a boolean is one): a real number stored under the key never reads as an integer.
  // A wider integer keeps its low 32 bits, as the platform's integer read does.
  if (found->second.GetKind() == PlistValue::Kind::kInteger) return static_cast<int32_t>(found->second.GetInteger());
  if (found->second.GetKind() == PlistValue::Kind::kBool) return found->second.GetBool() ? 1 : 0;
  return defaultValue;
}

void SetInt(const char* key, int32_t value) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  store.entries[KeyOf(key)] = PlistValue::Integer(value);
  store.dirty = true;
}

bool HasKey(const char* key) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  return store.entries.find(KeyOf(key)) != store.entries.end();
}

void DeleteKey(const char* key) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  auto found = store.entries.find(KeyOf(key));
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
  return ParseInto(std::string_view(bytes, size), store.entries);
}

void SetStoreFile(const char* path) {
  Store& store = GetStore();
  Mutex::AutoLock lock(store.lock);
  store.entries.clear();
  store.path = path != nullptr ? path : "";
  store.dirty = false;
  if (store.path.empty()) return;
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
  const std::string temporary = store.path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  bool ok = file != nullptr;
  if (ok) {
    ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    ok = std::fclose(file) == 0 && ok;
  }
  if (ok) ok = std::rename(temporary.c_str(), store.path.c_str()) == 0;
  if (!ok) {
    std::remove(temporary.c_str());
    const std::string message = "Could not write the player preferences to '" + store.path + "'";
    ORVEX_LOG_ERROR(message.c_str());
    return false;
  }
  store.dirty = false;
  return true;
}

}  // namespace PlayerPrefs
