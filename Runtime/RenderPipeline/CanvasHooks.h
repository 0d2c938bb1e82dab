#pragma once
// The canvases' two steps before anything is drawn: their scales brought up to date, and their
// will-render notices. Both the player loop's frame and a camera rendered on demand run them first, so
// a camera never draws a canvas laid out for the frame before. The canvases fill the table when they
// initialise; an empty entry is skipped. Main thread only.

struct CanvasHooks {
  using Hook = void (*)();
  Hook updateCanvasScales;
  Hook willRenderCanvases;
};
CanvasHooks& GetCanvasHooks();
