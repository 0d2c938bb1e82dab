// The JSON codec: its reader's departures from strict JSON in one table, its writer's order of type
// tests and escapes, the strategy's conversions, the nesting bound, and Python's json module reading what
// the codec writes from what Python wrote. The strategy's getter cache on several threads is in
// JsonGetterCacheThreadTests.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "OrvexEngine/Json/JsonCodec.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/String.h"

using namespace engine_api_test;

namespace {

TravikString* U16(const std::u16string& text) { return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size())); }
TravikString* Text(const std::string& utf8) { return travik::vm::String::NewUtf8(utf8.c_str()); }
std::string Utf8(TravikString* s) {
  return s == nullptr ? "<null>" : travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(s), static_cast<size_t>(s->length));
}

std::string Kind(TravikObject* o) { return std::string(o->klass->namespaceName) + "." + o->klass->name; }

// A tree as text that names every value's kind: {"k":v}, [v], s"..." (UTF-8), i10, d10.5, true, null.
std::string Shape(TravikObject* value) {
  if (value == nullptr) return "null";
  const std::string kind = Kind(value);
  if (kind == "System.String") return "s\"" + Utf8(reinterpret_cast<TravikString*>(value)) + "\"";
  if (kind == "System.Int64") return "i" + std::to_string(*static_cast<int64_t*>(travik::vm::Object::Unbox(value)));
  if (kind == "System.Double") {
    char text[40];
    snprintf(text, sizeof(text), "d%.17g", *static_cast<double*>(travik::vm::Object::Unbox(value)));
    return text;
  }
  if (kind == "System.Boolean") return *static_cast<bool*>(travik::vm::Object::Unbox(value)) ? "true" : "false";
  if (kind == "OrvexEngine.Json.JsonArray") {
    auto* list = reinterpret_cast<System_Collections_ArrayList_o*>(value);
    std::string text = "[";
    for (int32_t i = 0; i < list->_size; ++i)
      text += (i ? "," : "") + Shape(System_Collections_ArrayList_get_Item(list, i, nullptr));
    return text + "]";
  }
  if (kind == "OrvexEngine.Json.JsonObject") {
    auto* object = reinterpret_cast<OrvexEngine_Json_JsonObject_o*>(value);
    const int32_t count = OrvexEngine_Json_JsonObject_get_Count(object, nullptr);
    auto* members = reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(object->m_Members);
    auto* enumerator = reinterpret_cast<System_Collections_Generic_DictionaryEnumerator_2_System_Object_System_Object_o*>(
        System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(members, nullptr));
    std::string text = "{";
    int32_t seen = 0;
    while (System_Collections_Generic_DictionaryEnumerator_2_MoveNext_System_Object_System_Object(enumerator, nullptr)) {
      auto pair = System_Collections_Generic_DictionaryEnumerator_2_get_Current_System_Object_System_Object(enumerator, nullptr);
      text += (seen++ ? "," : "") + Utf8(reinterpret_cast<TravikString*>(pair.key)) + ":" + Shape(pair.value);
    }
    EXPECT_EQ(count, seen);
    return text + "}";
  }
  return "<" + kind + ">";
}

struct Parsed {
  bool ok;
  TravikObject* value;
};

Parsed Parse(TravikString* text) {
  TravikObject* value = reinterpret_cast<TravikObject*>(1);
  const bool ok = OrvexEngine_Json_JsonCodec_TryParse(nullptr, text, &value, nullptr);
  return {ok, value};
}

TravikString* Serialize(TravikObject* value) { return OrvexEngine_Json_JsonCodec_Serialize(nullptr, value, nullptr); }

class JsonCodecTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }

  TravikObject* Long(int64_t v) { return Box(Class("System", "Int64"), &v); }
  TravikObject* Int(int32_t v) { return Box(Class("System", "Int32"), &v); }
  TravikObject* Double(double v) { return Box(Class("System", "Double"), &v); }
  TravikObject* Float(float v) { return Box(Class("System", "Single"), &v); }
  TravikObject* Bool(bool v) { return Box(Class("System", "Boolean"), &v); }
  OrvexEngine_Json_JsonObject_o* NewObject() {
    auto* object = reinterpret_cast<OrvexEngine_Json_JsonObject_o*>(travik::vm::Object::New(Class("OrvexEngine.Json", "JsonObject")));
    OrvexEngine_Json_JsonObject_ctor(object, nullptr);
    return object;
  }
  System_Collections_ArrayList_o* NewArray() {
    auto* array = reinterpret_cast<OrvexEngine_Json_JsonArray_o*>(travik::vm::Object::New(Class("OrvexEngine.Json", "JsonArray")));
    OrvexEngine_Json_JsonArray_ctor(array, nullptr);
    return reinterpret_cast<System_Collections_ArrayList_o*>(array);
  }
};

// Each line: the text, whether it reads, and the tree it reads as. The departures from strict JSON are
// marked; they are the reader's contract.
TEST_F(JsonCodecTest, ReadsTheTableOfTextsAndDepartures) {
  struct Case {
    std::u16string text;
    bool ok;
    const char* shape;  // checked when the text reads
  };
  const Case cases[] = {
      {u"", false, ""},
      {u" \t\r\n", false, ""},
      {u"{\"a\":1}", true, "{a:i1}"},
      {u"{\"a\":1} trailing [ garbage", true, "{a:i1}"},          // departure: text after the value is ignored
      {u"[1,,2,]", true, "[i1,i2]"},                             // departure: commas repeat and trail
      {u"[,1]", true, "[i1]"},                                   // departure: a comma may lead
      {u"{\"a\":1 \"b\":2}", true, "{a:i1,b:i2}"},              // departure: commas are optional
      {u"{\"a\":1,\"a\":2}", true, "{a:i2}"},                    // a later member replaces the earlier
      {u"{1a\":1}", true, "{a:i1}"},                             // departure: a name's first character is skipped unchecked
      {u"{xa\":1}", false, ""},
      {u"10", true, "i10"},
      {u"10.0", true, "d10"},
      {u"1e3", true, "d1000"},
      {u"-5", true, "i-5"},
      {u"5-", true, "i-5"},                                      // departure: the sign may trail
      {u"-0", true, "i0"},
      {u"007", true, "i7"},                                      // departure: leading zeros
      {u"1.", true, "d1"},                                       // departure: no digit after the point
      {u"9223372036854775807", true, "i9223372036854775807"},
      {u"-9223372036854775808", true, "i-9223372036854775808"},
      {u"9223372036854775808", false, ""},                       // one past the largest: no double instead
      {u"1e400", false, ""},                                     // beyond the double range
      {u"+5", false, ""},
      {u"-", false, ""},
      {u"1-2", false, ""},
      {u".5", false, ""},
      {u"true", true, "true"},
      {u"false", true, "false"},
      {u"null", true, "null"},
      {u"nullx", true, "null"},                                  // departure: the keyword's end is not checked
      {u"True", false, ""},
      {u"nul", false, ""},
      {u"[tru]", false, ""},
      {u"'a'", false, ""},
      {u"\"a\\qb\"", true, "s\"ab\""},                           // departure: an unknown escape drops both characters
      {u"\"\\q\"", true, "s\"\""},
      {u"\"\\u0041\"", true, "s\"A\""},
      {u"\"\\u 41 \"", true, "s\"A\""},                          // departure: white space inside the four digits
      {u"\"\\/\\\"\\\\\\b\\f\\n\\r\\t\"", true, "s\"/\"\\\b\f\n\r\t\""},
      {u"\"\\ud83d\\ude00\"", true, "s\"\xf0\x9f\x98\x80\""},
      {u"\"\\ud83d\"", false, ""},
      {u"\"\\ud83d\\u0041\"", false, ""},
      {u"\"\\ude00\"", false, ""},                               // a lone low surrogate: refused, nothing raised
      {u"\"\\ude00x\\ud83d\\ude00\"", false, ""},
      {u"\"\\u00\"", false, ""},
      {u"\"\\uzzzz\"", false, ""},
      {u"\"abc", false, ""},
      {u"\"a\x01\tb\"", true, "s\"a\x01\tb\""},                 // departure: control characters stand unescaped
      {u"[1,2", false, ""},
      {u"{\"a\"}", false, ""},
      {u"{\"a\":}", false, ""},
      {u"{\"a\" 1}", false, ""},
      {u"{:1}", false, ""},
      {u"]", false, ""},
      {u"[[[]],{}]", true, "[[[]],{}]"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(U16(c.text));
    const std::string text = travik::utils::StringUtils::Utf16ToUtf8(c.text.data(), c.text.size());
    EXPECT_EQ(c.ok, parsed.ok) << text;
    if (c.ok && parsed.ok) {
      EXPECT_EQ(c.shape, Shape(parsed.value)) << text;
    }
  }
  const Parsed nothing = Parse(nullptr);
  EXPECT_TRUE(nothing.ok);
  EXPECT_EQ(nullptr, nothing.value);
}

// Text nested 512 deep reads; one level more fails, for objects and arrays alike, and so does a text of
// nothing but openers (which would otherwise recurse once per character).
TEST_F(JsonCodecTest, ReadsNestingUpTo512Deep) {
  for (const bool objects : {false, true}) {
    auto nested = [&](int depth) {
      std::string text = "1";
      for (int i = 0; i < depth; ++i) text = objects ? "{\"k\":" + text + "}" : "[" + text + "]";
      return text;
    };
    EXPECT_TRUE(Parse(Text(nested(orvex_engine::json::kMaxDepth))).ok) << objects;
    EXPECT_FALSE(Parse(Text(nested(orvex_engine::json::kMaxDepth + 1))).ok) << objects;
  }
  EXPECT_FALSE(Parse(Text(std::string(200000, '['))).ok);
  std::string openers;
  for (int i = 0; i < 100000; ++i) openers += "{\"a\":";
  EXPECT_FALSE(Parse(Text(openers)).ok);
}

TEST_F(JsonCodecTest, WritesInTheOrderOfItsTypeTestsWithItsEscapes) {
  // A map of a string, an integer, a boolean and a list of an integer and a double, in the map's order.
  auto* object = NewObject();
  OrvexEngine_Json_JsonObject_Add(object, Text("name"), reinterpret_cast<TravikObject*>(Text("a\tb\"c/d\\\x01")), nullptr);
  OrvexEngine_Json_JsonObject_Add(object, Text("count"), Int(3), nullptr);
  OrvexEngine_Json_JsonObject_Add(object, Text("on"), Bool(true), nullptr);
  auto* list = NewArray();
  System_Collections_ArrayList_Add(list, Int(1), nullptr);
  System_Collections_ArrayList_Add(list, Double(2.5), nullptr);
  OrvexEngine_Json_JsonObject_Add(object, Text("list"), reinterpret_cast<TravikObject*>(list), nullptr);
  OrvexEngine_Json_JsonObject_Add(object, Text("none"), nullptr, nullptr);
  EXPECT_EQ("{\"name\":\"a\\tb\\\"c/d\\\\\x01\",\"count\":3,\"on\":true,\"list\":[1,2.5],\"none\":null}",
            Utf8(Serialize(reinterpret_cast<TravikObject*>(object))));
  EXPECT_EQ(Utf8(Serialize(reinterpret_cast<TravikObject*>(object))),
            Utf8(OrvexEngine_Json_JsonObject_ToString(object, nullptr)));

  // Numbers: each numeric type's text.
  struct NumberCase {
    TravikObject* value;
    const char* text;
  };
  int8_t sbyte = -8;
  uint16_t ushort = 65535;
  uint64_t ulong = UINT64_MAX;
  System_Decimal_t decimal{};
  System_Decimal_ctor_Int32(&decimal, -42, nullptr);
  const NumberCase numbers[] = {
      {Long(INT64_MIN), "-9223372036854775808"},
      {Box(Class("System", "UInt64"), &ulong), "18446744073709551615"},
      {Box(Class("System", "SByte"), &sbyte), "-8"},
      {Box(Class("System", "UInt16"), &ushort), "65535"},
      {Float(0.1f), "0.1"},
      {Float(1e7f), "1E+07"},
      {Double(0.1), "0.1"},
      {Double(1.0 / 3.0), "0.3333333333333333"},
      {Double(10.0), "10"},
      {Double(1e300), "1E+300"},
      {Double(NAN), "NaN"},
      {Float(-INFINITY), "-Infinity"},
      {Box(Class("System", "Decimal"), &decimal), "-42"},
      {Bool(false), "false"},
      {nullptr, "null"},
  };
  for (const NumberCase& c : numbers) EXPECT_EQ(c.text, Utf8(Serialize(c.value))) << c.text;

  // Arrays, a map of strings to strings and a map of other keys (an enumerable of its entries).
  TravikArray* texts = travik::vm::Array::New(Class("System", "String"), 2);
  static_cast<TravikString**>(TravikArrayElements(texts))[0] = Text("x");
  TravikArray* integers = travik::vm::Array::New(Class("System", "Int32"), 3);
  static_cast<int32_t*>(TravikArrayElements(integers))[2] = -7;
  EXPECT_EQ("[\"x\",null]", Utf8(Serialize(reinterpret_cast<TravikObject*>(texts))));
  EXPECT_EQ("[0,0,-7]", Utf8(Serialize(reinterpret_cast<TravikObject*>(integers))));
  TravikClass* stringClass = Class("System", "String");
  const TravikType* arguments[] = {stringClass->byValueType, stringClass->byValueType};
  TravikClass* textMapClass = travik::vm::Class::GetGenericInstance(ClassIn("mscorlib", "System.Collections.Generic", "Dictionary`2"), arguments, 2);
  auto* textMap = reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(travik::vm::Object::New(textMapClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(textMap, nullptr);
  System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(textMap, reinterpret_cast<TravikObject*>(Text("b")),
                                                                          reinterpret_cast<TravikObject*>(Text("2")), nullptr);
  System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(textMap, reinterpret_cast<TravikObject*>(Text("a")),
                                                                          reinterpret_cast<TravikObject*>(Text("1")), nullptr);
  EXPECT_EQ("{\"b\":\"2\",\"a\":\"1\"}", Utf8(Serialize(reinterpret_cast<TravikObject*>(textMap))));
  auto* table = reinterpret_cast<System_Collections_Hashtable_o*>(travik::vm::Object::New(ClassIn("mscorlib", "System.Collections", "Hashtable")));
  System_Collections_Hashtable_ctor(table, nullptr);
  System_Collections_Hashtable_Add(table, Int(5), Bool(true), nullptr);
  EXPECT_EQ("[{\"Key\":5,\"Value\":true}]", Utf8(Serialize(reinterpret_cast<TravikObject*>(table))));
  // NaN and the infinities are written unquoted, and the reader refuses them.
  EXPECT_FALSE(Parse(Serialize(Double(NAN))).ok);
  EXPECT_FALSE(Parse(Serialize(Double(INFINITY))).ok);

}

// A graph that nests too deep (a cyclic one among them) fails to write: Serialize gives null, the
// array's text form the empty text and the object's null.
TEST_F(JsonCodecTest, TextFormsOfGraphsTooDeepToWrite) {
  auto* array = NewArray();
  EXPECT_EQ("[]", Utf8(OrvexEngine_Json_JsonArray_ToString(reinterpret_cast<OrvexEngine_Json_JsonArray_o*>(array), nullptr)));
  System_Collections_ArrayList_Add(array, reinterpret_cast<TravikObject*>(array), nullptr);
  EXPECT_EQ(nullptr, Serialize(reinterpret_cast<TravikObject*>(array)));
  EXPECT_EQ("", Utf8(OrvexEngine_Json_JsonArray_ToString(reinterpret_cast<OrvexEngine_Json_JsonArray_o*>(array), nullptr)));
  auto* object = NewObject();
  OrvexEngine_Json_JsonObject_set_Item(object, Text("self"), reinterpret_cast<TravikObject*>(object), nullptr);
  EXPECT_EQ(nullptr, Serialize(reinterpret_cast<TravikObject*>(object)));
  EXPECT_EQ(nullptr, OrvexEngine_Json_JsonObject_ToString(object, nullptr));
  // 512 nested arrays write; 513 do not.
  auto* outer = NewArray();
  auto* inner = outer;
  for (int depth = 1; depth < orvex_engine::json::kMaxDepth; ++depth) {
    auto* next = NewArray();
    System_Collections_ArrayList_Add(inner, reinterpret_cast<TravikObject*>(next), nullptr);
    inner = next;
  }
  EXPECT_EQ(std::string(512, '[') + std::string(512, ']'), Utf8(Serialize(reinterpret_cast<TravikObject*>(outer))));
  System_Collections_ArrayList_Add(inner, reinterpret_cast<TravikObject*>(NewArray()), nullptr);
  EXPECT_EQ(nullptr, Serialize(reinterpret_cast<TravikObject*>(outer)));
}

// The strategy: dates in universal ISO 8601, GUIDs and addresses as their texts, enums as their numbers,
// other objects as their public readable properties and public fields.
TEST_F(JsonCodecTest, TheStrategyConvertsKnownAndUnknownTypes) {
  System_DateTimeOffset_t offset{};
  System_DateTimeOffset_ctor(&offset, 630874263091234560, System_TimeSpan_t{-60 * 600000000LL}, nullptr);
  System_DateTime_t date{630874263091234560, 1};  // of kind UTC: a local one would move by the zone's offset
  System_Guid_t guid{};
  System_Guid_ctor(&guid, Text("03020100-0504-0706-0809-0a0b0c0d0e0f"), nullptr);
  auto* uri = reinterpret_cast<System_Uri_o*>(travik::vm::Object::New(Class("System", "Uri")));
  System_Uri_ctor(uri, Text("https://example.invalid/x?y=1"), nullptr);
  int32_t wednesday = 3;
  System_Collections_DictionaryEntry_t entry{reinterpret_cast<TravikObject*>(Text("k")), Long(7)};
  struct Case {
    TravikObject* value;
    const char* text;
  };
  const Case cases[] = {
      {Box(Class("System", "DateTime"), &date), "\"2000-02-29T13:05:09.123Z\""},
      {Box(Class("System", "DateTimeOffset"), &offset), "\"2000-02-29T14:05:09.123Z\""},
      {Box(Class("System", "Guid"), &guid), "\"03020100-0504-0706-0809-0a0b0c0d0e0f\""},
      {reinterpret_cast<TravikObject*>(uri), "\"https://example.invalid/x?y=1\""},
      {Box(Class("System", "DayOfWeek"), &wednesday), "3"},
      {Box(ClassIn("mscorlib", "System.Collections", "DictionaryEntry"), &entry), "{\"Key\":\"k\",\"Value\":7}"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, Utf8(Serialize(c.value))) << c.text;

  // An entry holding itself: the converted objects nest without end, so the write fails.
  TravikObject* cyclic = Box(ClassIn("mscorlib", "System.Collections", "DictionaryEntry"), &entry);
  static_cast<System_Collections_DictionaryEntry_t*>(travik::vm::Object::Unbox(cyclic))->_value = cyclic;
  EXPECT_EQ(nullptr, Serialize(cyclic));
  auto* holder = NewObject();
  OrvexEngine_Json_JsonObject_Add(holder, Text("entry"), cyclic, nullptr);
  EXPECT_EQ(nullptr, OrvexEngine_Json_JsonObject_ToString(holder, nullptr));
  auto* list = NewArray();
  System_Collections_ArrayList_Add(list, cyclic, nullptr);
  EXPECT_EQ("", Utf8(OrvexEngine_Json_JsonArray_ToString(reinterpret_cast<OrvexEngine_Json_JsonArray_o*>(list), nullptr)));
  // A null value has nothing to convert.
  TravikObject* converted = nullptr;
  auto* strategy = reinterpret_cast<OrvexEngine_Json_ReflectionWriteStrategy_o*>(OrvexEngine_Json_JsonCodec_get_CurrentStrategy(nullptr, nullptr));
  EXPECT_EQ(strategy, reinterpret_cast<OrvexEngine_Json_ReflectionWriteStrategy_o*>(OrvexEngine_Json_JsonCodec_get_CurrentStrategy(nullptr, nullptr)));
  EXPECT_EQ("System.ArgumentNullException",
            Raised([&] { OrvexEngine_Json_ReflectionWriteStrategy_TryConvertUnknownType(strategy, nullptr, &converted, nullptr); }));
}

// JsonObject as a dictionary: its particulars beside the map's own errors.
TEST_F(JsonCodecTest, JsonObjectKeepsItsDictionaryParticulars) {
  using ObjectPair = System_Collections_Generic_KeyValuePair_2_System_String_System_Object_t;
  auto* object = NewObject();
  TravikObject* value = reinterpret_cast<TravikObject*>(Text("v"));
  OrvexEngine_Json_JsonObject_Add(object, Text("a"), value, nullptr);
  OrvexEngine_Json_JsonObject_set_Item(object, Text("b"), Long(1), nullptr);
  OrvexEngine_Json_JsonObject_set_Item(object, Text("b"), Long(2), nullptr);
  EXPECT_EQ("{a:s\"v\",b:i2}", Shape(reinterpret_cast<TravikObject*>(object)));
  EXPECT_FALSE(OrvexEngine_Json_JsonObject_get_IsReadOnly(object, nullptr));
  // A pair is held when its value is the very object stored, not an equal one.
  EXPECT_TRUE(OrvexEngine_Json_JsonObject_Contains(object, ObjectPair{Text("a"), value}, nullptr));
  EXPECT_FALSE(OrvexEngine_Json_JsonObject_Contains(object, ObjectPair{Text("a"), reinterpret_cast<TravikObject*>(Text("v"))}, nullptr));
  // Removing a pair removes by name, whatever the value.
  EXPECT_TRUE(OrvexEngine_Json_JsonObject_Remove_Pair(object, ObjectPair{Text("b"), nullptr}, nullptr));
  EXPECT_EQ(1, OrvexEngine_Json_JsonObject_get_Count(object, nullptr));
  OrvexEngine_Json_JsonObject_Add(object, Text("c"), nullptr, nullptr);
  TravikClass* objectClass = Class("System", "Object");
  const TravikType* arguments[] = {Class("System", "String")->byValueType, objectClass->byValueType};
  TravikClass* pairClass =
      travik::vm::Class::GetGenericInstance(ClassIn("mscorlib", "System.Collections.Generic", "KeyValuePair`2"), arguments, 2);
  TravikArray* copy = travik::vm::Array::New(pairClass, 3);
  OrvexEngine_Json_JsonObject_CopyTo(object, copy, 1, nullptr);
  auto* pairs = static_cast<ObjectPair*>(TravikArrayElements(copy));
  EXPECT_EQ(nullptr, pairs[0].key);
  EXPECT_EQ("a", Utf8(pairs[1].key));
  EXPECT_EQ("c", Utf8(pairs[2].key));
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* raised;
  };
  const Case cases[] = {
      {"add of a present name", [&] { OrvexEngine_Json_JsonObject_Add(object, Text("a"), nullptr, nullptr); },
       "System.ArgumentException: An item with the same key has already been added."},
      {"missing name", [&] { OrvexEngine_Json_JsonObject_get_Item(object, Text("q"), nullptr); },
       "System.Collections.Generic.KeyNotFoundException: The given key was not present in the dictionary."},
      {"copy into null", [&] { OrvexEngine_Json_JsonObject_CopyTo(object, nullptr, 0, nullptr); }, "System.ArgumentNullException"},
      {"copy past the end", [&] { OrvexEngine_Json_JsonObject_CopyTo(object, copy, 2, nullptr); },
       "System.IndexOutOfRangeException"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.raised, Raised(c.call)) << c.what;
}

// Python's writer gives the documents; the codec reads each and writes what it read; Python reads that
// back and compares it with what it wrote.
TEST_F(JsonCodecTest, PythonsDocumentsReadAndWriteBackTheSame) {
  const std::string generate = std::string(build_paths::kPython) + " -B '" + build_paths::kJsonPeer + "' generate 84 400";
  std::unique_ptr<FILE, int (*)(FILE*)> peer(popen(generate.c_str(), "r"), &pclose);
  ASSERT_NE(nullptr, peer);
  std::string hexLines;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), peer.get())) > 0) hexLines.append(buffer, n);
  ASSERT_EQ(0, pclose(peer.release()));
  auto unhex = [](const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
  };
  auto tohex = [](const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
    return hex;
  };
  char path[] = "/tmp/json_codec_peer_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE* out = fdopen(fd, "w");
  size_t documents = 0, start = 0;
  while (start < hexLines.size()) {
    const size_t end = hexLines.find('\n', start);
    const std::string line = hexLines.substr(start, end - start);
    start = end == std::string::npos ? hexLines.size() : end + 1;
    if (line.empty()) continue;
    const std::string document = unhex(line);
    const Parsed parsed = Parse(Text(document));
    ASSERT_TRUE(parsed.ok) << document;
    TravikString* written = Serialize(parsed.value);
    ASSERT_NE(nullptr, written) << document;
    fprintf(out, "%s %s\n", line.c_str(), tohex(Utf8(written)).c_str());
    ++documents;
  }
  fclose(out);
  EXPECT_EQ(400u, documents);
  const std::string check = std::string(build_paths::kPython) + " -B '" + build_paths::kJsonPeer + "' check " + path + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> checker(popen(check.c_str(), "r"), &pclose);
  std::string report;
  while ((n = fread(buffer, 1, sizeof(buffer), checker.get())) > 0) report.append(buffer, n);
  EXPECT_EQ(0, pclose(checker.release())) << report;
  EXPECT_EQ("", report);
  std::remove(path);
}

}  // namespace
