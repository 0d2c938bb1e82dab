// The response header text of a web request read into a map of names to values.
#include <string>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikRecords.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

TravikString* Text(const std::u16string& chars) { return travik::vm::String::NewUtf16(chars.data(), static_cast<int32_t>(chars.size())); }

// Header names are tokens, ASCII letters the only ones with a case.
std::u16string Upper(std::u16string chars) {
  for (char16_t& c : chars)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return chars;
}

}  // namespace

System_Collections_Generic_Dictionary_2_System_String_System_String_o* OrvexEngine_WWW_ParseHeaderString(TravikObject*, TravikString* input,
                                                                                                        const MethodInfo*) {
  OrvexEngine_WWW_ParseHeaderString_ResolveUsages();
  if (input == nullptr)
    travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "ArgumentException", "input was null to ParseHeaderString"));
  auto* map = reinterpret_cast<Map*>(travik::vm::Object::New(OrvexEngine_WWW_ParseHeaderString_use_mapClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
  static const std::u16string kStatusPrefix = u"HTTP/";
  static const std::u16string kSeparator = u": ";
  auto* reader = reinterpret_cast<System_IO_StringReader_o*>(travik::vm::Object::New(OrvexEngine_WWW_ParseHeaderString_use_readerClass));
  System_IO_StringReader_ctor(reader, input, nullptr);
  bool first = true;
  while (TravikString* read = System_IO_StringReader_ReadLine(reader, nullptr)) {
    const std::u16string line(TravikStringChars(read), static_cast<size_t>(read->length));
    if (first && line.compare(0, kStatusPrefix.size(), kStatusPrefix) == 0) {
      first = false;
      System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(map, Text(u"STATUS"), Text(line), nullptr);
      continue;
    }
    first = false;
    const size_t separator = line.find(kSeparator);
    if (separator == std::u16string::npos) continue;
    System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
        map, Text(Upper(line.substr(0, separator))), Text(line.substr(separator + kSeparator.size())), nullptr);
  }
  return reinterpret_cast<System_Collections_Generic_Dictionary_2_System_String_System_String_o*>(map);
}

namespace {

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x2028 || c == 0x2029; }

std::u16string Trim(const std::u16string& text, bool (*drop)(char16_t)) {
  size_t begin = 0, end = text.size();
  while (begin < end && drop(text[begin])) ++begin;
  while (end > begin && drop(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

System_Text_Encoding_o* OrvexEngine_WWW_EncodingOfHeaders(TravikObject*, System_Collections_Generic_Dictionary_2_System_String_System_String_o* headers,
                                                        const MethodInfo*) {
  OrvexEngine_WWW_EncodingOfHeaders_ResolveUsages();
  System_Text_Encoding_o* utf8 = System_Text_Encoding_get_UTF8(nullptr, nullptr);
  TravikObject* found = nullptr;
  if (!System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(
          reinterpret_cast<Map*>(headers), OrvexEngine_WWW_EncodingOfHeaders_use_contentType, &found, nullptr) ||
      found == nullptr)
    return utf8;
  auto* value = reinterpret_cast<TravikString*>(found);
  const std::u16string text(TravikStringChars(value), static_cast<size_t>(value->length));
  static const std::u16string kCharset = u"charset";
  size_t at = std::u16string::npos;
  for (size_t i = 0; i + kCharset.size() <= text.size() && at == std::u16string::npos; ++i) {
    size_t k = 0;
    while (k < kCharset.size() && Lower(text[i + k]) == kCharset[k]) ++k;
    if (k == kCharset.size()) at = i;
  }
  if (at == std::u16string::npos) return utf8;
  const size_t equals = text.find(u'=', at);
  if (equals == std::u16string::npos) return utf8;
  auto unquote = [](const std::u16string& text) {
    return Trim(Trim(Trim(text, IsSpace), [](char16_t c) { return c == u'\'' || c == u'"'; }), IsSpace);
  };
  std::u16string name = unquote(text.substr(equals + 1));
  // A quoted name followed by further parameters keeps its closing quote until it is cut at the ';'.
  const size_t semicolon = name.find(u';');
  if (semicolon != std::u16string::npos) name = unquote(name.substr(0, semicolon));
  TravikString* managedName = Text(name);
  // Whatever the lookup raises means the name is not one the library knows.
  try {
    return System_Text_Encoding_GetEncoding(nullptr, managedName, nullptr);
  } catch (const TravikExceptionWrapper&) {
  }
  OrvexEngine_Debug_Log(nullptr, Text(u"Unsupported encoding: '" + name + u"'"), nullptr);
  return utf8;
}
