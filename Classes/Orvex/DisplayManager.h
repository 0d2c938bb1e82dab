#pragma once
// The displays of the process: one display connection per screen the host offers (here the window, or the
// headless host's screen), each with its display surface record, and the display manager that keeps them,
// fans the frame's start, end and present out to every display with a surface, and applies a requested
// rendering resolution at the next present.
//
// Once the engine's device exists each surface's GL objects are engine render surfaces too (the record's
// first four fields and the resolved colour), through the render-surface entry points of the platform
// interface; the main display's pair is the engine's back buffer.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

class HostDisplay;
struct RenderSurfaceBase;

enum RenderingAPI : int32_t {
  apiNone = 0,
  apiOpenGLES2 = 2,
  apiOpenGLES3 = 3,
  apiMetal = 4,
};

// The per-screen display surface record; the field order and widths are the ones render plug-ins and the
// engine glue agree on.
struct OrvexDisplaySurfaceBase {
  RenderSurfaceBase* renderColorBuffer;
  RenderSurfaceBase* renderDepthBuffer;
  RenderSurfaceBase* systemColorBuffer;
  RenderSurfaceBase* systemDepthBuffer;
  void* cvTextureCache;
  void* cvTextureCacheTexture;
  void* cvPixelBuffer;
  uint32_t targetWidth;
  uint32_t targetHeight;
  uint32_t systemWidth;
  uint32_t systemHeight;
  int32_t sampleCount;
  int32_t useTextureCache;
  int32_t srgbFormat;
  int32_t noDepthAndStencil;
  int32_t screenshotEnabled;
  int32_t api;
};

struct OrvexDisplaySurfaceGLES : OrvexDisplaySurfaceBase {
  HostDisplay* drawableLayer;  // the screen whose shown buffer this surface fills
  void* eaglContext;           // the display's context (the host's; one context serves every display here)
  uint32_t systemFramebuffer;
  uint32_t systemColorRenderbuffer;
  uint32_t targetFramebuffer;
  uint32_t targetColorRT;
  uint32_t msaaFramebuffer;
  uint32_t msaaColorRenderbuffer;
  RenderSurfaceBase* resolvedColorBuffer;
  uint32_t depthRenderbuffer;
  uint32_t colorFormat;
  uint32_t depthFormat;
  // After the shared fields: a window's own framebuffer is name 0, so the name alone cannot say whether
  // the shown buffer has its storage.
  int32_t systemBuffersAttached;
};

// The framebuffer the engine draws into: the multisampled one, else the offscreen target, else the
// shown buffer itself.
uint32_t DrawFramebufferGLES(const OrvexDisplaySurfaceGLES& surface);

struct RenderingSurfaceParams {
  int32_t sampleCount;
  int32_t renderWidth;   // 0 or less: the shown buffer's width
  int32_t renderHeight;  // likewise
  int32_t srgbFormat;
  int32_t noDepthAndStencil;
  int32_t useTextureCache;
};

struct RenderingResolution {
  double width = -1;
  double height = -1;
};

class DisplayConnection {
 public:
  explicit DisplayConnection(HostDisplay& screen);
  ~DisplayConnection();
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  HostDisplay& screen() const { return m_Screen; }
  OrvexDisplaySurfaceBase* surface() const { return m_Surface; }
  OrvexDisplaySurfaceGLES* surfaceGLES() const;
  int screenWidth() const { return m_ScreenWidth; }
  int screenHeight() const { return m_ScreenHeight; }

  // Creates the surface record once, for the selected rendering interface; later calls do nothing.
  void initRendering();
  // Applies new parameters, rebuilding only what changed.
  void recreateSurface(const RenderingSurfaceParams& params);
  // Shows the frame and applies a requested rendering resolution.
  void present();
  void requestRenderingResolution(double width, double height);
  const RenderingResolution& requestedRenderingSize() const { return m_RequestedRenderingSize; }
  bool needRecreateSurface() const { return m_NeedRecreateSurface; }

 private:
  HostDisplay& m_Screen;
  OrvexDisplaySurfaceBase* m_Surface = nullptr;
  int m_ScreenWidth = 0;
  int m_ScreenHeight = 0;
  bool m_NeedRecreateSurface = false;
  RenderingResolution m_RequestedRenderingSize;
};

class DisplayManager {
 public:
  // The process's one manager; created on first use with no screens.
  static DisplayManager& Instance();
  // Drops every connection (and so every surface); the process's shut-down and tests.
  static void Shutdown();

  // A connection for the screen, replacing any earlier one. The first screen registered is the main one.
  DisplayConnection& registerScreen(HostDisplay& screen);
  // A screen the host now offers: its connection, then the engine's display list is handed on again.
  void screenDidConnect(HostDisplay& screen);
  // The screen's connection goes (destroying its surface) and the engine gets the new display list;
  // nothing happens for an unknown screen.
  void screenDidDisconnect(HostDisplay& screen);
  // The connected screens, in the order they were registered, become the engine's display list.
  void updateDisplayListInOrvex() const;
  size_t displayCount() const { return m_Connections.size(); }
  bool displayAvailable(const HostDisplay& screen) const { return display(screen) != nullptr; }
  DisplayConnection* display(const HostDisplay& screen) const;
  DisplayConnection* mainDisplay() const { return m_Main; }

  template <class Function>
  void enumerateDisplaysWithBlock(Function&& block) const {
    for (DisplayConnection* connection : m_Connections)
      if (connection->surface() != nullptr) block(*connection);
  }
  void startFrameRendering();
  void endFrameRendering();
  void present();
  // The connection of each screen, in the order they were registered (the main screen's first).
  const std::vector<DisplayConnection*>& connections() const { return m_Connections; }

 private:
  std::vector<DisplayConnection*> m_Connections;
  DisplayConnection* m_Main = nullptr;
};

// The rendering interface the platform chose at launch (0 until then); the display surfaces take it.
int32_t OrvexSelectedRenderingAPI();
void SetOrvexSelectedRenderingAPI(int32_t api);

// The main display's surface, null before it is created.
OrvexDisplaySurfaceGLES* OrvexMainDisplaySurfaceGLES();
// The main display's GL context; before a display exists, the context current on this thread (null
// for none).
void* OrvexMainDisplayEAGLContext();

// The display list the engine sees. A screen's display record: 22 integers, of which the 7th and 8th are
// the rendering width and height of the screen's surface; the rest stay zero.
struct OrvexDisplayInfo {
  int32_t values[22];
};
constexpr int kMaxDisplayInfos = 8;

uint32_t OrvexGetDisplayCount();
bool OrvexIsDisplayAvailable(const HostDisplay& screen);
// Gives a registered screen its surface when it has none (or none with its shown buffer) and answers
// the size the engine renders at there.
void OrvexActivateDisplay(HostDisplay& screen, int* width, int* height);
// The engine's display list from the screens the display manager has connections for.
void OrvexUpdateDisplayList();
// The record of display index (activating that screen first), or null for an index outside 0..7 or
// not below the number of screens.
const OrvexDisplayInfo* GetDisplayInfo(int displayIndex);
// The cameras take their displays' sizes from the records above; null hooks bring back the engine's
// single screen.
void InstallCameraDisplayHooks();
void RemoveCameraDisplayHooks();
// Every display with a surface begins its frame (nothing to do on OpenGL ES).
void OrvexStartDisplayFrame();
// The render surfaces reach the display manager's frame start and the screen size through these.
void InstallPlatformDisplayHooks();
void RemovePlatformDisplayHooks();
