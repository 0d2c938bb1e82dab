// The escaping helpers of web requests: byte-level URL escaping and unescaping, the Q encoding of
// encoded words, and the seven-bit-clean test, over byte arrays scripts and forms hand in.
#include <cstring>
#include <string>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "mscorlib.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Array.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

namespace {

// Printable characters with a meaning of their own in a URL or a form body; '%' and '+' among them so
// that unescaping gives back the input.
const char kUrlReserved[] = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
// Printable characters an encoded word may not carry as they are; '=' and '_' among them for the same
// reason, '?' because it closes the word.
const char kQpReserved[] = "=_?\"#$%&'(),.:;<>@[\\]^`{|}~";

TravikArray* NewBytes(TravikClass* byteClass, const void* data, size_t size) {
  TravikArray* array = travik::vm::Array::New(byteClass, static_cast<int32_t>(size));
  if (size != 0) memcpy(TravikArrayElements(array), data, size);
  return array;
}

TravikArray* NewBytes(TravikClass* byteClass, const char* text) { return NewBytes(byteClass, text, strlen(text)); }

const uint8_t* BytesOf(TravikArray* array) { return static_cast<const uint8_t*>(TravikArrayElements(array)); }

[[noreturn]] void RaiseNull() { travik::vm::Exception::RaiseNullReferenceException(); }

OrvexEngine_WWWEscaping_StaticFields* Statics(TravikClass* escapingClass) {
  travik::vm::Runtime::RunStaticConstructor(escapingClass);
  return static_cast<OrvexEngine_WWWEscaping_StaticFields*>(escapingClass->staticFields);
}

}  // namespace

void OrvexEngine_WWWEscaping_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_WWWEscaping_cctor_ResolveUsages();
  TravikClass* byteClass = OrvexEngine_WWWEscaping_cctor_use_byteClass;
  auto* statics = static_cast<OrvexEngine_WWWEscaping_StaticFields*>(method->klass->staticFields);
  statics->ucHexChars = NewBytes(byteClass, "0123456789ABCDEF");
  statics->lcHexChars = NewBytes(byteClass, "0123456789abcdef");
  statics->urlEscapeChar = '%';
  statics->urlSpace = '+';
  statics->urlForbidden = NewBytes(byteClass, kUrlReserved);
  statics->qpEscapeChar = '=';
  statics->qpSpace = '_';
  statics->qpForbidden = NewBytes(byteClass, kQpReserved);
}

TravikArray* OrvexEngine_WWWEscaping_UrlEncode(TravikObject*, TravikArray* toEncode, const MethodInfo*) {
  OrvexEngine_WWWEscaping_UrlEncode_ResolveUsages();
  OrvexEngine_WWWEscaping_StaticFields* statics = Statics(OrvexEngine_WWWEscaping_UrlEncode_use_escapingClass);
  return OrvexEngine_WWWEscaping_Encode(nullptr, toEncode, statics->urlEscapeChar, statics->urlSpace, statics->urlForbidden,
                                        false, nullptr);
}

bool OrvexEngine_WWWEscaping_SevenBitClean(TravikObject*, TravikArray* input, const MethodInfo*) {
  if (input == nullptr) RaiseNull();
  const uint8_t* bytes = BytesOf(input);
  for (uint32_t i = 0; i < input->length; ++i)
    if (bytes[i] < 32 || bytes[i] > 126) return false;
  return true;
}

bool OrvexEngine_WWWEscaping_ByteArrayContains(TravikObject*, TravikArray* array, uint8_t b, const MethodInfo*) {
  if (array == nullptr) RaiseNull();
  return memchr(BytesOf(array), b, array->length) != nullptr;
}

uint8_t OrvexEngine_WWWEscaping_HexToByte(TravikObject*, TravikArray* b, int32_t offset, const MethodInfo*) {
  if (b == nullptr) RaiseNull();
  if (offset < 0 || static_cast<uint64_t>(offset) + 1 >= b->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
  uint8_t value = 0;
  for (int k = 0; k < 2; ++k) {
    const uint8_t c = BytesOf(b)[offset + k];
    uint8_t digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return '?';
    value = static_cast<uint8_t>(value << 4 | digit);
  }
  return value;
}

TravikArray* OrvexEngine_WWWEscaping_ByteToHex(TravikObject*, uint8_t b, TravikArray* hexChars, const MethodInfo*) {
  OrvexEngine_WWWEscaping_ByteToHex_ResolveUsages();
  if (hexChars == nullptr) RaiseNull();
  if (hexChars->length < 16) travik::vm::Exception::RaiseIndexOutOfRangeException();
  const uint8_t pair[2] = {BytesOf(hexChars)[b >> 4], BytesOf(hexChars)[b & 15]};
  return NewBytes(OrvexEngine_WWWEscaping_ByteToHex_use_byteClass, pair, 2);
}

TravikArray* OrvexEngine_WWWEscaping_Encode(TravikObject*, TravikArray* input, uint8_t escapeChar, uint8_t space,
                                            TravikArray* forbidden, bool uppercase, const MethodInfo*) {
  OrvexEngine_WWWEscaping_Encode_ResolveUsages();
  if (input == nullptr) RaiseNull();
  OrvexEngine_WWWEscaping_StaticFields* statics = Statics(OrvexEngine_WWWEscaping_Encode_use_escapingClass);
  TravikArray* table = uppercase ? statics->ucHexChars : statics->lcHexChars;
  std::string out;
  out.reserve(static_cast<size_t>(input->length) * 2);
  const uint8_t* bytes = BytesOf(input);
  for (uint32_t i = 0; i < input->length; ++i) {
    const uint8_t b = bytes[i];
    if (b == 32) {
      out.push_back(static_cast<char>(space));
    } else if (b < 32 || b > 126 || OrvexEngine_WWWEscaping_ByteArrayContains(nullptr, forbidden, b, nullptr)) {
      out.push_back(static_cast<char>(escapeChar));
      out.push_back(static_cast<char>(BytesOf(table)[b >> 4]));
      out.push_back(static_cast<char>(BytesOf(table)[b & 15]));
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return NewBytes(OrvexEngine_WWWEscaping_Encode_use_byteClass, out.data(), out.size());
}

TravikArray* OrvexEngine_WWWEscaping_Decode(TravikObject*, TravikArray* input, uint8_t escapeChar, uint8_t space,
                                            const MethodInfo*) {
  OrvexEngine_WWWEscaping_Decode_ResolveUsages();
  if (input == nullptr) RaiseNull();
  std::string out;
  out.reserve(input->length);
  const uint8_t* bytes = BytesOf(input);
  const uint32_t length = input->length;
  for (uint32_t i = 0; i < length; ++i) {
    if (bytes[i] == space) {
      out.push_back(' ');
    } else if (bytes[i] == escapeChar && i + 2 < length) {
      out.push_back(static_cast<char>(OrvexEngine_WWWEscaping_HexToByte(nullptr, input, static_cast<int32_t>(i + 1), nullptr)));
      i += 2;
    } else {
      out.push_back(static_cast<char>(bytes[i]));
    }
  }
  return NewBytes(OrvexEngine_WWWEscaping_Decode_use_byteClass, out.data(), out.size());
}

// Text through an encoding, whichever class the script picked.
namespace {

TravikArray* BytesIn(System_Text_Encoding_o* e, TravikString* s, const MethodInfo* getBytes) {
  if (e == nullptr) RaiseNull();
  return classlib::CallVirtual<TravikArray*>(e, getBytes, s);
}

TravikString* TextIn(System_Text_Encoding_o* e, TravikArray* bytes, const MethodInfo* getString) {
  if (e == nullptr) RaiseNull();
  return classlib::CallVirtual<TravikString*>(e, getString, bytes);
}

System_Text_Encoding_o* DefaultEncoding() { return System_Text_Encoding_get_ASCII(nullptr, nullptr); }

}  // namespace

TravikString* OrvexEngine_WWWEscaping_UrlEncode_Text(TravikObject*, TravikString* toEncode, System_Text_Encoding_o* e, const MethodInfo*) {
  OrvexEngine_WWWEscaping_UrlEncode_Text_ResolveUsages();
  TravikArray* escaped =
      OrvexEngine_WWWEscaping_UrlEncode(nullptr, BytesIn(e, toEncode, OrvexEngine_WWWEscaping_UrlEncode_Text_use_getBytes), nullptr);
  return TextIn(DefaultEncoding(), escaped, OrvexEngine_WWWEscaping_UrlEncode_Text_use_getString);
}

TravikString* OrvexEngine_WWWEscaping_UrlDecode(TravikObject*, TravikString* toEncode, System_Text_Encoding_o* e, const MethodInfo*) {
  OrvexEngine_WWWEscaping_UrlDecode_ResolveUsages();
  // Read in US-ASCII first: a character past U+007F is '?' before any escape is undone.
  TravikArray* bytes = BytesIn(DefaultEncoding(), toEncode, OrvexEngine_WWWEscaping_UrlDecode_use_getBytes);
  return TextIn(e, OrvexEngine_WWWEscaping_Decode(nullptr, bytes, '%', '+', nullptr), OrvexEngine_WWWEscaping_UrlDecode_use_getString);
}

TravikString* OrvexEngine_WWWEscaping_QpEncode(TravikObject*, TravikString* toEncode, System_Text_Encoding_o* e, const MethodInfo*) {
  OrvexEngine_WWWEscaping_QpEncode_ResolveUsages();
  OrvexEngine_WWWEscaping_StaticFields* statics = Statics(OrvexEngine_WWWEscaping_QpEncode_use_escapingClass);
  TravikArray* bytes = BytesIn(e, toEncode, OrvexEngine_WWWEscaping_QpEncode_use_getBytes);
  TravikArray* escaped = OrvexEngine_WWWEscaping_Encode(nullptr, bytes, statics->qpEscapeChar, statics->qpSpace, statics->qpForbidden,
                                                        true, nullptr);
  return TextIn(DefaultEncoding(), escaped, OrvexEngine_WWWEscaping_QpEncode_use_getString);
}

bool OrvexEngine_WWWEscaping_SevenBitClean_Text(TravikObject*, TravikString* s, System_Text_Encoding_o* e, const MethodInfo*) {
  OrvexEngine_WWWEscaping_SevenBitClean_Text_ResolveUsages();
  return OrvexEngine_WWWEscaping_SevenBitClean(nullptr, BytesIn(e, s, OrvexEngine_WWWEscaping_SevenBitClean_Text_use_getBytes), nullptr);
}

// The request's own escaping entry points.

System_Text_Encoding_o* OrvexEngine_WWW_get_DefaultEncoding(TravikObject*, const MethodInfo*) { return DefaultEncoding(); }

TravikString* OrvexEngine_WWW_EscapeUrl(TravikObject*, TravikString* s, System_Text_Encoding_o* e, const MethodInfo*) {
  OrvexEngine_WWW_EscapeUrl_ResolveUsages();
  if (s == nullptr) return nullptr;
  if (s->length == 0) return OrvexEngine_WWW_EscapeUrl_use_empty;
  if (e == nullptr) return nullptr;
  return OrvexEngine_WWWEscaping_UrlEncode_Text(nullptr, s, e, nullptr);
}

TravikString* OrvexEngine_WWW_EscapeUrl_Utf8(TravikObject*, TravikString* s, const MethodInfo*) {
  return OrvexEngine_WWW_EscapeUrl(nullptr, s, System_Text_Encoding_get_UTF8(nullptr, nullptr), nullptr);
}

TravikString* OrvexEngine_WWW_UnescapeUrl(TravikObject*, TravikString* s, System_Text_Encoding_o* e, const MethodInfo*) {
  if (s == nullptr) return nullptr;
  const char16_t* chars = TravikStringChars(s);
  bool escaped = false;
  for (int32_t i = 0; i < s->length && !escaped; ++i) escaped = chars[i] == u'%' || chars[i] == u'+';
  // Nothing to undo: the very same string comes back.
  if (!escaped) return s;
  return OrvexEngine_WWWEscaping_UrlDecode(nullptr, s, e, nullptr);
}

TravikString* OrvexEngine_WWW_UnescapeUrl_Utf8(TravikObject*, TravikString* s, const MethodInfo*) {
  return OrvexEngine_WWW_UnescapeUrl(nullptr, s, System_Text_Encoding_get_UTF8(nullptr, nullptr), nullptr);
}
