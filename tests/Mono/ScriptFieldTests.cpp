// Script field serialization: which fields of a script class are serialized, the type tree their
// commands declare, the reports of the build, and the array and list access the commands share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"

using namespace bridge_test;

namespace script_field_test {
// The callback test below reads both counters before it acts and compares differences, so values
// left over from earlier tests do no harm.
extern int gBeforeSerializeCalls;
extern int gAfterDeserializeCalls;
}  // namespace script_field_test

namespace {

// Every test here loads this set through its own ScopedMonoManager as its first step, because the
// class lookups that follow need the assemblies loaded.
const std::vector<const char*> kFieldAssemblies = {"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll",
                                                   "ScriptFieldScripts.dll"};

// One node as the tree must hold it: depth, name, type, byte size, meta flags, version, array mark.
struct Node {
  // The root "Base" has depth 0 and the script's own fields depth 1. Children follow their parent
  // directly, so a flat table describes the whole tree.
  int depth;
  std::string name;
  std::string type;
  // Stored sizes of the children added up, padding not counted: Point is a float and a byte, 4 + 1
  // = 5. The size is -1 as soon as something inside has a variable length, such as a string or an
  // array.
  int32_t size;
  uint32_t flags;
  int version = 1;
  bool isArray = false;
};
using Table = std::vector<Node>;

// Flags are compared as a whole, so an expected row must name each bit its node carries, including
// those inherited from the field above it.
constexpr uint32_t F = 0x800;       // script field
constexpr uint32_t A = 0x4000;      // align after
// Alignment is passed upwards: the Array node of a string carries A, so the string, the struct
// around it and the root carry C. The root has no F, which leaves it with plain C or 0.
constexpr uint32_t C = 0x8000;      // a child is aligned
constexpr uint32_t V = 0x200000;    // vector-like value

// The nodes of a string field named name at depth d with the field's flags.
void AddString(Table& t, int d, const std::string& name, uint32_t flags) {
  // With F as the flags the four nodes come out as 0x8800 for the string, 0x4801 for its Array,
  // and 0x801 for both size and data.
  t.push_back({d, name, "string", -1, flags | C});
  // A is set here because padding follows the characters, and C is masked out because neither
  // child of the Array is aligned.
  t.push_back({d + 1, "Array", "Array", -1, (flags | 1 | A) & ~C, 1, true});
  t.push_back({d + 2, "size", "int", 4, (flags | 1) & ~(A | C)});
  t.push_back({d + 2, "data", "char", 1, (flags | 1) & ~(A | C)});
}

// A reference takes 4 + 8 = 12 bytes. The type text is left to the caller because a script field's
// reference is spelled PPtr<$Transform>, while one inside a native style has no dollar sign, as in
// PPtr<Texture2D>.
void AddReference(Table& t, int d, const std::string& name, const std::string& type, uint32_t flags) {
  t.push_back({d, name, type, 12, flags});
  t.push_back({d + 1, "m_FileID", "int", 4, flags | 1});
  t.push_back({d + 1, "m_PathID", "SInt64", 8, flags | 1});
}

class ScriptFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureRuntimeStarted(); }

  static ScriptingClassPtr FieldClass(const char* name) { return Class("Fields.Tests", name); }

  // The tree of the script fields under a "Base" root, built through the record (or a temporary list).
  static TypeTree Generate(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScriptCache* record) {
    TypeTree tree(kMemTypeTree);
    TypeTreeGenerator generator(tree, 0);
    // The root must be open before the script fields are transferred, since they become its
    // children, and it is closed again before the tree is returned.
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(generator, instance, klass, record);
    generator.EndTransfer();
    return tree;
  }

  // A fatal assertion in here leaves only this helper, so the calling test goes on after a
  // mismatch in the node count.
  static void ExpectTree(const Table& expected, const TypeTree& tree) {
    const auto& nodes = tree.Nodes();
    // An indented listing of the actual nodes, shown when the counts differ, because the
    // comparison node by node is then not reached.
    std::string dump;
    for (const TypeTreeNode& n : nodes)
      dump += std::string(n.m_Depth, ' ') + tree.StringAt(n.m_NameOffset) + " " + tree.StringAt(n.m_TypeOffset) + "\n";
    // The counts have to agree first: the loop runs over the actual nodes and indexes the expected
    // rows with the same number.
    ASSERT_EQ(expected.size(), nodes.size()) << dump;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const TypeTreeNode& n = nodes[i];
      const Node& e = expected[i];
      SCOPED_TRACE("node " + std::to_string(i) + " '" + e.name + "'");
      EXPECT_EQ(e.depth, n.m_Depth);
      // A node holds its name and type as offsets into the tree's strings, so the texts are
      // compared and not the offsets.
      EXPECT_STREQ(e.name.c_str(), tree.StringAt(n.m_NameOffset));
      EXPECT_STREQ(e.type.c_str(), tree.StringAt(n.m_TypeOffset));
      EXPECT_EQ(e.size, n.m_ByteSize);
      EXPECT_EQ(e.flags, n.m_MetaFlags) << std::hex << e.flags << " vs " << n.m_MetaFlags;
      EXPECT_EQ(e.version, n.m_Version);
      EXPECT_EQ(e.isArray, n.m_IsArray != 0);
    }
  }

  // Reads the reference straight out of the object's memory. The field's offset counts from the
  // start of the object, header included, so nothing is subtracted. The name must belong to a
  // field that holds a reference.
  static ScriptingObjectPtr FieldValue(ScriptingObjectPtr instance, ScriptingClassPtr klass, const char* name) {
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    ScriptingObjectPtr value = nullptr;
    std::memcpy(&value, reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(field), sizeof(value));
    return value;
  }
};

int Occurrences(const std::string& text, const std::string& what) {
  int count = 0;
  // The search resumes one character after the start of a match, so overlapping matches count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The chain nests itself through its array: levels at build depths 1 to 8, the last without its array.
void AddChain(Table& t, int d, int buildDepth) {
  // Each level lies three nodes deeper than the one before: links, its Array, then data. Called
  // with depth 2 and level 1, levels 1 to 7 add five rows each and level 8 adds one, 36 in all.
  t.push_back({d, "id", "int", 4, F});
  // The eighth level reaches the depth limit, so its array field gets no command and only the id
  // remains.
  if (buildDepth >= 8) return;
  t.push_back({d, "links", "Chain", -1, F});
  t.push_back({d + 1, "Array", "Array", -1, F, 1, true});
  t.push_back({d + 2, "size", "int", 4, F});
  // An element of level 8 holds nothing but its id, so the data node above it has the fixed size
  // 4. Elements of the earlier levels contain another array and have -1.
  t.push_back({d + 2, "data", "Generic Mono", buildDepth + 1 >= 8 ? 4 : -1, F});
  AddChain(t, d + 3, buildDepth + 1);
}

// The class also has a field "wide" of an enum type that cannot be serialized; it has no row here,
// because such a field declares no node.
Table EverythingTable() {
  Table t;
  t.push_back({0, "Base", "MonoBehaviour", -1, C});
  t.push_back({1, "count", "int", 4, F});
  AddString(t, 1, "title", F);
  t.push_back({1, "point", "Point", 5, F | C});
  t.push_back({2, "x", "float", 4, F});
  t.push_back({2, "flag", "UInt8", 1, F | 0x100 | A});
  // An array or list of simple values is typed "vector", whereas one of a serializable class
  // carries the class name, with "Generic Mono" for its elements, as in the items rows.
  t.push_back({1, "numbers", "vector", -1, F});
  t.push_back({2, "Array", "Array", -1, F, 1, true});
  t.push_back({3, "size", "int", 4, F});
  t.push_back({3, "data", "int", 4, F});
  // C climbs all the way from the string inside the element: data, Array, the items node and the
  // root each carry it.
  t.push_back({1, "items", "Item", -1, F | C});
  t.push_back({2, "Array", "Array", -1, F | C, 1, true});
  t.push_back({3, "size", "int", 4, F});
  t.push_back({3, "data", "Generic Mono", -1, F | C});
  t.push_back({4, "weight", "int", 4, F});
  AddString(t, 4, "name", F);
  t.push_back({1, "loop", "Looped", 4, F});
  t.push_back({2, "value", "int", 4, F});
  t.push_back({1, "chain", "Chain", -1, F});
  AddChain(t, 2, 1);
  return t;
}

TEST_F(ScriptFieldTest, EveryKindOfFieldDeclaresItsNodesOrNone) {
  ScopedMonoManager manager(kFieldAssemblies);
  ScriptingClassPtr klass = FieldClass("Everything");
  ASSERT_NE(nullptr, klass);
  MonoScriptCache* record = AcquireScriptCache(klass, false, nullptr);
  // The object starts with null class fields, so the first transfer has to fill them; the checks
  // on loop and chain at the end rely on that.
  ScriptingObjectPtr instance = ScriptingObjectNew(klass);
  ExpectTree(EverythingTable(), Generate(klass, instance, record));
  // The same list describes a missing instance; a visited null class field receives an object of its class.
  ExpectTree(EverythingTable(), Generate(klass, nullptr, record));
  EXPECT_NE(nullptr, FieldValue(instance, klass, "loop"));
  EXPECT_NE(nullptr, FieldValue(instance, klass, "chain"));
  record->Release();
}

TEST_F(ScriptFieldTest, TheEnumErrorComesOncePerListAndTheDepthReportOncePerBuild) {
  ScopedMonoManager manager(kFieldAssemblies);
  ScriptingClassPtr klass = FieldClass("Everything");
  // The text begins with the quote that closes the enum's type name, so the type name itself is
  // not pinned down.
  const std::string enumTail = "' used for field 'wide' in class 'Everything'";
  const std::string depth =
      "Serialization depth limit exceeded at 'Fields.Tests::Chain'. There may be an object composition cycle in "
      "one or more of your serialized classes.";
  MonoScriptCache* record = AcquireScriptCache(klass, false, nullptr);
  {
    LogCapture capture;
    // The first call builds the five lists and stores them in the record, the second finds them
    // there. Five enum errors in total therefore mean that the second call added none.
    Generate(klass, nullptr, record);
    Generate(klass, nullptr, record);  // cached: nothing is examined again
    const std::string all = capture.All();
    // Each of the five cached lists meets the field; the depth flag is shared by the whole build.
    EXPECT_EQ(5, Occurrences(all, "Unsupported enum type '")) << all;
    EXPECT_EQ(5, Occurrences(all, enumTail)) << all;
    EXPECT_EQ(1, Occurrences(all, depth)) << all;
  }
  {
    // Without a record every transfer builds its own list, and reports again.
    LogCapture capture;
    // A transfer without a record builds just the list its own back end needs, hence one enum
    // error and not five.
    Generate(klass, nullptr, nullptr);
    const std::string all = capture.All();
    EXPECT_EQ(1, Occurrences(all, enumTail)) << all;
    EXPECT_EQ(1, Occurrences(all, depth)) << all;
  }
  record->Release();
}

TEST_F(ScriptFieldTest, TheFilterKeepsPublicAndMarkedFieldsBaseClassFirst) {
  ScopedMonoManager manager(kFieldAssemblies);
  ScriptingClassPtr klass = FieldClass("FilteredScript");
  // The base class's private field is kept by the base's own mark; the derived class's is not.
  const Table expected = {
      {0, "Base", "MonoBehaviour", 16, 0},
      {1, "filtered", "FilteredDerived", 16, F},
      {2, "a", "int", 4, F},
      {2, "b", "int", 4, F},
      {2, "c", "int", 4, F},
      {2, "h", "int", 4, F},
  };
  // The four ints make 16 bytes, and with nothing aligned both the filtered node and the root stay
  // free of A and C.
  ExpectTree(expected, Generate(klass, nullptr, nullptr));
}

TEST_F(ScriptFieldTest, ValueKindsDeclareTheirEngineTypesAndAlignment) {
  ScopedMonoManager manager(kFieldAssemblies);
  ScriptingClassPtr klass = FieldClass("Values");
  Table t;
  t.push_back({0, "Base", "MonoBehaviour", -1, C});
  // A value smaller than four bytes keeps its own size in the node and is marked A, since the
  // padding after it belongs to no node.
  t.push_back({1, "flag", "UInt8", 1, F | 0x100 | A});
  t.push_back({1, "letter", "UInt16", 2, F | 0x2000000 | A});
  t.push_back({1, "small", "SInt8", 1, F | A});
  t.push_back({1, "octet", "UInt8", 1, F | A});
  t.push_back({1, "tiny", "UInt8", 1, F | A});
  // V is handed down from the vector to its components. The rectangle further down does not have
  // it and differs from the others by its version 2 as well.
  t.push_back({1, "position", "Vector3f", 12, F | V});
  for (const char* c : {"x", "y", "z"}) t.push_back({2, c, "float", 4, F | V});
  t.push_back({1, "area", "Rectf", 16, F, 2});
  for (const char* c : {"x", "y", "width", "height"}) t.push_back({2, c, "float", 4, F});
  t.push_back({1, "tint", "ColorRGBA", 16, F | V});
  for (const char* c : {"r", "g", "b", "a"}) t.push_back({2, c, "float", 4, F | V | 1});
  // This colour is one packed 32-bit value, so it has a single child and 4 bytes, while tint has
  // four floats and 16 bytes under the same type name.
  t.push_back({1, "tint32", "ColorRGBA", 4, F, 2});
  t.push_back({2, "rgba", "unsigned int", 4, F | 1});
  AddReference(t, 1, "target", "PPtr<$Transform>", F);
  // Byte arrays align inside the vector node and after it; signed bytes only after it.
  t.push_back({1, "bytes", "vector", -1, F | C | A});
  t.push_back({2, "Array", "Array", -1, F | A, 1, true});
  t.push_back({3, "size", "int", 4, F});
  t.push_back({3, "data", "UInt8", 1, F});
  t.push_back({1, "signedBytes", "vector", -1, F | A});
  t.push_back({2, "Array", "Array", -1, F, 1, true});
  t.push_back({3, "size", "int", 4, F});
  t.push_back({3, "data", "SInt8", 1, F});
  t.push_back({1, "words", "vector", -1, F | C});
  t.push_back({2, "Array", "Array", -1, F | C, 1, true});
  t.push_back({3, "size", "int", 4, F});
  AddString(t, 3, "data", F);
  // A list of references is an array of them.
  t.push_back({1, "targets", "vector", -1, F});
  t.push_back({2, "Array", "Array", -1, F, 1, true});
  t.push_back({3, "size", "int", 4, F});
  AddReference(t, 3, "data", "PPtr<$Transform>", F);
  t.push_back({1, "count", "int", 4, F});
  ExpectTree(t, Generate(klass, ScriptingObjectNew(klass), nullptr));
}

// The immediate-mode GUI module as far as script fields ask it.
class StyleModule final : public IIMGUI {
 public:
  // Construction does not install the module; the test puts it into the module slot and takes it
  // out itself, so that both states can be compared.
  explicit StyleModule(ScriptingClassPtr style) : m_Style(style) {}
  bool DoGUI(int32_t, ObjectGUIState&, int32_t, int32_t, const MethodInfo*, int32_t) override { return false; }
  void AddGUIScript(IntrusiveListNode<MonoBehaviour>&) override {}
  // The one answer that matters here: a field whose class is the returned one gets the style
  // layout. The other overrides exist because the interface requires them.
  TravikClass* GetGUIStyleClass() override { return m_Style; }
  void Unused1() override {}
  void Unused2() override {}
  int32_t Unused3() override { return 0; }
  int32_t GetGUITargetDisplays(TravikClass*) override { return 1; }

 private:
  ScriptingClassPtr m_Style;
};

void AddOffsets(Table& t, int d, const std::string& name) {
  t.push_back({d, name, "RectOffset", 16, F});
  for (const char* c : {"m_Left", "m_Right", "m_Top", "m_Bottom"}) t.push_back({d + 1, c, "int", 4, F});
}

TEST_F(ScriptFieldTest, AGUIStyleFieldHasTheStyleLayoutOnlyWhileTheGUIModuleIsThere) {
  ScopedMonoManager manager(kFieldAssemblies);
  ScriptingClassPtr klass = FieldClass("Styled");
  ScriptingClassPtr styleClass = Class("OrvexEngine", "GUIStyle");
  ASSERT_NE(nullptr, styleClass);

  Table filled;
  filled.push_back({0, "Base", "MonoBehaviour", -1, C});
  filled.push_back({1, "style", "GUIStyle", -1, F | C});
  AddString(filled, 2, "m_Name", F);
  // Index 2 is the string node of m_Name: the root is 0, the style 1, and AddString put its first
  // node next. A row inserted earlier would shift it.
  filled[2].flags |= A;  // aligned again after the name
  for (const char* state : {"m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive",
                            "m_OnFocused"}) {
    // Each state is a reference and a colour of four floats, 12 + 16 = 28 bytes.
    filled.push_back({2, state, "GUIStyleState", 28, F});
    AddReference(filled, 3, "m_Background", "PPtr<Texture2D>", F);
    filled.push_back({3, "m_TextColor", "ColorRGBA", 16, F | V});
    for (const char* c : {"r", "g", "b", "a"}) filled.push_back({4, c, "float", 4, F | V | 1});
  }
  for (const char* offsets : {"m_Border", "m_Margin", "m_Padding", "m_Overflow"}) AddOffsets(filled, 2, offsets);
  AddReference(filled, 2, "m_Font", "PPtr<Font>", F);
  for (const char* c : {"m_FontSize", "m_FontStyle", "m_Alignment"}) filled.push_back({2, c, "int", 4, F});
  filled.push_back({2, "m_WordWrap", "bool", 1, F});
  // The two bools are stored side by side and padded once, so only the second one carries A. The
  // stretch pair below follows the same pattern.
  filled.push_back({2, "m_RichText", "bool", 1, F | A});
  filled.push_back({2, "m_TextClipping", "int", 4, F});
  filled.push_back({2, "m_ImagePosition", "int", 4, F});
  filled.push_back({2, "m_ContentOffset", "Vector2f", 8, F | V});
  filled.push_back({3, "x", "float", 4, F | V});
  filled.push_back({3, "y", "float", 4, F | V});
  filled.push_back({2, "m_FixedWidth", "float", 4, F});
  filled.push_back({2, "m_FixedHeight", "float", 4, F});
  filled.push_back({2, "m_StretchWidth", "bool", 1, F});
  filled.push_back({2, "m_StretchHeight", "bool", 1, F | A});
  AddOffsets(filled, 1, "offsets");
  filled.push_back({1, "after", "int", 4, F});

  Table empty;
  // Without the style field everything has a fixed size: four ints of offsets and one int after
  // them, 16 + 4 = 20, with nothing aligned.
  empty.push_back({0, "Base", "MonoBehaviour", 20, 0});
  AddOffsets(empty, 1, "offsets");
  empty.push_back({1, "after", "int", 4, F});

  StyleModule module(styleClass);
  // Both calls pass no record, so each builds its list anew and sees the current slot. A cached
  // list would still describe the state it was built in.
  SetIIMGUI(&module);
  ExpectTree(filled, Generate(klass, nullptr, nullptr));
  SetIIMGUI(nullptr);
  ExpectTree(empty, Generate(klass, nullptr, nullptr));
}

TEST_F(ScriptFieldTest, TheCacheHoldsTheFiveListsInBuildOrder) {
  ScopedMonoManager manager(kFieldAssemblies);
  ScriptingClassPtr klass = FieldClass("Twenty");
  uint8_t reported = 0;
  // Built without a record, so nothing else owns the cache and the test has to destroy it at the
  // end.
  ScriptFieldCommandCache* cache = BuildScriptFieldCommandCache(klass, reported);
  ASSERT_EQ(5, cache->count);
  const uint16_t keys[] = {1, 3, 6, 0x107, 5};
  // The slots are compared by index, so a change in the build order fails here even if the same
  // five lists are present.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(keys[i], (ScriptFieldCommandKey{cache->slots[i].kind, cache->slots[i].referencesOnly}.Value()));
  EXPECT_EQ(20u, FindScriptFieldCommands(*cache, kScriptFieldsTypeTree)->commands.size());
  // A kind outside the five is answered with null, not with a similar list.
  EXPECT_EQ(nullptr, FindScriptFieldCommands(*cache, kScriptFieldsSwappedReader));
  EXPECT_EQ(0, reported);
  DestroyScriptFieldCommandCache(cache);
}

// A class implementing the callback interface gets a command before its fields and one after them,
// resolved to its own methods; describing the layout calls neither.
TEST_F(ScriptFieldTest, CallbackCommandsSurroundTheFieldsAndTheGeneratorSkipsThem) {
  ScopedMonoManager manager(kFieldAssemblies);
  ScriptingClassPtr klass = FieldClass("Receiver");
  MonoScriptCache* record = AcquireScriptCache(klass, false, nullptr);
  uint8_t reported = 0;
  const ScriptFieldCommandList* list = GetCachedScriptFieldCommands(record, kScriptFieldsTypeTree, reported);
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(3u, list->commands.size());
  // These references point into the list held by the record, so the record may be released only
  // after their last use.
  const ScriptFieldCommandPayload& before = list->commands[0].payload;
  const ScriptFieldCommandPayload& after = list->commands[2].payload;
  ASSERT_NE(nullptr, before.method);
  ASSERT_NE(nullptr, after.method);
  EXPECT_STREQ("OnBeforeSerialize", ScriptingMethodGetName(before.method));
  EXPECT_STREQ("OnAfterDeserialize", ScriptingMethodGetName(after.method));
  EXPECT_EQ(klass, ScriptingMethodGetClass(before.method));
  EXPECT_EQ(1, before.runsBefore);
  EXPECT_EQ(0, before.runsAfter);
  EXPECT_EQ(1, after.runsAfter);
  EXPECT_EQ(nullptr, before.descriptor.field);
  EXPECT_STREQ("value", list->commands[1].payload.descriptor.fieldName);

  const int beforeCalls = script_field_test::gBeforeSerializeCalls;
  const int afterCalls = script_field_test::gAfterDeserializeCalls;
  const Table expected = {{0, "Base", "MonoBehaviour", 4, 0}, {1, "value", "int", 4, F}};
  // An instance is passed on purpose: with a real object at hand the callbacks could run, yet the
  // counters must not move.
  ExpectTree(expected, Generate(klass, ScriptingObjectNew(klass), record));
  EXPECT_EQ(beforeCalls, script_field_test::gBeforeSerializeCalls);
  EXPECT_EQ(afterCalls, script_field_test::gAfterDeserializeCalls);

  // The shared invocation calls the resolved method on the run's base.
  ScriptingObjectPtr instance = ScriptingObjectNew(klass);
  ScriptFieldCursor cursor;
  // The 1 in the base says that the pointer is an object with a header, the form a method call
  // needs.
  ScriptFieldRunState state{{1, instance}, klass, &cursor, nullptr};
  InvokeScriptSerializationCallback(before, state);
  InvokeScriptSerializationCallback(after, state);
  EXPECT_EQ(beforeCalls + 1, script_field_test::gBeforeSerializeCalls);
  EXPECT_EQ(afterCalls + 1, script_field_test::gAfterDeserializeCalls);
  record->Release();
}

// A list holds its items in its item array and counts them in the member after it.
TEST_F(ScriptFieldTest, ListsAreReachedThroughTheirItemArrayAndCount) {
  ScopedMonoManager manager(kFieldAssemblies);
  ScriptingClassPtr klass = FieldClass("Everything");
  ScriptingObjectPtr instance = ScriptingObjectNew(klass);
  ScriptingFieldPtr numbers = ScriptingClassGetFieldFromName(klass, "numbers");
  ScriptingFieldPtr items = ScriptingClassGetFieldFromName(klass, "items");
  ScriptingClassPtr intClass = GetScriptingManager().GetCommonClasses().int32;
  const ScriptFieldBase base{1, instance};

  // No list yet: the accessor makes one but stores it only when an array is set.
  ArrayFieldAccessor accessor;
  accessor.Init(base, klass, numbers);
  EXPECT_EQ(intClass, accessor.GetElementClass());
  // A count of -1 means that there is no array at all; an empty array would count 0.
  EXPECT_EQ(-1, accessor.GetArray().count);
  EXPECT_EQ(nullptr, FieldValue(instance, klass, "numbers"));
  ScriptingArrayPtr three = ScriptingArrayNew(intClass, 4, 3);
  accessor.SetArray({three, 3});
  ScriptingObjectPtr list = FieldValue(instance, klass, "numbers");
  ASSERT_NE(nullptr, list);

  // A longer item array than the count: the count wins.
  ScriptingArrayPtr eight = ScriptingArrayNew(intClass, 4, 8);
  ArrayFieldAccessor again;
  again.Init(base, klass, numbers);
  // The list object already in the field is kept and only its item array and count change, which
  // the pointer comparison below confirms.
  again.SetArray({eight, 3});
  EXPECT_EQ(list, FieldValue(instance, klass, "numbers"));
  const ScriptArrayHolder holder = again.GetArray();
  EXPECT_EQ(eight, holder.array);
  EXPECT_EQ(3, holder.count);

  // A plain array: null is no array; a set one counts its length.
  ArrayFieldAccessor plain;
  plain.Init(base, klass, items);
  EXPECT_EQ(FieldClass("Item"), plain.GetElementClass());
  EXPECT_EQ(nullptr, plain.GetArray().array);
  EXPECT_EQ(-1, plain.GetArray().count);
  plain.SetArray({ScriptingArrayNew(FieldClass("Item"), 8, 2), 2});
  EXPECT_EQ(2, plain.GetArray().count);

  EXPECT_TRUE(IsArrayLikeField(ScriptingClassFromType(ScriptingFieldGetType(numbers))));
  EXPECT_TRUE(IsArrayLikeField(ScriptingClassFromType(ScriptingFieldGetType(items))));
  EXPECT_FALSE(IsArrayLikeField(FieldClass("Item")));
}

TEST_F(ScriptFieldTest, NestedTargetsAreStructsInPlaceAndClassObjectsMadeOnDemand) {
  ScopedMonoManager manager(kFieldAssemblies);
  ScriptingClassPtr klass = FieldClass("Everything");
  ScriptingObjectPtr instance = ScriptingObjectNew(klass);
  // A payload filled in by hand: resolving a nested target needs no more of it than the field
  // descriptor.
  ScriptFieldCommandPayload point;
  InitScriptFieldDescriptor(point.descriptor, ScriptingClassGetFieldFromName(klass, "point"));
  ScriptFieldCommandPayload loop;
  InitScriptFieldDescriptor(loop.descriptor, ScriptingClassGetFieldFromName(klass, "loop"));

  ScriptingClassPtr nestedClass = nullptr;
  ScriptFieldBase inPlace = ResolveNestedFieldTarget(point, {1, instance}, &nestedClass);
  // A struct lies inside its container without a header of its own, so the result is an address
  // and not an object.
  EXPECT_EQ(0, inPlace.isObject);
  EXPECT_EQ(reinterpret_cast<char*>(instance) + point.descriptor.fieldOffset, inPlace.pointer);
  EXPECT_EQ(FieldClass("Point"), nestedClass);

  ScriptFieldBase made = ResolveNestedFieldTarget(loop, {1, instance}, &nestedClass);
  EXPECT_EQ(1, made.isObject);
  EXPECT_EQ(made.pointer, FieldValue(instance, klass, "loop"));
  // A second call finds the object stored by the first and makes no new one.
  EXPECT_EQ(made.pointer, ResolveNestedFieldTarget(loop, {1, instance}, &nestedClass).pointer);

  // Without a container: a struct has no base, a class an object that nothing holds.
  EXPECT_EQ(nullptr, ResolveNestedFieldTarget(point, {1, nullptr}, &nestedClass).pointer);
  ScriptFieldBase loose = ResolveNestedFieldTarget(loop, {1, nullptr}, &nestedClass);
  ASSERT_NE(nullptr, loose.pointer);
  EXPECT_EQ(FieldClass("Looped"), ScriptingObjectGetClass(static_cast<ScriptingObjectPtr>(loose.pointer)));
}

}  // namespace
