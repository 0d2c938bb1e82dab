// The device's facts in SystemInfo (against Python's view of the same machine), the notifications'
// fire dates (against Python's datetime), and the ad views' events.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "TravikApi.h"

using namespace engine_api_test;

namespace {

std::string DeviceText(TravikString* text) {
  return text != nullptr ? std::string(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(text)).c_str()) : "<null>";
}

std::string PythonPrints(const std::string& program) {
  int exitCode = 0;
  std::string output = command_run::RunCommand(std::string(build_paths::kPython) + " -c '" + program + "'", &exitCode);
  EXPECT_EQ(0, exitCode) << output;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

class DeviceServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }
  void TearDown() override { SetPlatformDeviceHooks({}); }
};

TEST_F(DeviceServicesTest, SystemInfoReadsTheDevicesFacts) {
  PlatformDeviceHooks hooks;
  hooks.deviceModel = [] { return "Model7,1"; };
  hooks.uniqueIdentifier = [] { return "0123-ABCD"; };
  hooks.deviceName = [] { return "bench phone"; };
  hooks.systemName = [] { return "Host"; };
  hooks.systemVersion = [] { return "1.2.3"; };
  SetPlatformDeviceHooks(hooks);
  EXPECT_EQ("Host 1.2.3", DeviceText(OrvexEngine_SystemInfo_get_operatingSystem(nullptr, nullptr)));
  EXPECT_EQ("Model7,1", DeviceText(OrvexEngine_SystemInfo_get_deviceModel(nullptr, nullptr)));
  EXPECT_EQ("0123-ABCD", DeviceText(OrvexEngine_SystemInfo_get_deviceUniqueIdentifier(nullptr, nullptr)));
  EXPECT_EQ("bench phone", DeviceText(OrvexEngine_SystemInfo_get_deviceName(nullptr, nullptr)));
  EXPECT_EQ(PythonPrints("import platform; print(platform.machine() or \"UNKNOWN\")"),
            DeviceText(OrvexEngine_SystemInfo_get_processorType(nullptr, nullptr)));
  EXPECT_EQ(PythonPrints("import os; print(os.sysconf(\"SC_PHYS_PAGES\") * os.sysconf(\"SC_PAGE_SIZE\") >> 20)"),
            std::to_string(OrvexEngine_SystemInfo_get_systemMemorySize(nullptr, nullptr)));
  // Without the platform's answers the texts are empty, never null.
  SetPlatformDeviceHooks({});
  EXPECT_EQ("", DeviceText(OrvexEngine_SystemInfo_get_deviceModel(nullptr, nullptr)));
  EXPECT_EQ(" ", DeviceText(OrvexEngine_SystemInfo_get_operatingSystem(nullptr, nullptr)));
}

// The script's call reaches the current cache: refused while an item is in use, then it empties the
// cache's folder (a scratch library folder, never the machine's own).
TEST_F(DeviceServicesTest, CleanCacheEmptiesTheCurrentCacheUnlessAnItemIsInUse) {
  TemporaryFolder scratch{"orvex_clean_cache_"};
  ASSERT_TRUE(scratch.IsValid());
  SetHostLibraryPath(scratch.Path().c_str());
  CleanupCachingManager();
  Cache* cache = GetCachingManager().GetCurrentCache();
  ASSERT_NE(nullptr, cache);
  const EngineString item = cache->GetFullPath("item", true);
  ASSERT_FALSE(item.empty());
  { std::ofstream(std::string(item.c_str()) + "/data") << "bytes"; }
  cache->MarkInUse(item.c_str());
  EXPECT_FALSE(OrvexEngine_Caching_CleanCache(nullptr, nullptr));
  EXPECT_TRUE(PathExists(item.c_str()));
  cache->MarkNotInUse(item.c_str());
  EXPECT_TRUE(OrvexEngine_Caching_CleanCache(nullptr, nullptr));
  EXPECT_FALSE(PathExists(item.c_str()));
  CleanupCachingManager();
  SetHostLibraryPath("");
}

using Local = OrvexEngine_iOS_LocalNotification_o;

Local* NewNotification() {
  auto* notification = reinterpret_cast<Local*>(travik_object_new(Class("OrvexEngine.iOS", "LocalNotification")));
  OrvexEngine_iOS_LocalNotification_ctor(notification, nullptr);
  return notification;
}

System_DateTime_t Date(int year, int month, int day, int hour, int minute, int second, int32_t kind) {
  System_DateTime_t date{};
  System_DateTime_ctor_Parts(&date, year, month, day, hour, minute, second, kind, nullptr);
  return date;
}

TEST_F(DeviceServicesTest, FireDatesCountSecondsFromTheSystemsReferenceDate) {
  Local* notification = NewNotification();
  OrvexEngine_iOS_LocalNotification_set_fireDate(notification, Date(2001, 1, 1, 0, 0, 0, 1), nullptr);
  EXPECT_EQ(0.0, OrvexEngine_iOS_LocalNotification_GetFireDate(notification, nullptr));
  System_DateTime_t back = OrvexEngine_iOS_LocalNotification_get_fireDate(notification, nullptr);
  EXPECT_EQ(631139040000000000, System_DateTime_get_Ticks(&back, nullptr));
  EXPECT_EQ(0, System_DateTime_get_Kind(&back, nullptr));

  struct Case {
    int year, month, day, hour, minute, second;
  };
  const Case cases[] = {{2030, 5, 6, 7, 8, 9}, {1999, 12, 31, 23, 59, 59}, {2001, 1, 1, 0, 0, 1}};
  for (const Case& c : cases) {
    char program[256];
    snprintf(program, sizeof program,
             "import datetime as d; u=d.timezone.utc; print(repr((d.datetime(%d,%d,%d,%d,%d,%d,tzinfo=u)-d.datetime(2001,1,1,tzinfo=u)).total_seconds()))",
             c.year, c.month, c.day, c.hour, c.minute, c.second);
    OrvexEngine_iOS_LocalNotification_set_fireDate(notification, Date(c.year, c.month, c.day, c.hour, c.minute, c.second, 1), nullptr);
    EXPECT_EQ(std::stod(PythonPrints(program)), OrvexEngine_iOS_LocalNotification_GetFireDate(notification, nullptr)) << c.year;
    System_DateTime_t read = OrvexEngine_iOS_LocalNotification_get_fireDate(notification, nullptr);
    System_DateTime_t written = Date(c.year, c.month, c.day, c.hour, c.minute, c.second, 1);
    EXPECT_EQ(System_DateTime_get_Ticks(&written, nullptr), System_DateTime_get_Ticks(&read, nullptr)) << c.year;
  }
  OrvexEngine_iOS_LocalNotification_Finalize(notification, nullptr);
  EXPECT_EQ(nullptr, reinterpret_cast<void*>(notification->notificationWrapper));
}

std::vector<int> gFired;
void FirstHandler(TravikObject*, const MethodInfo*) { gFired.push_back(1); }
void SecondHandler(TravikObject*, const MethodInfo*) { gFired.push_back(2); }

// A delegate of the class of the banner's slot, calling the function.
template <typename Delegate>
Delegate* Handler(const char* slot, void (*function)(TravikObject*, const MethodInfo*)) {
  TravikClass* klass =
      ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(Class("OrvexEngine.iOS", "ADBannerView"), slot)));
  auto* handler = reinterpret_cast<System_MulticastDelegate_o*>(travik_object_new(klass));
  handler->methodPointer = reinterpret_cast<void*>(function);
  return reinterpret_cast<Delegate*>(handler);
}

TEST_F(DeviceServicesTest, AnAdEventCallsItsHandlersInTheOrderTheyWereAdded) {
  using Clicked = OrvexEngine_iOS_ADBannerView_BannerWasClickedDelegate_o;
  gFired.clear();
  OrvexEngine_iOS_ADBannerView_FireBannerWasClicked(nullptr, nullptr);
  EXPECT_TRUE(gFired.empty());
  auto* first = Handler<Clicked>("s_OnBannerWasClicked", &FirstHandler);
  auto* second = Handler<Clicked>("s_OnBannerWasClicked", &SecondHandler);
  OrvexEngine_iOS_ADBannerView_add_onBannerWasClicked(nullptr, first, nullptr);
  OrvexEngine_iOS_ADBannerView_add_onBannerWasClicked(nullptr, second, nullptr);
  OrvexEngine_iOS_ADBannerView_FireBannerWasClicked(nullptr, nullptr);
  OrvexEngine_iOS_ADBannerView_FireBannerWasLoaded(nullptr, nullptr);
  EXPECT_EQ((std::vector<int>{1, 2}), gFired);
  OrvexEngine_iOS_ADBannerView_remove_onBannerWasClicked(nullptr, first, nullptr);
  OrvexEngine_iOS_ADBannerView_FireBannerWasClicked(nullptr, nullptr);
  EXPECT_EQ((std::vector<int>{1, 2, 2}), gFired);
  OrvexEngine_iOS_ADBannerView_remove_onBannerWasClicked(nullptr, second, nullptr);
}

}  // namespace
