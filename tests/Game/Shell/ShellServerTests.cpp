// The server document and the remote settings downloaded from the tests' loopback server through the
// engine's web request, their coroutines run on the player loop's delayed calls: documents that parse,
// an HTML page, an empty body, a slow answer, one that never comes and a port nobody listens on; the
// hour between refreshes; the save's format decided by the first document.
#include <gtest/gtest.h>

#include <string>

#include "ShellTestSupport.h"
#include "Web/WebServer.h"
#include "vm/Class.h"
#include "vm/Object.h"

namespace shell_server_test {
namespace {

using namespace shell_test;

// SERVER_SLOT(Refresh, lastKey) becomes SHELL_SLOT(Game_Shell_ServerConfig_Refresh, lastKey), so a
// test names a key by the method it belongs to instead of spelling out the text.
#define SERVER_SLOT(method, name) SHELL_SLOT(Game_Shell_ServerConfig_##method, name)
#define SAVE_SLOT(name) SHELL_SLOT(Game_Shell_SaveManager_Load, name)

// A tick is 100 nanoseconds, so 59 minutes are 35400000000 ticks, which needs 64 bits.
constexpr int64_t kTicksPerMinute = 600000000LL;

// A listener whose calls show: the refresh of a remote number, which resets its value to the default.
struct Listener {
  Game_Shell_RemoteInt_o* record;
  OrvexEngine_Events_OrvexAction_o* action;
  bool Called() {
    // A refresh leaves the default, 5, in place of the marker -99. Putting the marker back makes
    // each check report only the calls since the check before it.
    const bool called = record->cachedValue == record->defaultValue;
    record->cachedValue = -99;
    return called;
  }
};

// Builds the delegate by hand around RemoteInt.Refresh, so the production event can invoke it like
// any managed listener and the effect can be read from the record.
Listener MakeListener() {
  TravikClass* recordClass = GameClass("Game.Shell", "RemoteInt");
  auto* record = reinterpret_cast<Game_Shell_RemoteInt_o*>(travik::vm::Object::New(recordClass));
  Game_Shell_RemoteInt_ctor_KeyDefault(record, Text("absent"), 5, nullptr);
  // Set after the constructor, so that whatever value it left cannot pass for a call. The marker
  // must differ from the default 5.
  record->cachedValue = -99;
  TravikClass* actionClass = travik_class_from_name(
      travik_assembly_get_image(travik_domain_assembly_open(travik_domain_get(), "OrvexEngine")), "OrvexEngine.Events", "OrvexAction");
  const MethodInfo* refresh = travik::vm::Class::GetMethodFromName(recordClass, "Refresh", 0);
  auto* action = reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(travik::vm::Object::New(actionClass));
  // No delegate constructor runs here, so the code pointer, the invoker, the target and the method
  // description all have to be filled in by hand.
  action->methodPointer = reinterpret_cast<void*>(refresh->methodPointer);
  action->invokeEntry = reinterpret_cast<void*>(refresh->invoker);
  action->target = reinterpret_cast<TravikObject*>(record);
  action->method_ = const_cast<void*>(static_cast<const void*>(refresh));
  return {record, action};
}

// Counts log entries, not matches: an entry that holds the text twice still adds one.
int Occurrences(const LogCapture& log, const std::string& text) {
  int count = 0;
  for (const auto& entry : log.Entries()) count += entry.text.find(text) != std::string::npos;
  return count;
}

class ServerDocumentTest : public ::testing::Test {
 protected:
  void Use(const std::string& variant) { m_World.Config()->ServerHost = Text(m_Server.Host(variant)); }
  Game_Shell_SaveManager_o* Save() { return m_World.Instance<Game_Shell_SaveManager_o>("SaveManager"); }
  Game_Shell_ServerConfig_o* Server() { return m_World.Instance<Game_Shell_ServerConfig_o>("ServerConfig"); }
  // The condition is tested before the first frame, so this returns true at once when nothing is
  // loading. Tests that must prove a download began check IsLoading first. False means RunUntil
  // ran out of time.
  bool WaitIdle(Game_Shell_ServerConfig_o* server) {
    return m_World.RunUntil([&] { return !server->IsLoading; });
  }
  // Backdates the download time in the save under the key that Refresh uses, so the hour's limit
  // can be tested without waiting. With 60 the stored time is 36000000000 ticks before now.
  void SetLastDownload(int64_t minutesAgo) {
    System_DateTime_t when = System_DateTime_get_Now(nullptr, nullptr);
    when.ticks -= minutesAgo * kTicksPerMinute;
    Game_Shell_PlistStore_SetDateTime(nullptr, Save()->Data, SERVER_SLOT(Refresh, lastKey), when, nullptr);
  }

  // Members are destroyed in reverse order: the server process ends first, then the world takes
  // down the singletons and waits for their coroutines.
  ShellWorld m_World;
  ShellServer m_Server;
};

TEST_F(ServerDocumentTest, AFineDocumentLoadsDecidesTheSaveAndTellsItsListeners) {
  Use("on");
  Listener early = MakeListener();
  // The event is static, so a listener can be added before any ServerConfig exists.
  Game_Shell_ServerConfig_AddLoadedListener(nullptr, early.action, nullptr);
  EXPECT_FALSE(early.Called());
  Game_Shell_SaveManager_o* save = Save();
  Game_Shell_ServerConfig_o* server = Server();
  Game_Shell_ServerConfig_Start(server, nullptr);
  // No frame has run yet: Start itself marks the download as running.
  EXPECT_TRUE(server->IsLoading);
  ASSERT_TRUE(WaitIdle(server));
  ASSERT_TRUE(server->IsLoaded);
  EXPECT_EQ("hello", Utf8(Game_Shell_PlistStore_GetString(nullptr, server->Document, Text("banner"), nullptr, nullptr)));
  EXPECT_EQ(1, save->SaveState);
  // This check also puts the marker back, so the same check after the second download proves a
  // second call.
  EXPECT_TRUE(early.Called());
  // A listener added now hears at once.
  Listener late = MakeListener();
  Game_Shell_ServerConfig_AddLoadedListener(nullptr, late.action, nullptr);
  EXPECT_TRUE(late.Called());

  // 59 minutes after the last download start a resume does not download; after 60 it does.
  LogCapture log;
  // The log capture began after the first download, so the messages counted below come from the
  // two resumes alone.
  SetLastDownload(59);
  Game_Shell_ServerConfig_Refresh(server, Text("resume"), nullptr);
  EXPECT_FALSE(server->IsLoading);
  EXPECT_TRUE(log.Contains("less than an hour old")) << log.All();
  SetLastDownload(60);
  Game_Shell_ServerConfig_Refresh(server, Text("resume"), nullptr);
  EXPECT_TRUE(server->IsLoading);
  ASSERT_TRUE(WaitIdle(server));
  EXPECT_TRUE(early.Called());
  EXPECT_TRUE(late.Called());
  // The server counts from its own start: one request from Start and one from the resume at 60
  // minutes. The resume at 59 sent nothing.
  EXPECT_EQ(2, m_Server.Requests("on"));
  EXPECT_EQ(1, Occurrences(log, "Analytics event: server_document_request")) << log.All();
}

TEST_F(ServerDocumentTest, AnswersThatAreNoDocumentLeaveItUnloadedAndEveryResumeTriesAgain) {
  web_test::ClosedPort closed;
  // The first two variants get an answer that cannot be used; the third fails to connect at all.
  // The two kinds of failure are logged differently.
  for (const std::string& variant : {std::string("html"), std::string("empty"), std::string("refused")}) {
    const bool refused = variant == "refused";
    m_World.Config()->ServerHost = Text(refused ? "127.0.0.1:" + std::to_string(closed.Port()) + "/x" : m_Server.Host(variant));
    LogCapture log;
    Listener listener = MakeListener();
    Game_Shell_ServerConfig_AddLoadedListener(nullptr, listener.action, nullptr);
    Game_Shell_SaveManager_o* save = Save();
    Game_Shell_ServerConfig_o* server = Server();
    Game_Shell_ServerConfig_Start(server, nullptr);
    ASSERT_TRUE(WaitIdle(server)) << variant;
    EXPECT_FALSE(server->IsLoaded) << variant;
    EXPECT_FALSE(listener.Called()) << variant;
    // The save is not destroyed between passes, so this also shows that no earlier failure moved
    // it from its undecided state.
    EXPECT_EQ(0, save->SaveState) << variant;
    EXPECT_EQ("format-0", Utf8(Game_Shell_PlistStore_GetString(nullptr, save->Data, SAVE_SLOT(markerKey), nullptr, nullptr))) << variant;
    EXPECT_TRUE(log.Contains(refused ? "ServerConfig: the download failed: " : "does not parse")) << variant << log.All();
    // Only a failed transfer is reported as an error event. An answer that arrives but does not
    // parse just logs that.
    EXPECT_EQ(refused, log.Contains("Analytics event: server_document_error")) << log.All();
    // No document yet: the hour's limit does not apply.
    SetLastDownload(0);
    Game_Shell_ServerConfig_Refresh(server, Text("resume"), nullptr);
    EXPECT_TRUE(server->IsLoading) << variant;
    ASSERT_TRUE(WaitIdle(server)) << variant;
    if (!refused) {
      // One request from Start and one from the resume. The refused variant never reaches this
      // server, so there is no count to compare.
      EXPECT_EQ(2, m_Server.Requests(variant));
    }
    // The event is static and DestroyInstance does not clear it, so without this the listener
    // would stay subscribed through the next pass.
    Game_Shell_ServerConfig_RemoveLoadedListener(nullptr, listener.action, nullptr);
    m_World.DestroyInstance("ServerConfig");
  }
}

TEST_F(ServerDocumentTest, ASlowOrAbsentAnswerKeepsOneDownloadRunning) {
  for (const std::string& variant : {std::string("slow"), std::string("never")}) {
    Use(variant);
    LogCapture log;
    Game_Shell_ServerConfig_o* server = Server();
    Game_Shell_ServerConfig_Start(server, nullptr);
    // Waits until the request has reached the server, so the Refresh that follows surely falls in
    // the middle of a download.
    ASSERT_TRUE(m_World.RunUntil([&] { return m_Server.Requests(variant) == 1; })) << variant;
    Game_Shell_ServerConfig_Refresh(server, Text("resume"), nullptr);
    EXPECT_TRUE(server->IsLoading) << variant;
    EXPECT_EQ(1, Occurrences(log, "ServerConfig: downloading the document")) << log.All();
    // The other variant is not waited for: its component is destroyed with the download still
    // pending, and the world's destructor has to cope with the coroutine left behind.
    if (variant == "slow") {
      ASSERT_TRUE(WaitIdle(server));
      EXPECT_TRUE(server->IsLoaded);
      // Still one after the download ended, so the resume in between was dropped rather than
      // queued.
      EXPECT_EQ(1, m_Server.Requests(variant));
    }
    m_World.DestroyInstance("ServerConfig");
  }
}

TEST_F(ServerDocumentTest, ModeFourSetsTheAddressButDownloadsOnlyOnResume) {
  Use("on");
  auto* settings = m_World.Instance<Game_Shell_ServerSettings_o>("ServerSettings");
  // Must be set before Start, which chooses by it whether to download.
  settings->Mode = 4;
  Game_Shell_ServerConfig_o* server = Server();
  Game_Shell_ServerConfig_Start(server, nullptr);
  EXPECT_FALSE(server->IsLoading);
  // The host comes from Use and the document name from the configuration that ShellWorld fills in.
  EXPECT_EQ("http://" + m_Server.Host("on") + "/document.plist?variant=c&", Utf8(server->Address));
  // Nothing is loaded yet, so the hour between refreshes does not hold this resume back.
  Game_Shell_ServerConfig_Refresh(server, Text("resume"), nullptr);
  ASSERT_TRUE(WaitIdle(server));
  EXPECT_TRUE(server->IsLoaded);
  EXPECT_EQ(1, m_Server.Requests("on"));
  EXPECT_FALSE(Game_Shell_ServerSettings_AskOnce(settings, nullptr));
  settings->answer = true;
  EXPECT_TRUE(Game_Shell_ServerSettings_AskOnce(settings, nullptr));
}

// ---------------------------------------------------------------------------------------------------
// The remote settings.

#define STORE_SLOT(name) SHELL_SLOT(Game_Shell_PlistStore_ctor, name)

// Reuses the server and the waiting helpers for the PlistStore, whose cache file lies in the
// world's own folder, so no test sees another's cache.
class RemoteSettingsTest : public ServerDocumentTest {
 protected:
  std::string CachePath() { return m_World.Folder() / "remote.plist"; }
  // Call it before Store(), which reads the cache as it comes up. A failed ASSERT_TRUE leaves only
  // this helper, not the test that called it.
  void WriteCache() {
    Dict* cached = NewDictionary();
    Game_Shell_PlistStore_SetInt(nullptr, cached, Text("old"), 1, nullptr);
    Game_Shell_PlistStore_SetBool(nullptr, cached, Text("switch"), true, nullptr);
    ASSERT_TRUE(Game_Shell_PlistStore_Write(nullptr, cached, Text(CachePath()), STORE_SLOT(remoteKey), nullptr));
  }
  // Object::New only allocates, so the matching constructor is passed in and run by hand. Its type
  // ties the record to the type of its default value.
  template <class Record, class Value>
  Record* NewRecord(const char* className, const char* key, Value defaultValue, void (*ctor)(Record*, TravikString*, Value, const MethodInfo*)) {
    auto* record = reinterpret_cast<Record*>(travik::vm::Object::New(GameClass("Game.Shell", className)));
    ctor(record, Text(key), defaultValue, nullptr);
    return record;
  }
  Game_Shell_RemoteBool_o* Switch(const char* key, bool defaultValue) {
    return NewRecord<Game_Shell_RemoteBool_o, bool>("RemoteBool", key, defaultValue, &Game_Shell_RemoteBool_ctor_KeyDefault);
  }
  Game_Shell_RemoteInt_o* Number(const char* key, int32_t defaultValue) {
    return NewRecord<Game_Shell_RemoteInt_o, int32_t>("RemoteInt", key, defaultValue, &Game_Shell_RemoteInt_ctor_KeyDefault);
  }
  // The first call creates the store, which settles at once whether to download. The cache, the
  // host and flag6 must therefore be in place before it.
  Game_Shell_PlistStore_o* Store() { return m_World.Instance<Game_Shell_PlistStore_o>("PlistStore"); }
};

TEST_F(RemoteSettingsTest, WithDownloadsOffTheCacheIsReadyAtOnce) {
  WriteCache();
  m_World.Config()->flag6 = false;
  Game_Shell_PlistStore_o* store = Store();
  EXPECT_FALSE(store->IsLoading);
  EXPECT_TRUE(store->IsReady);
  // The default is false, so true can only have come from the cache.
  EXPECT_TRUE(Game_Shell_RemoteBool_get_Value(Switch("switch", false), nullptr));
  EXPECT_EQ(3, Game_Shell_RemoteInt_get_Value(Number("group/level", 3), nullptr));
  // The cache holds "old" as 1. Finding it as "OLD" shows that keys match without regard to case;
  // a miss would give 3.
  EXPECT_EQ(1, Game_Shell_RemoteInt_get_Value(Number("OLD", 3), nullptr));
}

TEST_F(RemoteSettingsTest, ADownloadReplacesTheCacheAndRefreshesTheRecordsItsEventReaches) {
  WriteCache();
  Use("on");
  m_World.Config()->flag6 = true;
  Game_Shell_PlistStore_o* store = Store();
  EXPECT_TRUE(store->IsLoading);
  // The cached values can be read already, but the store counts as ready only after the download.
  EXPECT_FALSE(store->IsReady);
  // Read from the cache before the download: the cached switch, and the level's default.
  Game_Shell_RemoteBool_o* flag = Switch("switch", false);
  Game_Shell_RemoteInt_o* level = Number("group/level", 3);
  EXPECT_TRUE(Game_Shell_RemoteBool_get_Value(flag, nullptr));
  EXPECT_EQ(3, Game_Shell_RemoteInt_get_Value(level, nullptr));
  ASSERT_TRUE(m_World.RunUntil([&] { return !store->IsLoading; }));
  EXPECT_TRUE(store->IsReady);
  // Refreshed by the event, without being read again.
  EXPECT_EQ(7, level->cachedValue);
  EXPECT_TRUE(flag->cachedValue);
  EXPECT_TRUE(Game_Shell_RemoteBool_get_Value(Switch("word", false), nullptr));
  // The cache had "old" as 1, but the download lacks it. Getting the default 3 shows that the
  // settings are replaced, not merged.
  EXPECT_EQ(3, Game_Shell_RemoteInt_get_Value(Number("old", 3), nullptr));
  bool raised = false;
  try {
    // The value is the text "maybe", which is no truth value, unlike "TRUE" above. The managed
    // exception reaches native code in a wrapper, so its class is checked by name.
    Game_Shell_RemoteBool_get_Value(Switch("odd", false), nullptr);
  } catch (const TravikExceptionWrapper& failed) {
    raised = std::string(failed.exception->klass->name) == "FormatException";
  }
  EXPECT_TRUE(raised);
  // Once the download is in, the store and its records make nothing frame by frame.
  const uint64_t allocated = travik::vm::Object::GetAllocationCount();
  for (int frame = 0; frame < 30; ++frame) m_World.RunFrame();
  EXPECT_EQ(allocated, travik::vm::Object::GetAllocationCount());
  // The cache now holds exactly what was downloaded.
  int status = 0;
  // A separate program decodes the file, so the check does not depend on the store's own reader.
  // The key "old" is gone here too.
  EXPECT_EQ("{\"group\": {\"level\": 7}, \"odd\": \"maybe\", \"switch\": true, \"word\": \"TRUE\"}",
            RunPeer({"decode", CachePath(), Utf8(STORE_SLOT(remoteKey))}, &status));
  EXPECT_EQ(0, status);
}

TEST_F(RemoteSettingsTest, AnAnswerThatIsNoDocumentKeepsTheCacheAndIsNotReady) {
  for (const std::string& variant : {std::string("html"), std::string("empty")}) {
    // Written anew in each pass, so both variants start from the same cache.
    WriteCache();
    const std::string before = ReadWholeFile(CachePath());
    Use(variant);
    m_World.Config()->flag6 = true;
    Game_Shell_PlistStore_o* store = Store();
    ASSERT_TRUE(m_World.RunUntil([&] { return !store->IsLoading; })) << variant;
    EXPECT_FALSE(store->IsReady) << variant;
    // The fallback is 0, so 1 proves that the cached settings are still in use after the failed
    // download.
    EXPECT_EQ(1, Game_Shell_PlistStore_GetInt(nullptr, store->Settings, Text("old"), 0, nullptr)) << variant;
    EXPECT_EQ(before, ReadWholeFile(CachePath())) << variant;
    // The next pass needs a new store, since the download starts when the store is created.
    m_World.DestroyInstance("PlistStore");
  }
}

}  // namespace
}  // namespace shell_server_test
