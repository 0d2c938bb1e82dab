/*
 * Reconciles three sizes: the one a script requests, the surface the view reports and the current
 * one the engine reads. Requests are stored and turned to the orientation's shape. Each surface
 * report then corrects the orientation, turns the request again and derives the current size,
 * which SetIOSScreenSize later replaces with the back buffer's.
 */
#include "Runtime/iOS/ScreenManagerIPhone.h"

#include <cstdio>
#include <utility>

#include "Platform/Kit/Application.h"
#include "Runtime/Camera/CameraManager.h"

void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate) {
  ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
  m_RequestedWidth = width;
  m_RequestedHeight = height;
  // Auto-rotation is neither portrait nor landscape here, so the size stays as given until an
  // orientation is known.
  CheckRequestedResolutionOrientation(GetRequestedOrientation());
}

// Just the idle timer's on or off state is kept: a timeout set to 60 reads back as 15.
int32_t ScreenManagerIPhone::GetSleepTimeout() const { return KitApplication::IsIdleTimerDisabled() ? -1 : 15; }

void ScreenManagerIPhone::SetSleepTimeout(int32_t timeout) { KitApplication::SetIdleTimerDisabled(timeout == -1); }

void ScreenManagerIPhone::RequestOrientation(int32_t orientation) {
  ScreenManager::RequestOrientation(orientation);
  // Auto-rotation turns the requested size as the interface stands now.
  CheckRequestedResolutionOrientation(orientation == kAutoRotation ? m_CurrentOrientation : orientation);
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t) {
  std::fputs("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n", stdout);
  std::fflush(stdout);
}

// Swaps the sides when they contradict the orientation: 960x640 in portrait becomes 640x960. A
// square size, or a request with a side below 1, is left alone.
void ScreenManagerIPhone::CheckRequestedResolutionOrientation(int32_t orientation) {
  if (m_RequestedWidth < 1 || m_RequestedHeight < 1) return;
  bool portrait = orientation == 1 || orientation == 2;
  bool landscape = orientation == 3 || orientation == 4;
  if ((portrait && m_RequestedHeight < m_RequestedWidth) || (landscape && m_RequestedWidth < m_RequestedHeight))
    std::swap(m_RequestedWidth, m_RequestedHeight);
}

int32_t ScreenManagerIPhone::UpdateIOSScreenSize(int32_t width, int32_t height, int32_t orientation) {
  m_SurfaceWidth = width;
  m_SurfaceHeight = height;
  m_CurrentOrientation = orientation;
  if (orientation == 0) return 0;
  // The orientation always agrees with the surface's shape, turned a quarter the same way each time.
  if (height < width && (orientation == 1 || orientation == 2)) m_CurrentOrientation = orientation == 1 ? 3 : 4;
  // A 640x960 surface reported as 3 becomes 2, and one reported as 4 becomes 1.
  if (width < height && (orientation == 3 || orientation == 4)) m_CurrentOrientation = orientation == 3 ? 2 : 1;
  CheckRequestedResolutionOrientation(m_CurrentOrientation);
  // The base method is called directly, as the size has just been turned.
  if (GetRequestedOrientation() != kAutoRotation) ScreenManager::RequestOrientation(m_CurrentOrientation);
  m_CurrentWidth = m_RequestedWidth > 0 ? m_RequestedWidth : width;
  m_CurrentHeight = m_RequestedHeight > 0 ? m_RequestedHeight : height;
  return m_CurrentOrientation;
}

void ScreenManagerIPhone::SetIOSScreenSize(int32_t width, int32_t height) {
  m_CurrentWidth = width;
  m_CurrentHeight = height;
  // The cameras whose aspect follows the screen take the new shape.
  if (CameraManager* cameras = GetCameraManager()) cameras->ResetAspectOfOnScreenCameras();
}
