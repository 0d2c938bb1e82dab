#pragma once
// Property lists: the values the application's Info.plist, the embedded provisioning profile and the user
// defaults hold, as a tree the kit owns. Reading takes the XML and the binary form; writing gives either.
// The coding is libplist's; this is only the value tree over it.
//
// Any thread; a value is not shared between threads while one of them changes it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PlistValue {
 public:
  enum class Kind : uint8_t { kNone, kBool, kInteger, kReal, kString, kData, kDate, kArray, kDictionary };

  PlistValue() = default;
  static PlistValue Bool(bool value);
  static PlistValue Integer(int64_t value);
  static PlistValue Real(double value);
  static PlistValue String(std::string value);
  static PlistValue Data(std::string bytes);
  // Seconds since 2001-01-01 00:00:00 UTC, as the format counts them.
  static PlistValue Date(double seconds);
  static PlistValue Array();
  static PlistValue Dictionary();
  // A number as the platform's number objects keep it, with the one-letter type encoding it was made
  // with ("c" a boolean, "i" 32-bit, "q" 64-bit, "Q" unsigned 64-bit, "f" single, "d" double; the values
  // above carry "c", "q" and "d"). The encoding does not take part in comparisons or files.
  static PlistValue Number(int64_t value, char encoding);
  static PlistValue Number(double value, char encoding);
  char NumberEncoding() const { return m_Encoding; }

  Kind GetKind() const { return m_Kind; }
  bool IsNone() const { return m_Kind == Kind::kNone; }
  bool GetBool() const { return m_Bool; }
  int64_t GetInteger() const { return m_Integer; }
  // Reals and dates.
  double GetReal() const { return m_Real; }
  // Strings and data.
  const std::string& GetString() const { return m_String; }

  // Arrays.
  const std::vector<PlistValue>& Items() const { return m_Items; }
  void Append(PlistValue value) { m_Items.push_back(std::move(value)); }
  // Dictionaries: the value under a key, null when absent (or this is no dictionary).
  const PlistValue* Find(const std::string& key) const;
  void Set(const std::string& key, PlistValue value) { m_Entries[key] = std::move(value); }
  bool Remove(const std::string& key) { return m_Entries.erase(key) != 0; }
  const std::map<std::string, PlistValue>& Entries() const { return m_Entries; }
  // An array's items or a dictionary's entries; 0 for anything else.
  size_t Count() const;

  // The string under a key, or the fallback when the key is absent or holds something else.
  std::string FindString(const std::string& key, const std::string& fallback = std::string()) const;
  // True only for a boolean true under the key.
  bool FindBool(const std::string& key) const;

  bool operator==(const PlistValue& other) const;
  bool operator!=(const PlistValue& other) const { return !(*this == other); }

 private:
  Kind m_Kind = Kind::kNone;
  char m_Encoding = 0;
  bool m_Bool = false;
  int64_t m_Integer = 0;
  double m_Real = 0.0;
  std::string m_String;
  std::vector<PlistValue> m_Items;
  std::map<std::string, PlistValue> m_Entries;
};

// The value the bytes hold (XML or binary); false, with out left none, when they hold no property list.
bool ParsePropertyList(const void* bytes, size_t size, PlistValue& out);
// The same for a file; false when it cannot be read.
bool ReadPropertyListFile(const char* path, PlistValue& out);

enum class PlistFormat : uint8_t { kXML, kBinary };
// The value's bytes in the format; empty for a none value.
std::string WritePropertyList(const PlistValue& value, PlistFormat format);
// Replaces the file as a whole (a new file renamed over it): readers see the old or the new contents,
// never a half-written one. False when it could not be written.
bool WritePropertyListFile(const char* path, const PlistValue& value, PlistFormat format);
