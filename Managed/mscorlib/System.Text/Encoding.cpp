// System.Text.Encoding and the UTF-8 encoding the scripts read and write text with.
#include <cstring>
#include <string>

#include "icalls/mscorlib/System.Text/Encoding.h"
#include "icalls/mscorlib/System.Threading/Interlocked.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/String.h"

using travik::icalls::mscorlib::System::Text::Encoding;

System_Text_Encoding_o* System_Text_Encoding_get_UTF8(TravikObject*, const MethodInfo*) {
  System_Text_Encoding_get_UTF8_ResolveUsages();
  auto* statics = static_cast<System_Text_Encoding_StaticFields*>(System_Text_Encoding_get_UTF8_use_encodingClass->staticFields);
  System_Text_Encoding_o* current = __atomic_load_n(&statics->utf8Encoding, __ATOMIC_ACQUIRE);
  if (current != nullptr) return current;
  auto* fresh = reinterpret_cast<System_Text_UTF8Encoding_o*>(
      travik::vm::Object::New(System_Text_Encoding_get_UTF8_use_utf8Class));
  System_Text_UTF8Encoding_ctor(fresh, nullptr);
  // Two threads may both make one; the first stored is the one everybody keeps.
  void* found = travik::icalls::mscorlib::System::Threading::Interlocked::CompareExchange(
      reinterpret_cast<void**>(&statics->utf8Encoding), fresh, nullptr);
  return found != nullptr ? static_cast<System_Text_Encoding_o*>(found) : fresh;
}

void System_Text_Encoding_ctor(System_Text_Encoding_o*, const MethodInfo*) {}

TravikString* System_Text_Encoding_InternalCodePage(TravikObject*, int32_t* code_page, const MethodInfo*) {
  return Encoding::InternalCodePage(code_page);
}

void System_Text_UTF8Encoding_ctor(System_Text_UTF8Encoding_o* self, const MethodInfo*) {
  System_Text_Encoding_ctor(self, nullptr);
}

namespace {

const char16_t kReplacement = 0xFFFD;

// Appends the UTF-8 form of the code point.
void Put(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | c >> 18));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The range the second byte of a sequence must fall in, by its lead byte (overlong forms, surrogates and
// code points past U+10FFFF are shut out here); the later continuation bytes are 0x80-0xBF.
bool SecondByteFits(uint8_t lead, uint8_t second) {
  if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
  if (lead == 0xED) return second >= 0x80 && second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
  if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
  return second >= 0x80 && second <= 0xBF;
}

int SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

TravikArray* System_Text_UTF8Encoding_GetBytes(System_Text_UTF8Encoding_o*, TravikString* s, const MethodInfo*) {
  System_Text_UTF8Encoding_GetBytes_ResolveUsages();
  if (s == nullptr) travik::vm::Exception::RaiseArgumentNullException("s");
  const char16_t* units = TravikStringChars(s);
  std::string bytes;
  for (int32_t i = 0; i < s->length; ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < s->length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      Put(&bytes, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      Put(&bytes, kReplacement);  // a lone surrogate
    } else {
      Put(&bytes, unit);
    }
  }
  TravikArray* result = travik::vm::Array::New(System_Text_UTF8Encoding_GetBytes_use_byteClass,
                                               static_cast<int32_t>(bytes.size()));
  memcpy(TravikArrayElements(result), bytes.data(), bytes.size());
  return result;
}

// Each maximal prefix of a well-formed sequence that is cut short, and each byte that starts none,
// becomes one U+FFFD.
TravikString* System_Text_UTF8Encoding_GetString(System_Text_UTF8Encoding_o*, TravikArray* bytes, const MethodInfo*) {
  if (bytes == nullptr) travik::vm::Exception::RaiseArgumentNullException("bytes");
  const uint8_t* data = static_cast<const uint8_t*>(TravikArrayElements(bytes));
  const uint32_t length = bytes->length;
  std::u16string text;
  uint32_t i = 0;
  while (i < length) {
    const uint8_t lead = data[i];
    const int expected = SequenceLength(lead);
    if (expected == 1) {
      text.push_back(lead);
      ++i;
      continue;
    }
    if (expected == 0) {
      text.push_back(kReplacement);
      ++i;
      continue;
    }
    uint32_t code = lead & (0xFF >> (expected + 1));
    int taken = 1;
    while (taken < expected && i + taken < length) {
      const uint8_t next = data[i + taken];
      const bool fits = taken == 1 ? SecondByteFits(lead, next) : next >= 0x80 && next <= 0xBF;
      if (!fits) break;
      code = code << 6 | (next & 0x3F);
      ++taken;
    }
    i += taken;
    if (taken < expected) {
      text.push_back(kReplacement);
    } else if (code >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
  }
  return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

System_Text_Encoding_o* System_Text_Encoding_get_ASCII(TravikObject*, const MethodInfo*) {
  System_Text_Encoding_get_ASCII_ResolveUsages();
  auto* statics = static_cast<System_Text_Encoding_StaticFields*>(System_Text_Encoding_get_ASCII_use_encodingClass->staticFields);
  System_Text_Encoding_o* current = __atomic_load_n(&statics->asciiEncoding, __ATOMIC_ACQUIRE);
  if (current != nullptr) return current;
  auto* fresh = reinterpret_cast<System_Text_ASCIIEncoding_o*>(travik::vm::Object::New(System_Text_Encoding_get_ASCII_use_asciiClass));
  System_Text_ASCIIEncoding_ctor(fresh, nullptr);
  // As with UTF-8: the first one stored is the one everybody keeps.
  void* found = travik::icalls::mscorlib::System::Threading::Interlocked::CompareExchange(
      reinterpret_cast<void**>(&statics->asciiEncoding), fresh, nullptr);
  return found != nullptr ? static_cast<System_Text_Encoding_o*>(found) : fresh;
}

void System_Text_ASCIIEncoding_ctor(System_Text_ASCIIEncoding_o* self, const MethodInfo*) { System_Text_Encoding_ctor(self, nullptr); }

TravikArray* System_Text_ASCIIEncoding_GetBytes(System_Text_ASCIIEncoding_o*, TravikString* s, const MethodInfo*) {
  System_Text_ASCIIEncoding_GetBytes_ResolveUsages();
  if (s == nullptr) travik::vm::Exception::RaiseArgumentNullException("s");
  TravikArray* result = travik::vm::Array::New(System_Text_ASCIIEncoding_GetBytes_use_byteClass, s->length);
  auto* out = static_cast<uint8_t*>(TravikArrayElements(result));
  const char16_t* chars = TravikStringChars(s);
  // A surrogate pair is one character, so it becomes one '?'.
  int32_t n = 0;
  for (int32_t i = 0; i < s->length; ++i) {
    const char16_t c = chars[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s->length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) ++i;
    out[n++] = c < 0x80 ? static_cast<uint8_t>(c) : '?';
  }
  if (n == s->length) return result;
  TravikArray* shorter = travik::vm::Array::New(System_Text_ASCIIEncoding_GetBytes_use_byteClass, n);
  memcpy(TravikArrayElements(shorter), out, static_cast<size_t>(n));
  return shorter;
}

TravikString* System_Text_ASCIIEncoding_GetString(System_Text_ASCIIEncoding_o*, TravikArray* bytes, const MethodInfo*) {
  if (bytes == nullptr) travik::vm::Exception::RaiseArgumentNullException("bytes");
  const auto* in = static_cast<const uint8_t*>(TravikArrayElements(bytes));
  std::u16string chars(bytes->length, u'?');
  for (uint32_t i = 0; i < bytes->length; ++i)
    if (in[i] < 0x80) chars[i] = in[i];
  return travik::vm::String::NewUtf16(chars.data(), static_cast<int32_t>(chars.size()));
}

// Every encoding of the library names itself; the base has no name of its own.
TravikString* System_Text_Encoding_get_WebName(System_Text_Encoding_o*, const MethodInfo*) {
  travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "NotSupportedException", "This encoding has no web name."));
}

TravikString* System_Text_UTF8Encoding_get_WebName(System_Text_UTF8Encoding_o*, const MethodInfo*) {
  System_Text_UTF8Encoding_get_WebName_ResolveUsages();
  return System_Text_UTF8Encoding_get_WebName_use_name;
}

TravikString* System_Text_ASCIIEncoding_get_WebName(System_Text_ASCIIEncoding_o*, const MethodInfo*) {
  System_Text_ASCIIEncoding_get_WebName_ResolveUsages();
  return System_Text_ASCIIEncoding_get_WebName_use_name;
}

System_Text_Encoding_o* System_Text_Encoding_GetEncoding(TravikObject*, TravikString* name, const MethodInfo*) {
  if (name == nullptr) travik::vm::Exception::RaiseArgumentNullException("name");
  std::string lower;
  for (int32_t i = 0; i < name->length; ++i) {
    const char16_t c = TravikStringChars(name)[i];
    if (c >= 0x80) break;
    lower.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
  }
  if (static_cast<int32_t>(lower.size()) == name->length) {
    if (lower == "utf-8" || lower == "utf8") return System_Text_Encoding_get_UTF8(nullptr, nullptr);
    if (lower == "us-ascii" || lower == "ascii" || lower == "us" || lower == "ansi_x3.4-1968" || lower == "iso646-us")
      return System_Text_Encoding_get_ASCII(nullptr, nullptr);
  }
  travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "ArgumentException", "Encoding name is not supported."));
}
