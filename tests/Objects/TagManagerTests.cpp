// The tag manager: built-in names, registration clashes and their messages, name and number queries,
// sorting-layer positions, and its serialized layout read and written through test back ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/LogCapture.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/ManagerContext.h"

namespace {

// A field tree: what a type-tree back end sees of one object's data.
struct Node {
  // Element nodes inside a "vector" carry the name "data" and the root carries "Base". Only record
  // fields have names that a lookup depends on.
  std::string name;
  std::string type;
  uint32_t metaFlags = 0;
  int version = 1;
  // The type string decides which of text, number and children means anything. The other members
  // keep their defaults and no reader looks at them.
  std::string text;     // "string" nodes
  uint32_t number = 0;  // "unsigned int" and "int" nodes
  std::vector<Node> children;

  // Gives the first child with the name, or null when there is none, so a second field of the same
  // name stays hidden. The pointer leads into the children vector and dies when that vector grows
  // or the node goes away.
  const Node* Find(const std::string& childName) const {
    for (const Node& child : children)
      if (child.name == childName) return &child;
    return nullptr;
  }
};

// Marks the types that describe their own fields, such as a sorting layer entry. The back ends
// below use it to pick the overload that calls the value's own Transfer, while strings, numbers
// and arrays go to overloads of their own.
template <class T>
concept Record = requires { T::GetTypeString(); };

// Writes the fields into a tree the way the writer and the type-tree generator visit them.
class TreeWriter {
 public:
  // A compile-time constant, because the writers have no IsOldVersion or DidReadLastField. A
  // templated Transfer that needs these queries must keep them in a branch that is discarded for
  // writers, or it will not compile.
  static constexpr bool IsReading() { return false; }

  explicit TreeWriter(const char* rootType) {
    m_Root.name = "Base";
    m_Root.type = rootType;
    // The back of the stack is the node that receives the next field. The root is pushed once and
    // stays, so back() is valid through the writer's whole life. The entry points into this very
    // object, so a copied writer would still write into the original's root.
    m_Open.push_back(&m_Root);
  }

  void SetVersion(int version) { m_Open.back()->version = version; }
  void Align() {}

  template <class T>
  void Transfer(T& value, const char* name, uint32_t metaFlags = 0) {
    // The value is turned into a node before the parent is touched. A record pushes itself on
    // m_Open while its own fields are written and pops itself again, so by the last line back() is
    // the enclosing node once more.
    Node node = Write(value);
    node.name = name;
    node.metaFlags = metaFlags;
    m_Open.back()->children.push_back(std::move(node));
  }

  const Node& Root() const { return m_Root; }

 private:
  Node Write(EngineString& value) {
    Node node;
    node.type = "string";
    node.text = std::string(value.view());
    return node;
  }
  Node Write(uint32_t& value) {
    Node node;
    node.type = "unsigned int";
    node.number = value;
    return node;
  }
  template <class E>
  Node Write(dynamic_array<E>& value) {
    Node node;
    node.type = "vector";
    for (E& element : value) {
      // An element has no name of its own, so it is written first and then named "data". It goes
      // through Write and not Transfer, which would attach it to the open node instead of this
      // vector's node.
      node.children.push_back(Write(element));
      node.children.back().name = "data";
    }
    return node;
  }
  template <Record T>
  Node Write(T& value) {
    Node node;
    node.type = T::GetTypeString();
    // The stack holds the address of a local node, not of one inside a children vector. Growing a
    // vector therefore cannot leave a dangling entry, provided the pop comes before the node is
    // returned.
    m_Open.push_back(&node);
    value.Transfer(*this);
    m_Open.pop_back();
    return node;
  }

  Node m_Root;
  std::vector<Node*> m_Open;
};

// Matches stored fields by name and type, as the type-tree matching reader does: a missing field (or
// one of another type: this fake converts nothing) leaves the value alone and clears the did-read flag.
class MatchingTreeReader {
 public:
  static constexpr bool IsReading() { return true; }

  // Keeps a pointer to the caller's tree and copies nothing, so the tree must outlive the reader.
  // Nested records are pushed on top, and names are looked up in the innermost one only.
  explicit MatchingTreeReader(const Node& root) { m_Open.push_back(&root); }

  void SetVersion(int) {}
  void Align() {}
  // Compares for equality, not for "older than": data stored as version 1 answers true to
  // IsOldVersion(1), and version 2 data answers false. The version asked about is that of the
  // record being read, not necessarily the root's.
  bool IsOldVersion(int version) const { return m_Open.back()->version == version; }
  bool DidReadLastField() const { return m_DidReadLastField; }

  template <class T>
  void Transfer(T& value, const char* name, uint32_t = 0) {
    // Cleared before the lookup so that both ways of failing, no such field or another type, leave
    // it false.
    m_DidReadLastField = false;
    const Node* node = m_Open.back()->Find(name);
    if (node == nullptr || node->type != TypeOf(value)) return;
    Read(value, *node);
    // Set after the read, since reading a record or an array of records runs Transfer for the
    // inner fields and overwrites the flag. A sorting layer list whose last entry lacks "uniqueID"
    // leaves it false inside, yet the list itself was read.
    m_DidReadLastField = true;
  }

 private:
  // The argument serves only to choose the overload. The strings must equal those TreeWriter
  // stores, otherwise written data would be skipped on reading. An array answers "vector" whatever
  // its elements are, so the element type goes unchecked.
  static std::string TypeOf(EngineString&) { return "string"; }
  static std::string TypeOf(uint32_t&) { return "unsigned int"; }
  template <class E>
  static std::string TypeOf(dynamic_array<E>&) {
    return "vector";
  }
  template <Record T>
  static std::string TypeOf(T&) {
    return T::GetTypeString();
  }

  void Read(EngineString& value, const Node& node) { value = std::string_view(node.text); }
  void Read(uint32_t& value, const Node& node) { value = node.number; }
  template <class E>
  void Read(dynamic_array<E>& value, const Node& node) {
    // The old elements go first, so a stored empty list empties the value. Each new element starts
    // default-constructed, and a field missing from its node keeps that default. The test of a
    // sorting layer without a "uniqueID" depends on this.
    value.clear();
    for (const Node& element : node.children) Read(value.emplace_back(), element);
  }
  template <Record T>
  void Read(T& value, const Node& node) {
    m_Open.push_back(&node);
    value.Transfer(*this);
    m_Open.pop_back();
  }

  std::vector<const Node*> m_Open;
  bool m_DidReadLastField = false;
};

// A streamed back end pair: fields in order, no names, no stored versions, no did-read query.
class StreamWriter {
 public:
  static constexpr bool IsReading() { return false; }
  void SetVersion(int) {}
  // Pads with zeros up to a multiple of four counted from the start of the buffer: 9 bytes become
  // 12, and 8 stay 8. StreamReader::Align must skip by the same rule or the later fields shift.
  void Align() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }
  template <class T>
  void Transfer(T& value, const char*, uint32_t = 0) {
    Write(value);
  }
  std::vector<uint8_t> bytes;

 private:
  // Taken by value so that the size casts below can be passed as temporaries. The bytes go out in
  // the machine's own order, which suits a reader that copies them back on the same machine.
  void Write(uint32_t value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + 4);
  }
  void Write(EngineString& value) {
    // The length is stored without the padding, so the reader can tell text from filler. "Goal"
    // takes 4 + 4 = 8 bytes, and "Pitch" takes 4 + 5 + 3 = 12.
    Write(static_cast<uint32_t>(value.size()));
    bytes.insert(bytes.end(), value.begin(), value.end());
    Align();
  }
  template <class E>
  void Write(dynamic_array<E>& value) {
    // A count followed by the elements back to back. There is no type or name in the stream, so
    // the reader has to ask for the same element type to stay in step.
    Write(static_cast<uint32_t>(value.size()));
    for (E& element : value) Write(element);
  }
  template <Record T>
  void Write(T& value) {
    value.Transfer(*this);
  }
};

class StreamReader {
 public:
  static constexpr bool IsReading() { return true; }
  // Holds a reference to the caller's buffer, which must stay alive and unchanged while the reader
  // is in use.
  explicit StreamReader(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
  void SetVersion(int) {}
  // Rounds up to the next multiple of four: from 9, (9 + 3) with the low two bits cleared gives
  // 12, and from 8 it stays 8.
  void Align() { m_Position = (m_Position + 3) & ~size_t{3}; }
  template <class T>
  void Transfer(T& value, const char*, uint32_t = 0) {
    Read(value);
  }
  // Demands an exact match. The position also moves on when data runs out, so reading too few
  // fields and reading too many both make this false.
  bool AtEnd() const { return m_Position == m_Bytes.size(); }
  // A stream has no way to tell that a field is missing, so each field counts as read, and the
  // version query beside it answers that the data is current. Only the present layout can be read
  // through this back end.
  bool DidReadLastField() const { return true; }
  bool IsOldVersion(int) const { return false; }

 private:
  void Read(uint32_t& value) {
    // A number that would run past the end reads as 0 instead of taking stray bytes. The position
    // still advances, so AtEnd reports the mismatch.
    value = 0;
    if (m_Position + 4 <= m_Bytes.size()) std::memcpy(&value, m_Bytes.data() + m_Position, 4);
    m_Position += 4;
  }
  void Read(EngineString& value) {
    uint32_t length = 0;
    Read(length);
    // The position may already lie past the end, and the unsigned subtraction would then wrap to a
    // huge number, hence the test first. With a stored length of 10 and 4 bytes left, 4 are copied
    // and the position still moves by 10 before aligning.
    const size_t available = m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0;
    const size_t taken = std::min<size_t>(length, available);
    value.assign(reinterpret_cast<const char*>(m_Bytes.data()) + m_Position, taken);
    m_Position += length;
    Align();
  }
  template <class E>
  void Read(dynamic_array<E>& value) {
    uint32_t count = 0;
    Read(count);
    value.clear();
    for (uint32_t i = 0; i < count; ++i) Read(value.emplace_back());
  }
  template <Record T>
  void Read(T& value) {
    value.Transfer(*this);
  }

  const std::vector<uint8_t>& m_Bytes;
  size_t m_Position = 0;
};

// Building stored data.

Node StringField(const std::string& name, const std::string& text) {
  Node node;
  node.name = name;
  node.type = "string";
  node.text = text;
  return node;
}

// Builds the same shape TreeWriter gives a string array: a "vector" node with "string" children
// named "data". MatchingTreeReader ignores the meta flags, so they do not affect what is read.
Node StringList(const std::string& name, const std::vector<std::string>& texts) {
  Node node;
  node.name = name;
  node.type = "vector";
  node.metaFlags = TagManager::kNameListMetaFlags;
  for (const std::string& text : texts) node.children.push_back(StringField("data", text));
  return node;
}

// Passing false for withUniqueID leaves the field out altogether, which differs from storing 0:
// the reader then keeps the entry's default ID. The uniqueID argument is ignored in that case.
Node SortingLayerNode(const std::string& name, uint32_t uniqueID, bool withUniqueID = true) {
  Node node;
  node.name = "data";
  node.type = "SortingLayerEntry";
  node.children.push_back(StringField("name", name));
  if (withUniqueID) {
    Node id;
    id.name = "uniqueID";
    id.type = "unsigned int";
    id.number = uniqueID;
    node.children.push_back(id);
  }
  return node;
}

Node SortingLayerList(std::vector<Node> entries) {
  Node node;
  node.name = "m_SortingLayers";
  node.type = "vector";
  node.children = std::move(entries);
  return node;
}

// Without a version the tree counts as current data. Passing 1 makes IsOldVersion(1) true and so
// selects the layout with one field per layer.
Node StoredManager(std::vector<Node> fields, int version = TagManager::kSerializedVersion) {
  Node root;
  root.name = "Base";
  root.type = "TagManager";
  root.version = version;
  root.children = std::move(fields);
  return root;
}

// 32 layer names with the given ones set.
std::vector<std::string> LayerNames(const std::vector<std::pair<int, std::string>>& set, size_t count = 32) {
  // Unnamed slots stay empty strings. The indices are not checked, so count must be larger than
  // the highest one: naming slot 39 needs a count of at least 40.
  std::vector<std::string> names(count);
  for (const auto& [index, name] : set) names[static_cast<size_t>(index)] = name;
  return names;
}

std::vector<std::string> Texts(const Node& list) {
  std::vector<std::string> texts;
  for (const Node& element : list.children) texts.push_back(element.text);
  return texts;
}

// The texts of the registration-clash reports, in order.
std::vector<std::string> ClashReports(const LogCapture& capture) {
  std::vector<std::string> reports;
  // Entries without the phrase are skipped, so an out-of-bounds error does not count as a clash.
  // Whatever follows "already registered" is cut off, which leaves the expected texts independent
  // of the rest of the message.
  for (const LogCapture::Entry& entry : capture.Entries()) {
    const size_t end = entry.text.find(" already registered");
    if (end != std::string::npos) reports.push_back(entry.text.substr(0, end + std::strlen(" already registered")));
  }
  return reports;
}

class TagManagerTest : public ::testing::Test {
 protected:
  // A newly built manager has no names at all, so the built-ins are set up here and each fixture
  // test starts from them.
  TagManagerTest() : manager(kMemBaseObject, CreationMode::Register) { manager.Reset(); }

  void Read(const Node& stored) {
    MatchingTreeReader reader(stored);
    manager.Transfer(reader);
  }
  Node Write() {
    TreeWriter writer("TagManager");
    manager.Transfer(writer);
    // Returned by value, since the tree belongs to the local writer and ends with it.
    return writer.Root();
  }

  TagManager manager;
};

// Defaults.

TEST_F(TagManagerTest, ResetDefinesTheBuiltInTagsAndNoOthers) {
  const std::vector<std::pair<int32_t, const char*>> builtIn = {
      {0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
      {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
  for (const auto& [tag, name] : builtIn) {
    EXPECT_EQ(manager.StringToTag(name), tag) << name;
    EXPECT_EQ(manager.TagToString(tag), name) << tag;
  }
  // Tag 4 is a gap between the built-in numbers, 8 is the first number after them, and
  // kFirstUserTag opens the user range. A number without a name gives an empty string, whereas a
  // name without a number gives -1.
  EXPECT_EQ(manager.TagToString(4), "");
  EXPECT_EQ(manager.TagToString(8), "");
  EXPECT_EQ(manager.TagToString(TagManager::kFirstUserTag), "");
  EXPECT_EQ(manager.StringToTag(""), -1);
  EXPECT_EQ(manager.StringToTag("player"), -1);  // names are matched byte for byte
  EXPECT_EQ(manager.StringToTag("Enemy"), -1);
}

TEST_F(TagManagerTest, ResetDefinesTheBuiltInLayersAndLeavesTheOtherSlotsEmpty) {
  const std::vector<std::string> expected = LayerNames(
      {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}});
  for (int index = 0; index < TagManager::kLayerCount; ++index)
    EXPECT_EQ(manager.LayerToString(index), expected[static_cast<size_t>(index)]) << index;
}

TEST_F(TagManagerTest, ResetLeavesOnlyTheDefaultSortingLayer) {
  ASSERT_EQ(manager.GetSortingLayers().size(), 1u);
  EXPECT_EQ(manager.GetSortingLayers()[0].name, "Default");
  EXPECT_EQ(manager.GetSortingLayers()[0].uniqueID, 0u);
  EXPECT_EQ(manager.GetDefaultSortingLayerIndex(), 0);
  EXPECT_TRUE(manager.IsSortingLayerUniqueIDValid(0));
  EXPECT_FALSE(manager.IsSortingLayerUniqueIDValid(1));
}

TEST_F(TagManagerTest, ResetForgetsEverythingAddedBeforeAndReportsNothing) {
  manager.RegisterDefaultTag(20000, "Ball");
  manager.RegisterDefaultLayer(9, "Goal");
  // Stores a list whose default layer sits at index 1. Reset has to bring back the default's index
  // along with the list, or the later check for index 0 would fail.
  Read(StoredManager({SortingLayerList({SortingLayerNode("Back", 7), SortingLayerNode("Default", 0)})}));

  // Started after the setup, so the check below covers just what Reset itself logs.
  LogCapture capture;
  manager.Reset();
  EXPECT_TRUE(capture.Entries().empty()) << capture.All();
  EXPECT_EQ(manager.StringToTag("Ball"), -1);
  EXPECT_EQ(manager.TagToString(20000), "");
  EXPECT_EQ(manager.LayerToString(9), "");
  EXPECT_EQ(manager.GetSortingLayers().size(), 1u);
  EXPECT_EQ(manager.GetDefaultSortingLayerIndex(), 0);
  // The built-in layer names are free again: registering one elsewhere reports the name clash only.
  manager.RegisterDefaultLayer(9, "Goal");
  EXPECT_TRUE(ClashReports(capture).empty());
}

TEST(TagManager, AFreshManagerIsEmptyUntilReset) {
  TagManager manager(kMemBaseObject, CreationMode::Register);
  EXPECT_EQ(manager.StringToTag("Untagged"), -1);
  EXPECT_EQ(manager.LayerToString(0), "");
  EXPECT_TRUE(manager.GetSortingLayers().empty());
  // With no layers to search, the position still comes back as 0. An unknown ID gives the same
  // result in a filled list.
  EXPECT_EQ(manager.GetSortingLayerIndexFromUniqueID(0), 0);
}

// Registration clashes: the first registration wins, later ones are logged.

struct TagClashCase {
  int32_t tag;
  const char* name;
  // The expected reports in the order they are logged: the name clash comes before the number
  // clash. An empty list means that the registration goes through silently.
  std::vector<std::string> reports;
  int32_t tagOfName;         // StringToTag(name) afterwards
  const char* nameOfNumber;  // TagToString(tag) afterwards
};

// A tag lives in two maps, name to number and number to name, and a registration tries each by
// itself. One half can fail while the other is stored, so each row checks both directions.
TEST_F(TagManagerTest, TagClashesAreLoggedAndTheFirstRegistrationStays) {
  const std::vector<TagClashCase> cases = {
      {1, "Player",
       {"Default GameObject Tag: Player already registered",
        "Default GameObject Tag for name: Player already registered"},
       6, "Respawn"},
      // A taken name with a new number: the number map still takes the name.
      {20000, "Player", {"Default GameObject Tag: Player already registered"}, 6, "Player"},
      // A new name with a taken number: the name map still takes the number.
      {0, "Referee", {"Default GameObject Tag for name: Referee already registered"}, 0, "Untagged"},
      {20001, "Corner", {}, 20001, "Corner"},
  };
  for (const TagClashCase& c : cases) {
    // The rows change the maps, so each one starts from the built-ins again. The capture opens
    // after the reset and therefore holds the messages of one registration.
    manager.Reset();
    LogCapture capture;
    manager.RegisterDefaultTag(c.tag, c.name);
    EXPECT_EQ(ClashReports(capture), c.reports) << c.name;
    for (const std::string& report : c.reports) EXPECT_EQ(capture.LevelOf(report), kConsoleLevelLog);
    EXPECT_EQ(manager.StringToTag(c.name), c.tagOfName) << c.name;
    EXPECT_EQ(manager.TagToString(c.tag), c.nameOfNumber) << c.name;
  }
}

TEST_F(TagManagerTest, AnEmptyTagNameTakenTwiceIsNotReported) {
  LogCapture capture;
  manager.RegisterDefaultTag(4, "");
  manager.RegisterDefaultTag(8, "");
  EXPECT_TRUE(ClashReports(capture).empty()) << capture.All();
  // The first number keeps the empty name, as with other clashes; just the report is left out. An
  // empty name registered directly does get into the name map, unlike an empty entry in a stored
  // tag list.
  EXPECT_EQ(manager.StringToTag(""), 4);
}

struct LayerClashCase {
  int index;
  const char* name;
  std::vector<std::string> reports;
  const char* nameAtIndex;
};

// Layers follow the tag rule with slots in place of numbers: the name map and the slot are filled
// independently. "UI" for slot 2 fails on both sides, since the name belongs to slot 5 and the
// slot holds "Ignore Raycast", and so gives two reports.
TEST_F(TagManagerTest, LayerClashesAreLoggedAndTheFirstNameInASlotStays) {
  const std::vector<LayerClashCase> cases = {
      // The name map keeps "Water" at 4, but the empty slot 8 still takes the name.
      {8, "Water", {"Default GameObject BitMask: Water already registered"}, "Water"},
      {0, "Ground", {"Default GameObject BitMask for name: Ground already registered"}, "Default"},
      {2, "UI",
       {"Default GameObject BitMask: UI already registered", "Default GameObject BitMask for name: UI already registered"},
       "Ignore Raycast"},
      // Built-in slots without a name take one.
      {3, "Ground", {}, "Ground"},
      {31, "Sky", {}, "Sky"},
  };
  for (const LayerClashCase& c : cases) {
    manager.Reset();
    LogCapture capture;
    manager.RegisterDefaultLayer(c.index, c.name);
    EXPECT_EQ(ClashReports(capture), c.reports) << c.name;
    for (const std::string& report : c.reports) EXPECT_EQ(capture.LevelOf(report), kConsoleLevelLog);
    EXPECT_EQ(manager.LayerToString(c.index), c.nameAtIndex) << c.name;
  }
}

TEST_F(TagManagerTest, LayerIndicesOutsideTheSlotsAreErrorsAndGiveNoName) {
  // Tries one below the first slot, one past the last and a distant index. Each has a capture of
  // its own, so an error logged for one index cannot satisfy the check for the next.
  for (int index : {-1, 32, 1000}) {
    LogCapture capture;
    EXPECT_EQ(manager.LayerToString(index), "") << index;
    EXPECT_EQ(capture.LevelOf("Layer index out of bounds"), kConsoleLevelError) << index;
  }
  LogCapture capture;
  EXPECT_EQ(manager.LayerToString(31), "");
  EXPECT_EQ(manager.LayerToString(0), "Default");
  EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(TagManagerTest, RegisteringALayerOutsideTheSlotsIsAnErrorAndStoresNothing) {
  LogCapture capture;
  // The range check has to come before either store. If the name were recorded first, the valid
  // registrations further down would report it as taken.
  manager.RegisterDefaultLayer(32, "Beyond");
  manager.RegisterDefaultLayer(-1, "Before");
  EXPECT_EQ(capture.LevelOf("Layer index out of bounds"), kConsoleLevelError);
  // Neither name reached the name map: registering them in a real slot reports no clash.
  manager.RegisterDefaultLayer(9, "Beyond");
  manager.RegisterDefaultLayer(10, "Before");
  EXPECT_TRUE(ClashReports(capture).empty());
}

// Sorting layers.

TEST_F(TagManagerTest, SortingLayerPositionsCountFromTheDefaultLayer) {
  Read(StoredManager({SortingLayerList(
      {SortingLayerNode("Back", 7), SortingLayerNode("Default", 0), SortingLayerNode("Front", 9),
       SortingLayerNode("Overlay", 12), SortingLayerNode("Again", 7)})}));
  EXPECT_EQ(manager.GetDefaultSortingLayerIndex(), 1);
  // A position is the list index minus the default's index, here 1: Back 0 - 1 = -1, Front 2 - 1 =
  // 1, Overlay 3 - 1 = 2. ID 7 occurs twice and the first entry wins, so it is not 3. The absent
  // IDs 5 and 1 give 0, the same as the default layer, so only IsSortingLayerUniqueIDValid tells
  // them apart.
  const std::vector<std::pair<uint32_t, int>> cases = {{7, -1}, {0, 0}, {9, 1}, {12, 2}, {5, 0}, {1, 0}};
  for (const auto& [uniqueID, position] : cases)
    EXPECT_EQ(manager.GetSortingLayerIndexFromUniqueID(uniqueID), position) << uniqueID;
  EXPECT_TRUE(manager.IsSortingLayerUniqueIDValid(7));
  EXPECT_TRUE(manager.IsSortingLayerUniqueIDValid(0));
  EXPECT_FALSE(manager.IsSortingLayerUniqueIDValid(5));
}

// Adding the default in front moves the stored entries up by one: "Players" goes from index 1 to
// 2. With the default at index 0, its position is 2 as well.
TEST_F(TagManagerTest, StoredSortingLayersWithoutTheDefaultGetItInFront) {
  Read(StoredManager({SortingLayerList({SortingLayerNode("Pitch", 3), SortingLayerNode("Players", 4)})}));
  const auto& layers = manager.GetSortingLayers();
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0].name, "Default");
  EXPECT_EQ(layers[0].uniqueID, 0u);
  EXPECT_EQ(layers[1].name, "Pitch");
  EXPECT_EQ(layers[2].name, "Players");
  EXPECT_EQ(manager.GetDefaultSortingLayerIndex(), 0);
  EXPECT_EQ(manager.GetSortingLayerIndexFromUniqueID(4), 2);
}

TEST_F(TagManagerTest, AnEmptyStoredSortingLayerListStillHasTheDefault) {
  // The stored list is present but empty, so reading it removes the default that Reset had put
  // there. The default must be added again after the list has been read, not before.
  Read(StoredManager({SortingLayerList({})}));
  ASSERT_EQ(manager.GetSortingLayers().size(), 1u);
  EXPECT_EQ(manager.GetSortingLayers()[0].uniqueID, 0u);
}

TEST_F(TagManagerTest, AStoredSortingLayerWithoutAUniqueIDGetsTheNewEntryID) {
  Read(StoredManager({SortingLayerList({SortingLayerNode("Default", 0), SortingLayerNode("Shadows", 0, false)})}));
  ASSERT_EQ(manager.GetSortingLayers().size(), 2u);
  // The missing field leaves the value a new entry starts with, which is 1. It is not 0, so the
  // entry cannot be mistaken for the default layer.
  EXPECT_EQ(manager.GetSortingLayers()[1].uniqueID, 1u);
  EXPECT_EQ(manager.GetSortingLayerIndexFromUniqueID(1), 1);
}

TEST_F(TagManagerTest, EnsureDefaultSortingLayerLeavesAListWithTheDefaultAlone) {
  Read(StoredManager({SortingLayerList({SortingLayerNode("Back", 7), SortingLayerNode("Default", 0)})}));
  // Reading has already made sure of the default, so this is a second call. It must find ID 0 at
  // index 1 and neither add another entry nor move the existing one to the front.
  manager.EnsureDefaultSortingLayer();
  EXPECT_EQ(manager.GetSortingLayers().size(), 2u);
  EXPECT_EQ(manager.GetDefaultSortingLayerIndex(), 1);
}

// Reading.

TEST_F(TagManagerTest, StoredDataWithoutFieldsKeepsTheDefaults) {
  Read(StoredManager({}));
  EXPECT_EQ(manager.StringToTag("Player"), 6);
  EXPECT_EQ(manager.TagToString(TagManager::kFirstUserTag), "");
  EXPECT_EQ(manager.LayerToString(4), "Water");
  EXPECT_EQ(manager.LayerToString(8), "");
  ASSERT_EQ(manager.GetSortingLayers().size(), 1u);
  EXPECT_EQ(manager.GetSortingLayers()[0].name, "Default");
}

TEST_F(TagManagerTest, UserTagsAreNumberedFrom20000SkippingEmptyNames) {
  // An empty name uses up no number, so "Goal" gets 20001 although it is third in the list. A
  // tag's number therefore cannot be derived from its list position when empty names come before
  // it.
  Read(StoredManager({StringList("tags", {"Ball", "", "Goal"})}));
  EXPECT_EQ(manager.StringToTag("Ball"), 20000);
  EXPECT_EQ(manager.StringToTag("Goal"), 20001);
  EXPECT_EQ(manager.TagToString(20001), "Goal");
  EXPECT_EQ(manager.TagToString(20002), "");
  EXPECT_EQ(manager.StringToTag(""), -1);
}

TEST_F(TagManagerTest, AUserTagWithABuiltInNameIsReportedAndTheBuiltInNumberStays) {
  LogCapture capture;
  Read(StoredManager({StringList("tags", {"Player", "Keeper"})}));
  EXPECT_EQ(ClashReports(capture), std::vector<std::string>{"Default GameObject Tag: Player already registered"});
  EXPECT_EQ(manager.StringToTag("Player"), 6);
  // The clashing name still takes number 20000 in the number map, while the name map keeps 6. The
  // number is used up, which is why "Keeper" comes out as 20001.
  EXPECT_EQ(manager.TagToString(20000), "Player");
  EXPECT_EQ(manager.StringToTag("Keeper"), 20001);
}

TEST_F(TagManagerTest, ReadingReplacesTheUserNamesOfAnEarlierRead) {
  Read(StoredManager({StringList("tags", {"Ball"}), StringList("layers", LayerNames({{8, "Goal"}}))}));
  LogCapture capture;
  // The second data has no "layers" field, yet slot 8 must lose its name, so the clearing cannot
  // depend on finding the field. "Flag" takes over number 20000 from "Ball", and the silence shows
  // that the old entry was gone by then.
  Read(StoredManager({StringList("tags", {"Flag"})}));
  EXPECT_TRUE(ClashReports(capture).empty()) << capture.All();
  EXPECT_EQ(manager.StringToTag("Ball"), -1);
  EXPECT_EQ(manager.StringToTag("Flag"), 20000);
  EXPECT_EQ(manager.LayerToString(8), "");
}

TEST_F(TagManagerTest, StoredLayerNamesCountOnlyFromTheFirstUserSlot) {
  LogCapture capture;
  // Slots 0 to 7 belong to the built-in names, and stored text for them is dropped without being
  // registered. That is why "Renamed" on the taken slot 0 causes no report, and the unnamed slots
  // 3 and 7 stay empty.
  Read(StoredManager({StringList("layers", LayerNames({{0, "Renamed"}, {3, "Ghost"}, {7, "Hidden"}, {8, "Ball"},
                                                       {31, "Top"}}))}));
  EXPECT_EQ(manager.LayerToString(0), "Default");
  EXPECT_EQ(manager.LayerToString(3), "");
  EXPECT_EQ(manager.LayerToString(7), "");
  EXPECT_EQ(manager.LayerToString(8), "Ball");
  EXPECT_EQ(manager.LayerToString(31), "Top");
  EXPECT_TRUE(ClashReports(capture).empty()) << capture.All();
}

TEST_F(TagManagerTest, StoredLayerListsOfAnyLengthStayInsideTheSlots) {
  struct Case {
    size_t count;
    std::vector<std::pair<int, std::string>> names;
    std::vector<std::pair<int, std::string>> expected;
  };
  // The lengths are none, just the built-in slots, a partial list and one longer than the 32
  // slots. One manager reads them in turn, so each row also relies on the earlier user names being
  // cleared. In the last row the names at 32 and 39 have no slot and are left out.
  const std::vector<Case> cases = {
      {0, {}, {{8, ""}}},
      {8, {{7, "Hidden"}}, {{7, ""}, {8, ""}}},
      {10, {{8, "Ball"}, {9, "Net"}}, {{8, "Ball"}, {9, "Net"}, {10, ""}}},
      {40, {{31, "Top"}, {32, "Past"}, {39, "Far"}}, {{31, "Top"}}},
  };
  for (const Case& c : cases) {
    Read(StoredManager({StringList("layers", LayerNames(c.names, c.count))}));
    for (const auto& [index, name] : c.expected) EXPECT_EQ(manager.LayerToString(index), name) << c.count;
    EXPECT_EQ(manager.LayerToString(4), "Water") << c.count;
  }
}

TEST_F(TagManagerTest, FirstVersionDataNamesEachLayerInAFieldOfItsOwn) {
  std::vector<Node> fields = {StringList("tags", {"Ball"}), StringField("Builtin Layer 0", "Renamed"),
                              StringField("Builtin Layer 3", "Ghost"), StringField("User Layer 8", "Pitch"),
                              StringField("User Layer 31", "Top"),
                              // The list of later versions is not read from first-version data.
                              StringList("layers", LayerNames({{9, "FromList"}}))};
  // Version 1 selects the single fields. The rule for built-in slots holds here too: "Renamed" and
  // "Ghost" are ignored, and user names count from slot 8.
  Read(StoredManager(std::move(fields), 1));
  EXPECT_EQ(manager.StringToTag("Ball"), 20000);
  EXPECT_EQ(manager.LayerToString(0), "Default");
  EXPECT_EQ(manager.LayerToString(3), "");
  EXPECT_EQ(manager.LayerToString(8), "Pitch");
  EXPECT_EQ(manager.LayerToString(9), "");
  EXPECT_EQ(manager.LayerToString(31), "Top");
}

TEST_F(TagManagerTest, CurrentDataIgnoresFirstVersionLayerFields) {
  // The mirror image of the version 1 case: the stored version alone chooses the layout, not which
  // fields happen to be present.
  Read(StoredManager({StringField("User Layer 8", "Pitch")}));
  EXPECT_EQ(manager.LayerToString(8), "");
}

// Writing.

TEST_F(TagManagerTest, WritesVersion2WithTheThreeFieldsInOrder) {
  Read(StoredManager({StringList("tags", {"Ball"}),
                      SortingLayerList({SortingLayerNode("Default", 0), SortingLayerNode("Front", 9)})}));
  const Node root = Write();
  EXPECT_EQ(root.version, 2);
  ASSERT_EQ(root.children.size(), 3u);
  // The expected flags are written as numbers and not through kNameListMetaFlags, so a changed
  // constant fails here instead of passing on both sides.
  const std::vector<std::pair<std::string, uint32_t>> fields = {
      {"tags", 0x800}, {"layers", 0x800}, {"m_SortingLayers", 0}};
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(root.children[i].name, fields[i].first);
    EXPECT_EQ(root.children[i].type, "vector");
    EXPECT_EQ(root.children[i].metaFlags, fields[i].second) << fields[i].first;
  }
  EXPECT_EQ(Texts(root.children[0]), std::vector<std::string>{"Ball"});
  // The written list covers all 32 slots, built-in names and empty ones included, although reading
  // takes names from slot 8 on only.
  EXPECT_EQ(Texts(root.children[1]),
            LayerNames({{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}}));
  const Node& layers = root.children[2];
  ASSERT_EQ(layers.children.size(), 2u);
  const Node& front = layers.children[1];
  EXPECT_EQ(front.type, "SortingLayerEntry");
  ASSERT_EQ(front.children.size(), 2u);
  EXPECT_EQ(front.children[0].name, "name");
  EXPECT_EQ(front.children[0].type, "string");
  EXPECT_EQ(front.children[0].text, "Front");
  EXPECT_EQ(front.children[1].name, "uniqueID");
  EXPECT_EQ(front.children[1].type, "unsigned int");
  EXPECT_EQ(front.children[1].number, 9u);
}

TEST_F(TagManagerTest, WritesUserTagsInNumberOrderUpTo30000) {
  Read(StoredManager({StringList("tags", {"Zeta", "Alpha"})}));
  // The written range runs from 20000 through 30000 with both ends included, so 19999 and 30001
  // stay out. "Middle" is registered last but comes before "Last", because the order follows the
  // numbers and not the registrations.
  manager.RegisterDefaultTag(19999, "Below");
  manager.RegisterDefaultTag(30000, "Last");
  manager.RegisterDefaultTag(30001, "Beyond");
  manager.RegisterDefaultTag(25000, "Middle");
  const Node root = Write();
  EXPECT_EQ(Texts(*root.Find("tags")), (std::vector<std::string>{"Zeta", "Alpha", "Middle", "Last"}));
}

TEST_F(TagManagerTest, WrittenDataReadsBackToTheSameNames) {
  LogCapture capture;  // the stored "Player" clashes on both reads
  Read(StoredManager({StringList("tags", {"Ball", "", "Goal", "Player"}),
                      StringList("layers", LayerNames({{8, "Pitch"}, {20, "Crowd"}})),
                      SortingLayerList({SortingLayerNode("Back", 7), SortingLayerNode("Default", 0),
                                        SortingLayerNode("Front", 9)})}));
  const Node written = Write();

  // Not reset before reading, unlike the fixture's manager. Transfer has to supply the built-in
  // names by itself.
  TagManager copy(kMemBaseObject, CreationMode::Register);
  MatchingTreeReader reader(written);
  copy.Transfer(reader);
  EXPECT_EQ(copy.StringToTag("Ball"), 20000);
  EXPECT_EQ(copy.StringToTag("Goal"), 20001);
  // The empty entry was dropped on the first read and is not written, so the list comes back as
  // Ball, Goal, Player with numbers 20000 to 20002. "Player" is found by number, as its name still
  // leads to the built-in 6.
  EXPECT_EQ(copy.TagToString(20002), "Player");
  EXPECT_EQ(copy.LayerToString(8), "Pitch");
  EXPECT_EQ(copy.LayerToString(20), "Crowd");
  EXPECT_EQ(copy.GetSortingLayerIndexFromUniqueID(7), -1);
  EXPECT_EQ(copy.GetSortingLayerIndexFromUniqueID(9), 1);
  EXPECT_EQ(Texts(*Write().Find("tags")), Texts(*written.Find("tags")));
}

TEST_F(TagManagerTest, StreamedBackEndsReadTheCurrentLayoutAsWritten) {
  Read(StoredManager({StringList("tags", {"Ball", "Goal"}), StringList("layers", LayerNames({{8, "Pitch"}})),
                      SortingLayerList({SortingLayerNode("Back", 7), SortingLayerNode("Default", 0)})}));
  StreamWriter writer;
  manager.Transfer(writer);

  TagManager copy(kMemBaseObject, CreationMode::Register);
  StreamReader reader(writer.bytes);
  copy.Transfer(reader);
  // With no names in the stream, this is the evidence that reader and writer visited the same
  // fields with the same sizes. A field skipped or read twice would leave the position elsewhere.
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(copy.StringToTag("Goal"), 20001);
  EXPECT_EQ(copy.LayerToString(8), "Pitch");
  // The copy was not reset, and stored names below slot 8 are ignored. "Water" therefore comes
  // from the built-ins that reading sets up, not from the stream.
  EXPECT_EQ(copy.LayerToString(4), "Water");
  EXPECT_EQ(copy.GetDefaultSortingLayerIndex(), 1);
  EXPECT_EQ(copy.GetSortingLayerIndexFromUniqueID(7), -1);
}

// The class and its manager slot.

TEST(TagManager, IsProducedAsClass78DerivedFromTheGlobalManagerBase) {
  ScopedObjects objects;
  Object* object = objects.Add(ProduceObject(kClassIDTagManager, 0, kMemBaseObject, CreationMode::Register));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetClassID(), 78);
  EXPECT_EQ(object->GetCachedClassID(), 78);
  EXPECT_STREQ(object->GetClassName(), "TagManager");
  EXPECT_STREQ(object->GetName(), "TagManager");
  EXPECT_TRUE(object->HasNoObjectReferences());
  EXPECT_TRUE(IsDerivedFrom(kClassIDTagManager, kClassIDGlobalGameManager));
  EXPECT_EQ(Object::GetSuperClassID(kClassIDTagManager), kClassIDGlobalGameManager);
  const ClassRecord* record = FindClassRecord(kClassIDTagManager);
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->isAbstract);
  // The class registry records the object's size, so it must follow the real type when a member is
  // added to the manager.
  EXPECT_EQ(record->size, static_cast<int>(sizeof(TagManager)));
}

TEST(TagManager, IsReachedThroughSlot2UntilItIsDestroyed) {
  ASSERT_EQ(GetTagManager(), nullptr);
  // Not handed to a ScopedObjects as in the test above, because this test destroys the object
  // itself.
  Object* object = ProduceObject(kClassIDTagManager, 0, kMemBaseObject, CreationMode::Register);
  ASSERT_NE(object, nullptr);
  auto* manager = static_cast<TagManager*>(object);
  manager->Reset();
  SetManagerInContext(kManagerSlotTagManager, manager);
  ASSERT_EQ(GetTagManager(), manager);
  EXPECT_EQ(GetTagManager()->StringToTag("MainCamera"), 5);
  // Destruction has to empty the slot as well, otherwise GetTagManager would go on returning a
  // pointer to a dead object.
  DestroySingleObject(manager);
  EXPECT_EQ(GetTagManager(), nullptr);
}

}  // namespace
