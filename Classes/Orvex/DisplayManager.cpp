/*
 * Keeps one connection for each registered host screen and gives it an OpenGL ES surface on first
 * use. Screens coming and going change the connection list, which is then sent to the engine; the
 * first one registered becomes the main display. Asking for a display's size activates it, and
 * recreateSurface then builds only the buffers whose settings changed. Frame start, frame end and
 * present run over the connections, and a requested resolution takes effect after a present. The
 * manager, the selected interface and the size records are shared static state.
 */
#include "Classes/Orvex/DisplayManager.h"

#include <EGL/egl.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Classes/Orvex/DisplayScreen.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Platform/Host/HostDisplay.h"
#include "Runtime/Camera/Displays.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/RenderSurfaceInterface.h"

namespace {

int32_t s_SelectedAPI = apiNone;
DisplayManager* s_Manager = nullptr;
// GetDisplayInfo hands out pointers into this array, so a later call for the same index overwrites
// what an earlier caller still reads.
OrvexDisplayInfo s_DisplayInfos[kMaxDisplayInfos];

// A screen's first use as a display: a surface over its shown buffer, without multisampling, at the
// screen's size. The one context of this host is current already.
void ActivateDisplayConnection(DisplayConnection& connection) {
  const OrvexDisplaySurfaceGLES* surface = connection.surfaceGLES();
  // A display with attached buffers is left as it is, so asking for its size again does not undo a
  // resolution or sample count set since.
  if (surface != nullptr && surface->systemBuffersAttached != 0) return;
  RenderingSurfaceParams params{};
  params.sampleCount = 0;
  params.renderWidth = -1;
  params.renderHeight = -1;
  params.noDepthAndStencil = OrvexIsDepthStencilDisabled() ? 1 : 0;
  connection.recreateSurface(params);
}

int32_t CameraDisplayCount() { return static_cast<int32_t>(OrvexGetDisplayCount()); }

bool CameraDisplayInfo(int32_t display, DisplayInfo& out) {
  // This also activates the display if needed; values 6 and 7 are then its target width and
  // height.
  const OrvexDisplayInfo* record = GetDisplayInfo(display);
  if (record == nullptr) return false;
  out.renderingWidth = record->values[6];
  out.renderingHeight = record->values[7];
  return true;
}

}  // namespace

int32_t OrvexSelectedRenderingAPI() { return s_SelectedAPI; }
void SetOrvexSelectedRenderingAPI(int32_t api) { s_SelectedAPI = api; }

// Drawing goes to the first framebuffer present: multisampled, then target, then the system one.
// GL never generates the name 0, so 0 can mark one as absent.
uint32_t DrawFramebufferGLES(const OrvexDisplaySurfaceGLES& surface) {
  if (surface.msaaFramebuffer != 0) return surface.msaaFramebuffer;
  if (surface.targetFramebuffer != 0) return surface.targetFramebuffer;
  return surface.systemFramebuffer;
}

// Only the size is read here; the surface is made later by initRendering, so a connected screen
// has no buffers before its first use.
DisplayConnection::DisplayConnection(HostDisplay& screen) : m_Screen(screen) {
  screen.GetPixelSize(&m_ScreenWidth, &m_ScreenHeight);
}

DisplayConnection::~DisplayConnection() {
  OrvexDisplaySurfaceGLES* surface = surfaceGLES();
  if (surface == nullptr) return;
  DestroySystemBuffersGLES(surface);
  DestroyTargetBuffersGLES(surface);
  DestroyDepthBufferGLES(surface);
  DestroyEngineSurfacesGLES(surface);
  delete surface;
  m_Surface = nullptr;
}

OrvexDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const {
  if (m_Surface == nullptr) return nullptr;
  assert(m_Surface->api != apiMetal && "_surface->api != apiMetal");
  return static_cast<OrvexDisplaySurfaceGLES*>(m_Surface);
}

void DisplayConnection::initRendering() {
  if (m_Surface != nullptr) return;
  // No Metal device on this platform: selection never picks it, so every surface is an OpenGL ES one.
  auto* surface = new OrvexDisplaySurfaceGLES{};  // every field zero
  surface->drawableLayer = &m_Screen;
  // One context serves every display on this host, as each display's context would share the main
  // one's objects.
  surface->eaglContext = eglGetCurrentContext();
  // The interface is recorded once, when the surface is made, so it has to be selected before the
  // first display is activated.
  surface->api = OrvexSelectedRenderingAPI();
  m_Surface = surface;
}

void DisplayConnection::recreateSurface(const RenderingSurfaceParams& params) {
  initRendering();
  OrvexDisplaySurfaceGLES* surface = surfaceGLES();
  if (surface == nullptr) return;
  m_Screen.GetPixelSize(&m_ScreenWidth, &m_ScreenHeight);
  // A negative size becomes 0 first; cast directly, -1 would turn into 4294967295.
  const uint32_t measuredWidth = static_cast<uint32_t>(std::max(m_ScreenWidth, 0));
  const uint32_t measuredHeight = static_cast<uint32_t>(std::max(m_ScreenHeight, 0));
  const bool multisampling = IsMultisamplingSupportedGLES();

  // These comparisons need the old field values, so they come before the assignments below. A new
  // surface has every field 0, so a real screen size counts as changed and all the buffers are
  // built.
  const bool systemSizeChanged = surface->systemWidth != measuredWidth || surface->systemHeight != measuredHeight;
  // Without multisampling support the count is held at 0 and other requests are ignored, so they
  // do not force a rebuild on each call.
  const bool sampleCountChanged = multisampling && surface->sampleCount != params.sampleCount;
  // A positive request is compared with the current target; otherwise the target is compared with
  // the screen size. On a 1920x1080 screen with a 1280x720 target and nothing else changed, asking
  // for 1280x720 again rebuilds nothing, while asking for -1 by -1 finds 1280 against 1920 and
  // rebuilds the target, depth and engine surfaces but not the attached system buffers.
  const bool targetSizeChanged =
      (params.renderWidth > 0 && surface->targetWidth != static_cast<uint32_t>(params.renderWidth)) ||
      (params.renderHeight > 0 && surface->targetHeight != static_cast<uint32_t>(params.renderHeight)) ||
      (params.renderWidth <= 0 && surface->targetWidth != surface->systemWidth) ||
      (params.renderHeight <= 0 && surface->targetHeight != surface->systemHeight);
  const bool textureCacheChanged = surface->useTextureCache != params.useTextureCache;
  const bool depthChanged = surface->noDepthAndStencil != params.noDepthAndStencil;

  surface->noDepthAndStencil = params.noDepthAndStencil;
  surface->systemWidth = measuredWidth;
  surface->systemHeight = measuredHeight;
  surface->targetWidth = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : surface->systemWidth;
  surface->targetHeight = params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : surface->systemHeight;
  surface->sampleCount = multisampling ? params.sampleCount : 0;
  surface->useTextureCache = params.useTextureCache;
  surface->srgbFormat = params.srgbFormat;

  const bool systemRebuilt = systemSizeChanged || surface->systemBuffersAttached == 0;
  if (systemRebuilt) CreateSystemBuffersGLES(surface);
  const bool targetRebuilt = sampleCountChanged || textureCacheChanged || systemSizeChanged || targetSizeChanged;
  if (targetRebuilt) CreateTargetBuffersGLES(surface);
  if (sampleCountChanged || depthChanged || systemSizeChanged || targetSizeChanged) CreateDepthBufferGLES(surface);
  if (targetRebuilt || systemRebuilt) CreateEngineSurfacesGLES(surface);
}

void DisplayConnection::present() {
  OrvexDisplaySurfaceGLES* surface = surfaceGLES();
  if (surface == nullptr) return;
  PreparePresentGLES(surface);
  PresentGLES(surface);
  if (!m_NeedRecreateSurface) return;
  // The rebuild waits until the frame has been presented, so the frame just drawn keeps its
  // buffers to the end.
  RenderingSurfaceParams params{};
  params.sampleCount = surface->sampleCount;
  params.srgbFormat = surface->srgbFormat;
  params.noDepthAndStencil = surface->noDepthAndStencil;
  params.useTextureCache = surface->cvTextureCache != nullptr ? 1 : 0;
  // Fractions are cut: 1279.6 becomes 1279, and 0.5 becomes 0, which recreateSurface takes as the
  // screen's own size.
  params.renderWidth = static_cast<int32_t>(std::trunc(m_RequestedRenderingSize.width));
  params.renderHeight = static_cast<int32_t>(std::trunc(m_RequestedRenderingSize.height));
  recreateSurface(params);
  m_NeedRecreateSurface = false;
  // The size really used replaces the request, so a request of 0 ends up as the screen's size.
  m_RequestedRenderingSize = {static_cast<double>(surface->targetWidth), static_cast<double>(surface->targetHeight)};
}

// Nothing is rebuilt here; present applies the size, and of several requests before then the last
// one counts.
void DisplayConnection::requestRenderingResolution(double width, double height) {
  m_RequestedRenderingSize = {width, height};
  m_NeedRecreateSurface = true;
}

// Made on first use. Queries such as OrvexGetDisplayCount look at s_Manager directly, so they do
// not create a manager.
DisplayManager& DisplayManager::Instance() {
  if (s_Manager == nullptr) s_Manager = new DisplayManager();
  return *s_Manager;
}

void DisplayManager::Shutdown() {
  if (s_Manager == nullptr) return;
  for (DisplayConnection* connection : s_Manager->m_Connections) delete connection;
  delete s_Manager;
  s_Manager = nullptr;
}

// Registering a known screen again puts the new connection into the old one's slot, so its display
// index stays the same, and m_Main is moved over before the old one is deleted. References to the
// old connection end here, and the new one starts without a surface.
DisplayConnection& DisplayManager::registerScreen(HostDisplay& screen) {
  auto* connection = new DisplayConnection(screen);
  for (DisplayConnection*& existing : m_Connections) {
    if (&existing->screen() != &screen) continue;
    if (m_Main == existing) m_Main = connection;
    delete existing;
    existing = connection;
    return *connection;
  }
  m_Connections.push_back(connection);
  if (m_Main == nullptr) m_Main = connection;
  return *connection;
}

void DisplayManager::screenDidConnect(HostDisplay& screen) {
  registerScreen(screen);
  updateDisplayListInOrvex();
}

void DisplayManager::screenDidDisconnect(HostDisplay& screen) {
  for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it) {
    if (&(*it)->screen() != &screen) continue;
    // The main screen's connection stays for the life of the process.
    if (*it == m_Main) return;
    // Cameras drawing into the display's surfaces draw to the default target from here on.
    if (const OrvexDisplaySurfaceBase* surface = (*it)->surface())
      OrvexDetachCamerasFromSurfaces(surface->renderColorBuffer, surface->renderDepthBuffer);
    // Deleting the connection destroys its surfaces, which is why the cameras are detached first.
    // Erasing invalidates the iterator, so the loop is left at once. Later displays move down one
    // index: with three displays, losing 1 turns 2 into 1.
    delete *it;
    m_Connections.erase(it);
    updateDisplayListInOrvex();
    return;
  }
}

void DisplayManager::updateDisplayListInOrvex() const { OrvexUpdateDisplayList(); }

DisplayConnection* DisplayManager::display(const HostDisplay& screen) const {
  for (DisplayConnection* connection : m_Connections)
    if (&connection->screen() == &screen) return connection;
  return nullptr;
}

void DisplayManager::startFrameRendering() {
  enumerateDisplaysWithBlock([](DisplayConnection& connection) { BeginDisplayFrameGLES(connection.surfaceGLES()); });
}

void DisplayManager::endFrameRendering() {
  enumerateDisplaysWithBlock([](DisplayConnection& connection) { EndDisplayFrameGLES(connection.surfaceGLES()); });
}

void DisplayManager::present() {
  enumerateDisplaysWithBlock([](DisplayConnection& connection) { connection.present(); });
}

OrvexDisplaySurfaceGLES* OrvexMainDisplaySurfaceGLES() {
  if (s_Manager == nullptr || s_Manager->mainDisplay() == nullptr) return nullptr;
  return s_Manager->mainDisplay()->surfaceGLES();
}

void* OrvexMainDisplayEAGLContext() {
  const OrvexDisplaySurfaceGLES* surface = OrvexMainDisplaySurfaceGLES();
  if (surface != nullptr && surface->eaglContext != nullptr) return surface->eaglContext;
  // Before the main display has a surface, the current context is used, so a texture cache can be
  // made that early; with no context at all the result is null.
  return eglGetCurrentContext() != EGL_NO_CONTEXT ? eglGetCurrentContext() : nullptr;
}

uint32_t OrvexGetDisplayCount() { return s_Manager != nullptr ? static_cast<uint32_t>(s_Manager->displayCount()) : 0; }

bool OrvexIsDisplayAvailable(const HostDisplay& screen) { return s_Manager != nullptr && s_Manager->displayAvailable(screen); }

void OrvexActivateDisplay(HostDisplay& screen, int* width, int* height) {
  // The screen must be registered already; GetDisplayInfo keeps to this by taking the screen from
  // the connection list.
  DisplayConnection* connection = DisplayManager::Instance().display(screen);
  assert(connection != nullptr && "OrvexActivateDisplay of a screen without a connection");
  ActivateDisplayConnection(*connection);
  const OrvexDisplaySurfaceBase* surface = connection->surface();
  *width = surface != nullptr ? static_cast<int>(surface->targetWidth) : 0;
  *height = surface != nullptr ? static_cast<int>(surface->targetHeight) : 0;
}

void OrvexUpdateDisplayList() {
  std::vector<void*> screens;
  if (s_Manager != nullptr)
    for (DisplayConnection* connection : s_Manager->connections()) screens.push_back(&connection->screen());
  // A session without any screen (batch mode) leaves scripts the display they start with: their list
  // has no form without a main display, and an empty one raises.
  if (screens.empty()) return;
  // The screens go out in connection order, the same order that GetDisplayInfo indexes.
  OrvexSetDisplayList(screens.data(), screens.size());
}

const OrvexDisplayInfo* GetDisplayInfo(int displayIndex) {
  if (displayIndex < 0 || displayIndex >= kMaxDisplayInfos || s_Manager == nullptr) return nullptr;
  const std::vector<DisplayConnection*>& connections = s_Manager->connections();
  // An index has to fit both the fixed record array and the screens connected now.
  if (static_cast<size_t>(displayIndex) >= connections.size()) return nullptr;
  OrvexDisplayInfo& record = s_DisplayInfos[displayIndex];
  OrvexActivateDisplay(connections[static_cast<size_t>(displayIndex)]->screen(), &record.values[6], &record.values[7]);
  return &record;
}

void InstallCameraDisplayHooks() { SetDisplayHooks({&CameraDisplayCount, &CameraDisplayInfo}); }
void RemoveCameraDisplayHooks() { SetDisplayHooks({}); }

// Goes through Instance, so starting a frame creates the manager when there is none.
void OrvexStartDisplayFrame() { DisplayManager::Instance().startFrameRendering(); }

void InstallPlatformDisplayHooks() {
  PlatformDisplayHooks hooks;
  hooks.startDisplayFrame = &OrvexStartDisplayFrame;
  hooks.recordScreenSize = &OrvexUpdateScreenSize;
  SetPlatformDisplayHooks(hooks);
}
void RemovePlatformDisplayHooks() { SetPlatformDisplayHooks({}); }
