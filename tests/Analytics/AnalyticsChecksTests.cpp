// What the session answers the game's calls (the checks in their order, the limits at their edges, the
// hourly rate), its start's refusals, the change-aware attribute writes, the facade and the unsupported
// session, and the persisted store's and the configuration's readings of their documents.
#include "AnalyticsTestSupport.h"
#include "ScriptObjectsScope.h"

namespace analytics_test {
namespace {

using Store = OrvexEngine_Analytics_JsonObjectStore_o;
using Config = OrvexEngine_Analytics_AnalyticsConfig_o;

// Fixture for sessions that talk to the local test server. The statuses expected below are 0 for
// accepted, 1 for a session that is not running, 2 for a facade start with settings off, 3 for too
// many parameters, 4 for a text that is too long, 5 for the hourly rate, 6 for a missing or
// unusable argument and 7 for an unsupported session.
class AnalyticsChecksTest : public AnalyticsSessionTest {
 protected:
  // Serves an empty config, so the limits the tests probe are the built-in ones. The status is
  // checked with EXPECT because the fatal ASSERT macros cannot be used in a function that returns
  // a value; a failed start still hands back the session.
  Session* Started() {
    StartServer("{\"config\":{}}");
    Session* session = NewSession();
    EXPECT_EQ(0, Start(session, NewBridge(), "proj-checks", ServiceUrl() + "/v1"));
    return session;
  }
  int32_t Custom(Session* session, TravikString* name, TravikObject* parameters) {
    return OrvexEngine_Analytics_AnalyticsSession_CustomEvent(session, name, parameters, nullptr);
  }
  TravikObject* Text(const std::string& text) { return reinterpret_cast<TravikObject*>(Str(text)); }
  Store* StoreOf(Session* session) { return session->m_Store; }
};

// The cases share one running session, so each accepted event also counts toward its hourly rate;
// they stay far below the hundred that the rate test uses up.
TEST_F(AnalyticsChecksTest, CustomEventsAreCheckedInOrderAtTheirLimits) {
  Session* fresh = NewSession();
  // This session was never started, so even a well-formed event is refused with 1.
  EXPECT_EQ(1, Custom(fresh, Str("early"), nullptr));
  Session* session = Started();
  std::vector<std::pair<std::string, TravikObject*>> ten, eleven;
  // Entries k0 to k9 go to the first list and k10 to the second. The insert below then puts the
  // ten in front of it, giving lists of exactly 10 and 11 entries.
  for (int i = 0; i < 11; ++i) (i < 10 ? ten : eleven).push_back({"k" + std::to_string(i), Box("System", "Int32", int32_t{i})});
  eleven.insert(eleven.begin(), ten.begin(), ten.end());
  // Fills an empty map one entry at a time, since these lists are built at run time. Setting an
  // existing key would replace its value, so the keys must differ for the map to reach the
  // intended count.
  auto parameters = [&](const std::vector<std::pair<std::string, TravikObject*>>& entries) {
    TravikObject* map = Parameters({});
    for (const auto& [key, value] : entries)
      System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(reinterpret_cast<SharedMap*>(map), Text(key), value, nullptr);
    return map;
  };
  System_DateTime_t date{};
  System_DateTime_ctor(&date, 5, nullptr);
  struct Case {
    const char* what;
    TravikString* name;
    TravikObject* parameters;
    int32_t status;
  };
  // Each pair of cases sits on both sides of a limit: 100 characters pass and 101 give 4, ten
  // parameters pass and eleven give 3. A null or empty name gives 6, which keeps a missing name
  // apart from one that is too long.
  const Case cases[] = {
      {"no name", nullptr, nullptr, 6},
      {"empty name", Str(""), nullptr, 6},
      {"101-character name", Str(std::string(101, 'n')), nullptr, 4},
      {"100-character name", Str(std::string(100, 'n')), nullptr, 0},
      {"ten parameters", Str("e"), parameters(ten), 0},
      {"eleven parameters", Str("e"), parameters(eleven), 3},
      // Key and value texts of 500 units in all pass; 501 do not.
      {"500 units", Str("e"), Parameters({{"k", Text(std::string(499, 'v'))}}), 0},
      {"501 units", Str("e"), Parameters({{"k", Text(std::string(500, 'v'))}}), 4},
      {"a null value counts its key", Str("e"), Parameters({{std::string(500, 'k'), nullptr}}), 0},
      {"a date", Str("e"), Parameters({{"d", travik::vm::Object::Box(Class("System", "DateTime"), &date)}}), 6},
      {"a nested dictionary", Str("e"), Parameters({{"d", Parameters({})}}), 6},
      {"every allowed type", Str("e"),
       Parameters({{"b", Box("System", "Byte", uint8_t{1})},
                   {"sb", Box("System", "SByte", int8_t{-1})},
                   {"s", Box("System", "Int16", int16_t{-2})},
                   {"us", Box("System", "UInt16", uint16_t{2})},
                   {"u", Box("System", "UInt32", uint32_t{3})},
                   {"l", Box("System", "Int64", int64_t{-4})},
                   {"ul", Box("System", "UInt64", uint64_t{4})},
                   {"f", Box("System", "Single", 1.5f)},
                   {"d", Box("System", "Double", 2.5)},
                   {"c", Box("System", "Char", char16_t{'x'})}}),
       0},
  };
  // EXPECT lets the remaining cases run after a failure, and the label says which one failed.
  for (const Case& c : cases) EXPECT_EQ(c.status, Custom(session, c.name, c.parameters)) << c.what;
}

TEST_F(AnalyticsChecksTest, TheHourlyRateRefusesTheEventPastItsLimitUntilTheNextWindow) {
  Session* session = Started();
  const int64_t start = gNow;
  // The clock stands still here, so all hundred events fall at the start of one window. ASSERT
  // ends the test at the first refusal, because the checks below mean nothing unless the window is
  // full.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(0, Custom(session, Str("e"), nullptr)) << i;
  // An hour is 3600000 milliseconds, so this is the last millisecond of the window and event 101
  // is still refused.
  gNow = start + 3599999;
  EXPECT_EQ(5, Custom(session, Str("e"), nullptr));
  gNow = start + 3600000;
  EXPECT_EQ(0, Custom(session, Str("e"), nullptr));
  // The count restarts with the new window: it holds only the event just accepted, not 101.
  EXPECT_EQ(1, OrvexEngine_Analytics_JsonObjectStore_GetLong(StoreOf(session), Str("rateWindowCount"), 0, nullptr));
}

TEST_F(AnalyticsChecksTest, ARefusedStartLeavesTheSessionStopped) {
  StartServer("{\"config\":{}}");
  Session* session = NewSession();
  // Asked before any start, the folder is the fixed text rather than a null dereference.
  EXPECT_EQ("orvex-analytics", Utf8(OrvexEngine_Analytics_AnalyticsSession_GetServiceFolderName(session, nullptr)));
  // An empty project id gives 6 and one of 101 characters gives 4, the same split between missing
  // and too long as for event names.
  EXPECT_EQ(6, Start(session, NewBridge(), "", ServiceUrl() + "/v1"));
  EXPECT_EQ("orvex-analytics", Utf8(OrvexEngine_Analytics_AnalyticsSession_GetServiceFolderName(session, nullptr)));
  EXPECT_EQ(4, Start(session, NewBridge(), std::string(101, 'a'), ServiceUrl() + "/v1"));
  // State 0 is stopped and 1 is running. A refused start still leaves a store and a configuration
  // in place, so their presence does not show that the session runs; m_State does.
  EXPECT_EQ(0, session->m_State);
  EXPECT_NE(nullptr, session->m_Store);
  EXPECT_NE(nullptr, session->m_Config);
  EXPECT_EQ(1, Custom(session, Str("e"), nullptr));
  // The earlier refusals do not spoil the session object: the same one starts once its id is
  // acceptable.
  EXPECT_EQ(0, Start(session, NewBridge(), "proj-refused", ServiceUrl() + "/v1"));
  EXPECT_EQ(1, session->m_State);
  Store* store = session->m_Store;
  // Starting a running session also answers 0, so the status alone cannot tell the two apart. The
  // unchanged store pointer shows that nothing was rebuilt.
  EXPECT_EQ(0, Start(session, NewBridge(), "proj-refused", ServiceUrl() + "/v1"));
  EXPECT_EQ(store, session->m_Store) << "a running session is not started again";
}

TEST_F(AnalyticsChecksTest, UserAttributesAreWrittenOnlyWhenTheyChange) {
  Session* session = Started();
  Store* store = StoreOf(session);
  EXPECT_EQ(0, OrvexEngine_Analytics_AnalyticsSession_SetUserNumber(session, -1, nullptr));
  // Starts as true so that the false expected below has to come from the lookup.
  bool found = true;
  // Looks in the document itself, because GetLong would answer its default for a missing key and
  // hide whether anything was written.
  orvex_analytics::Get(OrvexEngine_Analytics_JsonObjectStore_GetDocument(store, nullptr), Str("userNumberAttribute"), &found);
  EXPECT_FALSE(found) << "-1 is what a fresh installation already has";
  EXPECT_EQ(0, OrvexEngine_Analytics_AnalyticsSession_SetUserNumber(session, 1990, nullptr));
  EXPECT_EQ(1990, OrvexEngine_Analytics_JsonObjectStore_GetLong(store, Str("userNumberAttribute"), 0, nullptr));
  EXPECT_EQ(0, OrvexEngine_Analytics_AnalyticsSession_SetUserKind(session, 7, nullptr));
  // Keeps the stored object itself. The check after the second call compares pointers, so
  // replacing it with another object of equal value would fail too.
  TravikObject* kind = orvex_analytics::Get(OrvexEngine_Analytics_JsonObjectStore_GetDocument(store, nullptr), Str("userKindAttribute"), &found);
  EXPECT_EQ(0, OrvexEngine_Analytics_AnalyticsSession_SetUserKind(session, 2, nullptr));
  EXPECT_EQ(kind, orvex_analytics::Get(OrvexEngine_Analytics_JsonObjectStore_GetDocument(store, nullptr), Str("userKindAttribute"), &found))
      << "7 and 2 name the same kind: nothing is written";
  // A refused id is expected to leave no trace: empty gives 6, 101 characters give 4, and only the
  // third call's text is read back from the store.
  EXPECT_EQ(6, OrvexEngine_Analytics_AnalyticsSession_SetUserId(session, Str(""), nullptr));
  EXPECT_EQ(4, OrvexEngine_Analytics_AnalyticsSession_SetUserId(session, Str(std::string(101, 'u')), nullptr));
  EXPECT_EQ(0, OrvexEngine_Analytics_AnalyticsSession_SetUserId(session, Str("player-7"), nullptr));
  EXPECT_EQ("player-7", Utf8(OrvexEngine_Analytics_JsonObjectStore_GetString(store, Str("userIdAttribute"), nullptr, nullptr)));
  System_Decimal_t amount{};
  // The currency follows the same split, 6 when empty and 4 at 21 characters. The amount is zero
  // throughout and does not cause a refusal.
  EXPECT_EQ(6, OrvexEngine_Analytics_AnalyticsSession_Transaction(session, Str("gem"), amount, Str(""), nullptr, nullptr, nullptr));
  EXPECT_EQ(4, OrvexEngine_Analytics_AnalyticsSession_Transaction(session, Str("gem"), amount, Str(std::string(21, 'c')), nullptr, nullptr, nullptr));
  EXPECT_EQ(0, OrvexEngine_Analytics_AnalyticsSession_Transaction(session, Str("gem"), amount, Str("EUR"), nullptr, Str("sig"), nullptr));
  EXPECT_EQ(0, OrvexEngine_Analytics_AnalyticsSession_Transaction(session, Str("gem"), amount, Str("EUR"), nullptr, nullptr, nullptr));
  // Four calls were made but only the two accepted ones advance the sequence, one with a signature
  // and one without.
  EXPECT_EQ(2, OrvexEngine_Analytics_JsonObjectStore_GetLong(store, Str("transactionSequence"), 0, nullptr));
}

// Relies on the facade's static session being null, so a test that creates one has to clear it
// again before it ends. Without a session the forwarders answer 1, just as a stopped session does,
// and the folder name falls back to its fixed text.
TEST_F(AnalyticsChecksTest, TheFacadeAnswersWithoutASessionAndTheUnsupportedSessionRefusesAll) {
  // No session object exists in this process until a start reaches one (settings are off here).
  EXPECT_EQ(2, OrvexEngine_Analytics_Analytics_StartSession(nullptr, Str("p"), nullptr));
  EXPECT_EQ(1, OrvexEngine_Analytics_Analytics_CustomEvent(nullptr, Str("e"), nullptr, nullptr));
  EXPECT_EQ(1, OrvexEngine_Analytics_Analytics_SetUserId(nullptr, Str("u"), nullptr));
  EXPECT_EQ(1, OrvexEngine_Analytics_Analytics_SetUserKind(nullptr, 0, nullptr));
  EXPECT_EQ(1, OrvexEngine_Analytics_Analytics_SetUserNumber(nullptr, 0, nullptr));
  EXPECT_EQ(1, OrvexEngine_Analytics_Analytics_Transaction_Short(nullptr, Str("p"), System_Decimal_t{}, Str("EUR"), nullptr));
  EXPECT_EQ("orvex-analytics", Utf8(OrvexEngine_Analytics_Analytics_GetServiceFolderName(nullptr, nullptr)));
  // Only allocated, with no constructor run, so the calls below have to answer without any field
  // set up. Each gives 7 whatever its arguments, while the folder name is still answered.
  auto* unsupported = reinterpret_cast<OrvexEngine_Analytics_UnsupportedAnalyticsSession_o*>(travik_object_new(AnalyticsClass("UnsupportedAnalyticsSession")));
  EXPECT_EQ(7, OrvexEngine_Analytics_UnsupportedAnalyticsSession_StartSession(unsupported, Str("p"), nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(7, OrvexEngine_Analytics_UnsupportedAnalyticsSession_CustomEvent(unsupported, Str("e"), nullptr, nullptr));
  EXPECT_EQ(7, OrvexEngine_Analytics_UnsupportedAnalyticsSession_SetUserKind(unsupported, 1, nullptr));
  EXPECT_EQ("orvex-analytics", Utf8(OrvexEngine_Analytics_UnsupportedAnalyticsSession_GetServiceFolderName(unsupported, nullptr)));
}

// On this platform the facade's first session is the real one, with its hidden hook surviving scene loads.
TEST_F(AnalyticsChecksTest, TheFirstInstanceIsASessionWithItsHiddenHook) {
  ScriptObjectsScope scripts;
  // The first call creates the session and the facade keeps it; the second call below must return
  // the same object, not a new one.
  TravikObject* session = OrvexEngine_Analytics_Analytics_GetInstance(nullptr, nullptr);
  ASSERT_NE(nullptr, session);
  EXPECT_EQ(AnalyticsClass("AnalyticsSession"), session->klass);
  EXPECT_EQ(session, OrvexEngine_Analytics_Analytics_GetInstance(nullptr, nullptr));
  // Not started: the forwarders answer from the session, which is stopped.
  EXPECT_EQ(1, OrvexEngine_Analytics_Analytics_CustomEvent(nullptr, Str("e"), nullptr, nullptr));
  EXPECT_EQ("orvex-analytics", Utf8(OrvexEngine_Analytics_Analytics_GetServiceFolderName(nullptr, nullptr)));
  // The hook's game object, by its name.
  OrvexEngine_GameObject_o* found = OrvexEngine_GameObject_Find(nullptr, Str("OrvexAnalyticsHook"), nullptr);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(61, OrvexEngine_Object_get_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(found), nullptr));
  // The hook outlives scene loads, so the test has to remove it itself or a later search by name
  // in this process would still find it.
  OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(found), nullptr);
  // The next test of this process starts without a session, as a fresh process does.
  static_cast<OrvexEngine_Analytics_Analytics_StaticFields*>(AnalyticsClass("Analytics")->staticFields)->s_Session = nullptr;
}

// Allocation does not run a constructor, so the one that takes a JSON text is called by hand. The
// store then holds that text's values without a session having started.
Store* StoreFromText(const std::string& json) {
  auto* store = reinterpret_cast<Store*>(travik_object_new(AnalyticsClass("JsonObjectStore")));
  OrvexEngine_Analytics_JsonObjectStore_ctor_Json(store, Str(json), nullptr);
  return store;
}

TEST_F(AnalyticsChecksTest, TheStoreReadsEachValueOnlyAsItsOwnKind) {
  Store* store = StoreFromText("{\"n\":5,\"big\":1099511627776,\"s\":\"5\",\"b\":true,\"z\":null,\"l\":[\"a\",null],\"mixed\":[\"a\",1],"
                               "\"t\":[1,2.6,3],\"o\":{\"x\":1}}");
  EXPECT_EQ(5, OrvexEngine_Analytics_JsonObjectStore_GetLong(store, Str("n"), -1, nullptr));
  // The same stored 5 is readable at both widths because it fits in 32 bits. The value of "big" is
  // 2 to the power of 40, which does not.
  EXPECT_EQ(5, OrvexEngine_Analytics_JsonObjectStore_GetInt(store, Str("n"), -1, nullptr));
  // Beyond 32 bits the integer is unreadable: the default, never an overflow out of the read.
  EXPECT_EQ(-1, OrvexEngine_Analytics_JsonObjectStore_GetInt(store, Str("big"), -1, nullptr));
  // The text "5" is not converted to a number; a value of another kind gives the caller's default.
  EXPECT_EQ(-1, OrvexEngine_Analytics_JsonObjectStore_GetLong(store, Str("s"), -1, nullptr));
  EXPECT_TRUE(OrvexEngine_Analytics_JsonObjectStore_GetBool(store, Str("b"), false, nullptr));
  // A stored null is no bool, so the default true comes back. For a string, null is a value in its
  // own right, so the next check gets null and not "d".
  EXPECT_TRUE(OrvexEngine_Analytics_JsonObjectStore_GetBool(store, Str("z"), true, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_Analytics_JsonObjectStore_GetString(store, Str("z"), Str("d"), nullptr));
  EXPECT_EQ("d", Utf8(OrvexEngine_Analytics_JsonObjectStore_GetString(store, Str("n"), Str("d"), nullptr)));
  // Null elements are allowed in a list of texts and count toward its size. In "mixed" a single
  // number makes the whole list unreadable, and no shortened list is returned.
  auto* list = OrvexEngine_Analytics_JsonObjectStore_GetList(store, Str("l"), nullptr, nullptr);
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(2, list->_size);
  EXPECT_EQ(nullptr, OrvexEngine_Analytics_JsonObjectStore_GetList(store, Str("mixed"), nullptr, nullptr));
  TravikArray* table = OrvexEngine_Analytics_JsonObjectStore_GetIntArray(store, Str("t"), nullptr, nullptr);
  ASSERT_NE(nullptr, table);
  // The elements are rounded to the nearest integer, so 2.6 reads as 3; cutting off the fraction
  // would give 2.
  EXPECT_EQ((std::vector<int32_t>{1, 3, 3}), std::vector<int32_t>(static_cast<int32_t*>(TravikArrayElements(table)),
                                                                   static_cast<int32_t*>(TravikArrayElements(table)) + 3));
  EXPECT_NE(nullptr, OrvexEngine_Analytics_JsonObjectStore_GetObject(store, Str("o"), nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_Analytics_JsonObjectStore_GetObject(store, Str("n"), nullptr));
  // A 32-bit value written in this run is no 64-bit one.
  OrvexEngine_Analytics_JsonObjectStore_Set(store, Str("w"), Box("System", "Int32", int32_t{9}), false, nullptr);
  EXPECT_EQ(-1, OrvexEngine_Analytics_JsonObjectStore_GetLong(store, Str("w"), -1, nullptr));
  // An array is valid JSON but not an object, so Parse reports false, and the read that follows
  // shows the old document still in place.
  EXPECT_FALSE(OrvexEngine_Analytics_JsonObjectStore_Parse(store, Str("[1]"), nullptr));
  EXPECT_EQ(5, OrvexEngine_Analytics_JsonObjectStore_GetLong(store, Str("n"), -1, nullptr)) << "a text of another kind leaves the document";
}

TEST_F(AnalyticsChecksTest, SetAndMergeSaveOnlyWhatChanged) {
  Session* session = Started();
  Store* store = StoreOf(session);
  // The path contains the project id that Started uses, so the two must be changed together.
  const std::string file = m_Folder / "Orvex/proj-checks/Analytics/analytics_state.json";
  OrvexEngine_Analytics_JsonObjectStore_Set(store, Str("k"), Text("5"), true, nullptr);
  // The whole file is kept so that later comparisons notice any change in it, not just one to this
  // key.
  const std::string saved = ReadFile(file);
  ASSERT_NE(std::string::npos, saved.find("\"k\":\"5\""));
  // The number 5 has the text form of the stored "5": neither written nor saved.
  OrvexEngine_Analytics_JsonObjectStore_Set(store, Str("k"), Box("System", "Int64", int64_t{5}), true, nullptr);
  // Had the number replaced the text, GetString would answer its null default, since it does not
  // read numbers as text.
  EXPECT_EQ("5", Utf8(OrvexEngine_Analytics_JsonObjectStore_GetString(store, Str("k"), nullptr, nullptr)));
  EXPECT_EQ(saved, ReadFile(file));
  // A merge of equal values saves nothing; one changed value is written and saved with the rest after it.
  OrvexEngine_Analytics_JsonObjectStore_Set(store, Str("a"), Box("System", "Int64", int64_t{1}), true, nullptr);
  // Taken after "a" has been saved as 1, so a merge of that same value must leave the file
  // identical.
  const std::string before = ReadFile(file);
  OrvexEngine_Analytics_JsonObjectStore_Merge(store, Parameters({{"a", Box("System", "Int64", int64_t{1})}}), true, nullptr);
  EXPECT_EQ(before, ReadFile(file));
  // Here "a" goes from 1 to 2 and "b" is new, so both must reach the file in one merge.
  OrvexEngine_Analytics_JsonObjectStore_Merge(
      store, Parameters({{"a", Box("System", "Int64", int64_t{2})}, {"b", Box("System", "Int64", int64_t{3})}}), true, nullptr);
  EXPECT_NE(std::string::npos, ReadFile(file).find("\"a\":2"));
  EXPECT_NE(std::string::npos, ReadFile(file).find("\"b\":3"));
}

// Builds a new configuration for each text: the constructors set the defaults, then ParseJson lays
// the document over them. Nothing carries over from one case to the next.
Config* ConfigFrom(const std::string& json) {
  auto* platform = reinterpret_cast<OrvexEngine_Analytics_PlatformInfo_o*>(travik_object_new(AnalyticsClass("PlatformInfo")));
  OrvexEngine_Analytics_PlatformInfo_ctor(platform, nullptr);
  auto* config = reinterpret_cast<Config*>(travik_object_new(AnalyticsClass("AnalyticsConfig")));
  OrvexEngine_Analytics_AnalyticsConfig_ctor(config, reinterpret_cast<TravikObject*>(platform), nullptr, nullptr, nullptr);
  OrvexEngine_Analytics_AnalyticsConfig_ParseJson(config, Str(json), nullptr);
  return config;
}

TEST_F(AnalyticsChecksTest, TheConfigurationLaysItsDocumentOverTheDefaults) {
  struct Case {
    const char* json;
    int32_t timeout;
    bool enabled;
    int32_t eventNameLimit;
  };
  // The document gives the timeout in seconds and the field holds milliseconds, so 60 becomes
  // 60000 and the default 1800000 is half an hour. A timeout of 0 counts as unset. A platform list
  // disables the session only when it has entries and none of them is the running platform; an
  // empty list restricts nothing.
  const Case cases[] = {
      {"", 1800000, true, 100},
      {"[1]", 1800000, true, 100},
      {"{\"config\":{\"session\":{\"timeout\":60}}}", 60000, true, 100},
      {"{\"config\":{\"session\":{\"timeout\":0}}}", 1800000, true, 100},
      // Seconds whose milliseconds do not fit 32 bits are unreadable, not a wrapped timeout.
      {"{\"config\":{\"session\":{\"timeout\":3000000}}}", 1800000, true, 100},
      {"{\"config\":{\"platforms\":[\"Elsewhere\"]}}", 1800000, false, 100},
      {"{\"config\":{\"platforms\":[\"Elsewhere\",\"IPhonePlayer\"]}}", 1800000, true, 100},
      {"{\"config\":{\"platforms\":[]}}", 1800000, true, 100},
      {"{\"config\":{\"enabled\":false}}", 1800000, false, 100},
      // An integer beyond 32 bits leaves its field and the others still apply.
      {"{\"config\":{\"limits\":{\"appId\":1099511627776,\"eventName\":12}}}", 1800000, true, 12},
  };
  for (const Case& c : cases) {
    Config* config = ConfigFrom(c.json);
    EXPECT_EQ(c.timeout, config->m_SessionTimeout) << c.json;
    EXPECT_EQ(c.enabled, config->m_Enabled) << c.json;
    EXPECT_EQ(c.eventNameLimit, config->m_EventNameLimit) << c.json;
    // Expected in each case, including the one whose appId does not fit in 32 bits: that field
    // keeps 100 while eventName beside it still becomes 12.
    EXPECT_EQ(100, config->m_AppIdLimit) << c.json;
  }
  // The retry intervals land in m_DispatcherTable in document order, and the nested eventsPerBlock
  // in m_HandlerParameter1. The comparison reads six elements, so the table must hold at least
  // that many.
  Config* table = ConfigFrom("{\"config\":{\"session\":{\"retryIntervals\":[5,6,7,8,9,10],\"dispatcher\":{\"eventsPerBlock\":7}}}}");
  EXPECT_EQ((std::vector<int32_t>{5, 6, 7, 8, 9, 10}),
            std::vector<int32_t>(static_cast<int32_t*>(TravikArrayElements(table->m_DispatcherTable)),
                                 static_cast<int32_t*>(TravikArrayElements(table->m_DispatcherTable)) + 6));
  EXPECT_EQ(7, table->m_HandlerParameter1);
}

}  // namespace
}  // namespace analytics_test
