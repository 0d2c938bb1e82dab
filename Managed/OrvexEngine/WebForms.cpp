// Web forms: fields added by scripts, the boundary, and the body and content type a request sends.
#include <cstring>
#include <string>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "mscorlib.h"
#include "mscorlib/System/VirtualCall.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

const char kContentType[] = "Content-Type";
const char kTextPlainPrefix[] = "text/plain; charset=\"";
const char kMultipartPrefix[] = "multipart/form-data; boundary=\"";
const char kQuote[] = "\"";
const char kUrlEncodedForm[] = "application/x-www-form-urlencoded";
const char kPngType[] = "image/png";
const char kBinaryType[] = "application/octet-stream";
const char kPngSuffix[] = ".png";
const char kDataSuffix[] = ".dat";
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

TravikString* Text(const std::string& utf8) { return travik::vm::String::NewUtf8(utf8.c_str()); }

std::string Utf8(TravikString* s) {
  if (s == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(s), static_cast<size_t>(s->length));
}

std::string Contents(TravikArray* array) {
  if (array == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return std::string(static_cast<const char*>(TravikArrayElements(array)), array->length);
}

TravikObject* Item(System_Collections_ArrayList_o* list, int32_t i) { return System_Collections_ArrayList_get_Item(list, i, nullptr); }

TravikArray* NewBytes(TravikClass* byteClass, const std::string& bytes) {
  TravikArray* array = travik::vm::Array::New(byteClass, static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) memcpy(TravikArrayElements(array), bytes.data(), bytes.size());
  return array;
}

void Append(OrvexEngine_WWWPostForm_o* self, TravikString* name, TravikString* fileName, TravikArray* data, TravikString* type) {
  System_Collections_ArrayList_Add(self->fieldNames, name, nullptr);
  System_Collections_ArrayList_Add(self->fileNames, fileName, nullptr);
  System_Collections_ArrayList_Add(self->formData, data, nullptr);
  System_Collections_ArrayList_Add(self->types, type, nullptr);
}

bool SevenBitClean(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c < 32 || c > 126) return false;
  return true;
}

// A name as a part header carries it: as it is when clean, else an RFC 2047 Q encoded word.
std::string HeaderName(TravikString* name) {
  const std::string bytes = Utf8(name);
  if (SevenBitClean(bytes) && bytes.find("=?") == std::string::npos) return bytes;
  return "=?utf-8?Q?" + Utf8(OrvexEngine_WWWEscaping_QpEncode(nullptr, name, System_Text_Encoding_get_UTF8(nullptr, nullptr), nullptr)) +
         "?=";
}

}  // namespace

void OrvexEngine_WWWPostForm_ctor(OrvexEngine_WWWPostForm_o* self, const MethodInfo*) {
  OrvexEngine_WWWPostForm_ctor_ResolveUsages();
  System_Object_ctor(self, nullptr);
  System_Collections_ArrayList_o** lists[] = {&self->formData, &self->fieldNames, &self->fileNames, &self->types};
  for (System_Collections_ArrayList_o** list : lists) {
    *list = reinterpret_cast<System_Collections_ArrayList_o*>(travik::vm::Object::New(OrvexEngine_WWWPostForm_ctor_use_listClass));
    System_Collections_ArrayList_ctor(*list, nullptr);
  }
  // 62 equally likely values: the digits, then the upper-case letters, then the lower-case ones.
  std::string boundary(40, '0');
  for (char& c : boundary) {
    int32_t r = OrvexEngine_Random_RandomRangeInt(nullptr, 48, 110, nullptr);
    if (r > 57) r += 7;
    if (r > 90) r += 6;
    c = static_cast<char>(r);
  }
  self->boundary = NewBytes(OrvexEngine_WWWPostForm_ctor_use_byteClass, boundary);
}

void OrvexEngine_WWWPostForm_AddTextField(OrvexEngine_WWWPostForm_o* self, TravikString* fieldName, TravikString* value,
                                          System_Text_Encoding_o* e, const MethodInfo*) {
  OrvexEngine_WWWPostForm_AddTextField_ResolveUsages();
  if (e == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikArray* data = classlib::CallVirtual<TravikArray*>(e, OrvexEngine_WWWPostForm_AddTextField_use_getBytes, value);
  TravikString* webName = classlib::CallVirtual<TravikString*>(e, OrvexEngine_WWWPostForm_AddTextField_use_webName);
  Append(self, fieldName, nullptr, data, Text(kTextPlainPrefix + Utf8(webName) + kQuote));
}

void OrvexEngine_WWWPostForm_AddTextField_Utf8(OrvexEngine_WWWPostForm_o* self, TravikString* fieldName, TravikString* value,
                                               const MethodInfo*) {
  OrvexEngine_WWWPostForm_AddTextField(self, fieldName, value, System_Text_Encoding_get_UTF8(nullptr, nullptr), nullptr);
}

void OrvexEngine_WWWPostForm_AddBinaryField(OrvexEngine_WWWPostForm_o* self, TravikString* fieldName, TravikArray* contents,
                                            TravikString* fileName, TravikString* mimeType, const MethodInfo*) {
  // Set first: it stays set even when the call then fails.
  self->containsFiles = true;
  if (contents == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const bool png = contents->length > 8 && memcmp(TravikArrayElements(contents), kPngSignature, 8) == 0;
  if (fileName == nullptr) fileName = Text(Utf8(fieldName) + (png ? kPngSuffix : kDataSuffix));
  if (mimeType == nullptr) mimeType = Text(png ? kPngType : kBinaryType);
  Append(self, fieldName, fileName, contents, mimeType);
}

void OrvexEngine_WWWPostForm_AddBinaryField_Default(OrvexEngine_WWWPostForm_o* self, TravikString* fieldName, TravikArray* contents,
                                                    const MethodInfo*) {
  OrvexEngine_WWWPostForm_AddBinaryField(self, fieldName, contents, nullptr, nullptr, nullptr);
}

System_Collections_Generic_Dictionary_2_System_String_System_String_o* OrvexEngine_WWWPostForm_get_headers(OrvexEngine_WWWPostForm_o* self,
                                                                                                           const MethodInfo*) {
  OrvexEngine_WWWPostForm_get_headers_ResolveUsages();
  auto* map = reinterpret_cast<Map*>(travik::vm::Object::New(OrvexEngine_WWWPostForm_get_headers_use_mapClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
  const std::string value = self->containsFiles ? kMultipartPrefix + Contents(self->boundary) + kQuote : std::string(kUrlEncodedForm);
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(map, Text(kContentType), Text(value), nullptr);
  return reinterpret_cast<System_Collections_Generic_Dictionary_2_System_String_System_String_o*>(map);
}

TravikArray* OrvexEngine_WWWPostForm_get_body(OrvexEngine_WWWPostForm_o* self, const MethodInfo*) {
  OrvexEngine_WWWPostForm_get_body_ResolveUsages();
  TravikClass* byteClass = OrvexEngine_WWWPostForm_get_body_use_byteClass;
  const int32_t count = System_Collections_ArrayList_get_Count(self->fieldNames, nullptr);
  std::string out;
  out.reserve(1024);
  if (!self->containsFiles) {
    for (int32_t i = 0; i < count; ++i) {
      if (i > 0) out += '&';
      auto* name = reinterpret_cast<TravikString*>(Item(self->fieldNames, i));
      out += Contents(OrvexEngine_WWWEscaping_UrlEncode(nullptr, NewBytes(byteClass, Utf8(name)), nullptr));
      out += '=';
      out += Contents(OrvexEngine_WWWEscaping_UrlEncode(nullptr, reinterpret_cast<TravikArray*>(Item(self->formData, i)), nullptr));
    }
    return NewBytes(byteClass, out);
  }
  const std::string boundary = Contents(self->boundary);
  for (int32_t i = 0; i < count; ++i) {
    out += "\r\n--" + boundary + "\r\n";
    out += "Content-Type: " + Utf8(reinterpret_cast<TravikString*>(Item(self->types, i))) + "\r\n";
    out += "Content-Disposition: form-data; name=\"" + HeaderName(reinterpret_cast<TravikString*>(Item(self->fieldNames, i))) + "\"";
    auto* fileName = reinterpret_cast<TravikString*>(Item(self->fileNames, i));
    if (fileName != nullptr) out += "; filename=\"" + HeaderName(fileName) + "\"";
    out += "\r\n\r\n";
    out += Contents(reinterpret_cast<TravikArray*>(Item(self->formData, i)));
  }
  out += "\r\n--" + boundary + "--\r\n";
  return NewBytes(byteClass, out);
}
