// The response header text of a web request read into a map of names to values.
#include <string>

#include "OrvexEngine.h"
#include "TravikApi.h"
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
  const std::u16string text(TravikStringChars(input), static_cast<size_t>(input->length));
  static const std::u16string kStatusPrefix = u"HTTP/";
  static const std::u16string kSeparator = u": ";
  // Lines end at CR LF, LF or CR; the last needs no end, and an end at the very end starts no line.
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = text.substr(start, end - start);
    start = end;
    if (start < text.size()) start += text.compare(start, 2, u"\r\n") == 0 ? 2 : 1;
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
