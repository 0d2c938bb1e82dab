/*
 * Holds the process-wide device pointers and the tables of function pointers through which the
 * back ends, the start-up steps and the player connect to them. InitializeGfxDevice turns the
 * platform's selection into a renderer number, obtains a device from CreateClientGfxDevice,
 * installs it and hands it to PrepareGfxDevice. Hook tables are copied in whole and consulted at
 * the moment of use, so they have to be set before the start-up or event that relies on them.
 * Device events go through NotifyGfxDeviceEvent, which also stores the renderer number that
 * plug-ins read through the registered graphics interface.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <pthread.h>

#include <map>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"

namespace {

GfxDevice* gDevice = nullptr;
// Null means no separate real device is set, and GetRealGfxDevice then falls back to gDevice.
GfxDevice* gRealDevice = nullptr;
Thread::ThreadID gRealDeviceOwner = {};
GfxBackEndHooks gBackEndHooks;
GfxDevicePlayerHooks gPlayerHooks;
GfxDeviceStartupHooks gStartupHooks;
int gPlatformSelection = 0;
int gPluginRenderer = 0;

using InterfaceMap = std::map<PluginInterfaceGUID, void*>;
// Exists only between CreatePluginInterfaces and DestroyPluginInterfaces; outside that span
// lookups give null and registrations are dropped.
InterfaceMap* gInterfaces = nullptr;

void* GetInterfaceImpl(PluginInterfaceGUID guid) {
  if (gInterfaces == nullptr) return nullptr;
  auto found = gInterfaces->find(guid);
  return found == gInterfaces->end() ? nullptr : found->second;
}

void RegisterInterfaceImpl(PluginInterfaceGUID guid, void* interface) {
  if (gInterfaces == nullptr) return;
  gInterfaces->emplace(guid, interface);  // keeps an identifier's first registration
}

PluginInterfaceRegistry gRegistryTable = {&GetInterfaceImpl, &RegisterInterfaceImpl};
GraphicsPluginInterface gGraphicsInterface = {&GetGraphicsPluginRenderer, &RegisterDeviceEventCallback,
                                              &UnregisterDeviceEventCallback};

// Running this again is harmless: an existing map is kept, and the second registration of the same
// identifier changes nothing.
void CreatePluginInterfaces(void*) {
  if (gInterfaces == nullptr) gInterfaces = NewObjectWithLabel<InterfaceMap>(kMemPermanent, __FILE__, __LINE__);
  gRegistryTable.RegisterInterface(kGraphicsPluginInterfaceGUID, &gGraphicsInterface);
}

void DestroyPluginInterfaces(void*) {
  if (gInterfaces != nullptr) DeleteObjectWithLabel(gInterfaces, kMemPermanent);
  // Without this reset, a later lookup would search the deleted map instead of returning null.
  gInterfaces = nullptr;
  gPluginRenderer = 0;
}

StaticInitRegistrar gPluginInterfacesRegistrar(&CreatePluginInterfaces, &DestroyPluginInterfaces, 0, nullptr);

}  // namespace

// Selection 3 becomes renderer 11, which CreateRealGfxDevice sends to the OpenGL ES factory; 0 or
// an unlisted selection becomes 4, for which it returns null.
int RendererFromPlatformSelection(int selection) {
  switch (selection) {
    case 2: return 8;
    case 3: return 11;
    case 4: return 16;
    default: return 4;
  }
}

GfxDevice& GetGfxDevice() { return *gDevice; }
GfxDevice& GetGfxDeviceForResources() { return *gDevice; }
bool HasGfxDevice() { return gDevice != nullptr; }
void SetGfxDevice(GfxDevice* device) { gDevice = device; }
GfxDevice& GetRealGfxDevice() { return gRealDevice != nullptr ? *gRealDevice : *gDevice; }
GfxDevice& GetRealGfxDeviceForResources() { return GetRealGfxDevice(); }

// The calling thread becomes the owner as a side effect, so call this on the thread that will use
// the device, or have that thread call SetRealGfxDeviceThreadOwnership afterwards.
void SetRealGfxDevice(GfxDevice* device) {
  gRealDevice = device;
  gRealDeviceOwner = Thread::GetCurrentThreadID();
}

void SetRealGfxDeviceThreadOwnership() { gRealDeviceOwner = Thread::GetCurrentThreadID(); }

// With no real device set, every thread counts as the owner. pthread_equal returns non-zero for a
// match.
bool IsRealGfxDeviceThreadOwner() {
  return gRealDevice == nullptr || pthread_equal(gRealDeviceOwner, Thread::GetCurrentThreadID()) != 0;
}

// Drops the pointer without deleting; the comparison keeps a different real device in place.
void ForgetRealGfxDevice(GfxDevice* device) {
  if (gRealDevice == device) gRealDevice = nullptr;
}

void DestroyRealGfxDevice() {
  if (gRealDevice == nullptr) return;
  GfxDevice* device = gRealDevice;
  // Cleared before the delete, so code reached from the device's destructor no longer finds it as
  // the real device.
  gRealDevice = nullptr;
  DeleteObjectWithLabel(device, kMemGfxDevice);
}

void SetGfxBackEndHooks(const GfxBackEndHooks& hooks) { gBackEndHooks = hooks; }
const GfxBackEndHooks& GetGfxBackEndHooks() { return gBackEndHooks; }

GfxDevice* CreateRealGfxDevice(int renderer, bool unused) {
  (void)unused;
  switch (renderer) {
    case 8:
    case 11:
    case 17:
      return gBackEndHooks.createGLESDevice != nullptr ? gBackEndHooks.createGLESDevice(renderer) : nullptr;
    case 16:
      return gBackEndHooks.createMetalDevice != nullptr ? gBackEndHooks.createMetalDevice() : nullptr;
    default:
      return nullptr;
  }
}

void SetPlatformRenderingSelection(int selection) { gPlatformSelection = selection; }
int GetIOSRenderingAPI() { return gPlatformSelection; }

void PrepareGfxDevice(GfxDevice& device) {
  if (gStartupHooks.refreshActiveColorSpace != nullptr) gStartupHooks.refreshActiveColorSpace();
  DeriveGraphicsCapsFlags(GetGraphicsCaps(), 0);
  // The result is discarded; the call is made for its effect on the texture map, which
  // DestroyGfxDevice later takes down.
  GetDeviceTextureMap();
  if (gStartupHooks.createRenderSurfaceMap != nullptr) gStartupHooks.createRenderSurfaceMap();
  // Compares addresses, so a device created with kGfxCreateDoNotInstall does not trigger the hook
  // unless it is already the installed one.
  if (gStartupHooks.activateBackBuffer != nullptr && gDevice == &device) gStartupHooks.activateBackBuffer();
}

void SetGfxDeviceStartupHooks(const GfxDeviceStartupHooks& hooks) { gStartupHooks = hooks; }
const GfxDeviceStartupHooks& GetGfxDeviceStartupHooks() { return gStartupHooks; }

GfxDevice* InitializeGfxDevice(int flags) {
  // Runs before the device is requested, so these callbacks fire even when creation then fails and
  // null is returned.
  GetGlobalCallbacks().BeforeGraphicsInitCallbacks.Invoke();
  // A render thread would be used with more than one processor in an interactive run; the direct bit
  // makes the factory hand back the back end's device itself, so the bit goes with it unused.
  const int threaded = GetProcessorCount() > 1 && IsInteractiveSession() ? kGfxCreateThreaded : 0;
  const int renderer = RendererFromPlatformSelection(gPlatformSelection);
  // For example, selection 4 with flags 0 in an interactive run on several processors asks for
  // renderer 16 with flags 0x1 | 0x4 = 0x5.
  GfxDevice* device = CreateClientGfxDevice(renderer, threaded | kGfxCreateDirect | flags);
  if (device == nullptr) return nullptr;
  // Installation has to come before PrepareGfxDevice, which activates the back buffer only if
  // gDevice is already this device.
  if ((flags & kGfxCreateDoNotInstall) == 0) SetGfxDevice(device);
  PrepareGfxDevice(*device);
  return device;
}

void DestroyGfxDevice() {
  if (gDevice == nullptr) return;
  GfxDevice* device = gDevice;
  gDevice = nullptr;
  // The real pointer may name this same device; leaving it set would make GetRealGfxDevice return
  // a deleted object.
  if (gRealDevice == device) gRealDevice = nullptr;
  DeleteObjectWithLabel(device, kMemGfxDevice);
  DestroyDeviceTextureMap();
}

void SetGfxDevicePlayerHooks(const GfxDevicePlayerHooks& hooks) { gPlayerHooks = hooks; }
const GfxDevicePlayerHooks& GetGfxDevicePlayerHooks() { return gPlayerHooks; }

namespace {
GfxAsyncUploadHooks gAsyncUploadHooks;
}  // namespace

void SetGfxAsyncUploadHooks(const GfxAsyncUploadHooks& hooks) { gAsyncUploadHooks = hooks; }
static GfxSubProgramHooks gSubProgramHooks;
void SetGfxSubProgramHooks(const GfxSubProgramHooks& hooks) { gSubProgramHooks = hooks; }
const GfxSubProgramHooks& GetGfxSubProgramHooks() { return gSubProgramHooks; }
const GfxAsyncUploadHooks& GetGfxAsyncUploadHooks() { return gAsyncUploadHooks; }

// Only event 0 changes the stored renderer, so it stays readable after event 1. It is stored
// before dispatch, so a callback asking GetGraphicsPluginRenderer during event 0 gets the new
// number. A player hook replaces the direct callback list rather than adding to it, and the two
// take the renderer and event type in opposite orders.
void NotifyGfxDeviceEvent(GfxDevice* device, int renderer, int eventType) {
  if (eventType == 0) gPluginRenderer = renderer;
  if (gPlayerHooks.dispatchDeviceEvent != nullptr) {
    gPlayerHooks.dispatchDeviceEvent(device, renderer, eventType);
  } else {
    GetGlobalCallbacks().GraphicsDeviceEventCallbacks.Invoke(eventType, renderer);
  }
}

PluginInterfaceRegistry* GetPluginInterfaceRegistry() { return &gRegistryTable; }
int GetGraphicsPluginRenderer() { return gPluginRenderer; }

// Adds to the same list that NotifyGfxDeviceEvent invokes when no player hook is set; a null
// callback is ignored.
void RegisterDeviceEventCallback(GfxDeviceEventCallback callback) {
  if (callback != nullptr) GetGlobalCallbacks().GraphicsDeviceEventCallbacks.Register(callback);
}

void UnregisterDeviceEventCallback(GfxDeviceEventCallback callback) {
  GetGlobalCallbacks().GraphicsDeviceEventCallbacks.Unregister(callback);
}
