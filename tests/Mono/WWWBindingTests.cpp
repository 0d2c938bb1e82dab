// The web request's natives through the wrappers the engine assembly declares for them, the way compiled
// scripts call them, over a stand-in request the factory seam makes: the script's header pairs, the body,
// bytes and size before and after the end, the cached download's refusal, disposal and the immediate
// GetURL, and the clip getters' refusals. Then over the platform's own request against the tests' web
// server (Python's http.server): the text in the charset the response names, the parsed response headers,
// the script's header pairs as the server received them, the bundle of a plain and of a cached download,
// and WAV and MPEG downloads played through the clip getters into the audio kit's capture, read back with
// Python's wave module and numpy.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Modules/FakeAudio.h"
#include "OrvexEngine.h"
#include "Files/AssetBundles/BundleTestSupport.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromWWW.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"
#include "Runtime/Files/Web/WWW.h"
#include "Runtime/Files/Web/WWWCached.h"
#include "AudioKit/AudioKitTestSupport.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/SoundManager.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Jobs/BackgroundWorkers.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Web/WebServer.h"
#include "mscorlib.h"

namespace www_binding_test {
namespace {

using namespace bridge_test;
using HeaderMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

// What the factory made last and the state the next request starts in.
struct Stand {
  // MakeStandIn fills url, body, length and sent with what the wrapper handed over; a test writes
  // the other inputs to steer what the request answers.
  std::string url;
  std::string body;
  // Stays -1 when the script gave no body, which keeps "no body" apart from a body of zero bytes.
  int32_t length = 0;
  WWWHeaders sent;
  // Drives IsDataReady, IsDownloadingDone and GetProgress together, so one assignment ends the
  // transfer.
  bool done = false;
  std::string data;
  // Null means no error, and the script then reads a null string rather than an empty one.
  const char* error = nullptr;
  // The value 2 makes the request pass for a cached download, the type the platform's own cached
  // request reports in WWWCachedScenarioTest.
  int type = 0;
  std::string headers = "CONTENT-TYPE: text/plain\r\n";
  // Both counters run over every request made since SetUp, so a test with two requests compares
  // running totals, not counts per request.
  int cancels = 0;
  int destroyed = 0;
};
// Shared by the factory and all live StandInWWW objects. A test may change it after a request was
// made and the next getter call sees the new value.
Stand gStand;

// Holds no state of its own: the getters that vary read gStand when called. Two requests alive at
// once would therefore answer alike.
class StandInWWW : public WWW {
 public:
  StandInWWW() : WWW(false, Hash128{}, 0) {}
  ~StandInWWW() override { ++gStand.destroyed; }
  const uint8_t* GetData() override { return reinterpret_cast<const uint8_t*>(gStand.data.data()); }
  // Partial and finished data are the same bytes here, so whether a script sees nothing, a part or
  // the whole is decided by the code under test from done and error.
  const uint8_t* GetPartialData() override { return GetData(); }
  size_t GetSize() override { return gStand.data.size(); }
  size_t GetPartialSize() override { return gStand.data.size(); }
  double GetETA() override { return 0.0; }
  void LockPartialData() override {}
  void UnlockPartialData() override {}
  void Cancel() override { ++gStand.cancels; }
  // 0.25, 0.5 and 1.0 are exact in a float, which lets the tests compare with EXPECT_EQ.
  float GetProgress() override { return gStand.done ? 1.0f : 0.25f; }
  float GetUploadProgress() override { return 0.5f; }
  const char* GetError() override { return gStand.error; }
  // The pointer reaches into gStand.url and holds only until the next MakeStandIn call or reset
  // assigns that string.
  const char* GetUrl() override { return gStand.url.c_str(); }
  std::string GetResponseHeaders() override { return gStand.headers; }
  bool IsDataReady() override { return gStand.done; }
  // Returns without setting done, so a caller that blocks goes on with a request that is still
  // unfinished. GetURLAnswersAtOnce depends on this.
  void BlockUntilDone() override {}
  int GetType() override { return gStand.type; }
  bool IsDownloadingDone() override { return gStand.done; }
};

// Matches the factory signature SetWWWFactory takes. The last three arguments are ignored, and the
// caller owns the returned object, whose destruction gStand counts.
WWW* MakeStandIn(const char* url, const void* body, int32_t length, const WWWHeaders& headers, bool, const Hash128&,
                 uint32_t) {
  gStand.url = url;
  gStand.length = length;
  // Both checks are needed: std::string must not be built from a null pointer, and a length of -1
  // would turn into a huge size.
  gStand.body = body != nullptr && length > 0 ? std::string(static_cast<const char*>(body), length) : std::string();
  gStand.sent = headers;
  return new StandInWWW;
}

// The managed exception as "Namespace.Name: message", empty when none was raised.
std::string Raised(const std::function<void()>& call) {
  // Managed exceptions cross the wrappers as a C++ TravikExceptionWrapper. Only that type is
  // caught, so another C++ exception still fails the test.
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    // The class is taken from the exception object itself, giving for example
    // "System.NullReferenceException: WWW class has already been disposed."
    ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception));
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass) + ": " +
           MessageOf(wrapper.exception);
  }
  return "";
}

TravikString* Text(const char* text) { return reinterpret_cast<TravikString*>(ScriptingStringNew(text)); }

std::string Utf8(TravikString* text) {
  // "<null>" keeps a null string apart from an empty one in the comparisons. Going through c_str()
  // cuts the text at the first zero byte.
  return text != nullptr ? ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(text)).c_str() : "<null>";
}

std::string BytesOf(TravikArray* array) {
  if (array == nullptr) return "<null>";
  ScriptingArrayPtr raw = array;
  const uint32_t n = ScriptingArrayGetLength(raw);
  // An empty array has no element 0 to take the address of, so it is answered first. The 1 is the
  // element size in bytes.
  return n == 0 ? "" : std::string(static_cast<const char*>(ScriptingArrayElementAddress(raw, 0, 1)), n);
}

TravikArray* Strings(const std::vector<const char*>& items) {
  // The elements are references, hence the pointer size. An empty vector gives an array of length
  // 0, not null.
  ScriptingArrayPtr array = ScriptingArrayNew(Class("System", "String"), sizeof(void*), static_cast<int>(items.size()));
  for (size_t i = 0; i < items.size(); ++i)
    ScriptingArrayStoreString(array, static_cast<int>(i), ScriptingStringNew(items[i]));
  return reinterpret_cast<TravikArray*>(array);
}

TravikArray* Bytes(const std::string& bytes) {
  ScriptingArrayPtr array = ScriptingArrayNew(Class("System", "Byte"), 1, static_cast<int>(bytes.size()));
  // Skipped for an empty body, as the array then has no element 0 to point at.
  if (!bytes.empty()) std::memcpy(ScriptingArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
  return reinterpret_cast<TravikArray*>(array);
}

// Runs the wrappers against StandInWWW by swapping the request factory for the length of one test,
// so nothing here touches the network.
class WWWBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureRuntimeStarted();
    // Clears the previous test's counters and answers; the checks on cancels and destroyed count
    // from zero.
    gStand = Stand{};
    m_Previous = SetWWWFactory(&MakeStandIn);
  }
  // The scenario fixtures below set no factory and need the platform's own request, so the earlier
  // one has to be put back.
  void TearDown() override { SetWWWFactory(m_Previous); }

  OrvexEngine_WWW_o* NewRequest() {
    // Allocates the managed object only. Each test must then call a constructor wrapper or
    // InitWWW, which makes the native request behind it.
    return reinterpret_cast<OrvexEngine_WWW_o*>(ScriptingObjectNew(Class("OrvexEngine", "WWW")));
  }

  WWWFactory m_Previous = nullptr;
};

TEST_F(WWWBindingTest, HeaderPairsLaterDuplicateWinsAndOddLastIgnored) {
  struct Case {
    const char* name;
    std::vector<const char*> pairs;
    // Needed beside pairs because an empty vector would become an empty array, which is a
    // different input from null.
    bool nullArray;
    WWWHeaders expected;
  };
  // Names and values alternate. {X-A, 1, X-A, 2} leaves X-A=2; {X-A, 1, X-B} leaves only X-A=1,
  // since X-B has no value; a lone name leaves nothing.
  const Case cases[] = {
      {"duplicate", {"X-A", "1", "X-A", "2"}, false, {{"X-A", "2"}}},
      {"odd last", {"X-A", "1", "X-B"}, false, {{"X-A", "1"}}},
      {"one element", {"X-A"}, false, {}},
      {"null array", {}, true, {}},
  };
  for (const Case& c : cases) {
    OrvexEngine_WWW_o* www = NewRequest();
    OrvexEngine_WWW_InitWWW(www, Text("http://127.0.0.1/x"), nullptr, c.nullArray ? nullptr : Strings(c.pairs), nullptr);
    WWWHeaders expected = c.expected;
    // The engine adds this header itself for an http address, even when the script passed no
    // pairs, so each case expects it on top of its own.
    expected["X-Orvex-Version"] = "5.3.5z7";
    EXPECT_EQ(gStand.sent, expected) << c.name;
    EXPECT_EQ(gStand.length, -1) << c.name;
    OrvexEngine_WWW_Dispose(www, nullptr);
  }
}

TEST_F(WWWBindingTest, BodyReachesTheRequest) {
  OrvexEngine_WWW_o* www = NewRequest();
  OrvexEngine_WWW_InitWWW(www, Text("file:///tmp/none"), Bytes("a=1"), nullptr, nullptr);
  EXPECT_EQ(gStand.body, "a=1");
  EXPECT_EQ(gStand.length, 3);
  // A file address gets no version header, unlike the http address in the test above, though its
  // body is still passed on.
  EXPECT_EQ(gStand.sent.count("X-Orvex-Version"), 0u);
  OrvexEngine_WWW_Dispose(www, nullptr);
}

TEST_F(WWWBindingTest, BytesAndSizeBeforeAndAfterTheEnd) {
  OrvexEngine_WWW_o* www = NewRequest();
  OrvexEngine_WWW_ctor(www, Text("http://127.0.0.1/data"), nullptr);
  // Seven bytes have arrived but the transfer has not ended: bytes is empty and size is 0, while
  // bytesDownloaded already says 7.
  gStand.data = "partial";
  EXPECT_EQ(BytesOf(OrvexEngine_WWW_get_bytes(www, nullptr)), "");
  EXPECT_EQ(OrvexEngine_WWW_get_size(www, nullptr), 0);
  EXPECT_EQ(OrvexEngine_WWW_get_bytesDownloaded(www, nullptr), 7);
  EXPECT_FALSE(OrvexEngine_WWW_get_isDone(www, nullptr));
  EXPECT_EQ(OrvexEngine_WWW_get_progress(www, nullptr), 0.25f);
  EXPECT_EQ(OrvexEngine_WWW_get_uploadProgress(www, nullptr), 0.5f);
  EXPECT_EQ(Utf8(OrvexEngine_WWW_get_error(www, nullptr)), "<null>");
  // An error makes what arrived readable though the transfer has not ended.
  gStand.error = "failed";
  EXPECT_EQ(BytesOf(OrvexEngine_WWW_get_bytes(www, nullptr)), "partial");
  EXPECT_EQ(Utf8(OrvexEngine_WWW_get_error(www, nullptr)), "failed");
  gStand.error = nullptr;
  gStand.done = true;
  // Ten bytes, the size expected below now that done is set.
  gStand.data = "whole body";
  EXPECT_EQ(BytesOf(OrvexEngine_WWW_get_bytes(www, nullptr)), "whole body");
  EXPECT_EQ(OrvexEngine_WWW_get_size(www, nullptr), 10);
  EXPECT_TRUE(OrvexEngine_WWW_get_isDone(www, nullptr));
  EXPECT_EQ(Utf8(OrvexEngine_WWW_get_url(www, nullptr)), "http://127.0.0.1/data");
  // The raw string comes back exactly as the request gave it, line ending included; parsing
  // belongs to get_responseHeaders.
  EXPECT_EQ(Utf8(OrvexEngine_WWW_get_responseHeadersString(www, nullptr)), "CONTENT-TYPE: text/plain\r\n");
  // A finished download of no bytes still gives an empty array. BytesOf would show "<null>" if the
  // getter returned null instead.
  gStand.data.clear();
  EXPECT_EQ(BytesOf(OrvexEngine_WWW_get_bytes(www, nullptr)), "");
  OrvexEngine_WWW_Dispose(www, nullptr);
}

TEST_F(WWWBindingTest, CachedDownloadRefusesItsBytes) {
  OrvexEngine_WWW_o* www = NewRequest();
  OrvexEngine_WWW_ctor(www, Text("http://127.0.0.1/bundle"), nullptr);
  // May be set after the constructor ran, since GetType reads gStand on each call.
  gStand.type = 2;
  gStand.done = true;
  gStand.data = "bundle";
  LogCapture log;
  // The refusal is a null array and a log line, not an exception, even though the data are there
  // and done is set.
  EXPECT_EQ(BytesOf(OrvexEngine_WWW_get_bytes(www, nullptr)), "<null>");
  EXPECT_TRUE(log.Contains("WWWCached data can only be accessed using the assetBundle property!")) << log.All();
  // Refused before the texture is looked at: a null one raises nothing.
  LogCapture again;
  EXPECT_EQ(Raised([&] { OrvexEngine_WWW_LoadImageIntoTexture(www, nullptr, nullptr); }), "");
  EXPECT_TRUE(again.Contains("WWWCached data can only be accessed using the assetBundle property!")) << again.All();
  OrvexEngine_WWW_Dispose(www, nullptr);
}

// Every short form reaches the audio module with its own stream, compressed and type arguments.
class AudioRecorder : public FakeAudio {
 public:
  // What the module was asked for. The wrappers' 3D flag has no field because
  // CreateAudioClipFromSource does not receive one.
  struct Call {
    bool stream, compressed;
    int32_t type;
    bool operator==(const Call&) const = default;
  };
  AudioClip* CreateAudioClipFromSource(WWW&, bool stream, bool compressed, int32_t type) override {
    // Records and returns no clip, so the getters' results say nothing in the table below; only
    // the recorded arguments count.
    calls.push_back({stream, compressed, type});
    return nullptr;
  }
  std::vector<Call> calls;
};

TEST_F(WWWBindingTest, ClipGettersPassTheirFormsAndACachedDownloadOrNoAudioGetsNone) {
  OrvexEngine_WWW_o* www = NewRequest();
  OrvexEngine_WWW_ctor(www, Text("http://127.0.0.1/tone.wav"), nullptr);
  // No audio module: null, and nothing else is asked, not even whether the request is still there.
  ASSERT_EQ(GetIAudio(), nullptr);
  EXPECT_EQ(OrvexEngine_WWW_get_audioClip(www, nullptr), nullptr);
  AudioRecorder audio;
  // The slot now points at a local object. Only EXPECT checks stand between here and the reset at
  // the end, as an ASSERT would return early and leave the pointer behind.
  SetIAudio(&audio);
  struct Case {
    const char* form;
    std::function<void()> call;
    AudioRecorder::Call expected;
  };
  // The 3D flag is true in some rows and false in others and never shows in the expected call,
  // while the types 13 and 20 must pass through unchanged.
  const Case cases[] = {
      {"audioClip", [&] { OrvexEngine_WWW_get_audioClip(www, nullptr); }, {false, false, 0}},
      {"(3D)", [&] { OrvexEngine_WWW_GetAudioClip_ThreeD(www, false, nullptr); }, {false, false, 0}},
      {"(3D, stream)", [&] { OrvexEngine_WWW_GetAudioClip_Stream(www, true, true, nullptr); }, {true, false, 0}},
      {"(3D, stream, type)", [&] { OrvexEngine_WWW_GetAudioClip_Typed(www, false, true, 13, nullptr); }, {true, false, 13}},
      {"compressed", [&] { OrvexEngine_WWW_GetAudioClipCompressed_Default(www, nullptr); }, {false, true, 0}},
      {"compressed (3D)", [&] { OrvexEngine_WWW_GetAudioClipCompressed_ThreeD(www, false, nullptr); }, {false, true, 0}},
      {"compressed (3D, type)", [&] { OrvexEngine_WWW_GetAudioClipCompressed_Typed(www, true, 20, nullptr); },
       {false, true, 20}},
  };
  for (const Case& c : cases) {
    audio.calls.clear();
    c.call();
    // Comparing with a vector of one element checks the arguments and also that the module was
    // called exactly once.
    EXPECT_EQ(audio.calls, std::vector<AudioRecorder::Call>{c.expected}) << c.form;
  }
  audio.calls.clear();
  gStand.type = 2;
  LogCapture log;
  EXPECT_EQ(OrvexEngine_WWW_get_audioClip(www, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("WWWCached data can only be accessed using the assetBundle property!")) << log.All();
  // The cached download is refused before the module is reached, so nothing was recorded.
  EXPECT_TRUE(audio.calls.empty());
  OrvexEngine_WWW_Dispose(www, nullptr);
  // With a module present the disposed request is noticed and raises, whereas without one the
  // getter returned null before looking.
  EXPECT_EQ(Raised([&] { OrvexEngine_WWW_get_audioClip(www, nullptr); }),
            "System.NullReferenceException: WWW class has already been disposed.");
  // Must come before audio goes out of scope, and it also gives the next test the empty slot it
  // asserts.
  SetIAudio(nullptr);
}

TEST_F(WWWBindingTest, NoBundleBeforeTheDataAreThere) {
  OrvexEngine_WWW_o* www = NewRequest();
  OrvexEngine_WWW_ctor(www, Text("http://127.0.0.1/bundle"), nullptr);
  EXPECT_EQ(OrvexEngine_WWW_get_assetBundle(www, nullptr), nullptr);
  // Finished data that are no archive also give null, with no exception for the script.
  gStand.done = true;
  gStand.data = "not an archive";
  EXPECT_EQ(OrvexEngine_WWW_get_assetBundle(www, nullptr), nullptr);
  OrvexEngine_WWW_Dispose(www, nullptr);
}

TEST_F(WWWBindingTest, ThreadPriorityReachesTheRequest) {
  OrvexEngine_WWW_o* www = NewRequest();
  OrvexEngine_WWW_ctor(www, Text("http://127.0.0.1/x"), nullptr);
  // A new request starts at 2. StandInWWW overrides nothing for the priority, so the values read
  // back do not come from gStand.
  EXPECT_EQ(OrvexEngine_WWW_get_threadPriority(www, nullptr), 2);
  OrvexEngine_WWW_set_threadPriority(www, 4, nullptr);
  EXPECT_EQ(OrvexEngine_WWW_get_threadPriority(www, nullptr), 4);
  OrvexEngine_WWW_Dispose(www, nullptr);
  EXPECT_EQ(Raised([&] { OrvexEngine_WWW_set_threadPriority(www, 1, nullptr); }),
            "System.NullReferenceException: WWW class has already been disposed.");
}

TEST_F(WWWBindingTest, DisposedRequestRaisesAndSecondDisposeDoesNothing) {
  OrvexEngine_WWW_o* www = NewRequest();
  OrvexEngine_WWW_ctor(www, Text("http://127.0.0.1/x"), nullptr);
  OrvexEngine_WWW_Dispose(www, nullptr);
  // Dispose cancels the transfer and then lets go of the native request, once each.
  EXPECT_EQ(gStand.cancels, 1);
  EXPECT_EQ(gStand.destroyed, 1);
  // The second call neither raises nor destroys anything again, unlike the getters below, which
  // raise on a disposed request.
  EXPECT_EQ(Raised([&] { OrvexEngine_WWW_Dispose(www, nullptr); }), "");
  EXPECT_EQ(gStand.destroyed, 1);
  const std::function<void()> calls[] = {
      [&] { OrvexEngine_WWW_get_bytes(www, nullptr); },    [&] { OrvexEngine_WWW_get_size(www, nullptr); },
      [&] { OrvexEngine_WWW_get_error(www, nullptr); },    [&] { OrvexEngine_WWW_get_isDone(www, nullptr); },
      [&] { OrvexEngine_WWW_get_progress(www, nullptr); }, [&] { OrvexEngine_WWW_get_url(www, nullptr); },
      [&] { OrvexEngine_WWW_get_responseHeadersString(www, nullptr); },
      [&] { OrvexEngine_WWW_get_assetBundle(www, nullptr); },
  };
  for (const auto& call : calls)
    EXPECT_EQ(Raised(call), "System.NullReferenceException: WWW class has already been disposed.");
  // The finalizer lets a transfer end without cancelling it.
  OrvexEngine_WWW_o* other = NewRequest();
  OrvexEngine_WWW_ctor(other, Text("http://127.0.0.1/y"), nullptr);
  // The false argument skips the cancel: cancels stays at 1 from the first request, while
  // destroyed rises to 2.
  OrvexEngine_WWW_DestroyWWW(other, false, nullptr);
  EXPECT_EQ(gStand.cancels, 1);
  EXPECT_EQ(gStand.destroyed, 2);
}

// The HResult the engine's exception carries, 0 when none was raised.
int32_t RaisedResult(const std::function<void()>& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    // Reads the field straight from the managed exception's layout, as the message text does not
    // carry it.
    return reinterpret_cast<System_Exception_o*>(wrapper.exception)->hresult;
  }
  return 0;
}

TEST_F(WWWBindingTest, TextAndHeadersOnlyOnceDone) {
  OrvexEngine_WWW_o* www = NewRequest();
  OrvexEngine_WWW_ctor_PostData(www, Text("http://127.0.0.1/text"), Bytes("q"), nullptr);
  EXPECT_EQ(gStand.body, "q");
  // These two raise before the end, where bytes and size quietly answer with nothing.
  const std::function<void()> early[] = {[&] { OrvexEngine_WWW_get_text(www, nullptr); },
                                         [&] { OrvexEngine_WWW_get_responseHeaders(www, nullptr); }};
  for (const auto& call : early) {
    EXPECT_EQ(Raised(call), "OrvexEngine.OrvexException: The web request has not finished yet.");
    // This runs the call a second time, so raising must leave the request as it was. The cast is
    // there because the constant does not fit a signed 32-bit integer while hresult is signed.
    EXPECT_EQ(RaisedResult(call), static_cast<int32_t>(0x80004003u));
  }
  gStand.done = true;
  struct Case {
    const char* headers;
    std::string bytes;
    const char* text;
  };
  // Without a charset, or without headers at all, the bytes are read as UTF-8. Under us-ascii the
  // two bytes c3 a9 are each outside the range, so one letter becomes two question marks.
  const Case cases[] = {
      {"Status: HTTP/1.1 200 OK\nContent-Type: text/plain\n", "h\xc3\xa9", "h\xc3\xa9"},
      {"Content-Type: text/plain; charset=\"us-ascii\"\n", "h\xc3\xa9", "h??"},
      {"", "caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    // One request serves all the cases, so the getter has to decode from the current headers and
    // bytes at each call.
    gStand.headers = c.headers;
    gStand.data = c.bytes;
    EXPECT_EQ(Utf8(OrvexEngine_WWW_get_text(www, nullptr)), c.text) << c.headers;
    EXPECT_NE(OrvexEngine_WWW_get_responseHeaders(www, nullptr), nullptr);
  }
  OrvexEngine_WWW_Dispose(www, nullptr);
}

TEST_F(WWWBindingTest, GetURLAnswersAtOnce) {
  // The request is not done and BlockUntilDone returns at once, so the answer is empty text, where
  // get_text would raise. The null first argument is there because the method is static.
  EXPECT_EQ(Utf8(OrvexEngine_WWW_GetURL(nullptr, Text("http://127.0.0.1/slow"), nullptr)), "");
  // GetURL makes its own request and has destroyed it by the time it returns; the script never
  // holds it.
  EXPECT_EQ(gStand.destroyed, 1);
  gStand.done = true;
  gStand.data = "here";
  EXPECT_EQ(Utf8(OrvexEngine_WWW_GetURL(nullptr, Text("file:///tmp/here"), nullptr)), "here");
  EXPECT_EQ(gStand.destroyed, 2);
  EXPECT_FALSE(OrvexEngine_WWW_enforceWebSecurityRestrictions(nullptr, nullptr));
}

std::string Header(System_Collections_Generic_Dictionary_2_System_String_System_String_o* headers, const char* name) {
  TravikObject* found = nullptr;
  // Calls the object instantiation of TryGetValue through a cast, which works because keys and
  // values are both references. The key must match exactly, so callers pass names in upper case.
  if (!System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(
          reinterpret_cast<HeaderMap*>(headers), Text(name), &found, nullptr))
    return "<none>";
  return Utf8(reinterpret_cast<TravikString*>(found));
}

// Uses the request the platform makes, against a web server that lives as long as the fixture. It
// installs no factory of its own.
class WWWScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureRuntimeStarted(); }

 public:
  // Polls as a script does, frame by frame, until the request is done; a transfer that never ends
  // fails the test at the deadline rather than hanging it.
  static bool WaitDone(OrvexEngine_WWW_o* www) {
    // A steady clock keeps the limit at 60 seconds if the system time is changed. Static and
    // public because WWWClipScenarioTest uses this wait too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!OrvexEngine_WWW_get_isDone(www, nullptr)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

 protected:
  OrvexEngine_WWW_o* Start(const std::string& url) {
    auto* www = reinterpret_cast<OrvexEngine_WWW_o*>(ScriptingObjectNew(Class("OrvexEngine", "WWW")));
    // Returns while the transfer is still running; the caller waits with WaitDone and disposes of
    // the request.
    OrvexEngine_WWW_ctor(www, Text(url.c_str()), nullptr);
    return www;
  }

  web_test::WebServer m_Server;
};

TEST_F(WWWScenarioTest, TextInTheServedCharsetAndParsedHeaders) {
  // The logged field says whether the charset's name must turn up in the log, which it does only
  // for the unknown one.
  struct Case {
    const char* charset;
    const char* text;
    bool logged;
  };
  const Case cases[] = {
      {"utf-8", "h\xc3\xa9llo", false},
      {"us-ascii", "h?llo", false},
      // Python and the class library know neither: the body comes in UTF-8 and is read as UTF-8.
      {"x-orvex-none", "h\xc3\xa9llo", true},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so a line logged for one charset cannot count for another.
    LogCapture log;
    OrvexEngine_WWW_o* www = Start(m_Server.URL(std::string("/text/") + c.charset));
    ASSERT_TRUE(WaitDone(www)) << c.charset;
    EXPECT_EQ(Utf8(OrvexEngine_WWW_get_error(www, nullptr)), "<null>") << c.charset;
    EXPECT_EQ(Utf8(OrvexEngine_WWW_get_text(www, nullptr)), c.text) << c.charset;
    auto* headers = OrvexEngine_WWW_get_responseHeaders(www, nullptr);
    // The parsed names are in upper case whatever the server wrote, while the value keeps its case
    // and its quotes.
    EXPECT_EQ(Header(headers, "CONTENT-TYPE"), std::string("text/plain; charset=\"") + c.charset + "\"");
    EXPECT_EQ(Header(headers, "X-SERVED-CHARSET"), c.charset);
    EXPECT_EQ(log.Contains("x-orvex-none"), c.logged) << log.All();
    OrvexEngine_WWW_Dispose(www, nullptr);
  }
}

TEST_F(WWWScenarioTest, ServerGetsTheLaterOfTwoEqualHeadersAndTheBody) {
  auto* www = reinterpret_cast<OrvexEngine_WWW_o*>(ScriptingObjectNew(Class("OrvexEngine", "WWW")));
  const char body[] = "a=1&b=2";
  // The size less one leaves out the literal's closing zero, giving the 7 bytes that the last
  // check cuts from the end of the echo.
  ScriptingArrayPtr bytes = ScriptingArrayNew(Class("System", "Byte"), 1, sizeof(body) - 1);
  std::memcpy(ScriptingArrayElementAddress(bytes, 0, 1), body, sizeof(body) - 1);
  OrvexEngine_WWW_InitWWW(www, Text(m_Server.URL("/echo").c_str()), bytes,
                          Strings({"X-Pair", "1", "X-Pair", "2", "X-Odd"}), nullptr);
  ASSERT_TRUE(WaitDone(www));
  const std::string echoed = Utf8(OrvexEngine_WWW_get_text(www, nullptr));
  // Searching backwards from position 0 can match only at the start. The body is what makes the
  // request a POST.
  EXPECT_EQ(echoed.rfind("POST /echo\n", 0), 0u) << echoed;
  EXPECT_NE(echoed.find("X-Pair: 2\n"), std::string::npos) << echoed;
  EXPECT_EQ(echoed.find("X-Pair: 1\n"), std::string::npos) << echoed;
  // The name without a value is dropped altogether, not sent as an empty header.
  EXPECT_EQ(echoed.find("X-Odd"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find("X-Orvex-Version: 5.3.5z7\n"), std::string::npos) << echoed;
  EXPECT_EQ(echoed.substr(echoed.size() - 7), "a=1&b=2");
  OrvexEngine_WWW_Dispose(www, nullptr);
}

// A script's cached bundle download over the platform's request: the first request downloads the
// bundle into the asset cache and loads it from there; the second loads it from the cache with no
// request to the server.
class WWWCachedScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureRuntimeStarted();
    ASSERT_TRUE(m_Scratch.IsValid());
    CreateAsyncReadManager();
    InitPersistentManager();
    // Set before the caching manager is dropped, so the one built by the next GetCachingManager
    // call keeps its cache in the scratch folder.
    SetHostLibraryPath((m_Scratch.Path() + "/library").c_str());
    CleanupCachingManager();
    while (!GetCachingManager().GetCurrentCache()->IsIndexReady()) std::this_thread::yield();
    // A job system left by another test is reused; only one made here is destroyed in TearDown.
    m_OwnJobSystem = !IsJobSystemCreated();
    if (m_OwnJobSystem) CreateJobSystem(2);
    GetBackgroundWorkers().Start();
    // The bundle has to be on disk before the server starts, since the server gets its path as an
    // argument.
    m_Built = bundle_test::WriteEngineBundle(m_Scratch.Path(), "CAB-scripted", 1);
    m_Server = std::make_unique<web_test::WebServer>(std::vector<std::string>{"--file", m_Built.path});
  }
  void TearDown() override {
    m_Server.reset();
    // The workers stop before the job system and the managers go, so no background work outlives
    // what it may use.
    GetBackgroundWorkers().Stop();
    if (m_OwnJobSystem) DestroyJobSystem();
    CleanupCachingManager();
    SetHostLibraryPath("");
    CleanupPersistentManager();
  }


 public:
  // A script's frames: the engine's steps of a frame run between its polls.
  static bool WaitDone(OrvexEngine_WWW_o* www) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!OrvexEngine_WWW_get_isDone(www, nullptr)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // No engine loop runs in this test, so the poll itself advances the pending bundle loads and
      // delivers the workers' main-thread callbacks.
      ProcessAssetBundleLoadsFromWWW();
      GetBackgroundWorkers().RunMainThreadCallbacks();
      std::this_thread::yield();
    }
    return true;
  }

 protected:
  // The script's bundle, checked to be an engine-object wrapper of the engine assembly's bundle class.
  static AssetBundle* BundleOf(OrvexEngine_AssetBundle_o* wrapper) {
    // Null passes through, so callers can check for "no bundle" with the same helper.
    if (wrapper == nullptr) return nullptr;
    ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(wrapper));
    EXPECT_EQ(std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass), "OrvexEngine.AssetBundle");
    auto* bundle = static_cast<AssetBundle*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(wrapper)));
    // The link is checked both ways: the wrapper leads to the native bundle, and that bundle leads
    // back to this very wrapper, not to a second one.
    EXPECT_EQ(GetScriptingWrapperForObject(bundle), reinterpret_cast<ScriptingObjectPtr>(wrapper));
    return bundle;
  }

  static WWW* Native(OrvexEngine_WWW_o* www) {
    // Reads the native pointer out of the managed object. It is good only between construction and
    // Dispose, which destroys the request.
    return static_cast<WWW*>(reinterpret_cast<ScriptingHandleObject*>(www)->nativeHandle);
  }

  int Served() const {
    // Made natively with no body and no managed object, so it has to be released by hand. The
    // count it fetches leaves these queries out, as it is still 1 after two of them.
    WWW* www = WWW::Create(m_Server->URL("/served").c_str(), nullptr, -1, {});
    www->BlockUntilDone();
    // Copied with an explicit length, and before Release, which ends this function's hold on the
    // data.
    const std::string text(reinterpret_cast<const char*>(www->GetData()), www->GetSize());
    www->Release();
    return std::atoi(text.c_str());
  }

  // The wrappers scripts get are made by the scripting manager.
  ScopedMonoManager m_Scripting;
  TemporaryFolder m_Scratch;
  bool m_OwnJobSystem = false;
  // Supplies the file the server hands out and the checksum the script passes with its cached
  // download.
  bundle_test::BuiltBundle m_Built;
  std::unique_ptr<web_test::WebServer> m_Server;
};

TEST_F(WWWCachedScenarioTest, FirstRunDownloadsIntoTheCacheAndTheSecondLoadsFromItWithNoRequest) {
  const std::string url = m_Server->URL("/bundle/128");
  Hash128 version;
  // The hash is four 32-bit words of four bytes, so the last word starts at byte 12, and 7 goes
  // into its lowest byte in little-endian order.
  version.bytes[12] = 7;  // the script's version 7 as the hash (0, 0, 0, 7)
  // Worked out before any download from the address and the version, so the test knows where the
  // file must appear.
  const std::string entry =
      GetCachingManager().GetCurrentCache()->GetFullPath(Cache::GetEntryName(url, version).c_str(), false).c_str();
  // Stops the test before it downloads if the cache is not inside the scratch folder.
  ASSERT_EQ(entry.rfind(m_Scratch.Path() + "/library/OrvexCache/", 0), 0u) << entry;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run");
    LogCapture log;
    OrvexEngine_WWW_o* www = OrvexEngine_WWW_LoadCachedOrDownload_VersionCRC(nullptr, Text(url.c_str()), 7, m_Built.crc,
                                                                             nullptr);
    ASSERT_NE(www, nullptr);
    ASSERT_TRUE(WaitDone(www));
    EXPECT_EQ(Utf8(OrvexEngine_WWW_get_error(www, nullptr)), "<null>");
    EXPECT_FLOAT_EQ(OrvexEngine_WWW_get_progress(www, nullptr), 1.0f);
    EXPECT_EQ(Native(www)->GetType(), 2);
    AssetBundle* bundle = BundleOf(OrvexEngine_WWW_get_assetBundle(www, nullptr));
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(GetAssetBundleManager().FindByName("name-CAB-scripted"), bundle);
    EXPECT_TRUE(std::filesystem::is_regular_file(entry + "/__data")) << entry;
    // Both lines belong to the first run, which downloads and then loads what it stored. The
    // second run logs neither.
    EXPECT_EQ(log.Contains("starting www download: " + url + "\n"), run == 0) << log.All();
    EXPECT_EQ(log.Contains("loading from cache: " + url + "\n"), run == 0) << log.All();
    // Unloaded in each run, so the bundle the second run finds by name must have been loaded anew.
    UnloadAssetBundle(bundle, true);
    OrvexEngine_WWW_Dispose(www, nullptr);
    // Still 1 after the second run, which shows that the bundle came from the cache and not from
    // the server.
    EXPECT_EQ(Served(), 1);
  }
}

// A plain download's bundle is the one its archive loaded, none before the download ends, and none for
// bytes that are no archive.
TEST_F(WWWCachedScenarioTest, APlainDownloadsBundleReachesTheScript) {
  OrvexEngine_WWW_o* held = reinterpret_cast<OrvexEngine_WWW_o*>(ScriptingObjectNew(Class("OrvexEngine", "WWW")));
  OrvexEngine_WWW_ctor(held, Text(m_Server->URL("/hold/100").c_str()), nullptr);
  // Asked straight after the start, with no wait, while the server is holding the reply back.
  EXPECT_EQ(OrvexEngine_WWW_get_assetBundle(held, nullptr), nullptr);
  OrvexEngine_WWW_Dispose(held, nullptr);

  OrvexEngine_WWW_o* www = reinterpret_cast<OrvexEngine_WWW_o*>(ScriptingObjectNew(Class("OrvexEngine", "WWW")));
  OrvexEngine_WWW_ctor(www, Text(m_Server->URL("/bundle/4096").c_str()), nullptr);
  ASSERT_TRUE(WaitDone(www));
  EXPECT_EQ(Utf8(OrvexEngine_WWW_get_error(www, nullptr)), "<null>");
  AssetBundle* bundle = BundleOf(OrvexEngine_WWW_get_assetBundle(www, nullptr));
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(GetAssetBundleManager().FindByName("name-CAB-scripted"), bundle);
  // Tells this bundle from the one a cached download loads, as both carry the same name.
  EXPECT_FALSE(bundle->m_IsCached);
  UnloadAssetBundle(bundle, true);
  OrvexEngine_WWW_Dispose(www, nullptr);

  OrvexEngine_WWW_o* text = reinterpret_cast<OrvexEngine_WWW_o*>(ScriptingObjectNew(Class("OrvexEngine", "WWW")));
  OrvexEngine_WWW_ctor(text, Text(m_Server->URL("/text/utf-8").c_str()), nullptr);
  ASSERT_TRUE(WaitDone(text));
  // The transfer succeeded, so the null here comes from the bytes and not from an early question.
  EXPECT_EQ(OrvexEngine_WWW_get_assetBundle(text, nullptr), nullptr);
  OrvexEngine_WWW_Dispose(text, nullptr);
}

// Sounds a script downloads and plays: the clip getters over the platform's request and the audio module,
// on an audio manager whose kit mixes into a capture file on the test's clock.
class WWWClipScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureRuntimeStarted();
    ASSERT_TRUE(m_Scratch.IsValid());
    // Static, so it keeps the last test's time unless it is set back before the audio output
    // starts.
    gClock = 0.0;
    // The clock and the capture file are in place before AfterLoad starts the sound system, so the
    // capture covers the mix from its beginning.
    audiokit::SetOutputClock(&ClockNow);
    audiokit::SetCaptureOutput((m_Scratch.Path() + "/capture.wav").c_str());
    m_Manager.Reset();
    // The same rate as the tone, which makes the expected frame count simply time multiplied by
    // 48000.
    m_Manager.m_SampleRate = 48000;
    SetManagerInContext(kManagerSlotAudioManager, &m_Manager);
    m_Manager.AfterLoad(0);
    ASSERT_NE(m_Manager.GetSoundManager(), nullptr);
    InitializeAudioModule(nullptr);
    ASSERT_NE(GetIAudio(), nullptr);
    const std::string folder = m_Scratch.Path() + "/served";
    std::filesystem::create_directories(folder);
    // A 440 Hz tone with a peak of 0.5, the two values ExpectPlaysTheTone measures in the capture.
    ASSERT_TRUE(audiokit_test::WriteTone(folder + "/tone.wav", 48000, 1, 48000, "2", 440.0, 0.5));
    m_Server = std::make_unique<web_test::WebServer>(std::vector<std::string>{"--dir", folder});
  }
  void TearDown() override {
    m_Server.reset();
    // Taken down in the reverse of SetUp: the module first, then the manager it was started on,
    // then the context slot, which must not keep pointing at a member of this fixture.
    CleanupAudioModule(nullptr);
    m_Manager.ReleaseBeforeDestroy();
    SetManagerInContext(kManagerSlotAudioManager, nullptr);
    audiokit::SetCaptureOutput(nullptr);
    audiokit::SetOutputClock(nullptr);
  }
  static double ClockNow() { return gClock; }

  // Downloads the served file as a script does and takes its clip through the getter given.
  void ExpectPlaysTheTone(const char* name, const std::function<OrvexEngine_AudioClip_o*(OrvexEngine_WWW_o*)>& take,
                          double peakTolerance) {
    auto* www = reinterpret_cast<OrvexEngine_WWW_o*>(ScriptingObjectNew(Class("OrvexEngine", "WWW")));
    OrvexEngine_WWW_ctor(www, Text(m_Server->URL(std::string("/static/") + name).c_str()), nullptr);
    // An ASSERT in this helper ends only the helper, which is enough because each test does
    // nothing after calling it.
    ASSERT_TRUE(WWWScenarioTest::WaitDone(www));
    ASSERT_EQ(Utf8(OrvexEngine_WWW_get_error(www, nullptr)), "<null>");
    OrvexEngine_AudioClip_o* wrapper = take(www);
    ASSERT_NE(wrapper, nullptr);
    auto* clip = static_cast<AudioClip*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(wrapper)));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(GetScriptingWrapperForObject(clip), reinterpret_cast<ScriptingObjectPtr>(wrapper));
    // The script lets go of its request; the clip keeps the download it reads.
    OrvexEngine_WWW_Dispose(www, nullptr);
    // The channel is made after the request was disposed, so playing it proves that the clip does
    // not depend on the script's object.
    SoundChannel channel = clip->CreateChannel(false, 0);
    EXPECT_FALSE(channel.IsEmpty());
    // Time moves in uneven steps, and the updates at each one mix up to the new clock value. It
    // ends at 0.5 seconds, which at 48000 per second gives the 24000 frames checked below.
    for (double t : {0.1, 0.33, 0.5}) {
      gClock = t;
      m_Manager.Update();
      m_Manager.GetSoundManager()->Update();
    }
    // Closes the output so that the capture file is complete before the peer reads it.
    m_Manager.CloseAudioSystem();
    const audiokit_test::PeerReading reading =
        audiokit_test::ReadWithPeer("wav '" + m_Scratch.Path() + "/capture.wav'");
    EXPECT_EQ(reading.rate, 48000);
    EXPECT_EQ(reading.frames, 24000);
    EXPECT_NEAR(reading.frequency, 440.0, 4.0);
    // The tolerance depends on the format: 0.002 for the wave file, 0.03 for the lossy MPEG one,
    // where a peak from 0.47 to 0.53 passes.
    EXPECT_NEAR(reading.peak, 0.5, peakTolerance);
    // The script's Dispose let go of the request but not of the clip, so the clip is destroyed
    // here, after the sound system has closed.
    DestroySingleObject(clip);
  }

  static inline double gClock = 0.0;
  ScopedMonoManager m_Scripting;
  TemporaryFolder m_Scratch;
  // A member of the fixture rather than a heap object, which is why TearDown releases its contents
  // by hand and leaves the object itself to the fixture.
  AudioManager m_Manager{kMemBaseObject, CreationMode::Register};
  std::unique_ptr<web_test::WebServer> m_Server;
};

TEST_F(WWWClipScenarioTest, AWaveDownloadPlaysWhole) {
  ExpectPlaysTheTone("tone.wav", [](OrvexEngine_WWW_o* www) { return OrvexEngine_WWW_get_audioClip(www, nullptr); },
                     2e-3);
}

TEST_F(WWWClipScenarioTest, AWaveDownloadPlaysStreamed) {
  // The same file and tolerance as the test above with stream set to true, so both ways of reading
  // must give the same sound.
  ExpectPlaysTheTone(
      "tone.wav", [](OrvexEngine_WWW_o* www) { return OrvexEngine_WWW_GetAudioClip_Stream(www, false, true, nullptr); },
      2e-3);
}

TEST_F(WWWClipScenarioTest, AnMpegDownloadStreamsAndPlays) {
  const std::string folder = m_Scratch.Path() + "/served";
  // Adds the encoded copy to the folder the running server already serves. The result is 0 only if
  // lame is found and the encoding succeeds.
  ASSERT_EQ(std::system(("command -v lame >/dev/null && lame --quiet -b 128 '" + folder + "/tone.wav' '" + folder +
                         "/tone.mp3'")
                            .c_str()),
            0)
      << "lame is missing: run scripts/setup.sh";
  // Passes stream as true and the type explicitly, so this also covers the longest form of the
  // getter with real data.
  ExpectPlaysTheTone(
      "tone.mp3",
      [](OrvexEngine_WWW_o* www) { return OrvexEngine_WWW_GetAudioClip_Typed(www, false, true, 13, nullptr); }, 0.03);
}

}  // namespace
}  // namespace www_binding_test
