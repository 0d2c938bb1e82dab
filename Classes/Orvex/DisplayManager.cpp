#include "Classes/Orvex/DisplayManager.h"

#include <EGL/egl.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Classes/Orvex/GlesHelper.h"
#include "Platform/Host/HostDisplay.h"

namespace {

int32_t s_SelectedAPI = apiNone;
DisplayManager* s_Manager = nullptr;

}  // namespace

int32_t OrvexSelectedRenderingAPI() { return s_SelectedAPI; }
void SetOrvexSelectedRenderingAPI(int32_t api) { s_SelectedAPI = api; }

uint32_t DrawFramebufferGLES(const OrvexDisplaySurfaceGLES& surface) {
  if (surface.msaaFramebuffer != 0) return surface.msaaFramebuffer;
  if (surface.targetFramebuffer != 0) return surface.targetFramebuffer;
  return surface.systemFramebuffer;
}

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
  surface->api = OrvexSelectedRenderingAPI();
  m_Surface = surface;
}

void DisplayConnection::recreateSurface(const RenderingSurfaceParams& params) {
  initRendering();
  OrvexDisplaySurfaceGLES* surface = surfaceGLES();
  if (surface == nullptr) return;
  m_Screen.GetPixelSize(&m_ScreenWidth, &m_ScreenHeight);
  const uint32_t measuredWidth = static_cast<uint32_t>(std::max(m_ScreenWidth, 0));
  const uint32_t measuredHeight = static_cast<uint32_t>(std::max(m_ScreenHeight, 0));
  const bool multisampling = IsMultisamplingSupportedGLES();

  const bool systemSizeChanged = surface->systemWidth != measuredWidth || surface->systemHeight != measuredHeight;
  const bool sampleCountChanged = multisampling && surface->sampleCount != params.sampleCount;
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
  RenderingSurfaceParams params{};
  params.sampleCount = surface->sampleCount;
  params.srgbFormat = surface->srgbFormat;
  params.noDepthAndStencil = surface->noDepthAndStencil;
  params.useTextureCache = surface->cvTextureCache != nullptr ? 1 : 0;
  params.renderWidth = static_cast<int32_t>(std::trunc(m_RequestedRenderingSize.width));
  params.renderHeight = static_cast<int32_t>(std::trunc(m_RequestedRenderingSize.height));
  recreateSurface(params);
  m_NeedRecreateSurface = false;
  m_RequestedRenderingSize = {static_cast<double>(surface->targetWidth), static_cast<double>(surface->targetHeight)};
}

void DisplayConnection::requestRenderingResolution(double width, double height) {
  m_RequestedRenderingSize = {width, height};
  m_NeedRecreateSurface = true;
}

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

void DisplayManager::screenDidDisconnect(HostDisplay& screen) {
  for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it) {
    if (&(*it)->screen() != &screen) continue;
    // The main screen's connection stays for the life of the process.
    if (*it == m_Main) return;
    delete *it;
    m_Connections.erase(it);
    return;
  }
}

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
