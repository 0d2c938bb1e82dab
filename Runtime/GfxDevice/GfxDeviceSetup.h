#pragma once
// How the rest of the system reaches the graphics device: the process-wide accessors, the start-up that
// creates the device for the rendering interface the platform chose, the registry through which native
// plug-ins find the engine's interfaces, and the graphics interface registered there.
//
// The accessors are plain loads of pointers written during start-up, before other threads use the
// device; the real-device owner is the one field a render thread writes.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"

class GfxDevice;
class GpuProgram;
class GpuProgramParameters;

// Renderer numbers: 4 none, 8 OpenGL ES 2, 11 OpenGL ES 3, 16 Metal, 17 desktop OpenGL core.
// The platform's selections: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
int RendererFromPlatformSelection(int selection);

enum GfxDeviceCreationFlags : int32_t {
  kGfxCreateThreaded = 0x1,
  kGfxCreateBackEndFlag = 0x2,
  kGfxCreateDirect = 0x4,
  kGfxCreateRecordOnly = 0x8,
  kGfxCreateNoWorkerThread = 0x10,
  kGfxCreateDoNotInstall = 0x20,
};

// The graphics device every renderer uses; valid from graphics start-up to shut-down (check
// HasGfxDevice before that).
GfxDevice& GetGfxDevice();
GfxDevice& GetGfxDeviceForResources();
bool HasGfxDevice();
void SetGfxDevice(GfxDevice* device);
// The device behind a recording client, else the graphics device.
GfxDevice& GetRealGfxDevice();
GfxDevice& GetRealGfxDeviceForResources();
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership();
bool IsRealGfxDeviceThreadOwner();
void DestroyRealGfxDevice();
// Clears the process's real device when it is `device`, which its owner is about to destroy.
void ForgetRealGfxDevice(GfxDevice* device);

// What the back ends provide, filled in by each back end that is built: their device factories (the
// OpenGL ES one takes the renderer) and the program objects of their program types.
struct GfxBackEndHooks {
  GfxDevice* (*createGLESDevice)(int renderer) = nullptr;
  GfxDevice* (*createMetalDevice)() = nullptr;
  GpuProgram* (*createGlslProgram)(int programType, const EngineString& source, GpuProgramParameters& parameters) =
      nullptr;
  GpuProgram* (*createMetalProgram)(const EngineString& source, GpuProgramParameters& parameters) = nullptr;
};
void SetGfxBackEndHooks(const GfxBackEndHooks& hooks);
const GfxBackEndHooks& GetGfxBackEndHooks();

// The renderer switch: 8, 11 and 17 to the OpenGL ES back end, 16 to Metal, null for any other number
// or an absent back end.
GfxDevice* CreateRealGfxDevice(int renderer, bool unused);

// The platform's rendering-interface selection, a setting the platform layer writes before graphics
// start-up (0 until then: no interface, so no device). The back ends read it as GetIOSRenderingAPI: the
// interface the platform selected (2 and 3 OpenGL ES, 4 Metal).
void SetPlatformRenderingSelection(int selection);
int GetIOSRenderingAPI();

// Creates, installs (unless kGfxCreateDoNotInstall) and prepares the graphics device; null on failure.
GfxDevice* InitializeGfxDevice(int flags);
// What the start-up does after a device is made: the derived capabilities and the device texture map.
void PrepareGfxDevice(GfxDevice& device);
// Destroys the graphics device at shut-down and clears the accessors; nothing without one.
void DestroyGfxDevice();

// What the start-up asks of the floors above once a device is made (after the derived capabilities and
// the device texture map): the active colour space worked out again from the player settings, the render
// textures' surface map made, and the back buffer made the installed device's active render target
// (skipped when the new device was not installed: the installed one's target is left alone). Empty
// entries are skipped.
struct GfxDeviceStartupHooks {
  void (*refreshActiveColorSpace)() = nullptr;
  void (*createRenderSurfaceMap)() = nullptr;
  void (*activateBackBuffer)() = nullptr;
};
void SetGfxDeviceStartupHooks(const GfxDeviceStartupHooks& hooks);
const GfxDeviceStartupHooks& GetGfxDeviceStartupHooks();

// What the device asks of the floors above it: device events for the engine's listeners and the
// plug-ins, the plug-ins' render events (each bracketed by the device's plug-in rendering calls), and
// after a lost context the upload of every texture again and the release of every render texture.
struct GfxDevicePlayerHooks {
  void (*dispatchDeviceEvent)(void* device, int renderer, int eventType) = nullptr;
  void (*issuePluginRenderEvent)(int eventID) = nullptr;
  void (*reloadAllTextures)() = nullptr;
  void (*releaseAllRenderTextures)() = nullptr;
};
void SetGfxDevicePlayerHooks(const GfxDevicePlayerHooks& hooks);
const GfxDevicePlayerHooks& GetGfxDevicePlayerHooks();
// What the device's streamed-upload operations ask of the textures above it: one slice of the
// asynchronous upload, and whether a queued command (opaque here: the textures' record, with the ticket
// it had when queued) has finished. Empty: nothing streams, and both operations return at once.
struct AsyncUploadCommand;
struct GfxAsyncUploadHooks {
  void (*update)(GfxDevice& device, int timeSliceMs, int bufferSizeMB) = nullptr;
  bool (*isUploadDone)(AsyncUploadCommand* command, uint32_t ticket) = nullptr;
};
void SetGfxAsyncUploadHooks(const GfxAsyncUploadHooks& hooks);
const GfxAsyncUploadHooks& GetGfxAsyncUploadHooks();

// What the device needs of a stage's sub-program, which lives above it: its GPU program and parameter
// set. The threaded client prepares each stage's values with them for a threadable real device. Empty:
// the client hands the sub-programs to the real device itself.
class SubProgram;
struct GfxSubProgramHooks {
  GpuProgram* (*gpuProgram)(SubProgram* program) = nullptr;
  GpuProgramParameters* (*parameters)(SubProgram* program) = nullptr;
};
void SetGfxSubProgramHooks(const GfxSubProgramHooks& hooks);
const GfxSubProgramHooks& GetGfxSubProgramHooks();

// Event 0 after a device is initialised, 1 before it shuts down: records the renderer for the graphics
// plug-in interface, then hands the event to the player.
void NotifyGfxDeviceEvent(GfxDevice* device, int renderer, int eventType);

// Native plug-in interfaces by 128-bit identifier; the first registration of an identifier wins.
struct PluginInterfaceGUID {
  uint64_t high;
  uint64_t low;
  bool operator<(const PluginInterfaceGUID& other) const {
    return high != other.high ? high < other.high : low < other.low;
  }
};
struct PluginInterfaceRegistry {
  void* (*GetInterface)(PluginInterfaceGUID guid);
  void (*RegisterInterface)(PluginInterfaceGUID guid, void* interface);
};
PluginInterfaceRegistry* GetPluginInterfaceRegistry();

inline constexpr PluginInterfaceGUID kGraphicsPluginInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};
using GfxDeviceEventCallback = void (*)(int eventType, int data);
struct GraphicsPluginInterface {
  int (*GetRenderer)();
  void (*RegisterDeviceEventCallback)(GfxDeviceEventCallback callback);
  void (*UnregisterDeviceEventCallback)(GfxDeviceEventCallback callback);
};
// The renderer of the last initialise event, 0 before any.
int GetGraphicsPluginRenderer();
// Device-event callbacks: at most 64, run in registration order; a 65th is reported and not added.
void RegisterDeviceEventCallback(GfxDeviceEventCallback callback);
void UnregisterDeviceEventCallback(GfxDeviceEventCallback callback);
