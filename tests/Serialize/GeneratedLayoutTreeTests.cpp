// The fixed layouts checked against the tree the real TypeTreeGenerator builds from each type's own
// transfer (an object's through its generator entry), node by node: depth, type name, name, byte size,
// meta flags, version and array mark. The expected tables are written out by hand from the layouts, so
// a change to any transfer function that moves a stored byte or a flag shows up here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Settings/PreloadData.h"
#include "Runtime/Text/Font.h"
#include "SerializeTestSupport.h"

namespace {

constexpr uint32_t kAlign = 0x4000;    // padding after this field
constexpr uint32_t kInside = 0x8000;   // padding after some field below
constexpr int32_t kVaries = -1;

std::string Line(int depth, const std::string& type, const std::string& name, int32_t size, uint32_t flags,
                 int version, bool isArray) {
  char text[256];
  std::snprintf(text, sizeof(text), "%d %s %s size=%d flags=0x%x v%d%s", depth, type.c_str(), name.c_str(), size,
                flags, version, isArray ? " array" : "");
  return text;
}

std::vector<std::string> Lines(const TypeTree& tree) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < tree.Nodes().size(); ++i) {
    const TypeTreeIterator it(&tree, i);
    const TypeTreeNode& node = it.Node();
    lines.push_back(Line(node.m_Depth, it.Type(), it.Name(), node.m_ByteSize, node.m_MetaFlags, node.m_Version,
                         node.m_IsArray != 0));
  }
  return lines;
}

// An object made through the registry, as the serialized-file reader makes one, so that its generator
// entry types the root with its registered class name.
template <class T>
std::vector<std::string> ObjectTreeLines(void (*prepare)(T&) = nullptr) {
  Object* produced = ProduceObject(T::kStaticClassID, 0, kMemBaseObject, CreationMode::Register);
  if (produced == nullptr) return {"not produced"};
  T& object = static_cast<T&>(*produced);
  if (prepare != nullptr) prepare(object);
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &object, static_cast<int32_t>(sizeof(T)));
  object.VirtualTransfer(generator);
  DestroySingleObject(produced);
  return Lines(tree);
}

// Node by node, so a failure names the first nodes that differ.
void ExpectSameNodes(const std::vector<std::string>& generated, const std::vector<std::string>& expected) {
  EXPECT_EQ(generated.size(), expected.size());
  for (size_t i = 0; i < generated.size() && i < expected.size(); ++i)
    EXPECT_EQ(generated[i], expected[i]) << "node " << i;
}

template <class T>
std::vector<std::string> ValueTreeLines(T& value) {
  return Lines(serialize_test::GenerateTree(value));
}

// The expected table, built from the layouts' field lists. Composite helpers add the nodes the transfer
// conventions put below a field; flags given to a field hold for everything below it.
class Table {
 public:
  Table& Node(int depth, const char* type, const char* name, int32_t size, uint32_t flags = 0, int version = 1,
              bool isArray = false) {
    m_Lines.push_back(Line(depth, type, name, size, flags, version, isArray));
    return *this;
  }
  // A string pads after its characters itself (0x4000 on its "Array"); alignAfter is an Align of the
  // enclosing transfer after the string.
  Table& String(int depth, const char* name, uint32_t flags, bool alignAfter) {
    Node(depth, "string", name, kVaries, flags | kInside | (alignAfter ? kAlign : 0));
    Node(depth + 1, "Array", "Array", kVaries, flags | 1 | kAlign, 1, true);
    Node(depth + 2, "int", "size", 4, flags | 1);
    return Node(depth + 2, "char", "data", 1, flags | 1);
  }
  Table& Reference(int depth, const char* type, const char* name, uint32_t flags = 0) {
    // Both halves of a reference carry flag 1 besides the field's own.
    Node(depth, type, name, 12, flags);
    Node(depth + 1, "int", "m_FileID", 4, flags | 1);
    return Node(depth + 1, "SInt64", "m_PathID", 8, flags | 1);
  }
  // The "vector" node and its "Array" and "size"; the caller adds the element at depth + 2.
  Table& VectorHead(int depth, const char* name, uint32_t flags, uint32_t arrayFlags = 0, const char* type = "vector") {
    Node(depth, type, name, kVaries, flags);
    Node(depth + 1, "Array", "Array", kVaries, arrayFlags, 1, true);
    return Node(depth + 2, "int", "size", 4, arrayFlags & ~(kAlign | kInside));
  }
  Table& Hash(int depth, const char* name, uint32_t flags) {
    Node(depth, "Hash128", name, 16, flags);
    for (int i = 0; i < 16; ++i) {
      const std::string byteName = "bytes[" + std::to_string(i) + "]";
      Node(depth + 1, "UInt8", byteName.c_str(), 1, flags);
    }
    return *this;
  }
  Table& Key(int depth, const char* name) {
    Node(depth, "Keyframe", name, 16);
    for (const char* field : {"time", "value", "inSlope", "outSlope"}) Node(depth + 1, "float", field, 4);
    return *this;
  }
  Table& Curve(int depth, const char* name) {
    Node(depth, "AnimationCurve", name, kVaries, 0, 2);
    VectorHead(depth + 1, "m_Curve", 0);
    Key(depth + 3, "data");
    for (const char* field : {"m_PreInfinity", "m_PostInfinity", "m_RotationOrder"}) Node(depth + 1, "int", field, 4);
    return *this;
  }
  Table& Rect(int depth, const char* name) {
    Node(depth, "Rectf", name, 16, 0, 2);
    for (const char* field : {"x", "y", "width", "height"}) Node(depth + 1, "float", field, 4);
    return *this;
  }
  Table& Glyph(int depth, const char* name) {
    Node(depth, "CharacterInfo", name, 41, kInside, 2);
    Node(depth + 1, "unsigned int", "index", 4);
    Rect(depth + 1, "uv");
    Rect(depth + 1, "vert");
    Node(depth + 1, "float", "advance", 4);
    return Node(depth + 1, "bool", "flipped", 1, kAlign);
  }
  // "m_Name" of NamedObject: a string with flag 1, aligned after it.
  Table& ObjectName() { return String(1, "m_Name", 1, true); }

  const std::vector<std::string>& Lines() const { return m_Lines; }

 private:
  std::vector<std::string> m_Lines;
};

TEST(GeneratedLayoutTree, SharedValueTypes) {
  {
    SCOPED_TRACE("Hash128");
    Hash128 hash;
    ExpectSameNodes(ValueTreeLines(hash), Table().Hash(0, "Base", 0).Lines());
  }
  {
    SCOPED_TRACE("Keyframe");
    Keyframe key;
    ExpectSameNodes(ValueTreeLines(key), Table().Key(0, "Base").Lines());
  }
  {
    SCOPED_TRACE("AnimationCurve");
    AnimationCurve curve;
    ExpectSameNodes(ValueTreeLines(curve), Table().Curve(0, "Base").Lines());
  }
  {
    SCOPED_TRACE("Rectf");
    Rectf rect{0, 0, 0, 0};
    ExpectSameNodes(ValueTreeLines(rect), Table().Rect(0, "Base").Lines());
  }
  {
    SCOPED_TRACE("CharacterInfo");
    CharacterInfo glyph;
    ExpectSameNodes(ValueTreeLines(glyph), Table().Glyph(0, "Base").Lines());
  }
}

TEST(GeneratedLayoutTree, MonoScript) {
  Table expected;
  expected.Node(0, "MonoScript", "Base", kVaries, kInside, 4).ObjectName();
  expected.Node(1, "int", "m_ExecutionOrder", 4, 0x10).Hash(1, "m_PropertiesHash", 0x10);
  for (const char* field : {"m_ClassName", "m_Namespace", "m_AssemblyName"}) expected.String(1, field, 0x10, true);
  expected.Node(1, "bool", "m_IsEditorScript", 1, 1);
  ExpectSameNodes(ObjectTreeLines<MonoScript>(), expected.Lines());
}

TEST(GeneratedLayoutTree, MonoBehaviourWithoutScript) {
  // With no script instance there are no managed fields: the native part alone.
  Table expected;
  expected.Node(0, "MonoBehaviour", "Base", kVaries, kInside);
  expected.Reference(1, "PPtr<GameObject>", "m_GameObject", 0x10041).Node(1, "UInt8", "m_Enabled", 1, 0x101 | kAlign);
  expected.Reference(1, "PPtr<MonoScript>", "m_Script").ObjectName();
  ExpectSameNodes(ObjectTreeLines<MonoBehaviour>(), expected.Lines());
}

TEST(GeneratedLayoutTree, PreloadData) {
  Table expected;
  expected.Node(0, "PreloadData", "Base", kVaries, kInside).ObjectName();
  expected.VectorHead(1, "m_Assets", 0).Reference(3, "PPtr<Object>", "data");
  expected.VectorHead(1, "m_Dependencies", kInside, kInside).String(3, "data", 0, false);
  ExpectSameNodes(ObjectTreeLines<PreloadData>(), expected.Lines());
}

TEST(GeneratedLayoutTree, AudioSource) {
  Table expected;
  expected.Node(0, "AudioSource", "Base", kVaries, kInside, 4);
  // Behaviour's head: Component's reference to the game object, then the switch and its padding.
  expected.Reference(1, "PPtr<GameObject>", "m_GameObject", 0x10041).Node(1, "UInt8", "m_Enabled", 1, 0x101 | kAlign);
  expected.Reference(1, "PPtr<AudioMixerGroup>", "OutputAudioMixerGroup").Reference(1, "PPtr<AudioClip>", "m_audioClip");
  expected.Node(1, "bool", "m_PlayOnAwake", 1, 0x800 | kAlign)
      .Node(1, "float", "m_Volume", 4)
      .Node(1, "float", "m_Pitch", 4)
      .Node(1, "bool", "Loop", 1)
      .Node(1, "bool", "Mute", 1)
      .Node(1, "bool", "Spatialize", 1, kAlign)
      .Node(1, "int", "Priority", 4);
  for (const char* field : {"DopplerLevel", "MinDistance", "MaxDistance", "Pan2D"}) expected.Node(1, "float", field, 4);
  expected.Node(1, "int", "rolloffMode", 4)
      .Node(1, "bool", "BypassEffects", 1)
      .Node(1, "bool", "BypassListenerEffects", 1)
      .Node(1, "bool", "BypassReverbZones", 1, kAlign);
  for (const char* curve : {"rolloffCustomCurve", "panLevelCustomCurve", "spreadCustomCurve", "reverbZoneMixCustomCurve"})
    expected.Curve(1, curve);
  ExpectSameNodes(ObjectTreeLines<AudioSource>(), expected.Lines());
}

TEST(GeneratedLayoutTree, Font) {
  Table expected;
  expected.Node(0, "Font", "Base", kVaries, kInside, 4).ObjectName();
  expected.Node(1, "int", "m_AsciiStartOffset", 4)
      .Node(1, "float", "m_Tracking", 4)
      .Node(1, "float", "m_LineSpacing", 4)
      .Node(1, "int", "m_CharacterSpacing", 4)
      .Node(1, "int", "m_CharacterPadding", 4)
      .Node(1, "int", "m_ConvertCase", 4)
      .Reference(1, "PPtr<Material>", "m_DefaultMaterial");
  expected.VectorHead(1, "m_CharacterRects", kInside, kInside).Glyph(3, "data");
  expected.Reference(1, "PPtr<Texture>", "m_Texture", 1);
  expected.VectorHead(1, "m_KerningValues", 1, 1, "map")
      .Node(3, "pair", "data", 8, 1)
      .Node(4, "pair", "first", 4, 1)
      .Node(5, "UInt16", "first", 2, 1)
      .Node(5, "UInt16", "second", 2, 1)
      .Node(4, "float", "second", 4, 1);
  expected.Node(1, "float", "m_PixelScale", 4, 1 | kAlign);
  expected.VectorHead(1, "m_FontData", 1 | kAlign, 1).Node(3, "char", "data", 1, 1);
  expected.Node(1, "float", "m_FontSize", 4, 1).Node(1, "float", "m_Ascent", 4, 1).Node(1, "unsigned int", "m_DefaultStyle", 4, 1);
  expected.VectorHead(1, "m_FontNames", 1 | kInside, 1 | kInside).String(3, "data", 1, false);
  expected.VectorHead(1, "m_FallbackFonts", 1 | kAlign, 1).Reference(3, "PPtr<Font>", "data", 1);
  expected.Node(1, "int", "m_FontRenderingMode", 4);
  ExpectSameNodes(ObjectTreeLines<Font>(), expected.Lines());

  // A dynamic font declares its glyph table from an empty temporary: the same nodes.
  ExpectSameNodes(ObjectTreeLines<Font>([](Font& font) { font.m_ConvertCase = Font::kDynamicFont; }), expected.Lines());
}

}  // namespace
