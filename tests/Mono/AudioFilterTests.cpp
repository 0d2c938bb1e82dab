// Script audio filters: which behaviours get one and when, the bypass that follows the enabling, the
// blocks handed to the script (and what a throwing or disabled one leaves), the release of the unit and
// the source that plays it, the kit failures' reports, the reload, and captures read back with Python's
// wave module and numpy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AudioFilterTestSupport.h"
#include "BridgeTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "TravikApi.h"

namespace audio_filter_test {
namespace {

using bridge_test::ExceptionLog;
using physics_test::ReportRecorder;

// Checks script audio filters from the component to the mixed sound: behaviours are attached to
// game objects, the kit units made for them are inspected, and mixed blocks are compared with a
// computed sine. The capture tests at the end instead move the manager along a clock and have a
// Python script measure the written file. A unit can be replaced or released by a reload, by
// Cleanup() or by the destruction of its behaviour, so tests fetch the pointer again after the
// first two and just ask whether it lives after the last.
bool Bypassed(audiokit::DSP* dsp) {
  bool bypass = false;
  EXPECT_EQ(dsp->getBypass(&bypass), audiokit::kOK);
  return bypass;
}

TEST_F(AudioFilterTest, OnlyAScriptWithTheFilterMethodOfTheRightShapeOnAnActiveObjectGetsAFilter) {
  struct Case {
    const char* className;
    bool active;
    bool filter;
  };
  // MisshapenFilter has the method's name but lacks the channel count, so it gets no filter. The
  // inactive NegatingFilter is refused for the moment and gets its unit on activation below.
  const Case cases[] = {
      {"NegatingFilter", true, true},
      {"NegatingFilter", false, false},
      {"MisshapenFilter", true, false},
      {"Lifecycle", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + (c.active ? " active" : " inactive"));
    GameObject& object = World().Object("g");
    MonoBehaviour& behaviour = World().Attach(object, World().Script("Bridge.Scripts", c.className));
    if (c.active) object.Activate();
    // This getter creates on demand, so null here is a refusal and not merely a unit nobody had
    // asked for.
    audiokit::DSP* dsp = AsDSP(behaviour.GetOrCreateAudioFilterDSP());
    EXPECT_EQ(dsp != nullptr, c.filter);
    EXPECT_EQ(behaviour.GetAudioCustomFilter() != nullptr, c.filter);
    // The plain getter has to agree either way, with the same unit or with null.
    EXPECT_EQ(AsDSP(behaviour.GetAudioFilterDSP()), dsp);
    if (!c.active) {
      // Made once the object is active: its enabling asks for it.
      object.Activate();
      ASSERT_NE(behaviour.GetAudioFilterDSP(), nullptr);
      EXPECT_FALSE(Bypassed(AsDSP(behaviour.GetAudioFilterDSP())));
    }
  }
}

TEST_F(AudioFilterTest, ANewUnitStartsBypassedAndTheBehavioursEnablingClearsItsBypass) {
  GameObject& object = World().Object("g");
  MonoBehaviour& behaviour = World().Attach(object, World().Script("Bridge.Scripts", "NegatingFilter"));
  // Disabled ahead of the activation, so that activating does not ask for a unit and the first ask
  // is the test's own.
  behaviour.SetEnabled(false);
  object.Activate();
  EXPECT_EQ(behaviour.GetAudioFilterDSP(), nullptr);
  audiokit::DSP* dsp = AsDSP(behaviour.GetOrCreateAudioFilterDSP());
  ASSERT_NE(dsp, nullptr);
  EXPECT_TRUE(Bypassed(dsp));
  behaviour.SetEnabled(true);
  EXPECT_FALSE(Bypassed(dsp));
  behaviour.SetEnabled(false);
  EXPECT_TRUE(Bypassed(dsp));
  // Asking again returns the unit that exists, even while it is bypassed.
  EXPECT_EQ(AsDSP(behaviour.GetOrCreateAudioFilterDSP()), dsp);
}

TEST_F(AudioFilterTest, WithoutTheAudioModuleOrWithAudioDisabledNoUnitIsMade) {
  GameObject& object = World().Object("g");
  MonoBehaviour& behaviour = World().Attach(object, World().Script("Bridge.Scripts", "NegatingFilter"));
  // Removed before the activation, so the enabling's own ask already finds no module. Not even the
  // filter record is made then.
  CleanupAudioModule(nullptr);
  object.Activate();
  EXPECT_EQ(behaviour.GetOrCreateAudioFilterDSP(), nullptr);
  EXPECT_EQ(behaviour.GetAudioFilterDSP(), nullptr);
  EXPECT_EQ(behaviour.GetAudioCustomFilter(), nullptr);
  // There is no filter to act on, so this call has to pass without effect.
  behaviour.SetAudioFilterBypass(false);
  InitializeAudioModule(nullptr);
  // With the module back, the manager's flag refuses by itself. Clearing it below shows that
  // earlier refusals are not remembered.
  m_Manager.m_DisableAudio = true;
  EXPECT_EQ(behaviour.GetOrCreateAudioFilterDSP(), nullptr);
  m_Manager.m_DisableAudio = false;
  EXPECT_NE(behaviour.GetOrCreateAudioFilterDSP(), nullptr);
}

TEST_F(AudioFilterTest, DestroyingTheBehaviourReleasesItsUnit) {
  GameObject& object = World().Object("g");
  MonoBehaviour& behaviour = World().Attach(object, World().Script("Bridge.Scripts", "NegatingFilter"));
  object.Activate();
  audiokit::DSP* dsp = AsDSP(behaviour.GetAudioFilterDSP());
  ASSERT_NE(dsp, nullptr);
  // Establishes that the system knows the unit, so the false after the destruction means it was
  // released.
  ASSERT_TRUE(System()->Lives(dsp));
  DestroyObjectImmediate(&behaviour, true);
  EXPECT_FALSE(System()->Lives(dsp));
}

// The listener's filter at the head of "FX_IgnoreVol" processes the sine: each mixed block is the sine
// negated, passed, or passed with an exception per block.
TEST_F(AudioFilterTest, TheListenersFilterNegatesPassesWhenDisabledAndPassesWhenItThrows) {
  struct Case {
    const char* className;
    bool enabled;
    float sign;
    bool throws;
  };
  // The sign is the factor expected on the sine: -1 for the negating script, +1 where the sine has
  // to come through unchanged, either because the unit is bypassed or because the changes of a
  // throwing script are dropped.
  const Case cases[] = {
      {"NegatingFilter", true, -1.0f, false},
      {"NegatingFilter", false, 1.0f, false},
      {"ThrowingFilter", true, 1.0f, true},
  };
  // One sine runs through all the cases. MixMatches notes its frame counter before each mix, so
  // the expected phase carries on from the block before.
  PlaySine();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + (c.enabled ? " enabled" : " disabled"));
    ExceptionLog exceptions;
    MonoBehaviour& behaviour = ListenerWithScript(c.className, c.enabled);
    ASSERT_NE(behaviour.GetAudioFilterDSP(), nullptr);
    std::vector<float> block;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(MixMatches(c.sign, block)) << "block " << i;
    // A throw does not take the filter out of use: it raises again for each block, so three blocks
    // leave three entries.
    ASSERT_EQ(exceptions.Entries().size(), c.throws ? 3u : 0u);
    for (const ExceptionLog::Entry& entry : exceptions.Entries()) {
      EXPECT_NE(entry.message.find("filter failed"), std::string::npos) << entry.message;
      EXPECT_EQ(entry.contextInstanceID, behaviour.GetInstanceID());
    }
    // Takes this listener and its filter away, so the next case has the path to itself.
    DestroyObjectImmediate(&behaviour.GetGameObject(), true);
  }
}

TEST_F(AudioFilterTest, AStereoBlockOf1024FramesHandsTheSameArrayOf2048FloatsAndTwoChannelsEveryTime) {
  PlaySine();
  ListenerWithScript("RecordingFilter");
  std::vector<float> block;
  std::vector<uint64_t> firstFrames;
  uint64_t heapBefore = 0;
  for (int i = 0; i < 4; ++i) {
    // The first block may settle the array on its size; the others take nothing of the managed heap.
    if (i == 1) heapBefore = travik_gc_get_allocated_bytes();
    // Noted before the mix moves the counter, to work out later which first sample the script
    // should have seen.
    firstFrames.push_back(m_Sine.frame);
    EXPECT_TRUE(MixMatches(1.0f, block));
  }
  // Covers the second to the fourth block. It is read before the test's own bookkeeping below.
  EXPECT_EQ(travik_gc_get_allocated_bytes() - heapBefore, 0u);
  const std::vector<bridge_test::FilterBlock> blocks = bridge_test::TakeFilterBlocks();
  ASSERT_EQ(blocks.size(), 4u);
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].length, 2048u);
    EXPECT_EQ(blocks[i].channels, 2);
    // The script gets one array again and again, so it must not keep it and expect the contents to
    // stay. The last line of the test shows it to be the manager's own filter array.
    EXPECT_EQ(blocks[i].array, blocks[0].array);
    // Element 0 of the computed block is the first frame on the first channel, the very sample the
    // recording script stored.
    EXPECT_EQ(blocks[i].first, ExpectedSine(firstFrames[i], 1.0f)[0]);
  }
  EXPECT_EQ(reinterpret_cast<TravikArray*>(m_Manager.GetScriptBuffers().GetFilterArray()), blocks[0].array);
}

TEST_F(AudioFilterTest, ScriptBuffersMadeAgainKeepTheFilterWorking) {
  PlaySine();
  ListenerWithScript("NegatingFilter");
  std::vector<float> block;
  // A mix before the arrays are made again, so the filter is known to work with the old ones.
  EXPECT_TRUE(MixMatches(-1.0f, block));
  AudioScriptBuffers& buffers = m_Manager.GetScriptBuffers();
  // The arrays as made: 4096 floats to read clips with, the buffer length times the larger channel count.
  int outputs = 0, inputs = 0;
  // Asks for the two channel counts alone and passes null for the rest.
  System()->getSoftwareFormat(nullptr, nullptr, &outputs, &inputs, nullptr, nullptr);
  // Running this callback list makes the arrays again, so the lengths checked next are those of
  // new arrays.
  GetGlobalCallbacks().UninvokedCallbacksA.Invoke();
  EXPECT_EQ(ScriptingArrayLength(buffers.GetPCMReadArray()), 4096u);
  EXPECT_EQ(ScriptingArrayLength(buffers.GetFilterArray()), kBlock * static_cast<unsigned>(std::max(outputs, inputs)));
  // The filter array may have another size than the block at this point, and the first mix must
  // come out right all the same. Afterwards it is fitted to 1024 * 2 = 2048 floats.
  EXPECT_TRUE(MixMatches(-1.0f, block));
  EXPECT_TRUE(MixMatches(-1.0f, block));
  EXPECT_EQ(ScriptingArrayLength(buffers.GetFilterArray()), kBlock * kChannels);
}

TEST_F(AudioFilterTest, CleanupStopsTheSourcePlayingTheUnit) {
  GameObject& object = World().Object("speaker");
  auto* source = static_cast<AudioSource*>(AddComponent(object, kClassIDAudioSource, nullptr, nullptr));
  source->SetPlayOnAwake(false);
  MonoBehaviour& behaviour = World().Attach(object, World().Script("Bridge.Scripts", "NegatingFilter"));
  object.Activate();
  // The source has no clip, so what it plays is the filter unit of the script beside it.
  source->Play(0.0);
  audiokit::DSP* dsp = AsDSP(behaviour.GetAudioFilterDSP());
  ASSERT_NE(dsp, nullptr);
  EXPECT_EQ(source->GetPlayingDSP(), dsp);
  ASSERT_NE(source->GetMainChannel().GetInstance(), nullptr);
  EXPECT_TRUE(source->IsPlaying());
  AudioCustomFilter& filter = *behaviour.GetAudioCustomFilter();
  // The link runs both ways: the source holds the unit and the filter record holds the source.
  // Cleanup has to undo both and give up the channel, or the source would be left with a released
  // unit.
  EXPECT_EQ(filter.m_PlayingSource, source);
  filter.Cleanup();
  EXPECT_EQ(filter.GetDSP(), nullptr);
  EXPECT_EQ(filter.m_PlayingSource, nullptr);
  EXPECT_EQ(source->GetPlayingDSP(), nullptr);
  EXPECT_EQ(source->GetMainChannel().GetInstance(), nullptr);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_FALSE(System()->Lives(dsp));
  // The next ask makes a unit again.
  EXPECT_NE(behaviour.GetOrCreateAudioFilterDSP(), nullptr);
}

TEST_F(AudioFilterTest, AFilterTheListenerHoldsIsNotPlayedByTheSourceBesideIt) {
  ReportRecorder reports;
  GameObject& object = World().Object("both");
  AddComponent(object, kClassIDAudioListener, nullptr, nullptr);
  auto* source = static_cast<AudioSource*>(AddComponent(object, kClassIDAudioSource, nullptr, nullptr));
  source->SetPlayOnAwake(false);
  MonoBehaviour& behaviour = World().Attach(object, World().Script("Bridge.Scripts", "NegatingFilter"));
  object.Activate();
  ASSERT_NE(behaviour.GetAudioCustomFilter(), nullptr);
  // The listener already holds the filter here, before the source is told to play.
  EXPECT_NE(behaviour.GetAudioCustomFilter()->m_AttachedListener, nullptr);
  // Without a clip the source could play nothing but the filter's unit. That one is taken, so the
  // play comes to nothing and leaves a warning.
  source->Play(0.0);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(source->GetPlayingDSP(), nullptr);
  // Compares the beginning of the message and the source's instance ID, so a like warning about
  // another object does not count, and further reports do no harm.
  bool warned = false;
  for (const physics_test::Report& report : reports.Reports())
    warned = warned || (report.message.rfind("GameObject has both an AudioSource and an AudioListener attached.", 0) == 0 &&
                        report.instanceID == source->GetInstanceID());
  EXPECT_TRUE(warned);
}

TEST_F(AudioFilterTest, ASourcePlayingAClipBesideTheListenerLeavesTheListenersFilterWhereItIs) {
  // 4800 frames at 48 kHz are the 0.1 s given as the clip's length below.
  ASSERT_TRUE(audiokit_test::WriteTone(m_Folder.File("tone.wav"), 4800, 1, 48000, "2", 440.0, 0.5));
  const std::string tone = m_Folder.File("tone.wav");
  auto* clip = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
  clip->m_Resource.m_Source = tone.c_str();
  clip->m_Resource.m_Size = std::filesystem::file_size(tone);
  clip->m_Frequency = 48000;
  clip->m_Channels = 1;
  clip->m_Length = 0.1f;
  GameObject& object = World().Object("both");
  AddComponent(object, kClassIDAudioListener, nullptr, nullptr);
  auto* source = static_cast<AudioSource*>(AddComponent(object, kClassIDAudioSource, nullptr, nullptr));
  source->SetPlayOnAwake(false);
  // With a clip to play, the source has no need of the filter's unit, which can stay with the
  // listener.
  source->SetClip(clip);
  MonoBehaviour& behaviour = World().Attach(object, World().Script("Bridge.Scripts", "NegatingFilter"));
  object.Activate();
  audiokit::DSP* dsp = AsDSP(behaviour.GetAudioFilterDSP());
  ASSERT_NE(dsp, nullptr);
  // Reads the unit at the head of the group the listener's filters sit in. It is asked before the
  // play, during it and after the stop, since each step could have moved the filter.
  auto head = [&] {
    audiokit::DSP* unit = nullptr;
    m_Manager.GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&unit);
    return unit;
  };
  EXPECT_EQ(head(), dsp);
  source->Play(0.0);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(head(), dsp);
  source->Stop(true);
  EXPECT_EQ(head(), dsp);
  // The source goes before the clip it plays. Both are destroyed here because the fixture's
  // TearDown does not know this clip and closes the kit first.
  DestroyObjectImmediate(&object, true);
  clip->ReleaseSound();
  DestroySingleObject(clip);
}

TEST_F(AudioFilterTest, AScriptAddedToTheListenersObjectJoinsItsFiltersAtOnce) {
  // The listener's handler, as the engine's start-up registers it.
  AudioListener::InitializeClass();
  GameObject::InitializeMessageHandlers();
  PlaySine();
  // Lifecycle has no filter method, so the listener begins without a script filter and the first
  // mix is the plain sine.
  MonoBehaviour& first = ListenerWithScript("Lifecycle");
  std::vector<float> block;
  EXPECT_TRUE(MixMatches(1.0f, block));
  GameObject& object = first.GetGameObject();
  MonoBehaviour& added = World().Attach(object, World().Script("Bridge.Scripts", "NegatingFilter"));
  // What adding a component tells the object's components.
  MessageData data = MessageData::Pointer(kClassIDComponent, &added);
  object.SendMessageAny(Messages::kOnDidAddComponent, data);
  ASSERT_NE(added.GetAudioCustomFilter(), nullptr);
  EXPECT_EQ(added.GetAudioCustomFilter()->m_AttachedListener, m_Listener);
  // No update runs between the message and this mix, so the new filter must already be in the
  // path.
  EXPECT_TRUE(MixMatches(-1.0f, block));
}

TEST_F(AudioFilterTest, AReloadGivesTheListenersFilterItsUnitAndItsBypassBack) {
  MonoBehaviour& behaviour = ListenerWithScript("NegatingFilter");
  audiokit::DSP* before = AsDSP(behaviour.GetAudioFilterDSP());
  ASSERT_NE(before, nullptr);
  m_Manager.ReloadAudioSystem();
  ASSERT_NE(System(), nullptr);
  // Fetched again and not compared with the old pointer: a new unit may come to lie at the same
  // address, so the test goes by what the unit does.
  audiokit::DSP* after = AsDSP(behaviour.GetAudioFilterDSP());
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(Bypassed(after));
  // Started after the reload, because the sine's unit and channel belong to the kit system they
  // were created on.
  PlaySine();
  std::vector<float> block;
  EXPECT_TRUE(MixMatches(-1.0f, block));
}

TEST_F(AudioFilterTest, AReloadLeavesAFilterOnAnObjectWithoutSourceOrListenerALiveUnitWithItsBypass) {
  GameObject& object = World().Object("g");
  MonoBehaviour& enabled = World().Attach(object, World().Script("Bridge.Scripts", "NegatingFilter"));
  MonoBehaviour& disabled = World().Attach(object, World().Script("Bridge.Scripts", "RecordingFilter"));
  object.Activate();
  // Disabled after the activation, so both behaviours own a unit and one of the two is bypassed.
  disabled.SetEnabled(false);
  ASSERT_NE(enabled.GetAudioFilterDSP(), nullptr);
  ASSERT_NE(disabled.GetAudioFilterDSP(), nullptr);
  m_Manager.ReloadAudioSystem();
  ASSERT_NE(System(), nullptr);
  for (MonoBehaviour* behaviour : {&enabled, &disabled}) {
    audiokit::DSP* dsp = AsDSP(behaviour->GetAudioFilterDSP());
    ASSERT_NE(dsp, nullptr);
    // Its own unit, not one the kit made since in memory the old one had.
    ASSERT_TRUE(System()->Lives(dsp));
    // Leads from the unit back to its filter record, which ties it to this behaviour and not just
    // to some live unit.
    EXPECT_EQ(AudioCustomFilter::FromDSP(dsp), behaviour->GetAudioCustomFilter());
    // True for the disabled behaviour and false for the enabled one, as it was before the reload.
    EXPECT_EQ(Bypassed(dsp), behaviour == &disabled);
  }
  DestroyObjectImmediate(&object, true);
}

TEST_F(AudioFilterTest, KitFailuresAreReportedUnderTheFiltersPathAndTheNextAskTriesAgain) {
  struct Case {
    const char* operation;
    int line;
    const char* expression;
  };
  // The line and the expression go into the report text compared below, so each row has to match
  // the text of the report exactly.
  const Case cases[] = {
      {"System::createDSP", 86, "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)"},
      {"DSP::release", 107, "m_DSP->release()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    ReportRecorder reports;
    GameObject& object = World().Object("g");
    MonoBehaviour& behaviour = World().Attach(object, World().Script("Bridge.Scripts", "NegatingFilter"));
    // The line number also picks the course of the case: a creation failure has to be injected
    // before the activation, a release failure once there is a unit to release.
    const bool atCreation = c.line == 86;
    if (atCreation) audiokit::InjectFailure(c.operation, audiokit::kErrMemory);
    object.Activate();
    if (atCreation) {
      // The record's own start failed; the enabling's ask right after it made the unit.
      ASSERT_NE(behaviour.GetAudioCustomFilter(), nullptr);
      EXPECT_NE(behaviour.GetAudioFilterDSP(), nullptr);
    } else {
      audiokit::InjectFailure(c.operation, audiokit::kErrMemory);
      behaviour.GetAudioCustomFilter()->Cleanup();
      // The record lets go of its unit even though the release reported an error.
      EXPECT_EQ(behaviour.GetAudioFilterDSP(), nullptr);
    }
    // For the second row this begins "Runtime/Audio/AudioCustomFilter(107) : Error executing
    // m_DSP->release()", followed by the kit's error text in brackets.
    const std::string expected = std::string("Runtime/Audio/AudioCustomFilter(") + std::to_string(c.line) +
                                 ") : Error executing " + c.expression + " (" + audiokit::ErrorString(audiokit::kErrMemory) +
                                 ")";
    int found = 0;
    for (const physics_test::Report& report : reports.Reports())
      if (report.message == expected) {
        ++found;
        EXPECT_EQ(report.file, "Runtime/Audio/AudioCustomFilter");
        EXPECT_EQ(report.line, c.line);
      }
    // Exactly one report: the injected failure strikes a single call, and the attempt that follows
    // a failed creation succeeds silently.
    EXPECT_EQ(found, 1);
    // Cleared before the object is destroyed, since that releases a unit as well.
    audiokit::ClearInjectedFailures();
    DestroyObjectImmediate(&object, true);
  }
}

// ---- captures ------------------------------------------------------------------------------------

constexpr int kRate = 48000;

// The peer's line for the capture: the first sounding frame before the split and from it on, the peak
// of the first run, and the largest |second + first| over length frames, in 16-bit steps.
std::vector<double> ComparePeer(const std::string& path, long split, long length) {
  // The line goes through a shell. The path stands in single quotes, so it must not contain one
  // itself.
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                           "/Mono/filter_capture.py '" + path + "' " + std::to_string(split) + " " +
                           std::to_string(length);
  std::vector<double> values;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    // ADD_FAILURE and not ASSERT, because the fatal assertions cannot be used in a function that
    // returns a value.
    ADD_FAILURE() << "no peer: " << line;
    return values;
  }
  char text[512] = {};
  const bool got = std::fgets(text, sizeof(text), pipe) != nullptr;
  // pclose waits for the script and returns its status, so a line of output followed by a failing
  // exit still counts as a failure.
  const int status = pclose(pipe);
  if (!got || status != 0) {
    ADD_FAILURE() << "the peer failed: " << line << " -> " << text;
    return values;
  }
  std::istringstream fields(text);
  // Stops at the first field that is not a number. A list of another length than four is reported
  // and still returned, which is why the caller checks the size before indexing.
  for (double value; fields >> value;) values.push_back(value);
  if (values.size() != 4) ADD_FAILURE() << "unexpected peer line: " << text;
  return values;
}

// Adds a tone clip and a measurement in two runs to the base fixture. The first run is the
// reference and the second is held against it, so a test describes just what changes between them.
class AudioFilterCaptureTest : public AudioFilterTest {
 protected:
  void SetUp() override {
    // The base comes first, as the clip is created in the world it sets up.
    AudioFilterTest::SetUp();
    // A quarter of a second of a 440 Hz sine at half scale, from phase 0.
    ASSERT_TRUE(audiokit_test::WriteTone(m_Tone, kRate / 4, 1, kRate, "2", 440.0, 0.5));
    m_Clip = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
    m_Clip->m_Resource.m_Source = m_Tone.c_str();
    m_Clip->m_Resource.m_Size = std::filesystem::file_size(m_Tone);
    m_Clip->m_Frequency = kRate;
    m_Clip->m_Channels = 1;
    m_Clip->m_Length = 0.25f;
  }
  void TearDown() override {
    // The reverse of SetUp: the clip goes before the base takes down the manager and the script
    // world.
    if (m_Clip != nullptr) {
      m_Clip->ReleaseSound();
      DestroySingleObject(m_Clip);
    }
    AudioFilterTest::TearDown();
  }
  AudioSource& MakeSource(GameObject& object) {
    auto* source = static_cast<AudioSource*>(AddComponent(object, kClassIDAudioSource, nullptr, nullptr));
    source->SetPlayOnAwake(false);
    source->SetClip(m_Clip);
    // With a blend of 0, distance and direction stay out of the level, so the capture can be held
    // to the tone's own peak of 0.5.
    source->SetSpatialBlend(0.0f);
    return *source;
  }
  void UpdateAt(double t) {
    // Set before the update, which brings the manager up to this time.
    audiokit_test::gClock = t;
    m_Manager.Update();
  }
  // The clip once from 0.1 s and once from 0.6 s, with change run between the two; the second run must
  // be the first negated, frame for frame.
  void ExpectSecondRunNegated(AudioSource& source, const std::function<void()>& change) {
    // The 0.25 s clip is over by about 0.35 s, so there is silence on both sides of the split at
    // 0.5 s.
    UpdateAt(0.1);
    source.Play(0.0);
    // Updates at 0.2, 0.3, 0.4 and 0.5. The bound lies half a step further, so rounding in the
    // repeated addition cannot add or lose a step.
    for (double t = 0.2; t < 0.55; t += 0.1) UpdateAt(t);
    source.Stop(true);
    // Runs in the silence after the stop, so no frame of either run is caught halfway through the
    // change.
    change();
    UpdateAt(0.6);
    source.Play(0.0);
    for (double t = 0.7; t < 1.05; t += 0.1) UpdateAt(t);
    source.Stop(true);
    // Closed before the peer reads the capture, so that the file is complete.
    m_Manager.CloseAudioSystem();
    // Splits at frame 24000 and compares 9600 frames. Those 0.2 s lie inside the 0.25 s tone, so
    // its end plays no part.
    const std::vector<double> reading = ComparePeer(m_Folder.File("capture.wav"), kRate / 2, kRate / 5);
    ASSERT_EQ(reading.size(), 4u);
    EXPECT_GE(reading[0], 0.0);
    EXPECT_GE(reading[1], kRate / 2);
    EXPECT_NEAR(reading[2], 0.5, 1e-3);
    // The peer adds the two runs: a sample x and its negation -x give 0, and a deviation of a
    // single 16-bit step would fail here.
    EXPECT_EQ(reading[3], 0.0);
  }

  // May use m_Folder in its initializer because the members of the base are constructed before
  // those of this class.
  std::string m_Tone = m_Folder.File("tone.wav");
  AudioClip* m_Clip = nullptr;
};

TEST_F(AudioFilterCaptureTest, ANegatingFilterOnTheSourcesObjectNegatesItExactlyOnceEnabled) {
  GameObject& object = World().Object("speaker");
  AudioSource& source = MakeSource(object);
  MonoBehaviour& behaviour = World().Attach(object, World().Script("Bridge.Scripts", "NegatingFilter"));
  // The first run passes the bypassed filter unchanged and gives the reference; enabling the
  // behaviour negates the second.
  behaviour.SetEnabled(false);
  object.Activate();
  ExpectSecondRunNegated(source, [&] { behaviour.SetEnabled(true); });
}

TEST_F(AudioFilterCaptureTest, ANegatingFilterOnTheListenersObjectNegatesSourcesThroughFXOnly) {
  // The filter sits on the listener's object and not on the source's, so it can reach the source
  // solely through the listener's group.
  ListenerWithScript("NegatingFilter");
  GameObject& object = World().Object("speaker");
  AudioSource& source = MakeSource(object);
  // The first run goes around the listener's filters. Clearing the flag sends the second one
  // through them, with the filter enabled throughout.
  source.m_BypassListenerEffects = true;
  object.Activate();
  ExpectSecondRunNegated(source, [&] { source.m_BypassListenerEffects = false; });
}

}  // namespace
}  // namespace audio_filter_test
