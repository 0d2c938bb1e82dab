/*
 * Passes the creation call straight on to the threaded client's factory.
 */
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"

#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

GfxDevice* CreateClientGfxDevice(int renderer, int flags) { return CreateThreadedClientGfxDevice(renderer, flags); }
