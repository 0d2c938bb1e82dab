// Script field values through the back ends that move them: one script class with a field of every kind
// is written by the streamed writer and compared with an independent Python writer's bytes, read back by
// the streamed, byte-swapped and matching readers, read after a change of its code, remapped, and fed
// damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "HierarchyTestSupport.h"
#include "ScriptFieldRecords.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/Fields/ScriptFieldValues.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Serialize/ReferenceRemapper.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/TypeConversion.h"
#include "Serialize/SerializeTestSupport.h"

using namespace bridge_test;
using serialize_test::BufferBlocks;
using serialize_test::FromHex;

namespace script_field_test {
// Counts the callbacks of the test's own style class; the style test resets it before each reader,
// so it compares absolute numbers.
extern int gStyleAfterDeserializeCalls;
}  // namespace script_field_test

namespace {

// The fixture loads these before each test and drops them after it, so a class pointer must not be
// carried from one test to another.
const std::vector<const char*> kFieldAssemblies = {"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll",
                                                   "ScriptFieldScripts.dll"};

// The immediate-mode GUI module as far as script fields ask it.
class StyleModule final : public IIMGUI {
 public:
  // The module installs itself for as long as it lives. The slot holds one module, so a second one
  // created inside a test takes the fixture's place.
  explicit StyleModule(ScriptingClassPtr style) : m_Style(style) { SetIIMGUI(this); }
  // Clears the slot without bringing back an earlier module. After a nested module has gone, style
  // fields are no longer recognised for the rest of that test.
  ~StyleModule() { SetIIMGUI(nullptr); }
  bool DoGUI(int32_t, ObjectGUIState&, int32_t, int32_t, const MethodInfo*, int32_t) override { return false; }
  void AddGUIScript(IntrusiveListNode<MonoBehaviour>&) override {}
  // Decides which class is treated as a style: the engine's GUIStyle in the fixture, a counting
  // class in the last test.
  TravikClass* GetGUIStyleClass() override { return m_Style; }
  void Unused1() override {}
  void Unused2() override {}
  int32_t Unused3() override { return 0; }
  int32_t GetGUITargetDisplays(TravikClass*) override { return 1; }

 private:
  ScriptingClassPtr m_Style;
};

// Field access by name; a name "a.b" reaches field b of the struct field a in place.
char* Address(ScriptingObjectPtr object, const std::string& path) {
  // The walk starts from the object's own class and then follows the declared type of each struct
  // field. It does not follow references, so a field of a nested class object takes two calls, as
  // in Ref(Ref(r, "crate"), "target").
  ScriptingClassPtr klass = ScriptingObjectGetClass(object);
  char* base = reinterpret_cast<char*>(object);
  // Zero for the first step, because offsets in an object already count its header.
  int32_t header = 0;
  size_t start = 0;
  for (;;) {
    const size_t dot = path.find('.', start);
    // For "pin.weight" the first pass finds the dot at 3 and takes "pin"; the second starts at 4,
    // finds no dot and takes the rest, "weight".
    const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name.c_str());
    // A fatal assertion is possible only in functions returning void, so the failure is recorded
    // here and null returned.
    EXPECT_NE(nullptr, field) << name;
    if (field == nullptr) return nullptr;
    // Offsets inside a struct count a header as well, but a struct stored in place has none. The
    // address of pin.weight is therefore the object plus the offset of pin plus the offset of
    // weight minus one header.
    base += ScriptingFieldGetOffset(field) - header;
    if (dot == std::string::npos) return base;
    klass = ScriptingClassFromType(ScriptingFieldGetType(field));
    header = static_cast<int32_t>(sizeof(TravikObject));
    start = dot + 1;
  }
}
template <class T>
T& Field(ScriptingObjectPtr object, const std::string& path) {
  // T must have the exact width of the field, such as int16_t for pin.weight, because the result
  // refers directly to the object's memory and a wider type would reach into the next field.
  return *reinterpret_cast<T*>(Address(object, path));
}
ScriptingObjectPtr& Ref(ScriptingObjectPtr object, const std::string& path) { return Field<ScriptingObjectPtr>(object, path); }
std::string Text(ScriptingObjectPtr string) {
  return ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(string)).c_str();
}

// An array or list field's elements, through the accessor every command uses.
ScriptArrayHolder Elements(ScriptingObjectPtr object, const char* name) {
  // Works for arrays and lists alike; the accessor finds out which one the field is. A null field
  // gives a count of -1.
  ScriptingClassPtr klass = ScriptingObjectGetClass(object);
  ArrayFieldAccessor accessor;
  accessor.Init({1, object}, klass, ScriptingClassGetFieldFromName(klass, name));
  return accessor.GetArray();
}
// Needed for list fields, where the accessor makes the list object around the item array. Plain
// array fields can also be assigned directly, as most of the sample's are.
void SetElements(ScriptingObjectPtr object, const char* name, ScriptArrayHolder holder) {
  ScriptingClassPtr klass = ScriptingObjectGetClass(object);
  ArrayFieldAccessor accessor;
  accessor.Init({1, object}, klass, ScriptingClassGetFieldFromName(klass, name));
  accessor.SetArray(holder);
}
// Length and count are separate so that a list can be given spare room, such as 4 slots of which 2
// are used. For a plain array both must be equal.
ScriptArrayHolder ElementsOf(ScriptingClassPtr elementClass, int32_t elementSize, int32_t length, int32_t count) {
  return {ScriptingArrayNew(elementClass, elementSize, length), count};
}
template <class T>
T& At(const ScriptArrayHolder& holder, int index) {
  // The size of T is the distance between elements, so T has to match the element size the array
  // was made with.
  return *static_cast<T*>(ScriptingArrayElementAddress(holder.array, index, sizeof(T)));
}

// The bytes of the Kinds fields in both byte orders, from the values below and the instance IDs given.
const char* kPythonWriter = R"PY(
import json, struct, sys
v = json.loads(sys.stdin.read())
t1, t2, t3 = v['t1'], v['t2'], v['t3']

def encode(order):
    out = bytearray()
    def put(fmt, *values):
        out.extend(struct.pack(order + fmt, *values))
    def align():
        while len(out) % 4:
            out.append(0)
    def string(text):
        data = text.encode('utf-8')
        put('i', len(data)); out.extend(data); align()
    def ref(instance_id):
        put('i', instance_id); put('q', 0)
    def pin(weight, target):
        put('h', weight); align(); ref(target)
    def crate(label, target, weight, pin_target):
        string(label); ref(target); pin(weight, pin_target)
    def style(name, background, font, font_size, word_wrap):
        string(name); align()
        for state in range(8):
            ref(background if state == 0 else 0)
            put('4f', 0.0, 0.0, 0.0, 1.0)
        for offsets in range(4):
            put('4i', 0, 0, 0, 0)
        ref(font)
        put('3i', font_size, 0, 0)
        put('BB', word_wrap, 1); align()
        put('2i', 0, 0); put('2f', 0.0, 0.0); put('2f', 0.0, 0.0)
        put('BB', 1, 0); align()
    put('i', -123456); put('f', 0.25); put('B', 1); align()
    string(u'h\u00e9llo')
    put('B', 1); align()
    put('b', -5); align()
    put('q', 5000000000123); put('d', 0.1)
    put('H', 0x263A); align()
    put('3f', 1, 2, 3); put('2f', 4, 5); put('4f', 0.5, 0.5, 0.5, 0.5); put('4f', 6, 7, 8, 9)
    put('4f', 0.125, 0.25, 0.375, 0.5)
    out.extend(bytes([0x11, 0x22, 0x33, 0x44]))
    put('4f', 10, 20, 30, 40)
    put('6f', 1, 1, 1, 2, 3, 4)
    put('I', 0x80000021)
    put('16f', *[float(1 + row + 4 * column) for row in range(4) for column in range(4)])
    put('i', 2); put('4f', 0, 1, 0, 0); put('4f', 1, 2, 0.5, 0.5); put('3i', 0, 1, v['rotationOrder'])
    keys = [(255, 0, 0, 255), (255, 255, 255, 255), (0, 0, 255, 128)] + [(0, 0, 0, 0)] * 5
    for r, g, b, a in keys:
        put('I', r | g << 8 | b << 16 | a << 24)
    put('8H', 0, 65535, 32768, 0, 0, 0, 0, 0)
    put('8H', 0, 65535, 0, 0, 0, 0, 0, 0)
    put('BB', 3, 2); align()
    put('4i', 1, 2, 3, 4)
    ref(t1)
    pin(7, t2)
    crate('crate', t3, -2, t1)
    put('i', 3); put('3i', 1, 2, 3)
    put('i', 5); out.extend(bytes([1, 0, 1, 1, 0])); align()
    put('i', 2); string('a'); string('bc')
    put('i', 3); ref(t2); ref(0); ref(t3)
    put('i', 1); crate('x', t1, 1, 0)
    put('i', 2); pin(3, t3); pin(4, 0)
    style('box', t1, t2, 12, 1)
    put('i', 2); style('s2', 0, 0, 0, 0); style('', 0, 0, 0, 0)
    put('i', 0x7EADBEEF)
    return out.hex() or '-'

print(encode('<'))
print(encode('>'))
)PY";

class ScriptFieldValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureRuntimeStarted();
    // The order matters: looking up the style class needs the loaded assemblies, and the sample
    // needs both the style module and the transforms.
    m_Manager = std::make_unique<ScopedMonoManager>(kFieldAssemblies);
    m_Styles = std::make_unique<StyleModule>(Class("OrvexEngine", "GUIStyle"));
    for (int i = 0; i < 3; ++i) {
      GameObject& object = MakeGameObject("holder");
      m_GameObjects[i] = &object;
      Transform* transform = object.QueryComponent<Transform>();
      m_Transforms[i] = GetScriptingWrapperForObject(transform);
      // Instance IDs are assigned at run time, so the expected bytes cannot be constants and are
      // computed anew for each test.
      m_IDs[i] = transform->GetInstanceID();
    }
    m_Kinds = FieldClass("Kinds");
    ASSERT_NE(nullptr, m_Kinds);
    m_Sample = MakeSample();
    // The fixture lives where the collector does not look.
    m_SampleHandle = ScriptingGCHandleNew(m_Sample);
    // Besides the IDs, the rotation order is taken from the sample's curve, since the Python side
    // has no value of its own for it.
    std::vector<std::string> lines;
    const std::string input = "{\"t1\": " + std::to_string(m_IDs[0]) + ", \"t2\": " + std::to_string(m_IDs[1]) +
                              ", \"t3\": " + std::to_string(m_IDs[2]) + ", \"rotationOrder\": " +
                              std::to_string(ScriptFieldNativeOf<AnimationCurve>(Ref(m_Sample, "curve"))->GetRotationOrder()) +
                              "}";
    // If the script cannot be run, the set-up stops here and the test body is not entered; the
    // tear-down still runs and copes with what is missing.
    ASSERT_TRUE(python_reference::Run(kPythonWriter, input, &lines));
    ASSERT_EQ(2u, lines.size());
    // The script prints the little-endian bytes first and the big-endian bytes second.
    m_LittleEndian = FromHex(lines[0]);
    m_BigEndian = FromHex(lines[1]);
  }
  void TearDown() override {
    // Still 0 if the set-up stopped before the sample was made.
    if (m_SampleHandle != 0) ScriptingGCHandleFree(m_SampleHandle);
    // The records of an instance are released while its handle still keeps it alive, so this loop
    // has to come before the one that frees the handles.
    for (ScriptingObjectPtr instance : m_Instances) script_field_test::ReleaseRecords(instance);
    for (ScriptingGCHandle handle : m_Handles) ScriptingGCHandleFree(handle);
    // The game objects go while the manager still exists, because their transforms have script
    // wrappers. An entry is null if the set-up ended early.
    for (GameObject* object : m_GameObjects)
      if (object != nullptr) DestroyObjectFromScriptingImmediate(object);
    // The module holds a class from the loaded assemblies, so it leaves the slot before the
    // manager goes.
    m_Styles.reset();
    m_Manager.reset();
  }

  static ScriptingClassPtr FieldClass(const char* name) { return Class("Fields.Tests", name); }
  // Not registered for release: meant for objects that get stored in a kept instance. Unlike
  // Instance, it gives wrapper classes such as the curve their native part, which MakeSample uses
  // at once.
  static ScriptingObjectPtr New(ScriptingClassPtr klass) { return NewScriptFieldObject(klass); }
  // An instance whose records the test frees at its end, kept alive until then.
  ScriptingObjectPtr Keep(ScriptingObjectPtr instance) {
    // Both lists are needed: the pointer to release the records at the end, the handle so that the
    // collector leaves the object alone until then.
    m_Instances.push_back(instance);
    m_Handles.push_back(ScriptingGCHandleNew(instance));
    return instance;
  }
  // A bare object whose reference fields are null, which is what the readers are meant to fill.
  ScriptingObjectPtr Instance(ScriptingClassPtr klass) { return Keep(ScriptingObjectNew(klass)); }

  ScriptingObjectPtr NewCrate(const char* label, ScriptingObjectPtr target, int16_t weight, ScriptingObjectPtr pinTarget) {
    ScriptingObjectPtr crate = New(FieldClass("Crate"));
    Ref(crate, "label") = reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(label));
    Ref(crate, "target") = target;
    // The pin is a struct inside the crate, so its fields are set in place and no object is made
    // for it.
    Field<int16_t>(crate, "pin.weight") = weight;
    Ref(crate, "pin.target") = pinTarget;
    return crate;
  }

  // The values here, those in the Python writer and those in ExpectSample have to agree; changing
  // one means changing all three. Each call makes a separate instance, so a test may alter its
  // own.
  ScriptingObjectPtr MakeSample() {
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingObjectPtr s = Instance(m_Kinds);
    Field<int32_t>(s, "number") = -123456;
    Field<float>(s, "ratio") = 0.25f;
    Field<uint8_t>(s, "flag") = 1;
    // The accented letter takes two bytes in UTF-8, so the text is 6 bytes long and is stored as a
    // count of 6, the bytes, and 2 bytes of padding.
    Ref(s, "title") = reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("h\xc3\xa9llo"));
    Field<uint8_t>(s, "mood") = 1;
    Field<int8_t>(s, "small") = -5;
    // Too large for 32 bits, so a reader that moved only half of the value would be noticed.
    Field<int64_t>(s, "wide") = 5000000000123;
    Field<double>(s, "precise") = 0.1;
    Field<uint16_t>(s, "letter") = 0x263A;
    const float position[] = {1, 2, 3}, plane[] = {4, 5}, spin[] = {0.5f, 0.5f, 0.5f, 0.5f}, corner[] = {6, 7, 8, 9},
                tint[] = {0.125f, 0.25f, 0.375f, 0.5f}, area[] = {10, 20, 30, 40}, box[] = {1, 1, 1, 2, 3, 4};
    // The struct fields lie in the object as consecutive floats, in the order of these arrays, so
    // they can be copied as a block.
    std::memcpy(Address(s, "position"), position, sizeof(position));
    std::memcpy(Address(s, "plane"), plane, sizeof(plane));
    std::memcpy(Address(s, "spin"), spin, sizeof(spin));
    std::memcpy(Address(s, "corner"), corner, sizeof(corner));
    std::memcpy(Address(s, "tint"), tint, sizeof(tint));
    // Stored as four separate bytes, so this field looks the same in both byte orders, unlike the
    // gradient's colours, which are swapped as 32-bit values.
    const uint8_t tint32[] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(Address(s, "tint32"), tint32, 4);
    std::memcpy(Address(s, "area"), area, sizeof(area));
    std::memcpy(Address(s, "box"), box, sizeof(box));
    // The highest bit is set so that a sign error on the way would show.
    Field<uint32_t>(s, "layers") = 0x80000021u;
    float* matrix = &Field<float>(s, "matrix");
    // Memory holds 1 to 16 in sequence, while the stream goes row by row through a matrix kept in
    // columns: 1, 5, 9, 13, then 2, 6, 10, 14 and so on.
    for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(i + 1);

    ScriptingObjectPtr curve = New(core.animationCurve);
    AnimationCurve& native = *ScriptFieldNativeOf<AnimationCurve>(curve);
    native.GetKeys().push_back(Keyframe(0.0f, 1.0f));
    Keyframe second(1.0f, 2.0f);
    // The slopes are equal and not zero, so that they differ from the first key's.
    second.inSlope = second.outSlope = 0.5f;
    native.GetKeys().push_back(second);
    native.SetPreInfinity(0);
    native.SetPostInfinity(1);
    Ref(s, "curve") = curve;
    ScriptingObjectPtr ramp = New(core.gradient);
    Gradient& gradient = *ScriptFieldNativeOf<Gradient>(ramp);
    // Key 1 is left as a new gradient has it, white at time 65535, and the Python writer lists it
    // that way. The same holds for the alpha times and the alpha key count of 2.
    gradient.m_Keys[0] = ColorRGBA32(255, 0, 0, 255);
    gradient.m_Keys[2] = ColorRGBA32(0, 0, 255, 128);
    gradient.m_ColorTimes[2] = 32768;
    gradient.m_NumColorKeys = 3;
    Ref(s, "ramp") = ramp;
    ScriptingObjectPtr padding = New(Class("OrvexEngine", "RectOffset"));
    *ScriptFieldNativeOf<RectOffset>(padding) = RectOffset{1, 2, 3, 4};
    Ref(s, "padding") = padding;

    Ref(s, "target") = m_Transforms[0];
    Field<int16_t>(s, "pin.weight") = 7;
    Ref(s, "pin.target") = m_Transforms[1];
    Ref(s, "crate") = NewCrate("crate", m_Transforms[2], -2, m_Transforms[0]);

    // Plain arrays are assigned to the field directly; the fields that are lists, names and
    // crates, go through SetElements.
    ScriptArrayHolder numbers = ElementsOf(GetScriptingManager().GetCommonClasses().int32, 4, 3, 3);
    for (int i = 0; i < 3; ++i) At<int32_t>(numbers, i) = i + 1;
    Field<ScriptingArrayPtr>(s, "numbers") = numbers.array;
    ScriptArrayHolder flags = ElementsOf(GetScriptingManager().GetCommonClasses().boolean, 1, 5, 5);
    // Five one-byte elements, so the stored array needs 3 bytes of padding before the next field.
    const uint8_t flagValues[] = {1, 0, 1, 1, 0};
    for (int i = 0; i < 5; ++i) At<uint8_t>(flags, i) = flagValues[i];
    Field<ScriptingArrayPtr>(s, "flags") = flags.array;
    // A list whose item array is longer than its count.
    ScriptArrayHolder names = ElementsOf(GetScriptingManager().GetCommonClasses().systemString, 8, 4, 2);
    // The two unused slots must not reach the stream: it holds a count of 2 and these two strings.
    ScriptingArrayStoreString(names.array, 0, ScriptingStringNew("a"));
    ScriptingArrayStoreString(names.array, 1, ScriptingStringNew("bc"));
    SetElements(s, "names", names);
    ScriptArrayHolder targets = ElementsOf(Class("OrvexEngine", "Transform"), 8, 3, 3);
    ScriptingArrayStoreRef(targets.array, 0, m_Transforms[1]);
    // Element 1 is skipped and stays null, which is stored as a reference with ID 0.
    ScriptingArrayStoreRef(targets.array, 2, m_Transforms[2]);
    Field<ScriptingArrayPtr>(s, "targets") = targets.array;
    ScriptArrayHolder crates = ElementsOf(FieldClass("Crate"), 8, 1, 1);
    ScriptingArrayStoreRef(crates.array, 0, NewCrate("x", m_Transforms[0], 1, nullptr));
    SetElements(s, "crates", crates);
    ScriptingClassPtr pinClass = FieldClass("Pin");
    // The distance between elements in memory comes from the runtime, as struct elements lie in
    // the array itself and may contain padding.
    const int32_t pinSize = ScriptingClassValueSize(pinClass);
    ScriptArrayHolder pins = {ScriptingArrayNew(pinClass, pinSize, 2), 2};
    char* pin0 = static_cast<char*>(ScriptingArrayElementAddress(pins.array, 0, pinSize));
    char* pin1 = static_cast<char*>(ScriptingArrayElementAddress(pins.array, 1, pinSize));
    ScriptingFieldPtr weight = ScriptingClassGetFieldFromName(pinClass, "weight");
    ScriptingFieldPtr pinTarget = ScriptingClassGetFieldFromName(pinClass, "target");
    // As in Address, the offsets of struct fields count a header that an element in the array does
    // not have, so it is subtracted. The second pin's target is left null.
    const int32_t header = static_cast<int32_t>(sizeof(TravikObject));
    *reinterpret_cast<int16_t*>(pin0 + ScriptingFieldGetOffset(weight) - header) = 3;
    *reinterpret_cast<ScriptingObjectPtr*>(pin0 + ScriptingFieldGetOffset(pinTarget) - header) = m_Transforms[2];
    *reinterpret_cast<int16_t*>(pin1 + ScriptingFieldGetOffset(weight) - header) = 4;
    Field<ScriptingArrayPtr>(s, "pins") = pins.array;

    ScriptingClassPtr styleClass = Class("OrvexEngine", "GUIStyle");
    ScriptingObjectPtr style = New(styleClass);
    GUIStyle& boxStyle = *ScriptFieldNativeOf<GUIStyle>(style);
    boxStyle.name = "box";
    // The native style keeps instance IDs and not script objects, so the IDs of two transforms can
    // stand in for a texture and a font.
    boxStyle.normal.background.instanceID = m_IDs[0];
    boxStyle.font.instanceID = m_IDs[1];
    boxStyle.fontSize = 12;
    boxStyle.wordWrap = true;
    Ref(s, "style") = style;
    ScriptArrayHolder styles = ElementsOf(styleClass, 8, 2, 2);
    ScriptingObjectPtr second2 = New(styleClass);
    ScriptFieldNativeOf<GUIStyle>(second2)->name = "s2";
    ScriptingArrayStoreRef(styles.array, 0, second2);  // element 1 stays null: written as a new style
    Field<ScriptingArrayPtr>(s, "styles") = styles.array;
    // The last field serves as a marker: if any field before it were read with a wrong size, this
    // value would come out shifted.
    Field<int32_t>(s, "last") = 0x7EADBEEF;
    return s;
  }

  // Every field holds the sample's value (references by object).
  void ExpectSample(ScriptingObjectPtr r) {
    // A failed fatal assertion ends this helper but not the test that called it.
    EXPECT_EQ(-123456, Field<int32_t>(r, "number"));
    EXPECT_EQ(0.25f, Field<float>(r, "ratio"));
    EXPECT_EQ(1, Field<uint8_t>(r, "flag"));
    EXPECT_EQ("h\xc3\xa9llo", Text(Ref(r, "title")));
    EXPECT_EQ(1, Field<uint8_t>(r, "mood"));
    EXPECT_EQ(-5, Field<int8_t>(r, "small"));
    EXPECT_EQ(5000000000123, Field<int64_t>(r, "wide"));
    EXPECT_EQ(0.1, Field<double>(r, "precise"));
    EXPECT_EQ(0x263A, Field<uint16_t>(r, "letter"));
    // Value types without references are compared byte for byte with the sample, over the size the
    // runtime gives for each type.
    for (const char* name : {"position", "plane", "spin", "corner", "tint", "tint32", "area", "box", "layers", "matrix"}) {
      ScriptingFieldPtr field = ScriptingClassGetFieldFromName(m_Kinds, name);
      const int32_t size = ScriptingClassValueSize(ScriptingClassFromType(ScriptingFieldGetType(field)));
      EXPECT_EQ(0, std::memcmp(Address(r, name), Address(m_Sample, name), static_cast<size_t>(size))) << name;
    }
    const AnimationCurve& curve = *ScriptFieldNativeOf<AnimationCurve>(Ref(r, "curve"));
    // Checked fatally because the next lines index the second key.
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(2.0f, curve.GetKey(1).value);
    EXPECT_EQ(0.5f, curve.GetKey(1).outSlope);
    EXPECT_EQ(0, curve.GetPreInfinity());
    EXPECT_EQ(1, curve.GetPostInfinity());
    const Gradient& ramp = *ScriptFieldNativeOf<Gradient>(Ref(r, "ramp"));
    // Comparing the whole native object also covers the keys that were never set, which must come
    // back with their initial values.
    EXPECT_EQ(0, std::memcmp(&ramp, ScriptFieldNativeOf<Gradient>(Ref(m_Sample, "ramp")), sizeof(Gradient)));
    const RectOffset& padding = *ScriptFieldNativeOf<RectOffset>(Ref(r, "padding"));
    EXPECT_EQ(1, padding.left);
    EXPECT_EQ(4, padding.bottom);
    // Comparing pointers is right here: a stored ID must lead back to the very wrapper the object
    // already has, not to a new one.
    EXPECT_EQ(m_Transforms[0], Ref(r, "target"));
    EXPECT_EQ(7, Field<int16_t>(r, "pin.weight"));
    EXPECT_EQ(m_Transforms[1], Ref(r, "pin.target"));
    ScriptingObjectPtr crate = Ref(r, "crate");
    ASSERT_NE(nullptr, crate);
    EXPECT_EQ("crate", Text(Ref(crate, "label")));
    EXPECT_EQ(m_Transforms[2], Ref(crate, "target"));
    EXPECT_EQ(-2, Field<int16_t>(crate, "pin.weight"));
    EXPECT_EQ(m_Transforms[0], Ref(crate, "pin.target"));

    const ScriptArrayHolder numbers = Elements(r, "numbers");
    ASSERT_EQ(3, numbers.count);
    EXPECT_EQ(3, At<int32_t>(numbers, 2));
    const ScriptArrayHolder flags = Elements(r, "flags");
    ASSERT_EQ(5, flags.count);
    EXPECT_EQ(1, At<uint8_t>(flags, 3));
    EXPECT_EQ(0, At<uint8_t>(flags, 4));
    const ScriptArrayHolder names = Elements(r, "names");
    ASSERT_EQ(2, names.count);
    EXPECT_EQ("bc", Text(ScriptingArrayGetObjectAt(names.array, 1)));
    const ScriptArrayHolder targets = Elements(r, "targets");
    ASSERT_EQ(3, targets.count);
    EXPECT_EQ(m_Transforms[1], ScriptingArrayGetObjectAt(targets.array, 0));
    // ID 0 reads back as null, and the null keeps its place between the two references.
    EXPECT_EQ(nullptr, ScriptingArrayGetObjectAt(targets.array, 1));
    EXPECT_EQ(m_Transforms[2], ScriptingArrayGetObjectAt(targets.array, 2));
    const ScriptArrayHolder crates = Elements(r, "crates");
    ASSERT_EQ(1, crates.count);
    ScriptingObjectPtr first = ScriptingArrayGetObjectAt(crates.array, 0);
    EXPECT_EQ("x", Text(Ref(first, "label")));
    EXPECT_EQ(m_Transforms[0], Ref(first, "target"));
    EXPECT_EQ(nullptr, Ref(first, "pin.target"));
    const ScriptArrayHolder pins = Elements(r, "pins");
    ASSERT_EQ(2, pins.count);
    ScriptingClassPtr pinClass = FieldClass("Pin");
    const int32_t pinSize = ScriptingClassValueSize(pinClass);
    // Both elements are compared in one go, since they lie next to each other. Their targets are
    // pointers to the same wrappers, so the bytes have to be equal.
    EXPECT_EQ(0, std::memcmp(ScriptingArrayElementAddress(pins.array, 0, pinSize),
                             ScriptingArrayElementAddress(Field<ScriptingArrayPtr>(m_Sample, "pins"), 0, pinSize),
                             static_cast<size_t>(pinSize * 2)));

    const GUIStyle& style = *ScriptFieldNativeOf<GUIStyle>(Ref(r, "style"));
    EXPECT_STREQ("box", style.name.c_str());
    EXPECT_EQ(m_IDs[0], style.normal.background.instanceID);
    EXPECT_EQ(m_IDs[1], style.font.instanceID);
    EXPECT_EQ(12, style.fontSize);
    EXPECT_TRUE(style.wordWrap);
    // These two values were never set in the sample; a new style has rich text on and an opaque
    // text colour, and the stream carries both.
    EXPECT_TRUE(style.richText);
    EXPECT_EQ(1.0f, style.hover.textColor.a);
    const ScriptArrayHolder styles = Elements(r, "styles");
    ASSERT_EQ(2, styles.count);
    EXPECT_STREQ("s2", ScriptFieldNativeOf<GUIStyle>(ScriptingArrayGetObjectAt(styles.array, 0))->name.c_str());
    // Null in the sample, an object here: the writer stored a new style for it, and the stored
    // data cannot tell the difference.
    ASSERT_NE(nullptr, ScriptingArrayGetObjectAt(styles.array, 1));
    EXPECT_TRUE(ScriptFieldNativeOf<GUIStyle>(ScriptingArrayGetObjectAt(styles.array, 1))->stretchWidth);
    EXPECT_EQ(0x7EADBEEF, Field<int32_t>(r, "last"));
  }

  // No record is passed, so each call builds its own command list from the instance's class. The
  // flags go to the writer, where the duplicate test needs them.
  std::vector<uint8_t> Write(ScriptingObjectPtr instance, uint32_t flags = 0) {
    return StreamedBytes(flags, [&](StreamedWriter& writer) {
      TransferScriptFields(writer, instance, ScriptingObjectGetClass(instance), nullptr);
    });
  }

  // Reads the bytes into the instance; answers whether the reader failed and where it ended.
  template <class Reader>
  serialize_test::ReadOutcome Read(const std::vector<uint8_t>& bytes, ScriptingObjectPtr instance, MonoScriptCache* record,
                                   uint32_t flags = 0, uint64_t blockSize = 4096) {
    // The data is served in blocks of the given size, so a small size makes a value begin in one
    // block and end in the next.
    BufferBlocks blocks(bytes, blockSize);
    Reader reader(flags, kMemTempAlloc);
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    TransferScriptFields(reader, instance, ScriptingObjectGetClass(instance), record);
    // Compared with the data size by the callers, this shows that the reader consumed the bytes
    // exactly, even when no failure was flagged.
    const uint64_t position = reader.GetCachedReader().End();
    return {reader.DidFail(), position};
  }

  static TypeTree Tree(ScriptingClassPtr klass) {
    TypeTree tree(kMemTypeTree);
    TypeTreeGenerator generator(tree, 0);
    // Uses the same root name and type as ReadMatching, because the stored root has to be found
    // again when the tree is used for reading.
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(generator, nullptr, klass, nullptr);
    generator.EndTransfer();
    return tree;
  }

  // A matching read of bytes stored under the tree, the script's class name on the open root.
  static bool ReadMatching(const TypeTree& stored, const std::vector<uint8_t>& bytes, ScriptingObjectPtr instance,
                           MonoScriptCache* record, uint32_t flags = 0) {
    BufferBlocks blocks(bytes, 4096);
    TypeTreeMatchingReader reader;
    // The range of the data is given twice, once to match it with the stored tree and once to the
    // reader that fetches the bytes.
    reader.Init(stored.Root(), 0, static_cast<int64_t>(bytes.size()), flags, kMemTempAlloc)
        .InitRead(blocks.Cache(), 0, bytes.size());
    TypeConverter converter = nullptr;
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    // If the stored tree has no such root, nothing was opened, so the fields and the matching
    // EndTransfer are both skipped.
    if (reader.BeginTransfer("Base", "MonoBehaviour", &converter, true) != kFieldNotStored) {
      // The stored root is typed MonoBehaviour, but renamed fields are registered by script class,
      // for example KindsChanged, so the class name has to be in place before the fields are read.
      reader.SetCurrentTypeName(ScriptingClassGetName(klass));
      TransferScriptFields(reader, instance, klass, record);
      reader.EndTransfer();
    }
    reader.GetCachedReader().End();
    return !reader.DidFail();
  }

  std::unique_ptr<ScopedMonoManager> m_Manager;
  std::unique_ptr<StyleModule> m_Styles;
  // Null from the start, so that the tear-down can tell which objects were made.
  GameObject* m_GameObjects[3] = {};
  ScriptingObjectPtr m_Transforms[3] = {};
  int32_t m_IDs[3] = {};
  ScriptingClassPtr m_Kinds = nullptr;
  ScriptingObjectPtr m_Sample = nullptr;
  ScriptingGCHandle m_SampleHandle = 0;
  // Runs in parallel with the handles below: Keep adds one entry to each.
  std::vector<ScriptingObjectPtr> m_Instances;
  std::vector<ScriptingGCHandle> m_Handles;
  // What the writer must produce and the input of most reading tests.
  std::vector<uint8_t> m_LittleEndian;
  std::vector<uint8_t> m_BigEndian;
};

TEST_F(ScriptFieldValueTest, TheWriterProducesTheIndependentWritersBytes) {
  // The two writers share no code, so a mistake in the layout cannot cancel itself out as it could
  // in a round trip through one implementation.
  EXPECT_EQ(m_LittleEndian, Write(m_Sample));
  // Writing changed nothing: the null style element stays null.
  EXPECT_EQ(nullptr, ScriptingArrayGetObjectAt(Field<ScriptingArrayPtr>(m_Sample, "styles"), 1));
}

// Each reader over the bytes of its byte order, through a cached list and a list built for the call,
// at block sizes that split values.
TEST_F(ScriptFieldValueTest, EveryReaderReadsEveryKind) {
  // The record is shared by the passes below, so its first use builds the lists and the later ones
  // take them from the cache.
  MonoScriptCache* record = AcquireScriptCache(m_Kinds, false, nullptr);
  // With 8 bytes to a block the longer values cross block edges; with 4096 values are mostly found
  // whole in one block.
  for (uint64_t blockSize : {8u, 4096u}) {
    for (MonoScriptCache* cache : {record, static_cast<MonoScriptCache*>(nullptr)}) {
      SCOPED_TRACE(testing::Message() << "block " << blockSize << (cache != nullptr ? " cached" : " built"));
      {
        SCOPED_TRACE("streamed");
        // A new object for each reader, so that values left by the previous one cannot hide a
        // field that was not read.
        ScriptingObjectPtr read = Instance(m_Kinds);
        const serialize_test::ReadOutcome outcome = Read<StreamedReader>(m_LittleEndian, read, cache, 0, blockSize);
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(m_LittleEndian.size(), outcome.position);
        ExpectSample(read);
      }
      {
        SCOPED_TRACE("swapped");
        ScriptingObjectPtr read = Instance(m_Kinds);
        const serialize_test::ReadOutcome outcome = Read<SwappedStreamedReader>(m_BigEndian, read, cache, 0, blockSize);
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(m_BigEndian.size(), outcome.position);
        ExpectSample(read);
      }
    }
  }
  // Made from the class that is read, so each field finds its counterpart. Differing layouts have
  // their own tests further down.
  const TypeTree tree = Tree(m_Kinds);
  for (MonoScriptCache* cache : {record, static_cast<MonoScriptCache*>(nullptr)}) {
    SCOPED_TRACE("matching");
    ScriptingObjectPtr read = Instance(m_Kinds);
    EXPECT_TRUE(ReadMatching(tree, m_LittleEndian, read, cache));
    ExpectSample(read);
    ScriptingObjectPtr swapped = Instance(m_Kinds);
    // The matching reader handles both byte orders itself and learns of the swap through a flag,
    // while the streamed readers are two separate types.
    EXPECT_TRUE(ReadMatching(tree, m_BigEndian, swapped, cache, kTransferSwapEndianess));
    ExpectSample(swapped);
  }
  record->Release();
}

// Reading over existing values: arrays of the stored length are kept and overwritten, others replaced.
TEST_F(ScriptFieldValueTest, ArraysOfTheStoredLengthAreKeptAndOthersReplaced) {
  ScriptingObjectPtr read = Instance(m_Kinds);
  // Three elements, exactly as many as stored, but all zero, so ExpectSample also shows that the
  // kept array was overwritten.
  ScriptArrayHolder same = ElementsOf(GetScriptingManager().GetCommonClasses().int32, 4, 3, 3);
  // Five elements against the three stored ones: an array cannot shrink, so a new one has to
  // replace it.
  ScriptArrayHolder longer = ElementsOf(Class("OrvexEngine", "Transform"), 8, 5, 5);
  Field<ScriptingArrayPtr>(read, "numbers") = same.array;
  Field<ScriptingArrayPtr>(read, "targets") = longer.array;
  ASSERT_FALSE(Read<StreamedReader>(m_LittleEndian, read, nullptr).failed);
  EXPECT_EQ(same.array, Field<ScriptingArrayPtr>(read, "numbers"));
  EXPECT_NE(longer.array, Field<ScriptingArrayPtr>(read, "targets"));
  EXPECT_EQ(3, Elements(read, "targets").count);
  ExpectSample(read);
}

// The stored data of Kinds read into the class as its code later reads: a retyped field through the
// registered converter, a renamed one by its former name, an added one left as it was, a field stored
// under a type no converter reads left as it was.
TEST_F(ScriptFieldValueTest, TheMatchingReaderFollowsAChangedClass) {
  // Must come before the read; the int stored for number reaches the float field through one of
  // these converters.
  RegisterAllTypeConverters();
  // The arguments are the class, the former name and the present name.
  RegisterRenamedField("KindsChanged", "title", "heading");
  ScriptingClassPtr changed = FieldClass("KindsChanged");
  ScriptingObjectPtr read = ScriptingObjectNew(changed);
  // The stored data has nothing for this field, so the value set here must survive the read.
  Field<int32_t>(read, "added") = 77;
  ScriptingObjectPtr kept = reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("kept"));
  // The stored position is a vector of three floats while the changed class has a string there. No
  // converter covers that pair, so the old string stays.
  Ref(read, "position") = kept;
  // The tree describes the old class, and the instance is of the new one.
  ASSERT_TRUE(ReadMatching(Tree(m_Kinds), m_LittleEndian, read, nullptr));
  // Exact in a float, because the number has fewer than 24 significant bits.
  EXPECT_EQ(-123456.0f, Field<float>(read, "number"));
  EXPECT_EQ(0.25f, Field<float>(read, "ratio"));
  EXPECT_EQ("h\xc3\xa9llo", Text(Ref(read, "heading")));
  EXPECT_EQ(77, Field<int32_t>(read, "added"));
  EXPECT_EQ("kept", Text(Ref(read, "position")));
  // Widened from 32 to 64 bits, and proof that the reading went on properly after the field that
  // could not be converted.
  EXPECT_EQ(0x7EADBEEF, Field<int64_t>(read, "last"));
}

// A field's former names come from its attributes: the scripting manager registers them when it loads
// the assemblies, so data stored under one reads into the field with no registration of the test's.
TEST_F(ScriptFieldValueTest, AFieldsFormerNameAttributeLetsTheMatchingReaderFindItsStoredData) {
  // Only the class differs from the test before: the rename is declared in the script, so the test
  // registers nothing.
  ScriptingObjectPtr read = ScriptingObjectNew(FieldClass("KindsRenamed"));
  ASSERT_TRUE(ReadMatching(Tree(m_Kinds), m_LittleEndian, read, nullptr));
  EXPECT_EQ("h\xc3\xa9llo", Text(Ref(read, "heading")));
}

// A functor that records every ID it is shown and maps each transform to the next.
class RotatingIDs final : public GenerateIDFunctor {
 public:
  // The array is not copied: it must hold three IDs and outlive the functor.
  explicit RotatingIDs(const int32_t* ids) : m_IDs(ids) {}
  int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override {
    // Recorded before the mapping, so the list shows the IDs as they were in the fields, repeated
    // ones and zeros included.
    seen.push_back(instanceID);
    flags.push_back(metaFlags);
    // The mapping turns in a circle, the first ID to the second, the second to the third and the
    // third to the first. Others, 0 among them, come back unchanged.
    for (int i = 0; i < 3; ++i)
      if (instanceID == m_IDs[i]) return m_IDs[(i + 1) % 3];
    return instanceID;
  }
  std::vector<int32_t> seen;
  std::vector<uint32_t> flags;

 private:
  const int32_t* m_IDs;
};

TEST_F(ScriptFieldValueTest, TheRemapperVisitsExactlyTheReferencesInOrder) {
  const int32_t t1 = m_IDs[0], t2 = m_IDs[1], t3 = m_IDs[2];
  // Fields, nested struct, nested class (and its struct), array, list of classes, array of structs,
  // then the style's eight backgrounds before its font, and each style of the array the same way.
  std::vector<int32_t> expected = {t1, t2, t3, t1, t2, 0, t3, t1, 0, t3, 0, t1, 0, 0, 0, 0, 0, 0, 0, t2};
  // A style shows nine IDs, eight backgrounds and a font. Neither style of the array has any set,
  // so 2 times 9 zeros follow the 20 entries above, 38 in all.
  for (int style = 0; style < 2; ++style) expected.insert(expected.end(), 9, 0);
  // Without store-back the functor sees the same IDs, but its answers are not written into the
  // fields.
  for (bool storeBack : {false, true}) {
    SCOPED_TRACE(storeBack);
    // Made anew for each pass, since store-back changes the references.
    ScriptingObjectPtr instance = MakeSample();
    RotatingIDs functor(m_IDs);
    ReferenceRemapper remapper(0, storeBack);
    remapper.SetGenerateIDFunctor(&functor);
    // The remapper pushes flags while it goes through nested fields; the same depth afterwards
    // means that each push was undone.
    const size_t depth = remapper.GetMetaFlagDepth();
    TransferScriptFields(remapper, instance, m_Kinds, nullptr);
    EXPECT_EQ(expected, functor.seen);
    // The script field bit must still be set when a reference deep inside a nested class or a
    // style is reached.
    for (uint32_t flags : functor.flags) EXPECT_EQ(0x800u, flags & 0x800u);
    EXPECT_EQ(depth, remapper.GetMetaFlagDepth());
    // Gives the object expected at a place that held transform i: its successor with store-back,
    // itself without.
    const auto next = [&](int i) { return storeBack ? m_Transforms[(i + 1) % 3] : m_Transforms[i]; };
    EXPECT_EQ(next(0), Ref(instance, "target"));
    EXPECT_EQ(next(1), Ref(instance, "pin.target"));
    EXPECT_EQ(next(2), Ref(Ref(instance, "crate"), "target"));
    EXPECT_EQ(next(1), ScriptingArrayGetObjectAt(Elements(instance, "targets").array, 0));
    EXPECT_EQ(next(0), Ref(ScriptingArrayGetObjectAt(Elements(instance, "crates").array, 0), "target"));
    // A style keeps bare IDs, so its references are compared by ID and not by wrapper.
    EXPECT_EQ(storeBack ? t2 : t1, ScriptFieldNativeOf<GUIStyle>(Ref(instance, "style"))->normal.background.instanceID);
    EXPECT_EQ(storeBack ? t3 : t2, ScriptFieldNativeOf<GUIStyle>(Ref(instance, "style"))->font.instanceID);
    // Values that hold no references are untouched.
    EXPECT_EQ("h\xc3\xa9llo", Text(Ref(instance, "title")));
    EXPECT_EQ(3, Elements(instance, "numbers").count);
  }
}

TEST_F(ScriptFieldValueTest, TheRemapperListHoldsOnlyCommandsThatReachReferences) {
  uint8_t reported = 0;
  ScriptFieldCommandCache* cache = BuildScriptFieldCommandCache(m_Kinds, reported);
  const ScriptFieldCommandList& list = *FindScriptFieldCommands(*cache, kScriptFieldsRemapper);
  std::vector<std::string> heads;
  for (size_t i = 0; i < list.commands.size(); ++i) {
    const ScriptFieldDescriptor& d = list.commands[i].payload.descriptor;
    heads.push_back(d.fieldName);
    // Commands of nested fields follow their head in the same flat list. Skipping as many records
    // as the head states leads to the next field of the class itself.
    i += static_cast<size_t>(d.subRecordCount);
  }
  // Fields such as number, title or padding are absent, because nothing beneath them can hold a
  // reference.
  const std::vector<std::string> expected = {"target", "pin", "crate", "targets", "crates", "pins", "style", "styles"};
  EXPECT_EQ(expected, heads);
  DestroyScriptFieldCommandCache(cache);
}

// Null fields: the writer writes what a new object (or an empty array) holds and leaves them null; the
// reader then gives them objects; the remapper with store-back gives null reference arrays and lists of
// references an empty one, and finds nothing to visit in a class without references.
TEST_F(ScriptFieldValueTest, NullFieldsAreWrittenAsNewValuesAndReadBackAsObjects) {
  ScriptingObjectPtr empty = Instance(m_Kinds);
  const std::vector<uint8_t> bytes = Write(empty);
  for (const char* name : {"title", "curve", "ramp", "padding", "style"}) EXPECT_EQ(nullptr, Ref(empty, name)) << name;
  // A nested class is the exception: it is written from a new object, which stays in the field.
  EXPECT_NE(nullptr, Ref(empty, "crate"));
  // Written as a count of 0, without an array being put into the field.
  EXPECT_EQ(nullptr, Field<ScriptingArrayPtr>(empty, "numbers"));
  ScriptingObjectPtr read = Instance(m_Kinds);
  ASSERT_FALSE(Read<StreamedReader>(bytes, read, nullptr).failed);
  EXPECT_EQ("", Text(Ref(read, "title")));
  ASSERT_NE(nullptr, Ref(read, "curve"));
  EXPECT_EQ(0, ScriptFieldNativeOf<AnimationCurve>(Ref(read, "curve"))->GetKeyCount());
  // Two colour keys are what a new gradient has, so the bytes came from a new object and not from
  // zeros.
  EXPECT_EQ(2, ScriptFieldNativeOf<Gradient>(Ref(read, "ramp"))->m_NumColorKeys);
  // The null array has become an empty one: the count is 0, where a missing array would give -1.
  EXPECT_EQ(0, Elements(read, "numbers").count);
  EXPECT_EQ(0, Elements(read, "names").count);

  ScriptingObjectPtr remapped = Instance(m_Kinds);
  RotatingIDs functor(m_IDs);
  // Store-back is on, because the empty arrays checked below are part of what gets written back.
  ReferenceRemapper remapper(0, true);
  remapper.SetGenerateIDFunctor(&functor);
  TransferScriptFields(remapper, remapped, m_Kinds, nullptr);
  EXPECT_EQ(0, Elements(remapped, "targets").count);
  EXPECT_NE(nullptr, Ref(remapped, "crates"));
  EXPECT_EQ(0, Elements(remapped, "crates").count);
  // An array of ints has no command in the remapper's list, so it is never visited and stays null.
  EXPECT_EQ(nullptr, Field<ScriptingArrayPtr>(remapped, "numbers"));

  uint8_t reported = 0;
  ScriptFieldCommandCache* cache = BuildScriptFieldCommandCache(FieldClass("Twenty"), reported);
  // Its twenty fields are all numbers: the remapper's list is empty, while the reader's has one
  // command per field.
  EXPECT_TRUE(FindScriptFieldCommands(*cache, kScriptFieldsRemapper)->commands.empty());
  EXPECT_EQ(20u, FindScriptFieldCommands(*cache, kScriptFieldsStreamedReader)->commands.size());
  DestroyScriptFieldCommandCache(cache);
}

// Writing and reading back under the duplicating flag gives an equal copy with its own objects.
TEST_F(ScriptFieldValueTest, ADuplicateEqualsItsSource) {
  // The same flag has to be passed when reading, since both sides must agree on the form of the
  // data.
  const std::vector<uint8_t> bytes = Write(m_Sample, kTransferDuplicate);
  ScriptingObjectPtr copy = Instance(m_Kinds);
  ASSERT_FALSE(Read<StreamedReader>(bytes, copy, nullptr, kTransferDuplicate).failed);
  ExpectSample(copy);
  // Objects that belong to the instance are made anew, whereas references to transforms still lead
  // to the same ones, as ExpectSample checks.
  EXPECT_NE(Ref(m_Sample, "crate"), Ref(copy, "crate"));
  EXPECT_NE(Ref(m_Sample, "style"), Ref(copy, "style"));
}

// A stored count beyond what the bytes left can hold: no array is made for it, the fields read before
// it keep their values, and the read fails.
TEST_F(ScriptFieldValueTest, ACountTheDataCannotHoldFailsTheReadWithoutAnArray) {
  // The count of "numbers", found by its elements.
  std::vector<uint8_t> bytes = m_LittleEndian;
  // The count alone could match elsewhere, so it is looked for together with its three elements:
  // the bytes of 3, 1, 2, 3.
  const std::vector<uint8_t> numbersCount = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  const auto found = std::search(bytes.begin(), bytes.end(), numbersCount.begin(), numbersCount.end());
  ASSERT_NE(bytes.end(), found);
  // One count is far too large, one is negative, and one looks plausible but needs 400000 bytes
  // that are not there.
  for (int32_t count : {0x7FFFFFFF, -1, 100000}) {
    SCOPED_TRACE(count);
    std::vector<uint8_t> damaged = bytes;
    // Overwrites just the count; the elements and all later data stay as they were.
    std::memcpy(&*(damaged.begin() + (found - bytes.begin())), &count, 4);
    ScriptingObjectPtr read = Instance(m_Kinds);
    LogCapture capture;
    const serialize_test::ReadOutcome outcome = Read<StreamedReader>(damaged, read, nullptr);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(-123456, Field<int32_t>(read, "number"));
    // The crate is stored before the numbers, so it must have been read in full.
    EXPECT_EQ("crate", Text(Ref(Ref(read, "crate"), "label")));
    // Either no array or an empty one is accepted, as long as none was made for the bad count.
    EXPECT_LE(Elements(read, "numbers").count, 0);
  }
  // Cut short inside the nested list: what was read stays, the rest reads as zeros.
  std::vector<uint8_t> cut(m_LittleEndian.begin(), m_LittleEndian.begin() + (found - bytes.begin()) + 40);
  // The 40 bytes kept from the count on are the numbers (4 + 12), the flags (4 + 5 + 3 of
  // padding), and of the names their count and first string (4 + 4 + 4). The data ends before the
  // second name.
  ScriptingObjectPtr read = Instance(m_Kinds);
  LogCapture capture;
  EXPECT_TRUE(Read<StreamedReader>(cut, read, nullptr).failed);
  EXPECT_EQ(3, Elements(read, "numbers").count);
  // The count of this list lies beyond the cut, so at most a single crate is tolerated.
  EXPECT_LE(Elements(read, "crates").count, 1);
}

// Twenty primitives in a row, cut at and inside a value and read through blocks that split values: each
// field whose bytes lie wholly before the cut holds its stored value, every later one reads as zero, and
// the short data is reported.
TEST_F(ScriptFieldValueTest, APrimitiveRunCutShortKeepsWhatWasReadAndReportsIt) {
  ScriptingClassPtr twenty = FieldClass("Twenty");
  // The fields are called f00 to f19, so numbers below ten need the extra zero.
  const auto name = [](int i) { return (i < 10 ? "f0" : "f") + std::to_string(i); };
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 20; ++i) {
    uint8_t value[4];
    // Ints and floats take turns: f00 is 100, f01 is 1.5, f02 is 300, f03 is 3.5. No value is
    // zero, so a field that was not read cannot pass for a read one.
    if (i % 2 == 0) {
      const int32_t number = (i + 1) * 100;
      std::memcpy(value, &number, 4);
    } else {
      const float number = static_cast<float>(i) + 0.5f;
      std::memcpy(value, &number, 4);
    }
    bytes.insert(bytes.end(), value, value + 4);
  }
  MonoScriptCache* record = AcquireScriptCache(twenty, false, nullptr);
  // 80 is the complete data, 28 ends exactly after f06, 30 lies two bytes into f07, 3 is less than
  // one value, and 0 is no data at all.
  for (size_t cut : {size_t{80}, size_t{28}, size_t{30}, size_t{3}, size_t{0}}) {
    // Blocks of 6 bytes split the second value, which occupies bytes 4 to 7; blocks of 8 hold two
    // whole values each.
    for (uint64_t blockSize : {6u, 8u, 4096u}) {
      for (MonoScriptCache* cache : {record, static_cast<MonoScriptCache*>(nullptr)}) {
        SCOPED_TRACE(testing::Message() << "cut " << cut << " block " << blockSize << (cache != nullptr ? " cached" : ""));
        ScriptingObjectPtr read = Instance(twenty);
        for (int i = 0; i < 20; ++i) {
          // Filled with -1 beforehand, because a new object is zero already and would not show
          // whether the reader wrote the zeros.
          if (i % 2 == 0) Field<int32_t>(read, name(i)) = -1;
          else Field<float>(read, name(i)) = -1.0f;
        }
        LogCapture capture;
        const std::vector<uint8_t> data(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
        const serialize_test::ReadOutcome outcome = Read<StreamedReader>(data, read, cache, 0, blockSize);
        EXPECT_EQ(cut < bytes.size(), outcome.failed);
        EXPECT_EQ(cut < bytes.size(), capture.Contains("is corrupted!"));
        for (int i = 0; i < 20; ++i) {
          // With the cut at 30, f06 ends at 28 and counts as whole, while f07 would end at 32 and
          // must read as zero, although two of its bytes are there.
          const bool whole = static_cast<size_t>(i + 1) * 4 <= cut;
          if (i % 2 == 0)
            EXPECT_EQ(whole ? (i + 1) * 100 : 0, Field<int32_t>(read, name(i))) << name(i);
          else
            EXPECT_EQ(whole ? static_cast<float>(i) + 0.5f : 0.0f, Field<float>(read, name(i))) << name(i);
        }
      }
    }
  }
  record->Release();
}

// A reference to an object that is not there becomes null. With the no-load flag only objects in memory
// are found and nothing is loaded.
TEST_F(ScriptFieldValueTest, ReferencesResolveOnlyToKnownObjectsUnderTheNoLoadFlag) {
  // The hooks are lambdas without captures, so what they count has to be static. It is reset
  // because a static outlives a single run of the test.
  static int loads = 0;
  loads = 0;
  // The hooks are global; the saved ones are put back at the end so that later tests find them
  // unchanged.
  const PersistentManagerHooks saved = GetPersistentManagerHooks();
  PersistentManagerHooks hooks = saved;
  hooks.loadObjectByInstanceID = [](int32_t) -> Object* {
    ++loads;
    return nullptr;
  };
  // Says that nothing is being loaded at the moment, so an unknown ID can be answered only by the
  // load hook.
  hooks.getObjectBeingLoaded = [](int32_t) -> Object* { return nullptr; };
  SetPersistentManagerHooks(hooks);
  std::vector<uint8_t> bytes = m_LittleEndian;
  // The first reference is the "target" field's: point it at an ID no object has.
  const int32_t missing = 2000000002;
  // The same ID occurs again later in the data, but the search returns the first place, which is
  // the target field.
  const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&m_IDs[0]),
                              reinterpret_cast<const uint8_t*>(&m_IDs[0]) + 4);
  ASSERT_NE(bytes.end(), at);
  std::vector<uint8_t> damaged = bytes;
  std::memcpy(&damaged[static_cast<size_t>(at - bytes.begin())], &missing, 4);
  for (uint32_t flags : {0u, uint32_t{kTransferResolveWithoutLoad}}) {
    SCOPED_TRACE(flags);
    ScriptingObjectPtr read = Instance(m_Kinds);
    // The field starts with another object, so null afterwards shows that the reader cleared it
    // and did not skip it.
    Ref(read, "target") = m_Transforms[2];
    const int before = loads;
    EXPECT_FALSE(Read<StreamedReader>(damaged, read, nullptr, flags).failed);
    EXPECT_EQ(nullptr, Ref(read, "target"));
    // Without the flag there is exactly one attempt to load, for the missing ID, as the other
    // objects are in memory. With the flag there is none.
    EXPECT_EQ(flags == 0 ? before + 1 : before, loads);
    // Objects in memory resolve either way.
    EXPECT_EQ(m_Transforms[1], Ref(read, "pin.target"));
  }
  SetPersistentManagerHooks(saved);
}

// On the loading thread a reference to an object of the file stored after the referrer is not read yet:
// the load produces it for a later read, and the field holds that very object, never null.
TEST_F(ScriptFieldValueTest, UnderTheNoLoadFlagAReferenceGetsTheObjectTheLoadProducesForIt) {
  // Static for the sake of the hook below, which cannot capture. Both are assigned on each run.
  static int32_t produced = 0;
  static Object* producedObject = nullptr;
  produced = 2000000004;
  // The third transform plays the object that the load would produce for an ID so far unknown.
  producedObject = static_cast<Object*>(ScriptingObjectGetCachedPtr(m_Transforms[2]));
  const PersistentManagerHooks saved = GetPersistentManagerHooks();
  PersistentManagerHooks hooks = saved;
  // This hook and the next find nothing, so the object can reach the field only through the one
  // that produces it.
  hooks.loadObjectByInstanceID = [](int32_t) -> Object* { return nullptr; };
  hooks.getObjectBeingLoaded = [](int32_t) -> Object* { return nullptr; };
  // Stands in for the persistent manager: objects in memory, or the one it produces for the ID.
  hooks.findOrProduceObjectNoLoad = [](int32_t id) -> Object* {
    return id == produced ? producedObject : LookupObjectLocked(id, 1);
  };
  SetPersistentManagerHooks(hooks);
  std::vector<uint8_t> bytes = m_LittleEndian;
  const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&m_IDs[0]),
                              reinterpret_cast<const uint8_t*>(&m_IDs[0]) + 4);
  ASSERT_NE(bytes.end(), at);
  // Replaces the target's ID; the other references keep pointing to objects in memory.
  std::memcpy(&*at, &produced, 4);
  ScriptingObjectPtr read = Instance(m_Kinds);
  EXPECT_FALSE(Read<StreamedReader>(bytes, read, nullptr, kTransferResolveWithoutLoad).failed);
  // The field receives the wrapper that the produced object already has.
  EXPECT_EQ(m_Transforms[2], Ref(read, "target"));
  EXPECT_EQ(m_Transforms[1], Ref(read, "pin.target"));
  SetPersistentManagerHooks(saved);
}

// Every reader tells a style once it was filled; an array's styles each once, after all were filled.
TEST_F(ScriptFieldValueTest, StylesAreToldOnceEachAfterTheyWereRead) {
  ScriptingClassPtr counting = FieldClass("CountingStyle");
  // Takes the slot from the fixture's module, so that the counting class is the one treated as a
  // style.
  StyleModule module(counting);
  ScriptingClassPtr klass = FieldClass("CountedStyles");
  ScriptingObjectPtr source = Instance(klass);
  Ref(source, "style") = New(counting);
  // Three null elements are enough, because the writer stores a new style for each.
  Field<ScriptingArrayPtr>(source, "styles") = ScriptingArrayNew(counting, 8, 3);
  const std::vector<uint8_t> bytes = Write(source);
  for (int reader = 0; reader < 2; ++reader) {
    SCOPED_TRACE(reader);
    // Reset after the writing and before each reader, so that only calls made while reading are
    // counted.
    script_field_test::gStyleAfterDeserializeCalls = 0;
    ScriptingObjectPtr read = Instance(klass);
    if (reader == 0)
      EXPECT_FALSE(Read<StreamedReader>(bytes, read, nullptr).failed);
    else
      EXPECT_TRUE(ReadMatching(Tree(klass), bytes, read, nullptr));
    // One call for the single style and one for each of the three in the array. A call both per
    // element and per array would give more.
    EXPECT_EQ(4, script_field_test::gStyleAfterDeserializeCalls);
    EXPECT_EQ(3, Elements(read, "styles").count);
  }
}

}  // namespace
