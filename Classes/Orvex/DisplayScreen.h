#pragma once
// The engine's screen over the main display, for the phone's screen manager the player installs when it
// shows its frames: the view's layout hands it the view's size and content orientation and takes the
// orientation it corrects to the size's aspect; the back buffer's size becomes its current size; the
// resolution scripts ask it for becomes the rendering resolution of the next surface check; screenshots
// are read from the framebuffer the present step binds for reading (the resolved one). Main thread only.
#include "Runtime/Objects/Lifecycle/ScreenCapture.h"

// The resolution scripts (or, before any script asked, the command line) asked to render at, per axis
// when positive, else the current screen width and height.
void OrvexGetRenderingResolution(int* width, int* height);
// Records the screen's size in pixels, the back buffer's once it is set; the phone's screen manager
// takes it as its current size (0 forgets it, and the main screen's own size answers).
void OrvexUpdateScreenSize(int width, int height);
// The view's size in pixels after a layout with its content orientation: recorded, and handed to the
// phone's screen manager, whose corrected orientation is the answer (the orientation unchanged without
// that manager).
int OrvexUpdateScreenSize(int width, int height, int orientation);
// Sets the requested rendering resolution (0 or less: the screen's own size along that axis); with the
// phone's screen manager installed, a request of it as a script's.
void SetRequestedRenderingResolution(int width, int height);
// The sample count the surface gets when no quality settings give one.
void SetDisplaySampleCountDefault(int count);
int DisplaySampleCountDefault();

ScreenCaptureHooks DisplayScreenCaptureHooks();
