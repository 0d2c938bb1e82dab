/*
 * Converts between property list bytes and the value tree, with libplist's node tree as the step
 * between. Reading parses the bytes into nodes, which FromNode copies recursively into values,
 * refusing the whole list at the first node it cannot accept. Writing builds nodes with ToNode and
 * has the library encode them. The file functions put only file reading and replacement around
 * those two steps. A NodeHolder owns each root, while buffers the library allocates are copied and
 * then freed by hand.
 */
#include "Platform/Kit/PropertyList.h"

#include <plist/plist.h>
#include <utf8.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Deeper trees are refused: a reader of outside bytes must not recurse without bound.
constexpr int kMaxDepth = 128;

// libplist's own tree, freed on every path out.
struct NodeHolder {
  plist_t node = nullptr;
  ~NodeHolder() {
    if (node != nullptr) plist_free(node);
  }
};

// The format's text is Unicode: bytes that are no UTF-8 (or hold NUL, which the coding cannot write
// back) mark a damaged list rather than a text of ours.
bool IsText(const char* bytes, size_t length) {
  return std::memchr(bytes, 0, length) == nullptr && utf8::is_valid(bytes, bytes + length);
}

// The coding checks a key it hands out against its C length and stops the process when a NUL cuts it
// short, and it hands out a key no other way. Its XML form carries the key whole, so a NUL shows there
// first: such a key (which no text of ours could be) marks the list as damaged.
bool KeyHoldsNul(plist_t value) {
  // The key node still belongs to the tree, so only the XML buffer is freed here. Counting an
  // absent key or a failed conversion as a NUL makes the caller refuse the list.
  plist_t key = plist_dict_item_get_key(value);
  if (key == nullptr) return true;
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(key, &xml, &length);
  const bool nul = xml == nullptr || std::memchr(xml, 0, length) != nullptr;
  std::free(xml);
  return nul;
}

// Takes ownership of a buffer the library allocated: copies it, frees it, and gives an empty
// string for null.
std::string TakeString(char* text) {
  std::string result = text != nullptr ? text : "";
  std::free(text);
  return result;
}

// Copies a node and everything below it into out, which is written only on success. Depth is 0 at
// the root, so a node at depth 128 is still read and one at 129 makes the whole list fail. A null
// node, which is what a failed parse leaves as the root, is refused as well.
bool FromNode(plist_t node, int depth, PlistValue& out) {
  if (node == nullptr || depth > kMaxDepth) return false;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      out = PlistValue::Bool(value != 0);
      return true;
    }
    case PLIST_UINT: {
      // The format keeps signed 64-bit integers; the library hands them over as their bit pattern.
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      // A pattern with all 64 bits set comes back as -1.
      out = PlistValue::Integer(static_cast<int64_t>(value));
      return true;
    }
    case PLIST_REAL: {
      double value = 0.0;
      plist_get_real_val(node, &value);
      out = PlistValue::Real(value);
      return true;
    }
    case PLIST_STRING: {
      // By pointer and length: a string may hold NUL bytes, which the copying read refuses to see.
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      if (text == nullptr) text = "";
      if (!IsText(text, static_cast<size_t>(length))) return false;
      out = PlistValue::String(std::string(text, static_cast<size_t>(length)));
      return true;
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      // Data is not checked as text, so it may hold any byte, NUL included. The length counts only
      // when there is a buffer.
      std::string data(bytes != nullptr ? bytes : "", bytes != nullptr ? static_cast<size_t>(length) : 0);
      std::free(bytes);
      out = PlistValue::Data(std::move(data));
      return true;
    }
    case PLIST_DATE: {
      int32_t seconds = 0;
      int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      // For example, 10 seconds and 500000 microseconds give 10.5.
      out = PlistValue::Date(static_cast<double>(seconds) + static_cast<double>(microseconds) / 1e6);
      return true;
    }
    case PLIST_ARRAY: {
      PlistValue array = PlistValue::Array();
      const uint32_t count = plist_array_get_size(node);
      for (uint32_t i = 0; i < count; ++i) {
        PlistValue item;
        if (!FromNode(plist_array_get_item(node, i), depth + 1, item)) return false;
        array.Append(std::move(item));
      }
      out = std::move(array);
      return true;
    }
    case PLIST_DICT: {
      PlistValue dictionary = PlistValue::Dictionary();
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      bool ok = true;
      while (ok) {
        plist_t value = nullptr;
        // No key is requested here, because handing one out is what could stop the process; it is
        // read from the value's node once KeyHoldsNul has let it through. A null value marks the
        // end of the dictionary.
        plist_dict_next_item(node, iterator, nullptr, &value);
        if (value == nullptr) break;
        if (KeyHoldsNul(value)) {
          ok = false;
          break;
        }
        char* key = nullptr;
        plist_get_key_val(plist_dict_item_get_key(value), &key);
        const std::string name = TakeString(key);
        PlistValue entry;
        // A bad key skips the recursion. Either failure leaves the loop through ok instead of
        // returning, so that the iterator is still freed below.
        ok = IsText(name.data(), name.size()) && FromNode(value, depth + 1, entry);
        if (ok) dictionary.Set(name, std::move(entry));
      }
      std::free(iterator);
      if (!ok) return false;
      out = std::move(dictionary);
      return true;
    }
    default:
      // Keyed-archive identifiers and bare keys are no values of ours.
      return false;
  }
}

// Builds a node tree the caller owns, or null for a none value. Appending or setting a child hands
// it to its parent, so freeing the root frees the whole tree.
plist_t ToNode(const PlistValue& value) {
  switch (value.GetKind()) {
    case PlistValue::Kind::kBool:
      return plist_new_bool(value.GetBool() ? 1 : 0);
    case PlistValue::Kind::kInteger:
      return plist_new_uint(static_cast<uint64_t>(value.GetInteger()));
    case PlistValue::Kind::kReal:
      return plist_new_real(value.GetReal());
    case PlistValue::Kind::kString:
      return plist_new_string(value.GetString().c_str());
    case PlistValue::Kind::kData:
      return plist_new_data(value.GetString().data(), value.GetString().size());
    case PlistValue::Kind::kDate: {
      // The library keeps a date as 32-bit seconds and microseconds: a date read from a file past that
      // range (or not a number) is written as the nearest it can hold, never converted out of range.
      const double seconds = std::isnan(value.GetReal()) ? 0.0 : value.GetReal();
      // Rounding down keeps the fraction from being negative: -0.25 becomes -1 second and 750000
      // microseconds. Past the range, 3e9 is held at 2147483647 seconds with the fraction at its
      // upper limit, which stays below a full second.
      const double whole = std::clamp(std::floor(seconds), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
      const double fraction = std::clamp(seconds - whole, 0.0, 0.999999);
      return plist_new_date(static_cast<int32_t>(whole), static_cast<int32_t>(fraction * 1e6));
    }
    case PlistValue::Kind::kArray: {
      plist_t array = plist_new_array();
      for (const PlistValue& item : value.Items()) plist_array_append_item(array, ToNode(item));
      return array;
    }
    case PlistValue::Kind::kDictionary: {
      plist_t dictionary = plist_new_dict();
      for (const auto& [key, entry] : value.Entries()) plist_dict_set_item(dictionary, key.c_str(), ToNode(entry));
      return dictionary;
    }
    case PlistValue::Kind::kNone:
      break;
  }
  return nullptr;
}

}  // namespace

PlistValue PlistValue::Bool(bool value) {
  PlistValue result;
  result.m_Kind = Kind::kBool;
  result.m_Encoding = 'c';
  result.m_Bool = value;
  return result;
}

PlistValue PlistValue::Integer(int64_t value) {
  PlistValue result;
  result.m_Kind = Kind::kInteger;
  result.m_Encoding = 'q';
  result.m_Integer = value;
  return result;
}

// Only the encoding differs from Integer. The kind stays kInteger whatever the letter, so
// Number(1, 'c') equals Integer(1) but not Bool(true).
PlistValue PlistValue::Number(int64_t value, char encoding) {
  PlistValue result = Integer(value);
  result.m_Encoding = encoding;
  return result;
}

PlistValue PlistValue::Number(double value, char encoding) {
  PlistValue result = Real(value);
  result.m_Encoding = encoding;
  return result;
}

PlistValue PlistValue::Real(double value) {
  PlistValue result;
  result.m_Kind = Kind::kReal;
  result.m_Encoding = 'd';
  result.m_Real = value;
  return result;
}

PlistValue PlistValue::String(std::string value) {
  PlistValue result;
  result.m_Kind = Kind::kString;
  result.m_String = std::move(value);
  return result;
}

// Shares m_String with text; the kind alone tells the two apart, so equal bytes as String and as
// Data compare unequal.
PlistValue PlistValue::Data(std::string bytes) {
  PlistValue result;
  result.m_Kind = Kind::kData;
  result.m_String = std::move(bytes);
  return result;
}

PlistValue PlistValue::Date(double seconds) {
  PlistValue result;
  result.m_Kind = Kind::kDate;
  result.m_Real = seconds;
  return result;
}

PlistValue PlistValue::Array() {
  PlistValue result;
  result.m_Kind = Kind::kArray;
  return result;
}

PlistValue PlistValue::Dictionary() {
  PlistValue result;
  result.m_Kind = Kind::kDictionary;
  return result;
}

// The pointer refers into this dictionary: it survives the adding of other keys, but not the
// removal of its own key or the end of this value.
const PlistValue* PlistValue::Find(const std::string& key) const {
  if (m_Kind != Kind::kDictionary) return nullptr;
  const auto found = m_Entries.find(key);
  return found != m_Entries.end() ? &found->second : nullptr;
}

size_t PlistValue::Count() const {
  if (m_Kind == Kind::kArray) return m_Items.size();
  if (m_Kind == Kind::kDictionary) return m_Entries.size();
  return 0;
}

std::string PlistValue::FindString(const std::string& key, const std::string& fallback) const {
  const PlistValue* value = Find(key);
  return value != nullptr && value->m_Kind == Kind::kString ? value->m_String : fallback;
}

bool PlistValue::FindBool(const std::string& key) const {
  const PlistValue* value = Find(key);
  return value != nullptr && value->m_Kind == Kind::kBool && value->m_Bool;
}

bool PlistValue::operator==(const PlistValue& other) const {
  // Kinds are never converted for a comparison, so Integer(1) and Real(1.0) differ.
  if (m_Kind != other.m_Kind) return false;
  switch (m_Kind) {
    case Kind::kNone:
      return true;
    case Kind::kBool:
      return m_Bool == other.m_Bool;
    case Kind::kInteger:
      return m_Integer == other.m_Integer;
    case Kind::kReal:
    case Kind::kDate:
      // NaN is unequal to itself in plain arithmetic; treating two NaNs as equal lets a tree that
      // holds one still equal its own copy.
      return m_Real == other.m_Real || (std::isnan(m_Real) && std::isnan(other.m_Real));
    case Kind::kString:
    case Kind::kData:
      return m_String == other.m_String;
    case Kind::kArray:
      return m_Items == other.m_Items;
    case Kind::kDictionary:
      return m_Entries == other.m_Entries;
  }
  return false;
}

bool ParsePropertyList(const void* bytes, size_t size, PlistValue& out) {
  // Cleared first, so that out is none on every failing path. The bytes must therefore not lie
  // inside out itself.
  out = PlistValue();
  // The library takes a 32-bit length; a larger size would be cut by the cast below and only part
  // of the bytes parsed.
  if (bytes == nullptr || size == 0 || size > std::numeric_limits<uint32_t>::max()) return false;
  NodeHolder root;
  plist_from_memory(static_cast<const char*>(bytes), static_cast<uint32_t>(size), &root.node);
  PlistValue value;
  if (!FromNode(root.node, 0, value)) return false;
  out = std::move(value);
  return true;
}

bool ReadPropertyListFile(const char* path, PlistValue& out) {
  out = PlistValue();
  if (path == nullptr) return false;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::string contents;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) contents.append(buffer, n);
  // The read loop ends alike on an error and at the end of the file, so the error flag tells them
  // apart. It has to be read before the file is closed.
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  // An empty file fails here too, since the parser refuses a size of 0.
  return !readError && ParsePropertyList(contents.data(), contents.size(), out);
}

std::string WritePropertyList(const PlistValue& value, PlistFormat format) {
  NodeHolder root;
  root.node = ToNode(value);
  if (root.node == nullptr) return std::string();
  char* bytes = nullptr;
  uint32_t length = 0;
  if (format == PlistFormat::kXML) {
    plist_to_xml(root.node, &bytes, &length);
  } else {
    plist_to_bin(root.node, &bytes, &length);
  }
  // Copied by length because the binary form holds NUL bytes. A failed encoding leaves the buffer
  // null and gives an empty result, which WritePropertyListFile takes as a failure.
  std::string result(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
  std::free(bytes);
  return result;
}

bool WritePropertyListFile(const char* path, const PlistValue& value, PlistFormat format) {
  if (path == nullptr || *path == '\0') return false;
  const std::string contents = WritePropertyList(value, format);
  if (contents.empty()) return false;
  // Beside the target, so the rename stays within one directory: "a.plist" is written through
  // "a.plist.tmp". Two writers of the same path would share this name and must not overlap.
  const std::string temporary = std::string(path) + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  bool ok = file != nullptr;
  if (ok) {
    ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // Closing comes first in the expression so that it happens even after a short write. Its
    // result counts because buffered bytes may reach the file only now, and a full disk can show
    // up here.
    ok = std::fclose(file) == 0 && ok;
  }
  if (ok) ok = std::rename(temporary.c_str(), path) == 0;
  // Until the rename succeeds the old file is untouched, so a failure only has to clear away the
  // temporary one.
  if (!ok) std::remove(temporary.c_str());
  return ok;
}
