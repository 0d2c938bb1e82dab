#pragma once
// What the whole-frame benches over the lit scene share: the engine's frame of the display cameras, the GL
// state a peer's frame changes and puts back (so the engine's next frame starts where it left off), and
// the frame read back for the check that both sides drew the same picture.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GLES/GLESEntryPoints.h"
#include "Runtime/GfxDevice/GLES/GLHeaders.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

namespace frame_bench {

// One engine frame, waited for: the GL work is part of what it costs.
inline void RenderEngineFrame(GfxDeviceGLES& device) {
  device.BeginFrame();
  GetCameraManager()->RenderDisplayCameras(0);
  GetCameraManager()->ReleaseCameraIntermediates();
  device.EndFrame();
  device.Api().gl.Finish();
}

// The screen's RGBA bytes, empty when the device cannot read them.
inline std::vector<uint8_t> ReadScreen(GfxDevice& device, int size) {
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  if (!device.CaptureScreenshot(0, 0, size, size, pixels.data())) pixels.clear();
  return pixels;
}

inline void CopyVector(const Vector4f& v, float (&out)[4]) {
  out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
}

// The device's GL state, put back after a peer's frames: the device's caches believe it still in place.
// (The device sets the clear colour at every clear, and the polygon offset only with the fill offset on.)
struct SavedGLState {
  explicit SavedGLState(const GLESEntryPoints& gl) : gl(gl) {
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
    gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &arrays);
    gl.GetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    gl.GetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
    gl.GetIntegerv(GL_BLEND_SRC_RGB, &blend[0]);
    gl.GetIntegerv(GL_BLEND_DST_RGB, &blend[1]);
    gl.GetIntegerv(GL_BLEND_SRC_ALPHA, &blend[2]);
    gl.GetIntegerv(GL_BLEND_DST_ALPHA, &blend[3]);
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    for (int unit = 0; unit < 2; ++unit) {
      gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &textures[unit]);
    }
    gl.ActiveTexture(static_cast<GLenum>(activeTexture));
    blending = gl.IsEnabled(GL_BLEND);
    depthTest = gl.IsEnabled(GL_DEPTH_TEST);
    offsetFill = gl.IsEnabled(GL_POLYGON_OFFSET_FILL);
  }
  ~SavedGLState() {
    gl.UseProgram(static_cast<GLuint>(program));
    gl.BindVertexArray(static_cast<GLuint>(arrays));
    gl.DepthFunc(static_cast<GLenum>(depthFunc));
    gl.DepthMask(depthMask != 0 ? GL_TRUE : GL_FALSE);
    gl.BlendFuncSeparate(static_cast<GLenum>(blend[0]), static_cast<GLenum>(blend[1]), static_cast<GLenum>(blend[2]),
                         static_cast<GLenum>(blend[3]));
    gl.Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    for (int unit = 0; unit < 2; ++unit) {
      gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures[unit]));
    }
    gl.ActiveTexture(static_cast<GLenum>(activeTexture));
    (blending ? gl.Enable : gl.Disable)(GL_BLEND);
    (depthTest ? gl.Enable : gl.Disable)(GL_DEPTH_TEST);
    (offsetFill ? gl.Enable : gl.Disable)(GL_POLYGON_OFFSET_FILL);
  }
  SavedGLState(const SavedGLState&) = delete;
  SavedGLState& operator=(const SavedGLState&) = delete;

  const GLESEntryPoints& gl;
  GLint program = 0, arrays = 0, depthFunc = 0, depthMask = 1, activeTexture = GL_TEXTURE0;
  GLint blend[4] = {};
  GLint viewport[4] = {};
  GLint textures[2] = {};
  GLboolean blending = GL_FALSE, depthTest = GL_FALSE, offsetFill = GL_FALSE;
};

}  // namespace frame_bench
