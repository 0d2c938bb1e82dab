#include "Runtime/GfxDevice/ClientGfxDevice.h"

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

GfxDevice* CreateClientGfxDevice(int renderer, int flags) {
  if ((flags & kGfxCreateDirect) != 0) return CreateRealGfxDevice(renderer, (flags & kGfxCreateBackEndFlag) != 0);
  ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", (flags & kGfxCreateThreaded) != 0 ? 1 : 0);
  if ((flags & kGfxCreateRecordOnly) != 0)
    return NewObjectWithLabel<RecordingGfxDevice>(kMemGfxDevice, __FILE__, __LINE__);
  // The worker would make the real device on its render thread; without it the client cannot start.
  return nullptr;
}
