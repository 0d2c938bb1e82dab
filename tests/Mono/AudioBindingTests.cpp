// The sixteen audio natives through the wrappers the bridge's engine assembly declares for them, the way
// compiled scripts call them, over an audio manager on the kit's capture output: the pitch refusals, the
// sample-count and delayed plays, the clip's wrapper, one-shots, the dead receivers' exception, and the
// managed members the audio code looks up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "BridgeEngine.h"
#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioSourceBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"
#include "gc/GarbageCollector.h"
#include "mscorlib.h"
#include "vm/Class.h"
#include "vm/Object.h"

namespace audio_binding_test {
namespace {

using namespace bridge_test;

// Drives the audio natives through their managed wrappers against an AudioManager whose mix goes
// to a capture file, then checks the native source, the log and the raised exceptions. The fixture
// builds one clip, one game object and its source; tests reach them as wrappers through Source()
// and Clip(), or natively through m_Source and m_Clip. The output clock stands still unless a test
// moves gAudioClock, and a play takes its place on the timeline in m_Manager.Update().
// DeadSource() destroys the object, so it comes after whatever a test needs from the live source.
// The environment variable is set during static initialization, before a test can start audio.
const bool kNoSDLAudio = setenv("SDL_AUDIODRIVER", "orvex-absent", 1) == 0;

// Seconds of output time. SetUp puts it back to 0, so no test inherits the time another one
// reached.
double gAudioClock = 0.0;
// The callback takes no argument that could carry a fixture, which is why the time it returns has
// to be a global.
double AudioClock() { return gAudioClock; }

// The managed exception's class as "Namespace.Name", empty when none was raised.
std::string Raised(const std::function<void()>& call) {
  // Managed exceptions cross native frames as a C++ TravikExceptionWrapper. Other C++ exceptions
  // are not caught here and pass on to gtest.
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    // The wrapper holds the managed exception object, so its class gives the name, for example
    // "System.NullReferenceException".
    ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception));
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
  }
  // Reached when the call returned normally, so a comparison with the empty string asserts that
  // nothing was raised.
  return "";
}

// A canonical 44-byte WAVE header and frames of zero.
void WriteSilence(const std::string& path, uint32_t frames) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // Two bytes for each mono frame: 96000 frames make 192000 bytes of data.
  const uint32_t data = frames * 2;
  // Both helpers write the value as it lies in memory, which gives the little-endian order WAVE
  // asks for on a little-endian host.
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
  std::fwrite("RIFF", 1, 4, file);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data, so 192036 for
  // 96000 frames.
  u32(36 + data);
  std::fwrite("WAVEfmt ", 1, 8, file);
  // The format chunk: 16 bytes long, format 1 (PCM), one channel, 48000 frames a second, 48000 * 2
  // = 96000 bytes a second, 2 bytes a frame, 16 bits a sample.
  u32(16);
  u16(1);
  u16(1);
  u32(48000);
  u32(96000);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, file);
  u32(data);
  const std::vector<uint8_t> zeros(data, 0);
  std::fwrite(zeros.data(), 1, zeros.size(), file);
  std::fclose(file);
}

// Gives each test its own folder, manager, clip and source. The clip and the object are raw
// pointers that TearDown destroys, so a test that destroys one itself has to null the pointer as
// well.
class AudioBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureRuntimeStarted();
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a pointer to a literal.
    char folder[] = "/tmp/orvex_audio_bindings_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_Folder = folder;
    gAudioClock = 0.0;
    // The clock, the capture path, the sample rate and the context slot are all in place before
    // AfterLoad, because the kit's system is expected to exist once that call returns.
    audiokit::SetOutputClock(&AudioClock);
    audiokit::SetCaptureOutput((m_Folder + "/capture.wav").c_str());
    m_Manager.Reset();
    m_Manager.m_SampleRate = 48000;
    SetManagerInContext(kManagerSlotAudioManager, &m_Manager);
    m_Manager.AfterLoad(0);
    ASSERT_NE(m_Manager.GetKitSystem(), nullptr);
    m_Clip = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
    // Two seconds of 16-bit mono silence at 48 kHz.
    const std::string tone = m_Folder + "/silence.wav";
    WriteSilence(tone, 96000);
    // The clip is not loaded from an asset. Its fields are filled by hand, and the resource covers
    // the whole file by path and byte size.
    m_Clip->m_Resource.m_Source = tone.c_str();
    m_Clip->m_Resource.m_Size = std::filesystem::file_size(tone);
    m_Clip->m_Frequency = 48000;
    m_Clip->m_Channels = 1;
    // The file holds 96000 / 48000 = 2 seconds, but the field says 1.5, so a test that reads 1.5
    // got it from this field and not from the data.
    m_Clip->m_Length = 1.5f;
    m_Object = CreateGameObject("speaker");
    m_Object->Activate();
    m_Source = static_cast<AudioSource*>(AddComponent(*m_Object, kClassIDAudioSource, nullptr, nullptr));
    // Playback now starts where a test asks for it and not by itself when a clip is set later.
    m_Source->SetPlayOnAwake(false);
  }
  void TearDown() override {
    // The object with the source goes first, then the clip it may still refer to, then the manager
    // both were used with. The null checks cover tests that destroyed one of them on the way.
    if (m_Object != nullptr) DestroyObjectImmediate(m_Object, true);
    if (m_Clip != nullptr) DestroySingleObject(m_Clip);
    m_Manager.ReleaseBeforeDestroy();
    SetManagerInContext(kManagerSlotAudioManager, nullptr);
    // These kit settings are not part of the manager and would outlive the fixture, so they are
    // taken back for the tests that follow.
    audiokit::SetCaptureOutput(nullptr);
    audiokit::SetOutputClock(nullptr);
    // The overload with an error code keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(m_Folder, ignored);
  }
  // Looks the wrapper up from m_Source at each call, so it is of no use after DeadSource() has
  // nulled that pointer. Tests of dead receivers keep the pointer DeadSource() returned.
  OrvexEngine_AudioSource_o* Source() {
    return reinterpret_cast<OrvexEngine_AudioSource_o*>(GetScriptingWrapperForObject(m_Source));
  }
  OrvexEngine_AudioClip_o* Clip() { return reinterpret_cast<OrvexEngine_AudioClip_o*>(GetScriptingWrapperForObject(m_Clip)); }
  // A source wrapper whose native object is gone.
  OrvexEngine_AudioSource_o* DeadSource() {
    // The wrapper has to be fetched while the source lives. Destroying the object takes its source
    // with it, and nulling both pointers keeps TearDown from destroying the object a second time.
    OrvexEngine_AudioSource_o* wrapper = Source();
    DestroyObjectImmediate(m_Object, true);
    m_Object = nullptr;
    m_Source = nullptr;
    return wrapper;
  }
  // The start of the main channel on the DSP clock, in output frames, or 0 when the source has no
  // channel instance. The kit returns the value in two halves: a start at frame 28800 comes back
  // as high 0 and low 28800.
  uint64_t ScheduledStart() {
    SoundChannelInstance* instance = m_Source->GetMainChannel().GetInstance();
    if (instance == nullptr) return 0;
    uint32_t high = 0, low = 0;
    instance->getDelay(audiokit::kDelayTypeDSPClockStart, &high, &low);
    // Widened before the shift, since shifting a 32-bit value by 32 bits is undefined.
    return (uint64_t{high} << 32) | low;
  }

  // Declared ahead of the manager, so scripting is up before the manager is constructed and goes
  // after the manager is destroyed.
  ScopedMonoManager m_Scripting;
  AudioManager m_Manager{kMemBaseObject, CreationMode::Register};
  std::string m_Folder;
  AudioClip* m_Clip = nullptr;
  GameObject* m_Object = nullptr;
  AudioSource* m_Source = nullptr;
};

TEST_F(AudioBindingTest, InfiniteAndNaNPitchesFromScriptsAreRefusedWithAWarning) {
  struct Case {
    const char* name;
    float pitch;
    const char* warning;
  };
  const Case cases[] = {
      {"+inf", std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
      {"-inf", -std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
      {"NaN", std::nanf(""), "Attempt to set pitch to NaN value from script ignored!"},
  };
  // A known value to fall back on: every refused pitch must leave this 1.5 in place.
  OrvexEngine_AudioSource_set_pitch(Source(), 1.5f, nullptr);
  for (const Case& c : cases) {
    // A fresh capture for each case, so the warning of the case before cannot satisfy this one.
    LogCapture log;
    OrvexEngine_AudioSource_set_pitch(Source(), c.pitch, nullptr);
    EXPECT_TRUE(log.Contains(c.warning)) << c.name;
    // A stored NaN would fail here too, because NaN compares unequal to everything.
    EXPECT_EQ(OrvexEngine_AudioSource_get_pitch(Source(), nullptr), 1.5f) << c.name;
  }
  // A dead receiver still gets the warning, and no exception.
  OrvexEngine_AudioSource_o* dead = DeadSource();
  LogCapture log;
  // The value is checked before the receiver. NaN ends the call with its warning, while the
  // ordinary 1.0 below gets as far as the dead source and raises.
  EXPECT_EQ(Raised([&] { OrvexEngine_AudioSource_set_pitch(dead, std::nanf(""), nullptr); }), "");
  EXPECT_TRUE(log.Contains("Attempt to set pitch to NaN value from script ignored!"));
  EXPECT_EQ(Raised([&] { OrvexEngine_AudioSource_set_pitch(dead, 1.0f, nullptr); }), "System.NullReferenceException");
}

// Play counts its delay in samples at 44100 a second whatever the output rate, PlayDelayed counts
// in seconds, and both end as frames of the 48 kHz output. So 44100 samples are one second, or
// 48000 frames, and 0.5 s is 24000 frames. A negative delay counts as none and does not warn.
TEST_F(AudioBindingTest, PlayCountsSamplesAt44100AndWarnsWhilePlayDelayedTakesSeconds) {
  OrvexEngine_AudioSource_set_clip(Source(), Clip(), nullptr);
  struct Case {
    const char* name;
    std::function<void()> play;
    bool warns;
    uint64_t delayFrames;  // after the clock of the update that takes the play; 0 for none
  };
  const char* kDeprecated = "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";
  const Case cases[] = {
      {"Play(0)", [&] { OrvexEngine_AudioSource_Play(Source(), 0, nullptr); }, false, 0},
      {"Play(44100)", [&] { OrvexEngine_AudioSource_Play(Source(), 44100, nullptr); }, true, 48000},
      {"PlayDelayed(-3)", [&] { OrvexEngine_AudioSource_PlayDelayed(Source(), -3.0f, nullptr); }, false, 0},
      {"PlayDelayed(0.5)", [&] { OrvexEngine_AudioSource_PlayDelayed(Source(), 0.5f, nullptr); }, false, 24000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the play of the case before, so the playing state and the scheduled start read below
    // belong to this case alone.
    OrvexEngine_AudioSource_Stop(Source(), nullptr);
    // Moves the output on, so each case plays at a later time than the last. The DSP clock is read
    // after the update because that is the base the expected start is counted from.
    gAudioClock += 0.1;
    m_Manager.Update();
    const uint64_t clock = m_Manager.GetDSPClock();
    LogCapture log;
    c.play();
    EXPECT_EQ(log.Contains(kDeprecated), c.warns);
    // A play counts as playing at once, even when its start lies ahead and no update has taken it
    // yet.
    EXPECT_TRUE(OrvexEngine_AudioSource_get_isPlaying(Source(), nullptr));
    m_Manager.Update();  // takes the play at the same clock: the output has not moved
    EXPECT_EQ(m_Source->HasScheduledStart(), c.delayFrames != 0);
    if (c.delayFrames != 0) {
      EXPECT_EQ(ScheduledStart(), clock + c.delayFrames);
    }
  }
}

TEST_F(AudioBindingTest, TheClipsWrapperGoesBothWaysAndNullClipsAreNoClip) {
  // A source without a clip answers with a null wrapper and does not raise.
  EXPECT_EQ(OrvexEngine_AudioSource_get_clip(Source(), nullptr), nullptr);
  OrvexEngine_AudioSource_set_clip(Source(), Clip(), nullptr);
  EXPECT_EQ(m_Source->GetClip(), m_Clip);
  // Pointer equality: a native clip keeps one managed wrapper, so scripts can compare clips by
  // reference.
  EXPECT_EQ(OrvexEngine_AudioSource_get_clip(Source(), nullptr), Clip());
  EXPECT_FLOAT_EQ(OrvexEngine_AudioClip_get_length(Clip(), nullptr), 1.5f);
  OrvexEngine_AudioSource_set_clip(Source(), nullptr, nullptr);
  EXPECT_EQ(m_Source->GetClip(), nullptr);
}

TEST_F(AudioBindingTest, SettersReachTheSource) {
  // Volume is held to at most 1, so 2.0 reads back as 1.0, while 0.25 further on lies in range and
  // is kept exactly.
  OrvexEngine_AudioSource_set_volume(Source(), 2.0f, nullptr);
  EXPECT_EQ(OrvexEngine_AudioSource_get_volume(Source(), nullptr), 1.0f);
  OrvexEngine_AudioSource_set_volume(Source(), 0.25f, nullptr);
  EXPECT_EQ(m_Source->GetVolume(), 0.25f);
  OrvexEngine_AudioSource_set_loop(Source(), true, nullptr);
  EXPECT_TRUE(m_Source->m_Loop);
  OrvexEngine_AudioSource_set_playOnAwake(Source(), true, nullptr);
  EXPECT_TRUE(m_Source->m_PlayOnAwake);
  // The blend is stored as a curve. Setting one number leaves a single key, and -0.5 is held at 0.
  OrvexEngine_AudioSource_set_spatialBlend(Source(), -0.5f, nullptr);
  ASSERT_EQ(m_Source->m_PanLevelCustomCurve.GetKeyCount(), 1);
  EXPECT_EQ(m_Source->m_PanLevelCustomCurve.GetKey(0).value, 0.0f);
  // A static property: the receiver is null and the value lands on the manager, not on a listener
  // object.
  OrvexEngine_AudioListener_set_volume(nullptr, 0.5f, nullptr);
  EXPECT_EQ(m_Manager.GetCurrentVolume(), 0.5f);
  // The source has no clip of its own in this test. A one-shot brings its clip along and is
  // counted separately, and Stop has to drop it as well.
  OrvexEngine_AudioSource_PlayOneShot(Source(), Clip(), 0.5f, nullptr);
  EXPECT_EQ(m_Source->GetOneShotCount(), 1);
  OrvexEngine_AudioSource_Stop(Source(), nullptr);
  EXPECT_EQ(m_Source->GetOneShotCount(), 0);
  EXPECT_FALSE(OrvexEngine_AudioSource_get_isPlaying(Source(), nullptr));
}

TEST_F(AudioBindingTest, DeadSourcesThrowButAOneShotOfNoClipDoesNothing) {
  // DeadSource() takes the source's object and leaves the clip alone, so the PlayOneShot row below
  // passes a live clip to a dead source.
  OrvexEngine_AudioClip_o* clip = Clip();
  OrvexEngine_AudioSource_o* dead = DeadSource();
  const std::pair<const char*, std::function<void()>> throwing[] = {
      {"get_volume", [&] { OrvexEngine_AudioSource_get_volume(dead, nullptr); }},
      {"set_volume", [&] { OrvexEngine_AudioSource_set_volume(dead, 0.5f, nullptr); }},
      {"get_pitch", [&] { OrvexEngine_AudioSource_get_pitch(dead, nullptr); }},
      {"get_clip", [&] { OrvexEngine_AudioSource_get_clip(dead, nullptr); }},
      {"set_clip", [&] { OrvexEngine_AudioSource_set_clip(dead, nullptr, nullptr); }},
      {"Play", [&] { OrvexEngine_AudioSource_Play(dead, 0, nullptr); }},
      {"Play with a delay", [&] { OrvexEngine_AudioSource_Play(dead, 44100, nullptr); }},
      {"PlayDelayed", [&] { OrvexEngine_AudioSource_PlayDelayed(dead, 1.0f, nullptr); }},
      {"Stop", [&] { OrvexEngine_AudioSource_Stop(dead, nullptr); }},
      {"get_isPlaying", [&] { OrvexEngine_AudioSource_get_isPlaying(dead, nullptr); }},
      {"PlayOneShot", [&] { OrvexEngine_AudioSource_PlayOneShot(dead, clip, 1.0f, nullptr); }},
      {"set_loop", [&] { OrvexEngine_AudioSource_set_loop(dead, true, nullptr); }},
      {"set_playOnAwake", [&] { OrvexEngine_AudioSource_set_playOnAwake(dead, true, nullptr); }},
      {"set_spatialBlend", [&] { OrvexEngine_AudioSource_set_spatialBlend(dead, 1.0f, nullptr); }},
      {"null source", [&] { OrvexEngine_AudioSource_get_volume(nullptr, nullptr); }},
  };
  // The wrapper of a destroyed source and a plain null receiver raise the same exception, so one
  // expectation serves every row.
  for (const auto& [name, call] : throwing) EXPECT_EQ(Raised(call), "System.NullReferenceException") << name;
  // The clip is looked at before the source: without one the call ends quietly and the dead source
  // goes unnoticed.
  EXPECT_EQ(Raised([&] { OrvexEngine_AudioSource_PlayOneShot(dead, nullptr, 1.0f, nullptr); }), "");
  // Now the clip dies too. Its wrapper is still a non-null object, yet PlayOneShot takes it for no
  // clip, while a call on the clip itself raises.
  DestroySingleObject(m_Clip);
  m_Clip = nullptr;
  EXPECT_EQ(Raised([&] { OrvexEngine_AudioSource_PlayOneShot(dead, clip, 1.0f, nullptr); }), "");
  EXPECT_EQ(Raised([&] { OrvexEngine_AudioClip_get_length(clip, nullptr); }), "System.NullReferenceException");
}

TEST_F(AudioBindingTest, TheAudioScriptingClassesFindTheConfigurationNotice) {
  const AudioScriptingClasses& classes = GetAudioScriptingClasses();
  // A lookup that misses leaves null, so these entries show that the members were found in the
  // loaded assemblies.
  EXPECT_NE(classes.invokeOnAudioConfigurationChanged, nullptr);
  EXPECT_NE(classes.invokePCMReaderCallback, nullptr);
  EXPECT_NE(classes.invokePCMSetPositionCallback, nullptr);
  // The test assemblies declare no web-cam device: looked up silently.
  EXPECT_EQ(classes.webCamDevice, nullptr);
}

TEST_F(AudioBindingTest, TheShortFormsPlayAtOnceAndAtFullVolume) {
  OrvexEngine_AudioSource_set_clip(Source(), Clip(), nullptr);
  LogCapture log;
  // Must behave as Play with a delay of 0: playing at once, nothing scheduled after the update,
  // and no notice about the deprecated argument.
  OrvexEngine_AudioSource_Play_Now(Source(), nullptr);
  EXPECT_TRUE(OrvexEngine_AudioSource_get_isPlaying(Source(), nullptr));
  m_Manager.Update();
  EXPECT_FALSE(m_Source->HasScheduledStart());
  EXPECT_FALSE(log.Contains("deprecated"));
  OrvexEngine_AudioSource_PlayOneShot_FullVolume(Source(), Clip(), nullptr);
  EXPECT_EQ(m_Source->GetOneShotCount(), 1);
}

// The clip at a point: an object of its own there, a fully spatial source playing the clip at the volume,
// freed after the clip's length in scaled time (a hundredth of it when the clock is nearly stopped).
GameObject* FindGameObject(const char* name) {
  // Searches the way a script does. No match comes out as null, so callers check the result before
  // using it.
  auto* wrapper = OrvexEngine_GameObject_Find(nullptr, travik_string_new(name), nullptr);
  return ScriptingObjectToNativeOrNull<GameObject>(reinterpret_cast<ScriptingObjectPtr>(wrapper));
}
// Resolves the instance ID anew each time, so a destroyed object reads as null where a kept
// pointer would dangle.
Object* Alive(int32_t id) { return PPtr<Object>(id).Get(); }

// The life is the clip's 1.5 s times the time scale, with the scale held to at least 0.01: a scale
// of 2 gives 3.0 s, while 0.005 and 0 both give 0.015 s. Each case checks the object just before
// and just after that moment.
TEST_F(AudioBindingTest, AClipPlayedAtAPointIsFreedAfterItsScaledLength) {
  TimeManager time(kMemBaseObject, CreationMode::Register);
  SetManagerInContext(kManagerSlotTimeManager, &time);
  auto* delayed = static_cast<DelayedCallManager*>(
      ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
  // Kept so the slot can be handed back at the end, when the manager made for this test is
  // destroyed.
  Object* previousDelayed = ManagerPtrByIndex(kManagerSlotDelayedCallManager);
  SetManagerInContext(kManagerSlotDelayedCallManager, delayed);
  // A copy and not a reference, because runFrameAt writes to the shared clock.
  const FrameClock savedClock = GetFrameClock();
  // Plays one frame at the given time: both clocks are set alike, the frame count moves on, and
  // the delayed calls that are due then run.
  auto runFrameAt = [&](double seconds) {
    GetFrameClock().frameTime = seconds;
    GetFrameClock().fixedStepTime = seconds;
    GetFrameClock().frameCount++;
    delayed->Update(kDelayedCallFrame);
  };
  struct Case {
    float timeScale;
    double life;  // seconds of the clip's 1.5
  };
  for (const Case& c : {Case{0.0f, 0.015}, Case{2.0f, 3.0}, Case{0.005f, 0.015}, Case{1.0f, 1.5}}) {
    SCOPED_TRACE(c.timeScale);
    time.SetTimeScale(c.timeScale);
    ASSERT_EQ(OrvexEngine_Time_get_timeScale(nullptr, nullptr), c.timeScale);
    // Every case starts again from 100, although the one before it ended later, so the due time is
    // 100 plus the life.
    runFrameAt(100.0);
    OrvexEngine_AudioSource_PlayClipAtPoint(nullptr, Clip(), {1.0f, 2.0f, 3.0f}, 0.5f, nullptr);
    // The object is found by the name it is given. The lookup is unambiguous because the previous
    // case ended with its object freed.
    GameObject* object = FindGameObject("One shot audio");
    ASSERT_NE(object, nullptr);
    // Noted while the object lives, since the pointer may not be followed after it is freed.
    const int32_t id = object->GetInstanceID();
    EXPECT_EQ(object->GetTransform()->GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    AudioSource* source = object->QueryComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetClip(), m_Clip);
    EXPECT_EQ(source->GetVolume(), 0.5f);
    ASSERT_EQ(source->m_PanLevelCustomCurve.GetKeyCount(), 1);
    EXPECT_EQ(source->m_PanLevelCustomCurve.GetKey(0).value, 1.0f);
    EXPECT_TRUE(source->IsPlaying());
    // For a life of 3.0 s the two checks fall at 102.97 and 103.03.
    runFrameAt(100.0 + c.life * 0.99);
    EXPECT_EQ(Alive(id), object) << "freed early";
    runFrameAt(100.0 + c.life * 1.01);
    EXPECT_EQ(Alive(id), nullptr) << "not freed";
  }
  // The short form plays at full volume.
  OrvexEngine_AudioSource_PlayClipAtPoint_FullVolume(nullptr, Clip(), {0.0f, 0.0f, 0.0f}, nullptr);
  GameObject* full = FindGameObject("One shot audio");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->QueryComponent<AudioSource>()->GetVolume(), 1.0f);
  // Destroyed by hand, with no frame run to free it, so that the next search by name finds the
  // next object.
  DestroyObjectImmediate(full, true);
  // No clip: the object is made and its source told to play, then reading the length raises; nothing frees it.
  EXPECT_EQ(Raised([] { OrvexEngine_AudioSource_PlayClipAtPoint(nullptr, nullptr, {0.0f, 0.0f, 0.0f}, 1.0f, nullptr); }),
            "System.NullReferenceException");
  GameObject* kept = FindGameObject("One shot audio");
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept->QueryComponent<AudioSource>(), nullptr);
  const int32_t keptId = kept->GetInstanceID();
  // Far beyond the 1.5 s life of the clip. The exception came before a destruction was queued, so
  // the object is still there and the test has to destroy it.
  runFrameAt(1.0e6);
  EXPECT_EQ(Alive(keptId), kept);
  DestroyObjectImmediate(kept, true);

  // The slots are changed back before their managers go: the delayed-call manager is destroyed
  // right after, and the time manager is a local that ends with this scope.
  GetFrameClock() = savedClock;
  SetManagerInContext(kManagerSlotDelayedCallManager, previousDelayed);
  DestroySingleObject(delayed);
  SetManagerInContext(kManagerSlotTimeManager, nullptr);
}

// The engine-called callbacks: every subscriber in subscription order, and nothing without one.
std::vector<std::string> gHeard;
// These six serve as compiled method bodies for the delegates. Each writes its letter and its
// argument, so an array of four floats reaching ReaderA is noted as "A4".
void ReaderA(TravikObject*, TravikArray* data, const MethodInfo*) { gHeard.push_back("A" + std::to_string(data->length)); }
void ReaderB(TravikObject*, TravikArray* data, const MethodInfo*) { gHeard.push_back("B" + std::to_string(data->length)); }
void PositionA(TravikObject*, int32_t position, const MethodInfo*) { gHeard.push_back("A" + std::to_string(position)); }
void PositionB(TravikObject*, int32_t position, const MethodInfo*) { gHeard.push_back("B" + std::to_string(position)); }
void ChangedA(TravikObject*, bool changed, const MethodInfo*) { gHeard.push_back(changed ? "A changed" : "A same"); }
void ChangedB(TravikObject*, bool changed, const MethodInfo*) { gHeard.push_back(changed ? "B changed" : "B same"); }

TEST_F(AudioBindingTest, TheEngineCalledCallbacksRunTheirChainsInOrder) {
  // Takes the delegate class from the field's declared type, so an object made from it is of the
  // type the field expects.
  auto classOfField = [](TravikClass* owner, const char* field) {
    return ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(owner, field)));
  };
  TravikClass* clipClass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(Clip()));
  TravikClass* settingsClass = Class("OrvexEngine", "AudioSettings");
  // Initialized first, because the static fields of this class are written directly further on.
  travik::vm::Class::Init(settingsClass);
  // One slot for each of the three chains, in fixed memory of the collector, so that they stay
  // referenced until the test frees it.
  void** roots = static_cast<void**>(travik::gc::GarbageCollector::AllocateFixed(3 * sizeof(void*), nullptr));
  auto chain = [&](TravikClass* delegateClass, void* first, void* second, int slot) {
    // Builds a delegate without running its constructor. The body's address is filled in and no
    // target, which is enough because the bodies above ignore their first argument.
    auto make = [&](void* body) {
      auto* entry = reinterpret_cast<System_Delegate_o*>(travik::vm::Object::New(delegateClass));
      reinterpret_cast<System_MulticastDelegate_o*>(entry)->methodPointer = body;
      return entry;
    };
    // Combine is a static method, hence the null receiver. It puts second behind first, and that
    // order is what the test checks.
    System_Delegate_o* combined = System_Delegate_Combine(nullptr, make(first), make(second), nullptr);
    roots[slot] = combined;
    return combined;
  };
  OrvexEngine_AudioClip_o* clip = Clip();
  TravikArray* samples = travik_array_new(Class("System", "Single"), 4);
  gHeard.clear();
  // Nothing is subscribed yet, so each of the three calls has to return without running a null
  // delegate.
  OrvexEngine_AudioClip_InvokePCMReaderCallback_Internal(clip, samples, nullptr);
  OrvexEngine_AudioClip_InvokePCMSetPositionCallback_Internal(clip, 7, nullptr);
  OrvexEngine_AudioSettings_InvokeOnAudioConfigurationChanged(nullptr, true, nullptr);
  EXPECT_TRUE(gHeard.empty());

  clip->m_PCMReaderCallback = reinterpret_cast<OrvexEngine_AudioClip_PCMReaderCallback_o*>(chain(
      classOfField(clipClass, "m_PCMReaderCallback"), reinterpret_cast<void*>(&ReaderA), reinterpret_cast<void*>(&ReaderB), 0));
  clip->m_PCMSetPositionCallback = reinterpret_cast<OrvexEngine_AudioClip_PCMSetPositionCallback_o*>(
      chain(classOfField(clipClass, "m_PCMSetPositionCallback"), reinterpret_cast<void*>(&PositionA),
            reinterpret_cast<void*>(&PositionB), 1));
  // The event is static, so its chain lives in the class's static storage and not in an object.
  auto* statics = static_cast<OrvexEngine_AudioSettings_StaticFields*>(settingsClass->staticFields);
  statics->OnAudioConfigurationChanged = reinterpret_cast<OrvexEngine_AudioSettings_AudioConfigurationChangeHandler_o*>(
      chain(classOfField(settingsClass, "OnAudioConfigurationChanged"), reinterpret_cast<void*>(&ChangedA),
            reinterpret_cast<void*>(&ChangedB), 2));
  OrvexEngine_AudioClip_InvokePCMReaderCallback_Internal(clip, samples, nullptr);
  OrvexEngine_AudioClip_InvokePCMSetPositionCallback_Internal(clip, 7, nullptr);
  OrvexEngine_AudioSettings_InvokeOnAudioConfigurationChanged(nullptr, true, nullptr);
  OrvexEngine_AudioSettings_InvokeOnAudioConfigurationChanged(nullptr, false, nullptr);
  // A comes before B in every call, the array length 4 and the position 7 arrive unchanged, and
  // the flag is passed on both as true and as false.
  EXPECT_EQ(gHeard, (std::vector<std::string>{"A4", "B4", "A7", "B7", "A changed", "B changed", "A same", "B same"}));
  // Detached before the fixed slots are freed. The static event would otherwise keep this test's
  // chain for whichever test comes next.
  clip->m_PCMReaderCallback = nullptr;
  clip->m_PCMSetPositionCallback = nullptr;
  statics->OnAudioConfigurationChanged = nullptr;
  travik::gc::GarbageCollector::FreeFixed(roots);
}

}  // namespace
}  // namespace audio_binding_test
