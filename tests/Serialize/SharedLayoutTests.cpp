// Serialized layouts of the shared value types (Hash128, keyframe curves, streamed resources) and of the
// script asset, the preload list and the audio source: exact bytes against hand tables and independent
// Python writers, both streamed readers, the field table through a recording back end, and the repairs
// of older layouts through a fake that answers as such a stored layout would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "LayoutTestSupport.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Files/StreamedResource.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Serialize/ReferenceRemapper.h"
#include "Runtime/Settings/PreloadData.h"
#include "Runtime/Text/Font.h"
#include "SerializeTestSupport.h"

using namespace serialize_test;
using layout_test::LayoutRecorder;
using layout_test::ObjectBytes;
using layout_test::ReadObject;
using layout_test::StoredLayoutReader;

namespace {

std::vector<std::string> Prefixed(int depth, const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    out.push_back(std::to_string(depth + std::stoi(line.substr(0, space))) + line.substr(space));
  }
  return out;
}

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

// The nodes of one curve field, its own node at depth 0.
std::vector<std::string> CurveLines(const std::string& name) {
  return {"0 " + name + " AnimationCurve v2",
          "1 m_Curve vector",
          "2 Array Array",
          "3 size int",
          "3 data Keyframe",
          "4 time float",
          "4 value float",
          "4 inSlope float",
          "4 outSlope float",
          "1 m_PreInfinity int",
          "1 m_PostInfinity int",
          "1 m_RotationOrder int"};
}

// ---------------------------------------------------------------------------------------------------
// Hash128

Hash128 SampleHash() {
  Hash128 hash;
  for (int i = 0; i < 16; ++i) hash.bytes[i] = static_cast<uint8_t>(0xF0 - 7 * i);
  return hash;
}

TEST(HashLayout, StreamsSixteenBytesInHashOrderAndNeverSwapsThem) {
  Hash128 hash = SampleHash();
  const std::vector<uint8_t> bytes = WriteStream(hash);
  EXPECT_EQ(bytes, std::vector<uint8_t>(hash.bytes, hash.bytes + 16));

  // A big-endian file holds the same sixteen bytes.
  Hash128 native, swapped;
  EXPECT_FALSE(ReadStream<StreamedReader>(bytes, native, 0, 4).failed);
  EXPECT_FALSE(ReadStream<SwappedStreamedReader>(bytes, swapped, 0, 4).failed);
  EXPECT_EQ(native, hash);
  EXPECT_EQ(swapped, hash);
}

TEST(HashLayout, DeclaresOneUInt8PerByte) {
  LayoutRecorder recorder;
  Hash128 hash;
  recorder.Transfer(hash, "m_Hash");
  std::vector<std::string> expected = {"0 m_Hash Hash128"};
  for (int i = 0; i < 16; ++i) expected.push_back("1 bytes[" + std::to_string(i) + "] UInt8");
  EXPECT_EQ(recorder.Lines(), expected);
}

// ---------------------------------------------------------------------------------------------------
// Keyframe curves

AnimationCurve SampleCurve() {
  AnimationCurve curve;
  Keyframe a(0.0f, 1.0f), b(0.5f, -2.25f), c(3.0f, 0.125f);
  a.outSlope = 4.0f;
  b.inSlope = -1.5f;
  b.outSlope = 6.5f;
  c.inSlope = 0.75f;
  curve.AddKey(a);
  curve.AddKey(b);
  curve.AddKey(c);
  curve.SetPreInfinity(kCurveWrapPingPong);
  curve.SetPostInfinity(kCurveWrapRepeat);
  curve.SetRotationOrder(2);
  return curve;
}

const char* kCurveWriter = R"PY(
import struct
keys = [(0.0, 1.0, 0.0, 4.0), (0.5, -2.25, -1.5, 6.5), (3.0, 0.125, 0.75, 0.0)]
def encode(order):
    out = struct.pack(order + 'i', len(keys))
    for key in keys:
        out += struct.pack(order + '4f', *key)
    out += struct.pack(order + '3i', 0, 1, 2)
    return out.hex()
print(encode('<'))
print(encode('>'))
)PY";

void ExpectSameCurve(const AnimationCurve& a, const AnimationCurve& b) {
  ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
  for (int i = 0; i < a.GetKeyCount(); ++i) {
    EXPECT_EQ(a.GetKey(i).time, b.GetKey(i).time);
    EXPECT_EQ(a.GetKey(i).value, b.GetKey(i).value);
    EXPECT_EQ(a.GetKey(i).inSlope, b.GetKey(i).inSlope);
    EXPECT_EQ(a.GetKey(i).outSlope, b.GetKey(i).outSlope);
  }
  EXPECT_EQ(a.GetPreInfinity(), b.GetPreInfinity());
  EXPECT_EQ(a.GetPostInfinity(), b.GetPostInfinity());
  EXPECT_EQ(a.GetRotationOrder(), b.GetRotationOrder());
}

TEST(CurveLayout, StreamsLikeAnIndependentWriterInBothByteOrders) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const layout_test::ReferenceStreams reference = layout_test::RunReferenceWriter(kCurveWriter);
  ASSERT_TRUE(reference.ok);
  AnimationCurve curve = SampleCurve();
  EXPECT_EQ(WriteStream(curve), reference.little);

  for (uint64_t blockSize : {8u, 4096u}) {
    SCOPED_TRACE(blockSize);
    AnimationCurve native(kMemAnimation), swapped;
    ReadOutcome outcome = ReadStream<StreamedReader>(reference.little, native, 0, blockSize);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, reference.little.size());
    ExpectSameCurve(native, curve);
    EXPECT_EQ(native.Evaluate(0.5f), -2.25f);
    // Keys read into an array without storage live under the reader's label.
    EXPECT_EQ(native.GetKeys().label(), kMemTempAlloc);

    outcome = ReadStream<SwappedStreamedReader>(reference.big, swapped, 0, blockSize);
    EXPECT_FALSE(outcome.failed);
    ExpectSameCurve(swapped, curve);
  }
}

TEST(CurveLayout, AnEmptyCurveIsTheCountAndThreeInts) {
  AnimationCurve curve;
  EXPECT_EQ(WriteStream(curve), ByteBuilder().Put<int32_t>(0).Put<int32_t>(2).Put<int32_t>(2).Put<int32_t>(4).bytes);

  // Reading it empties a curve that had keys.
  AnimationCurve read = SampleCurve();
  EXPECT_FALSE(ReadStream<StreamedReader>(WriteStream(curve), read).failed);
  EXPECT_EQ(read.GetKeyCount(), 0);
  EXPECT_EQ(read.GetRotationOrder(), 4);
}

TEST(CurveLayout, DeclaresVersionTwoAndTheKeyRecord) {
  LayoutRecorder recorder;
  AnimationCurve curve;
  recorder.Transfer(curve, "curve");
  EXPECT_EQ(recorder.Lines(), CurveLines("curve"));
}

// ---------------------------------------------------------------------------------------------------
// StreamedResource

TEST(StreamedResourceLayout, SourceIsAlignedBeforeTheTwo64BitFields) {
  StreamedResource resource;
  resource.m_Source = "archive:/CAB-9/CAB-9.resS";  // 25 bytes: three bytes of padding
  resource.m_Offset = 0x0000000123456789ULL;
  resource.m_Size = 0xFEDCBA9876543210ULL;
  const std::vector<uint8_t> bytes = WriteStream(resource);
  EXPECT_EQ(bytes, ByteBuilder().Text("archive:/CAB-9/CAB-9.resS").Align().Put(resource.m_Offset).Put(resource.m_Size).bytes);

  StreamedResource native;
  EXPECT_FALSE(ReadStream<StreamedReader>(bytes, native, 0, 8).failed);
  EXPECT_EQ(native, resource);

  // The other byte order reverses the length word and all eight bytes of each 64-bit field.
  std::vector<uint8_t> big = {0, 0, 0, 3, 'a', '/', 'b', 0};
  for (uint64_t v : {resource.m_Offset, resource.m_Size})
    for (int shift = 56; shift >= 0; shift -= 8) big.push_back(static_cast<uint8_t>(v >> shift));
  StreamedResource swapped;
  EXPECT_FALSE(ReadStream<SwappedStreamedReader>(big, swapped).failed);
  EXPECT_EQ(swapped.m_Source, "a/b");
  EXPECT_EQ(swapped.m_Offset, resource.m_Offset);
  EXPECT_EQ(swapped.m_Size, resource.m_Size);

  LayoutRecorder recorder;
  recorder.Transfer(resource, "m_Resource");
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{"0 m_Resource StreamedResource 0x8000",
                                                        "1 m_Source string 0x4000", "1 m_Offset UInt64",
                                                        "1 m_Size UInt64"}));
}

// ---------------------------------------------------------------------------------------------------
// MonoScript

void FillScript(MonoScript& script) {
  script.SetName("PlayerController");
  script.m_ExecutionOrder = -100;
  script.m_PropertiesHash = SampleHash();
  script.m_ClassName = "PlayerController";
  script.m_Namespace = "Game.Match";
  script.m_AssemblyName = "Assembly-CSharp.dll";
  script.m_IsEditorScript = true;
}

const char* kScriptWriter = R"PY(
import struct
def encode(order):
    out = bytearray()
    def align():
        while len(out) % 4: out.append(0)
    def string(text):
        out.extend(struct.pack(order + 'i', len(text))); out.extend(text.encode()); align()
    string('PlayerController')
    out.extend(struct.pack(order + 'i', -100))
    out.extend(bytes((0xF0 - 7 * i) & 0xFF for i in range(16)))
    string('PlayerController'); string('Game.Match'); string('Assembly-CSharp.dll')
    out.extend(struct.pack(order + '?', True))
    return out.hex()
print(encode('<'))
print(encode('>'))
)PY";

TEST(MonoScriptLayout, StreamsLikeAnIndependentWriterInBothByteOrders) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const layout_test::ReferenceStreams reference = layout_test::RunReferenceWriter(kScriptWriter);
  ASSERT_TRUE(reference.ok);
  MonoScript script(kMemMono, CreationMode::Register);
  FillScript(script);
  EXPECT_EQ(ObjectBytes(script), reference.little);

  MonoScript native(kMemMono, CreationMode::Register), swapped(kMemMono, CreationMode::Register);
  for (auto [read, bytes, outcome] :
       {std::tuple{&native, &reference.little, ReadObject<StreamedReader>(reference.little, native, 12)},
        std::tuple{&swapped, &reference.big, ReadObject<SwappedStreamedReader>(reference.big, swapped, 12)}}) {
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, bytes->size());
    EXPECT_STREQ(read->GetName(), "PlayerController");
    EXPECT_EQ(read->m_ExecutionOrder, -100);
    EXPECT_EQ(read->m_PropertiesHash, SampleHash());
    EXPECT_EQ(read->m_ClassName, "PlayerController");
    EXPECT_EQ(read->m_Namespace, "Game.Match");
    EXPECT_EQ(read->m_AssemblyName, "Assembly-CSharp.dll");
    EXPECT_TRUE(read->m_IsEditorScript);
  }
}

TEST(MonoScriptLayout, DeclaresTheNamedObjectFieldsThenItsOwn) {
  MonoScript script(kMemMono, CreationMode::Register);
  LayoutRecorder recorder;
  recorder.Root(script, "MonoScript");
  std::vector<std::string> expected = {"0 Base MonoScript v4 0x8000", "1 m_Name string 0x4001",
                                       "1 m_ExecutionOrder int 0x10", "1 m_PropertiesHash Hash128 0x10"};
  for (int i = 0; i < 16; ++i) expected.push_back("2 bytes[" + std::to_string(i) + "] UInt8");
  Append(expected, {"1 m_ClassName string 0x4010", "1 m_Namespace string 0x4010", "1 m_AssemblyName string 0x4010",
                    "1 m_IsEditorScript bool 0x1"});
  EXPECT_EQ(recorder.Lines(), expected);
}

struct AssemblyUpgradeCase {
  int storedVersion;
  bool hasIdentifier;
  const char* identifier;
  const char* assemblyName;
  const char* nameSpace;
};

TEST(MonoScriptLayout, OldLayoutsNameTheAssemblyFromItsIdentifier) {
  const AssemblyUpgradeCase cases[] = {
      {1, true, "Orvex Engine Special", "OrvexEngine.dll", "OrvexEngine"},
      {1, true, "Orvex Editor Special", "OrvexEditor.dll", "OrvexEditor"},
      {1, true, "Game Scripts", "Assembly - Game Scripts.dll", "Game.Match"},
      {1, true, "orvex engine special", "Assembly - orvex engine special.dll", "Game.Match"},
      // Without an identifier there is nothing to rename from.
      {1, false, "", "Stored.dll", "Game.Match"},
      // Later layouts store the assembly name itself; an identifier left in them is not read.
      {2, true, "Orvex Engine Special", "Stored.dll", "Game.Match"},
      {4, true, "Orvex Engine Special", "Stored.dll", "Game.Match"},
  };
  for (const AssemblyUpgradeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.storedVersion) + " " + c.identifier);
    StoredLayoutReader stored;
    stored.StoredVersion("", c.storedVersion)
        .PutText("m_ClassName", "Keeper")
        .PutText("m_Namespace", "Game.Match")
        .PutText("m_AssemblyName", "Stored.dll");
    if (c.hasIdentifier) stored.PutText("m_AssemblyIdentifier", c.identifier);
    MonoScript script(kMemMono, CreationMode::Register);
    stored.Read(script);
    EXPECT_EQ(script.m_AssemblyName, c.assemblyName);
    EXPECT_EQ(script.m_Namespace, c.nameSpace);
    EXPECT_EQ(script.m_ClassName, "Keeper");
  }
}

// ---------------------------------------------------------------------------------------------------
// PreloadData

TEST(PreloadDataLayout, StreamsReferencesAndAlignedDependencies) {
  PreloadData preload(kMemBaseObject, CreationMode::Register);
  preload.SetName("pre");
  preload.m_Assets.push_back(1234);
  preload.m_Assets.push_back(-7);
  preload.m_Dependencies.resize_initialized(2);
  preload.m_Dependencies[0].assign("a", kMemString);
  preload.m_Dependencies[1].assign("bcd", kMemString);
  const std::vector<uint8_t> bytes = ObjectBytes(preload);
  const std::vector<uint8_t> expected = ByteBuilder()
                                            .Text("pre").Align()
                                            .Put<int32_t>(2).Put<int32_t>(1234).Put<int64_t>(0).Put<int32_t>(-7).Put<int64_t>(0)
                                            .Put<int32_t>(2).Text("a").Align().Text("bcd").Align()
                                            .bytes;
  EXPECT_EQ(bytes, expected);

  // Stale contents are replaced; the dependencies come back under the String label.
  PreloadData read(kMemBaseObject, CreationMode::Register);
  for (int32_t id : {1, 2, 3}) read.m_Assets.push_back(id);
  read.m_Dependencies.resize_initialized(3);
  const ReadOutcome outcome = ReadObject<StreamedReader>(bytes, read, 4);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.position, bytes.size());
  EXPECT_STREQ(read.GetName(), "pre");
  ASSERT_EQ(read.m_Assets.size(), 2u);
  EXPECT_EQ(read.m_Assets[0], 1234);
  EXPECT_EQ(read.m_Assets[1], -7);
  ASSERT_EQ(read.m_Dependencies.size(), 2u);
  EXPECT_STREQ(read.m_Dependencies[0].c_str(), "a");
  EXPECT_STREQ(read.m_Dependencies[1].c_str(), "bcd");
  if (read.m_Dependencies[1].IsHeapText()) {
    EXPECT_EQ(read.m_Dependencies[1].GetHeapLabel(), kMemString);
  }

  // The same object from a big-endian file: every count and 32/64-bit half turns, the text does not.
  const std::vector<uint8_t> big = {0, 0, 0, 3, 'p', 'r', 'e', 0,  0, 0, 0, 1,  0, 0, 0, 9,  0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 1, 0,   0,   0,   1,  'x', 0, 0, 0};
  PreloadData swapped(kMemBaseObject, CreationMode::Register);
  EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big, swapped).failed);
  ASSERT_EQ(swapped.m_Assets.size(), 1u);
  EXPECT_EQ(swapped.m_Assets[0], 9);
  EXPECT_STREQ(swapped.GetName(), "pre");
  ASSERT_EQ(swapped.m_Dependencies.size(), 1u);
  EXPECT_STREQ(swapped.m_Dependencies[0].c_str(), "x");
}

class RecordingIDs : public GenerateIDFunctor {
 public:
  int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override {
    seen.push_back({instanceID, metaFlags});
    return instanceID + 1000;
  }
  std::vector<std::pair<int32_t, uint32_t>> seen;
};

TEST(PreloadDataLayout, TheRemapperVisitsEveryAssetWithoutFlags) {
  PreloadData preload(kMemBaseObject, CreationMode::Register);
  for (int32_t id : {4, 0, -20}) preload.m_Assets.push_back(id);
  preload.m_Dependencies.resize_initialized(1);
  preload.m_Dependencies[0].assign("dep", kMemString);
  RecordingIDs ids;
  ReferenceRemapper remapper(0, true);
  remapper.SetGenerateIDFunctor(&ids);
  preload.VirtualTransfer(remapper);
  EXPECT_EQ(ids.seen, (std::vector<std::pair<int32_t, uint32_t>>{{4, 0}, {0, 0}, {-20, 0}}));
  EXPECT_EQ(preload.m_Assets[0], 1004);
  EXPECT_EQ(preload.m_Assets[2], 980);
  EXPECT_STREQ(preload.m_Dependencies[0].c_str(), "dep");
}

TEST(PreloadDataLayout, DeclaresAVectorOfReferencesAndOneOfStrings) {
  PreloadData preload(kMemBaseObject, CreationMode::Register);
  LayoutRecorder recorder;
  recorder.Root(preload, "PreloadData");
  EXPECT_EQ(recorder.Lines(),
            (std::vector<std::string>{"0 Base PreloadData 0x8000", "1 m_Name string 0x4001", "1 m_Assets vector",
                                      "2 Array Array", "3 size int", "3 data PPtr<Object>",
                                      "1 m_Dependencies vector 0x8000", "2 Array Array 0x8000", "3 size int",
                                      "3 data string 0x4000"}));
}

// ---------------------------------------------------------------------------------------------------
// AudioSource

// A game object for a source to belong to, made and destroyed through the registry.
struct OwnerObject {
  OwnerObject() : object(ProduceObject(kClassIDGameObject, 0, kMemBaseObject, CreationMode::Register)) {}
  ~OwnerObject() {
    if (object != nullptr) DestroySingleObject(object);
  }
  GameObject* get() const { return static_cast<GameObject*>(object); }
  Object* object;
};

// A new source starts with one key in three of its curves; the fixtures say every key themselves.
void ClearCurves(AudioSource& source) {
  for (AnimationCurve* curve : {&source.m_RolloffCustomCurve, &source.m_PanLevelCustomCurve, &source.m_SpreadCustomCurve,
                                &source.m_ReverbZoneMixCustomCurve})
    curve->RemoveKeys(curve->GetKeys().begin(), curve->GetKeys().end());
}

void FillSource(AudioSource& source, GameObject* owner) {
  ClearCurves(source);
  source.SetGameObjectInternal(owner);
  source.m_OutputAudioMixerGroup.SetInstanceID(77);
  source.m_AudioClip.SetInstanceID(-12);
  source.m_PlayOnAwake = false;
  source.m_Volume = 0.75f;
  source.m_Pitch = 1.5f;
  source.m_Loop = true;
  source.m_Mute = false;
  source.m_Spatialize = true;
  source.m_Priority = 64;
  source.m_DopplerLevel = 0.5f;
  source.m_MinDistance = 2.0f;
  source.m_MaxDistance = 250.0f;
  source.m_Pan2D = -0.25f;
  source.m_RolloffMode = 2;
  source.m_BypassEffects = true;
  source.m_BypassListenerEffects = false;
  source.m_BypassReverbZones = true;
  Keyframe near(0.0f, 1.0f), far(1.0f, 0.0f);
  near.outSlope = -2.0f;
  source.m_RolloffCustomCurve.AddKey(near);
  source.m_RolloffCustomCurve.AddKey(far);
  source.m_SpreadCustomCurve.AddKey(Keyframe(0.5f, 0.25f));
}

const char* kSourceWriter = R"PY(
import struct
def encode(order):
    out = bytearray()
    def put(fmt, *values): out.extend(struct.pack(order + fmt, *values))
    def align():
        while len(out) % 4: out.append(0)
    def reference(instance_id): put('i', instance_id); put('q', 0)
    def curve(keys):
        put('i', len(keys))
        for key in keys: put('4f', *key)
        put('3i', 2, 2, 4)
    reference(GAME_OBJECT_ID); put('B', 1); align()
    reference(77); reference(-12); put('?', False); align()
    put('f', 0.75); put('f', 1.5); put('???', True, False, True); align()
    put('i', 64); put('4f', 0.5, 2.0, 250.0, -0.25); put('i', 2)
    put('???', True, False, True); align()
    curve([(0.0, 1.0, 0.0, -2.0), (1.0, 0.0, 0.0, 0.0)])
    curve([])
    curve([(0.5, 0.25, 0.0, 0.0)])
    curve([])
    return out.hex()
print(encode('<'))
print(encode('>'))
)PY";

void ExpectSameSource(const AudioSource& a, const AudioSource& b) {
  EXPECT_EQ(a.GetGameObjectPtr(), b.GetGameObjectPtr());
  EXPECT_EQ(a.GetEnabled(), b.GetEnabled());
  EXPECT_EQ(a.m_OutputAudioMixerGroup.GetInstanceID(), b.m_OutputAudioMixerGroup.GetInstanceID());
  EXPECT_EQ(a.m_AudioClip.GetInstanceID(), b.m_AudioClip.GetInstanceID());
  EXPECT_EQ(a.m_PlayOnAwake, b.m_PlayOnAwake);
  EXPECT_EQ(a.m_Volume, b.m_Volume);
  EXPECT_EQ(a.m_Pitch, b.m_Pitch);
  EXPECT_EQ(a.m_Loop, b.m_Loop);
  EXPECT_EQ(a.m_Mute, b.m_Mute);
  EXPECT_EQ(a.m_Spatialize, b.m_Spatialize);
  EXPECT_EQ(a.m_Priority, b.m_Priority);
  EXPECT_EQ(a.m_DopplerLevel, b.m_DopplerLevel);
  EXPECT_EQ(a.m_MinDistance, b.m_MinDistance);
  EXPECT_EQ(a.m_MaxDistance, b.m_MaxDistance);
  EXPECT_EQ(a.m_Pan2D, b.m_Pan2D);
  EXPECT_EQ(a.m_RolloffMode, b.m_RolloffMode);
  EXPECT_EQ(a.m_BypassEffects, b.m_BypassEffects);
  EXPECT_EQ(a.m_BypassListenerEffects, b.m_BypassListenerEffects);
  EXPECT_EQ(a.m_BypassReverbZones, b.m_BypassReverbZones);
  ExpectSameCurve(a.m_RolloffCustomCurve, b.m_RolloffCustomCurve);
  ExpectSameCurve(a.m_PanLevelCustomCurve, b.m_PanLevelCustomCurve);
  ExpectSameCurve(a.m_SpreadCustomCurve, b.m_SpreadCustomCurve);
  ExpectSameCurve(a.m_ReverbZoneMixCustomCurve, b.m_ReverbZoneMixCustomCurve);
}

TEST(AudioSourceLayout, StreamsLikeAnIndependentWriterInBothByteOrders) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The game object's stream form without file-local references is its instance ID.
  const OwnerObject owner;
  ASSERT_NE(owner.get(), nullptr);
  std::string script = kSourceWriter;
  const std::string placeholder = "GAME_OBJECT_ID";
  script.replace(script.find(placeholder), placeholder.size(), std::to_string(owner.object->GetInstanceID()));
  const layout_test::ReferenceStreams reference = layout_test::RunReferenceWriter(script.c_str());
  ASSERT_TRUE(reference.ok);
  AudioSource source(kMemAudio, CreationMode::Register);
  FillSource(source, owner.get());
  EXPECT_EQ(ObjectBytes(source), reference.little);

  AudioSource native(kMemAudio, CreationMode::Register), swapped(kMemAudio, CreationMode::Register);
  ReadOutcome outcome = ReadObject<StreamedReader>(reference.little, native, 8);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.position, reference.little.size());
  ExpectSameSource(native, source);
  outcome = ReadObject<SwappedStreamedReader>(reference.big, swapped, 8);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.position, reference.big.size());
  ExpectSameSource(swapped, source);
  EXPECT_EQ(native.GetGameObjectPtr(), owner.get());
  // The streamed readers always see the current layout.
  EXPECT_FALSE(native.WasLoadedFromLegacyData());
  EXPECT_FALSE(swapped.WasLoadedFromLegacyData());
}

TEST(AudioSourceLayout, DeclaresTheVersionFourTable) {
  AudioSource source(kMemAudio, CreationMode::Register);
  LayoutRecorder recorder;
  recorder.Root(source, "AudioSource");
  std::vector<std::string> expected = {"0 Base AudioSource v4 0x8000",
                                       "1 m_GameObject PPtr<GameObject> 0x10041",
                                       "1 m_Enabled UInt8 0x4101",
                                       "1 OutputAudioMixerGroup PPtr<AudioMixerGroup>",
                                       "1 m_audioClip PPtr<AudioClip>",
                                       "1 m_PlayOnAwake bool 0x4800",
                                       "1 m_Volume float",
                                       "1 m_Pitch float",
                                       "1 Loop bool",
                                       "1 Mute bool",
                                       "1 Spatialize bool 0x4000",
                                       "1 Priority int",
                                       "1 DopplerLevel float",
                                       "1 MinDistance float",
                                       "1 MaxDistance float",
                                       "1 Pan2D float",
                                       "1 rolloffMode int",
                                       "1 BypassEffects bool",
                                       "1 BypassListenerEffects bool",
                                       "1 BypassReverbZones bool 0x4000"};
  for (const char* curve : {"rolloffCustomCurve", "panLevelCustomCurve", "spreadCustomCurve", "reverbZoneMixCustomCurve"})
    Append(expected, Prefixed(1, CurveLines(curve)));
  EXPECT_EQ(recorder.Lines(), expected);
}

// A source whose four curves each hold one key at distance 500 with slopes 2 and -4.
void PutDistanceKeys(AudioSource& source) {
  ClearCurves(source);
  for (AnimationCurve* curve : {&source.m_RolloffCustomCurve, &source.m_PanLevelCustomCurve, &source.m_SpreadCustomCurve,
                                &source.m_ReverbZoneMixCustomCurve}) {
    Keyframe key(500.0f, 0.5f);
    key.inSlope = 2.0f;
    key.outSlope = -4.0f;
    curve->AddKey(key);
  }
}

TEST(AudioSourceLayout, VersionTwoCurvesAreRescaledToTheMaximumDistance) {
  StoredLayoutReader stored;
  stored.StoredVersion("", 2).Put("MaxDistance", 500.0f).Put("m_Volume", 0.5f);
  AudioSource source(kMemAudio, CreationMode::Register);
  PutDistanceKeys(source);  // as if read from the stored curves
  source.m_MaxDistance = 20.0f;
  source.m_RolloffCustomCurve.Evaluate(1.0f);
  stored.Read(source);

  EXPECT_EQ(source.m_MaxDistance, 500.0f);
  EXPECT_EQ(source.m_Volume, 0.5f);
  EXPECT_TRUE(source.WasLoadedFromLegacyData());
  for (AnimationCurve* curve : {&source.m_RolloffCustomCurve, &source.m_PanLevelCustomCurve, &source.m_SpreadCustomCurve}) {
    ASSERT_EQ(curve->GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(curve->GetKey(0).time, 1.0f);
    EXPECT_EQ(curve->GetKey(0).value, 0.5f);
    EXPECT_FLOAT_EQ(curve->GetKey(0).inSlope, 1000.0f);
    EXPECT_FLOAT_EQ(curve->GetKey(0).outSlope, -2000.0f);
  }
  // The stale segment cache is gone: the single key's value holds everywhere.
  EXPECT_EQ(source.m_RolloffCustomCurve.Evaluate(0.5f), 0.5f);
  // The reverb mix curve already ran over normalized distance.
  EXPECT_EQ(source.m_ReverbZoneMixCustomCurve.GetKey(0).time, 500.0f);
}

// A stored maximum distance that cannot be inverted leaves the key times as stored instead of turning
// them into infinities or NaN.
TEST(AudioSourceLayout, VersionTwoWithoutAUsableMaximumDistanceKeepsTheCurves) {
  for (float maxDistance : {0.0f, -0.0f, -10.0f, 1e-39f, INFINITY, NAN}) {
    SCOPED_TRACE(maxDistance);
    StoredLayoutReader stored;
    stored.StoredVersion("", 2).Put("MaxDistance", maxDistance);
    AudioSource source(kMemAudio, CreationMode::Register);
    PutDistanceKeys(source);
    stored.Read(source);
    for (AnimationCurve* curve : {&source.m_RolloffCustomCurve, &source.m_PanLevelCustomCurve, &source.m_SpreadCustomCurve}) {
      EXPECT_EQ(curve->GetKey(0).time, 500.0f);
      EXPECT_EQ(curve->GetKey(0).inSlope, 2.0f);
      EXPECT_EQ(curve->GetKey(0).outSlope, -4.0f);
    }
  }
}

TEST(AudioSourceLayout, OnlyVersionTwoIsRescaledAndOnlyOlderVersionsAreMarked) {
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    StoredLayoutReader stored;
    stored.StoredVersion("", version).Put("MaxDistance", 500.0f).Put("Priority", int32_t{7});
    AudioSource source(kMemAudio, CreationMode::Register);
    PutDistanceKeys(source);
    stored.Read(source);
    EXPECT_EQ(source.m_RolloffCustomCurve.GetKey(0).time, 500.0f);
    EXPECT_EQ(source.m_Priority, 7);
    EXPECT_EQ(source.WasLoadedFromLegacyData(), version != 4);
    // Fields the stored layout lacks keep their values.
    EXPECT_EQ(source.m_Pitch, 1.0f);
  }
}

TEST(AudioSourceLayout, VersionOneRebuildsTheRolloffCurveAndReadsNothingAfterLoop) {
  StoredLayoutReader stored;
  stored.StoredVersion("", 1)
      .Put("m_audioClip", int32_t{-30})
      .Put("m_PlayOnAwake", false)
      .Put("m_Volume", 1.0f)
      .Put("m_Pitch", 0.5f)
      .Put("m_MinVolume", 0.0f)
      .Put("m_MaxVolume", 1.0f)
      .Put("m_RolloffFactor", 1.0f)
      .Put("Loop", true)
      // Fields of the later layout that a version-1 read must not take.
      .Put("Priority", int32_t{3})
      .Put("MaxDistance", 10.0f)
      .Put("m_MaxDistance", 10.0f);
  AudioSource source(kMemAudio, CreationMode::Register);
  stored.Read(source);

  EXPECT_EQ(source.m_AudioClip.GetInstanceID(), -30);
  EXPECT_FALSE(source.m_PlayOnAwake);
  EXPECT_EQ(source.m_Pitch, 0.5f);
  EXPECT_TRUE(source.m_Loop);
  EXPECT_EQ(source.m_RolloffMode, AudioSource::kRolloffCustom);
  EXPECT_EQ(source.m_Priority, 128);
  EXPECT_EQ(source.m_MaxDistance, 500.0f);
  EXPECT_TRUE(source.WasLoadedFromLegacyData());

  // Keys at 0, then 0.1 doubling below MaxDistance 500 (up to 409.6), then at 500; the gain is
  // 1 / ((d - 1) + 1) = 1 / d clamped to [0, 1], and the full volume at 0 where the denominator vanishes.
  const AnimationCurve& curve = source.m_RolloffCustomCurve;
  ASSERT_EQ(curve.GetKeyCount(), 2 + 13);
  EXPECT_EQ(curve.GetKey(0).time, 0.0f);
  EXPECT_EQ(curve.GetKey(0).value, 1.0f);
  float expectedTime = 0.1f;
  for (int i = 1; i <= 13; ++i, expectedTime *= 2.0f) {
    EXPECT_FLOAT_EQ(curve.GetKey(i).time, expectedTime);
    EXPECT_FLOAT_EQ(curve.GetKey(i).value, std::min(1.0f, 1.0f / expectedTime));
  }
  EXPECT_NEAR(curve.GetKey(13).time, 409.6f, 1e-3f);
  EXPECT_EQ(curve.GetKey(14).time, 500.0f);
  EXPECT_FLOAT_EQ(curve.GetKey(14).value, 1.0f / 500.0f);
  EXPECT_EQ(curve.GetKey(14).inSlope, 0.0f);
  // At 1.6 the slopes are finite differences over a tenth of the distance on either side.
  const Keyframe& at16 = curve.GetKey(5);
  EXPECT_FLOAT_EQ(at16.time, 1.6f);
  EXPECT_NEAR(at16.inSlope, (1.0f / 1.6f - 1.0f / 1.44f) / 0.16f, 1e-3f);
  EXPECT_NEAR(at16.outSlope, (1.0f / 1.76f - 1.0f / 1.6f) / 0.16f, 1e-3f);
  // Between 0.1 and 1 the clamp holds the full volume, so those slopes are flat.
  EXPECT_EQ(curve.GetKey(2).outSlope, 0.0f);
}

TEST(AudioSourceLayout, VersionOneWithoutTheLegacyValuesUsesNeutralOnes) {
  StoredLayoutReader stored;
  stored.StoredVersion("", 1).Put("m_Volume", 0.5f);
  AudioSource source(kMemAudio, CreationMode::Register);
  source.m_MaxDistance = 2.0f;
  stored.Read(source);
  // Factor 1 between volumes 0 and 1: keys at 0, 0.1 .. 1.6, and 2, with gain min(1, 0.5 / d).
  const AnimationCurve& curve = source.m_RolloffCustomCurve;
  ASSERT_EQ(curve.GetKeyCount(), 2 + 5);
  EXPECT_EQ(curve.GetKey(0).value, 0.5f);
  EXPECT_FLOAT_EQ(curve.GetKey(6).value, 0.25f);
  EXPECT_EQ(source.m_RolloffMode, AudioSource::kRolloffCustom);
}

// ---------------------------------------------------------------------------------------------------
// Registration

TEST(LayoutClassRegistration, TheLayoutClassesAreProducedUnderTheirRegisteredNames) {
  const struct {
    int classID;
    const char* name;
    int base;
  } cases[] = {{kClassIDFont, "Font", kClassIDNamedObject},
               {kClassIDMonoScript, "MonoScript", kClassIDTextAsset},
               {kClassIDPreloadData, "PreloadData", kClassIDNamedObject},
               {kClassIDAudioSource, "AudioSource", kClassIDAudioBehaviour}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Object* object = ProduceObject(c.classID, 0, kMemBaseObject, CreationMode::Register);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), c.classID);
    EXPECT_STREQ(object->GetClassName(), c.name);
    EXPECT_TRUE(IsDerivedFrom(c.classID, c.base));
    DestroySingleObject(object);
  }
  // A source is a real behaviour, so a cast by class ID that takes it for one is right.
  Object* source = ProduceObject(kClassIDAudioSource, 0, kMemBaseObject, CreationMode::Register);
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(IsDerivedFrom(kClassIDAudioSource, kClassIDBehaviour));
  EXPECT_NE(dynamic_cast<Behaviour*>(source), nullptr);
  DestroySingleObject(source);
  // Its base is abstract: nothing is produced for it.
  EXPECT_EQ(ProduceObject(kClassIDAudioBehaviour, 0, kMemBaseObject, CreationMode::Register), nullptr);
  EXPECT_TRUE(IsDerivedFrom(kClassIDAudioBehaviour, kClassIDBehaviour));
}

}  // namespace
