// The window host's further screens under a virtual X server of two X screens (each a video display of
// the windowing library): connected without a window, activated by the display list, drawn and shown
// beside the main window. What the windows show is read back from the X server (XGetImage), not from GL.
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Platform/Host/WindowHost.h"
// Last: Xlib's macros (None, Status, Bool) would clash with the declarations above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The sizes the test's X server is started with (tests/CMakeLists.txt).
constexpr int kSecondWidth = 256;
constexpr int kSecondHeight = 128;

using Rgb = std::array<int, 3>;

// The pixels of a drawable as the X server holds them, rows top-down.
std::vector<Rgb> XPixels(Display* x, Drawable drawable, int width, int height) {
  std::vector<Rgb> pixels;
  XImage* image = XGetImage(x, drawable, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                            ZPixmap);
  if (image == nullptr) return pixels;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      // Xvfb's 24-bit TrueColor: 8 bits a channel at the masks' places.
      auto channel = [&](unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
          mask >>= 1;
          ++shift;
        }
        return static_cast<int>((pixel >> shift) & mask);
      };
      pixels.push_back({channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)});
    }
  }
  XDestroyImage(image);
  return pixels;
}

// Pixels differing from the expected image, which gives each top-down row its colour.
int Mismatches(const std::vector<Rgb>& pixels, int width, int height, Rgb (*expected)(int row, int height)) {
  if (pixels.size() != static_cast<size_t>(width) * height) return width * height;
  int wrong = 0;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      if (pixels[static_cast<size_t>(row) * width + column] != expected(row, height)) ++wrong;
  return wrong;
}

void Clear(GLuint framebuffer, float r, float g, float b) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

class SecondaryWindowDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowHostConfig config;
    config.width = 64;
    config.height = 48;
    ASSERT_TRUE(window.Open(config)) << window.Error();
    ASSERT_TRUE(window.CreateContext(3)) << window.Error();
    SetOrvexSelectedRenderingAPI(apiOpenGLES3);
    InitRenderingGLES(apiOpenGLES3, nullptr);
    main = &DisplayManager::Instance().registerScreen(window);
    main->recreateSurface(RenderingSurfaceParams{0, 0, 0, 0, 0, 0});
    for (const auto& further : window.SecondaryDisplays()) DisplayManager::Instance().screenDidConnect(*further);
    x = static_cast<Display*>(window.NativeDisplay());
    ASSERT_NE(nullptr, x);
  }
  void TearDown() override {
    DisplayManager::Shutdown();
    window.Close();
    ResetRenderingGLES();
    SetOrvexSelectedRenderingAPI(apiNone);
  }

  WindowHost window;
  DisplayConnection* main = nullptr;
  Display* x = nullptr;
};

TEST_F(SecondaryWindowDisplayTest, TheSecondScreenIsListedAndGetsItsWindowWhenActivated) {
  ASSERT_EQ(1u, window.SecondaryDisplays().size());
  SecondaryWindowDisplay& second = *window.SecondaryDisplays()[0];
  EXPECT_EQ(1, second.XScreen());
  EXPECT_EQ(2u, OrvexGetDisplayCount());
  DisplayConnection* connection = DisplayManager::Instance().display(second);
  ASSERT_NE(nullptr, connection);
  // Listed, but nothing made for it until the engine asks.
  EXPECT_EQ(nullptr, connection->surface());
  EXPECT_FALSE(second.HasWindow());
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  ASSERT_NE(0, XQueryTree(x, RootWindow(x, 1), &root, &parent, &children, &count));
  if (children != nullptr) XFree(children);
  EXPECT_EQ(0u, count);

  const OrvexDisplayInfo* record = GetDisplayInfo(1);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(kSecondWidth, record->values[6]);
  EXPECT_EQ(kSecondHeight, record->values[7]);
  ASSERT_TRUE(second.HasWindow());
  const OrvexDisplaySurfaceGLES* surface = connection->surfaceGLES();
  ASSERT_NE(nullptr, surface);
  EXPECT_EQ(0, surface->sampleCount);
  EXPECT_NE(0, surface->systemBuffersAttached);
  EXPECT_EQ(static_cast<uint32_t>(kSecondWidth), surface->systemWidth);
  EXPECT_EQ(static_cast<uint32_t>(kSecondHeight), surface->systemHeight);

  // The window is the screen's: mapped on the second X screen at its full size.
  XWindowAttributes attributes;
  ASSERT_NE(0, XGetWindowAttributes(x, static_cast<Window>(second.NativeWindowId()), &attributes));
  EXPECT_EQ(IsViewable, attributes.map_state);
  EXPECT_EQ(RootWindow(x, 1), attributes.root);
  EXPECT_EQ(kSecondWidth, attributes.width);
  EXPECT_EQ(kSecondHeight, attributes.height);
  EXPECT_EQ(0, attributes.x);
  EXPECT_EQ(0, attributes.y);

  // Asking again keeps the window and surface it has.
  const uint64_t id = second.NativeWindowId();
  const uint32_t framebuffer = surface->systemFramebuffer;
  ASSERT_NE(nullptr, GetDisplayInfo(1));
  EXPECT_EQ(id, second.NativeWindowId());
  EXPECT_EQ(framebuffer, connection->surfaceGLES()->systemFramebuffer);
}

// One frame clears the main display to one colour and the second to two bands; each window shows its
// own, upright, and the main window's surface and the device's bindings are current again afterwards.
TEST_F(SecondaryWindowDisplayTest, AFrameDrawsIntoBothWindows) {
  ASSERT_EQ(1u, window.SecondaryDisplays().size());
  SecondaryWindowDisplay& second = *window.SecondaryDisplays()[0];
  ASSERT_NE(nullptr, GetDisplayInfo(1));
  const OrvexDisplaySurfaceGLES* mainSurface = main->surfaceGLES();
  const OrvexDisplaySurfaceGLES* secondSurface = DisplayManager::Instance().display(second)->surfaceGLES();
  ASSERT_NE(nullptr, mainSurface);
  ASSERT_NE(nullptr, secondSurface);
  ASSERT_NE(DrawFramebufferGLES(*mainSurface), DrawFramebufferGLES(*secondSurface));

  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    Clear(DrawFramebufferGLES(*mainSurface), 1.0f, 0.0f, 0.0f);
    // The whole screen blue, then GL's lower half (the window's bottom rows) green.
    Clear(DrawFramebufferGLES(*secondSurface), 0.0f, 0.0f, 1.0f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kSecondWidth, kSecondHeight / 2);
    Clear(DrawFramebufferGLES(*secondSurface), 0.0f, 1.0f, 0.0f);
    // The device's state as the present finds it: a scissor on and its own framebuffer bound.
    glScissor(0, 0, 1, 1);
    const EGLSurface drawSurface = eglGetCurrentSurface(EGL_DRAW);
    DisplayManager::Instance().present();
    EXPECT_EQ(drawSurface, eglGetCurrentSurface(EGL_DRAW));
    EXPECT_EQ(GL_TRUE, glIsEnabled(GL_SCISSOR_TEST));
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLint>(DrawFramebufferGLES(*secondSurface)), bound);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    int mainWidth = 0, mainHeight = 0;
    window.GetPixelSize(&mainWidth, &mainHeight);
    const std::vector<Rgb> shownMain =
        XPixels(x, static_cast<Window>(window.NativeWindowId()), mainWidth, mainHeight);
    EXPECT_EQ(0, Mismatches(shownMain, mainWidth, mainHeight, [](int, int) { return Rgb{255, 0, 0}; }));
    const std::vector<Rgb> shownSecond = XPixels(x, RootWindow(x, 1), kSecondWidth, kSecondHeight);
    EXPECT_EQ(0, Mismatches(shownSecond, kSecondWidth, kSecondHeight, [](int row, int height) {
                return row < height / 2 ? Rgb{0, 0, 255} : Rgb{0, 255, 0};
              }));
  }
}

// A screen that leaves takes its surface with it; the window host closes its window with the host.
TEST_F(SecondaryWindowDisplayTest, ALeavingScreenDropsItsSurface) {
  ASSERT_EQ(1u, window.SecondaryDisplays().size());
  SecondaryWindowDisplay& second = *window.SecondaryDisplays()[0];
  ASSERT_NE(nullptr, GetDisplayInfo(1));
  DisplayManager::Instance().screenDidDisconnect(second);
  EXPECT_EQ(1u, OrvexGetDisplayCount());
  EXPECT_EQ(nullptr, GetDisplayInfo(1));
  // The main display still presents on its own.
  Clear(DrawFramebufferGLES(*main->surfaceGLES()), 0.0f, 1.0f, 0.0f);
  DisplayManager::Instance().present();
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
  DisplayManager::Shutdown();
  window.Close();
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Display* check = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, check);
  ASSERT_NE(0, XQueryTree(check, RootWindow(check, 1), &root, &parent, &children, &count));
  if (children != nullptr) XFree(children);
  XCloseDisplay(check);
  EXPECT_EQ(0u, count);
}

}  // namespace
