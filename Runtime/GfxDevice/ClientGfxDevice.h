#pragma once
// The client factory of the graphics device. A client device writes the operations into a command
// stream that a worker plays on a render thread; that client and its worker are not built. The factory
// serves what can be served without them: with kGfxCreateDirect the back end's device itself (what the
// start-up always asks for); with kGfxCreateRecordOnly (a client with neither a real device nor a
// worker) the recording device stands in for the client, noting every operation and reaching no GPU.
// Any other request needs the worker and makes nothing.
class GfxDevice;

GfxDevice* CreateClientGfxDevice(int renderer, int flags);
