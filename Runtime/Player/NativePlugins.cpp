/*
 * Keeps a mutex-guarded list of plug-in entries and calls their function pointers when a device
 * event, a render event or an audio call comes in. Registering, clearing and counting work on the
 * list under its lock, while the calls run over a copied snapshot with the lock released. Before
 * the list exists, registration is dropped and readers see an empty list.
 */
#include "Runtime/Player/NativePlugins.h"

#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Base/RuntimeStatic.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace {

struct PluginList {
  Mutex lock;
  std::vector<NativePluginEntry> entries;
};
// Plug-ins name their settings by text; nothing reads them yet.
using PluginSettings = std::map<std::string, std::string>;

constinit RuntimeStatic<PluginList> gPlugins(kMemManager, 16);
constinit RuntimeStatic<PluginSettings> gPluginSettings(kMemManager, 16);

// The constructor runs during static initialisation; both statics it sets up are constinit, so
// they are already constructed by then.
struct RegisterPluginStatics {
  RegisterPluginStatics() {
    gPlugins.Initialize("", "NativePlugins", kRuntimeStaticCreateAtStartup, 0);
    gPluginSettings.Initialize("", "NativePluginSettings", kRuntimeStaticCreateAtStartup, 0);
  }
} gRegisterPluginStatics;

int gCurrentRendererType = 0;

// A copy taken under the lock, so that a plug-in may register another while it is being called.
std::vector<NativePluginEntry> Snapshot() {
  PluginList* plugins = gPlugins.Get();
  if (plugins == nullptr) return {};
  Mutex::AutoLock lock(plugins->lock);
  return plugins->entries;
}

}  // namespace

// Duplicates are not filtered: an entry registered twice is called twice per event.
void RegisterNativePlugin(const NativePluginEntry& entry) {
  PluginList* plugins = gPlugins.Get();
  if (plugins == nullptr) return;
  Mutex::AutoLock lock(plugins->lock);
  plugins->entries.push_back(entry);
}

void ClearNativePlugins() {
  PluginList* plugins = gPlugins.Get();
  if (plugins == nullptr) return;
  Mutex::AutoLock lock(plugins->lock);
  plugins->entries.clear();
}

void DispatchGraphicsDeviceEvent(void* device, int deviceType, int eventType) {
  // Recorded first, so a callback or plug-in that asks for the renderer type during initialisation
  // gets the new one; a shutdown event leaves it unchanged.
  if (eventType == kGraphicsDeviceInitialize) gCurrentRendererType = deviceType;
  GetGlobalCallbacks().GraphicsDeviceEventCallbacks.Invoke(eventType, deviceType);
  for (const NativePluginEntry& plugin : Snapshot())
    if (plugin.deviceEvent != nullptr) plugin.deviceEvent(device, deviceType, eventType);
}

int GetCurrentRendererType() { return gCurrentRendererType; }

void IssuePluginRenderEvent(int eventID) {
  if (!HasGfxDevice()) return;
  for (const NativePluginEntry& plugin : Snapshot()) {
    if (plugin.renderEvent == nullptr) continue;
    // The brackets wrap each call separately, and an entry without a render event opens none.
    GetGfxDevice().BeginPluginRendering();
    plugin.renderEvent(eventID);
    GetGfxDevice().EndPluginRendering();
  }
}

size_t GetPluginCount() {
  PluginList* plugins = gPlugins.Get();
  if (plugins == nullptr) return 0;
  Mutex::AutoLock lock(plugins->lock);
  return plugins->entries.size();
}

int CallPluginAudioFunction(size_t index, int argument) {
  const std::vector<NativePluginEntry> plugins = Snapshot();
  if (index >= plugins.size() || plugins[index].audioEffectDefinition == nullptr) return 0;
  return plugins[index].audioEffectDefinition(argument);
}
