#pragma once
// The application controller's rendering part: the choice of rendering interface at launch, the display
// link's frame interval, the frame body, and the engine's three callbacks (graphics device up, present,
// target frame rate changed). The window host's swap interval stands in for the display link's frame
// interval; the host's frame clock paces the frames.
//
// Main thread only.
#include <cstddef>
#include <cstdint>

class HostDisplay;

// Tries one rendering interface (2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal): true when a context (or device)
// of it now exists.
using RenderingInterfaceTry = bool (*)(int32_t api);

// Asks the engine for up to 3 wanted interfaces in order and takes the first that works. Metal is never
// tried: no Metal device exists on this platform. The selection stays 0 when nothing worked. Stops the
// process when called twice.
int32_t SelectRenderingAPI(RenderingInterfaceTry tryInterface);
// The chosen interface; stops the launch when nothing was chosen.
int32_t RenderingAPI();
// Forgets the selection and the flags below (tests, and a process that starts the player twice).
void ResetRenderingController();

// Refreshes per shown frame for a target frame rate: 60 / fps truncated, at least 1; 1 below 1 fps.
int FrameIntervalForRate(int32_t fps);
// The display link's interval follows the rate; the main display's screen waits that many refreshes.
void CallbackFramerateChange(int32_t fps);
int CurrentFrameInterval();
// The accept-input-after-frame flag: interval 1 on a machine with more than one processor.
bool AcceptsInputAfterFrame();

// The engine's graphics device exists: extension flags, rendering-ready, the main surface built for the
// first time, screenshots taken from it.
void CallbackGfxInited();
// The engine's end of frame: every display presents, unless this frame is not to be shown or the
// application is inactive.
void CallbackPresent();
bool IsRenderingReady();
// Set once the first frames may show (the game's interface is up).
void SetAppReady(bool ready);
bool IsAppReady();
// A frame rendered while set is not shown (the frame right after a surface rebuild).
void SetSkipPresent(bool skip);
bool IsPresentSkipped();

// One engine frame into the main display: the context made current, the frame's device input, the frame
// started on the main surface, the player loop (which cleans up and runs the quit handler when scripts
// asked to quit), the frame ended on every display.
void OrvexDrawFrame();
// One repaint: the surface check, a keyboard the engine asked for, then a frame unless the player is
// paused.
void Repaint();
// The display link's tick: a repaint unless the application is inactive (resigned, or quit).
void RepaintDisplayLink();

// Whether a text (UTF-8, ill-formed bytes read as U+FFFD) holds an emoji, by the test the keyboard
// refuses replacement text with: over every composed character sequence of the whole text (a character
// with the combining marks, variation selectors and joined characters that follow it), with first
// UTF-16 unit u and second v: a surrogate pair whose character lies in U+1D000..U+1F9FF; for a sequence
// of two or more units, v the combining enclosing keycap (U+20E3) or u in U+270A..U+270D; for a single
// unit, u in U+2100..U+27FF, U+2900..U+297F or U+2B05..U+2BFF.
bool OrvexStringContainsEmoji(const char* utf8, size_t byteCount);
