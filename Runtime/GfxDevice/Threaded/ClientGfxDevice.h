#pragma once
// The client factory of the graphics device: with kGfxCreateDirect the back end's device itself (what
// the start-up always asks for); otherwise the threaded client over a real device (Threaded/).
class GfxDevice;

GfxDevice* CreateClientGfxDevice(int renderer, int flags);
