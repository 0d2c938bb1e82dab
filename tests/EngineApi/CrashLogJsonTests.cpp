// The crash-log service's JSON: the lenient reader's answers for a table of texts, its bounds on outside
// text (nesting depth, broken escapes), and the writer's output read back by Python's json.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "OrvexEngine.CrashLog.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/String.h"

using namespace engine_api_test;

namespace {

using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

TravikString* CrashText(const std::u16string& text) { return travik::vm::String::NewUtf16(text.data(), int32_t(text.size())); }
std::u16string CrashUnits(TravikString* text) { return std::u16string(TravikStringChars(text), size_t(text->length)); }
std::string CrashAscii(TravikString* text) {
  std::string out;
  for (char16_t unit : CrashUnits(text)) out += unit < 128 ? char(unit) : '?';
  return out;
}

// A compact description of a read value, to compare with.
std::string DescribeRead(TravikObject* value) {
  if (value == nullptr) return "null";
  TravikClass* klass = value->klass;
  switch (TravikTypeKind(klass->byValueType)) {
    case kTravikTypeString: return "'" + CrashAscii(reinterpret_cast<TravikString*>(value)) + "'";
    case kTravikTypeBoolean: return *static_cast<bool*>(travik::vm::Object::Unbox(value)) ? "true" : "false";
    case kTravikTypeI8: return "L" + std::to_string(*static_cast<int64_t*>(travik::vm::Object::Unbox(value)));
    case kTravikTypeR8: return "D" + std::to_string(*static_cast<double*>(travik::vm::Object::Unbox(value)));
    default: break;
  }
  if (travik_class_is_valuetype(klass)) return "value";
  if (std::string(travik_class_get_name(klass)) == "List`1") {
    auto* list = reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(value);
    std::string out = "[";
    for (int32_t i = 0; i < list->_size; ++i)
      out += (i ? "," : "") + DescribeRead(static_cast<TravikObject**>(TravikArrayElements(list->_items))[i]);
    return out + "]";
  }
  auto* map = reinterpret_cast<Map*>(value);
  auto* walk = reinterpret_cast<System_Collections_Generic_DictionaryEnumerator_2_System_Object_System_Object_o*>(
      System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(map, nullptr));
  std::string out = "{";
  for (bool first = true; System_Collections_Generic_DictionaryEnumerator_2_MoveNext_System_Object_System_Object(walk, nullptr); first = false) {
    const auto pair = System_Collections_Generic_DictionaryEnumerator_2_get_Current_System_Object_System_Object(walk, nullptr);
    out += (first ? "" : ",") + CrashAscii(reinterpret_cast<TravikString*>(pair.key)) + ":" + DescribeRead(pair.value);
  }
  return out + "}";
}

std::string ReadText(const std::u16string& text) {
  return DescribeRead(OrvexEngine_CrashLog_CrashLogJson_Deserialize(nullptr, CrashText(text), nullptr));
}

class CrashLogJsonTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }
};

TEST_F(CrashLogJsonTest, TheReaderAnswersItsLenientGrammar) {
  struct Case {
    std::u16string text;
    const char* read;
  };
  const Case cases[] = {
      {u"", "null"},
      {u" \t\n ", "null"},
      {u"[1, 2", "null"},
      {u"{\"a\": 1", "null"},
      {u"{\"a\" 1}", "null"},
      {u"12", "L12"},
      {u"-3", "L-3"},
      {u"1.5", "D1.500000"},
      {u"2e3", "D2000.000000"},
      {u"1x", "L0"},
      {u"true", "true"},
      {u"nope", "null"},
      {u"[true,false,null,,\"s\"]", "[true,false,null,'s']"},
      {u"[:]", "[null]"},
      {u"{1bc\":1}", "{bc:L1}"},
      {u"{abc\":1}", "null"},
      {u"{\"a\":1,\"a\":2}", "{a:L2}"},
      {u"{\"k\":[{\"x\":\"y\"}]} trailing", "{k:[{x:'y'}]}"},
      {u"\"tab\\there\\q\\/\\u0041\"", "'tab\there/A'"},
      {u"\"open", "'open'"},
      {u"\"end\\", "'end'"},
      // A broken escape makes the document unreadable rather than raising.
      {u"{\"a\":\"\\u12G4\"}", "null"},
      {u"\"\\u12", "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read, ReadText(c.text)) << CrashAscii(CrashText(c.text));
  EXPECT_EQ(nullptr, OrvexEngine_CrashLog_CrashLogJson_Deserialize(nullptr, nullptr, nullptr));
}

TEST_F(CrashLogJsonTest, NestingIsReadTo512LevelsAndRefusedPastThem) {
  const auto nested = [](int depth) { return std::u16string(size_t(depth), u'[') + std::u16string(size_t(depth), u']'); };
  EXPECT_NE("null", ReadText(nested(512)));
  EXPECT_EQ("null", ReadText(nested(513)));
  // Deep enough to overflow the stack of an unbounded reader.
  EXPECT_EQ("null", ReadText(nested(200000)));
}

TravikObject* BoxedValue(TravikClass* klass, const void* value) { return travik::vm::Object::Box(klass, const_cast<void*>(value)); }

TEST_F(CrashLogJsonTest, WrittenTextIsReadBackByPythonsJson) {
  TravikClass* stringClass = Class("System", "String");
  TravikClass* objectClass = Class("System", "Object");
  const TravikType* arguments[] = {stringClass->byValueType, objectClass->byValueType};
  TravikClass* mapClass = travik::vm::Class::GetGenericInstance(ClassIn("mscorlib", "System.Collections.Generic", "Dictionary`2"), arguments, 2);
  auto* map = reinterpret_cast<Map*>(travik_object_new(mapClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
  auto set = [&](const char16_t* key, TravikObject* value) {
    System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(map, reinterpret_cast<TravikObject*>(CrashText(key)), value, nullptr);
  };
  const int64_t big = -9007199254740993;
  const double fraction = 0.1;
  const float single = 3.25f;
  const int32_t small = 7;
  const bool yes = true;
  const char16_t letter = u'\u00e9';
  set(u"text", reinterpret_cast<TravikObject*>(CrashText(u"quote\" slash\\ / tab\t nl\n bell\x07 del\x7f \u00e9\u4e2d \xd83d\xde00")));
  set(u"long", BoxedValue(Class("System", "Int64"), &big));
  set(u"double", BoxedValue(Class("System", "Double"), &fraction));
  set(u"float", BoxedValue(Class("System", "Single"), &single));
  set(u"int", BoxedValue(Class("System", "Int32"), &small));
  set(u"bool", BoxedValue(Class("System", "Boolean"), &yes));
  set(u"char", BoxedValue(Class("System", "Char"), &letter));
  set(u"none", nullptr);
  set(u"nested", OrvexEngine_CrashLog_CrashLogJson_Deserialize(nullptr, CrashText(u"[1,[\"a\"],{\"b\":false}]"), nullptr));
  TravikString* text = OrvexEngine_CrashLog_CrashLogJson_Serialize(nullptr, reinterpret_cast<TravikObject*>(map), nullptr);
  const std::u16string units = CrashUnits(text);
  for (char16_t unit : units) ASSERT_TRUE(unit >= 32 && unit <= 126) << "only ASCII is written";
  EXPECT_EQ(std::u16string::npos, units.find(u": ")) << "no white space is written";

  TemporaryFolder folder{"orvex_crash_json_"};
  ASSERT_TRUE(folder.IsValid());
  const std::string path = folder.Path() + "/written.json";
  { std::ofstream(path) << CrashAscii(text); }
  const std::string program =
      "import json,sys\n"
      "d=json.loads(open(sys.argv[1]).read())\n"
      "want={'text':'quote\\\" slash\\\\ / tab\\t nl\\n bell\\x07 del\\x7f \\u00e9\\u4e2d \\U0001f600','long':-9007199254740993,"
      "'double':0.1,'float':3.25,'int':7,'bool':True,'char':'\\u00e9','none':None,'nested':[1,['a'],{'b':False}]}\n"
      "assert d==want,(d,want)\n"
      "assert list(d)==list(want),list(d)\n"
      "print('ok')\n";
  const std::string script = folder.Path() + "/check.py";
  { std::ofstream(script) << program; }
  int exitCode = 0;
  const std::string output = command_run::RunCommand(std::string(build_paths::kPython) + " " + script + " " + path + " 2>&1", &exitCode);
  EXPECT_EQ(0, exitCode) << output << "\n" << CrashAscii(text);
  // Read back and written again, the text is the same.
  TravikObject* again = OrvexEngine_CrashLog_CrashLogJson_Deserialize(nullptr, text, nullptr);
  EXPECT_EQ(CrashUnits(text), CrashUnits(OrvexEngine_CrashLog_CrashLogJson_Serialize(nullptr, again, nullptr)));
}

}  // namespace
