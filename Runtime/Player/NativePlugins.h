#pragma once
// The native plug-in registry and the graphics-device events that reach plug-ins and the engine's
// listeners. No plug-in ships in this system, so the list normally stays empty.
#include <cstddef>
#include <cstdint>

using PluginDeviceEventFunction = void (*)(void* device, int deviceType, int eventType);
using PluginRenderEventFunction = void (*)(int eventID);
using PluginAudioEffectFunction = int (*)(int argument);

struct NativePluginEntry {
  PluginDeviceEventFunction deviceEvent = nullptr;
  PluginRenderEventFunction renderEvent = nullptr;
  PluginAudioEffectFunction audioEffectDefinition = nullptr;
};

enum GraphicsDeviceEventType : int { kGraphicsDeviceInitialize = 0, kGraphicsDeviceShutdown = 1 };

void RegisterNativePlugin(const NativePluginEntry& entry);
// Forgets every plug-in (tests).
void ClearNativePlugins();

// Initialisation (event 0) records the renderer type that plug-ins query; then the global
// graphicsDeviceEvent callbacks get (event, type), then every plug-in (device, type, event).
void DispatchGraphicsDeviceEvent(void* device, int deviceType, int eventType);
// The renderer type of the last initialisation, 0 before any.
int GetCurrentRendererType();
// Each plug-in's render event inside the device's plug-in rendering brackets; nothing without a device.
void IssuePluginRenderEvent(int eventID);
size_t GetPluginCount();
// The plug-in's audio-effect-definition result, 0 outside the list or without one.
int CallPluginAudioFunction(size_t index, int argument);
