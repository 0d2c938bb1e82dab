/*
 * Fills the entry-point table by symbol lookup in the running process. LoadGLESEntryPoints first
 * assigns the core name of each slot in the .inc list, then offers alternates through Fill, which
 * leaves a slot that already has an address alone, so the order of calls is the order of
 * preference. Override instead replaces an address when its name resolves. Names behind has() also
 * need the context to report the extension, because a library can export a function that the
 * current context does not support.
 */
#include "Runtime/GfxDevice/GLES/GLESEntryPoints.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// Guards the one dlopen below. The handle is not closed here, so addresses already stored in a
// table stay usable.
std::once_flag s_ImageOnce;
void* s_Image = nullptr;

template <typename Slot>
void Fill(Slot& slot, const char* name) {
  if (slot == nullptr) slot = reinterpret_cast<Slot>(ResolveGLEntryPoint(name));
}

template <typename Slot>
void Override(Slot& slot, const char* name) {
  // The slot is replaced only when the name resolves; a failed lookup keeps the core address that
  // is already there.
  if (void* address = ResolveGLEntryPoint(name)) slot = reinterpret_cast<Slot>(address);
}

}  // namespace

void* ResolveGLEntryPoint(const char* name) {
  // The process image, not a named library: the GL library the program links is the one whose
  // context is current, and core names resolve only while it stays linked.
  std::call_once(s_ImageOnce, [] { s_Image = dlopen(nullptr, RTLD_LOCAL | RTLD_LAZY); });
  // The open is not tried again after a failure: the one-time guard has been spent, so each later
  // lookup returns null as well.
  if (s_Image == nullptr || name == nullptr) return nullptr;
  return dlsym(s_Image, name);
}

void LoadGLESEntryPoints(GLESEntryPoints& gl, int level, bool (*hasExtension)(void*, const char*), void* context) {
  // A null hasExtension counts as a context without extensions; the blocks guarded by has() are
  // then skipped and the unconditional names are still tried.
  auto has = [&](const char* name) { return hasExtension != nullptr && hasExtension(context, name); };
  // Levels outside 1 to 4 and 6 to 13, such as 0 or 5, are neither; they skip both debug-name
  // branches below and go straight to the ARB and EXT names.
  const bool es = level >= 1 && level <= 4;
  const bool desktop = level >= 6 && level <= 13;

// This assignment is unconditional: loading again overwrites earlier addresses, with null where a
// core name no longer resolves. It has to run before the Fill calls, which look for slots that are
// still null. An entry whose name is null is passed over.
#define ORVEX_GL(slot, type, name) \
  if (const char* core = name) gl.slot = reinterpret_cast<type>(ResolveGLEntryPoint(core));
#include "Runtime/GfxDevice/GLES/GLESEntryPoints.inc"
#undef ORVEX_GL

  // Three candidates for one slot: if the plain name is missing and both suffixed ones exist, OES
  // wins because it is tried before EXT.
  Fill(gl.PatchParameteri, "glPatchParameteri");
  Fill(gl.PatchParameteri, "glPatchParameteriOES");
  Fill(gl.PatchParameteri, "glPatchParameteriEXT");
  Fill(gl.PatchParameterfv, "glPatchParameterfv");
  Fill(gl.PatchParameterfv, "glPatchParameterfvOES");
  Fill(gl.PatchParameterfv, "glPatchParameterfvEXT");
  Fill(gl.BufferStorage, "glBufferStorage");
  Fill(gl.BufferStorage, "glBufferStorageEXT");
  // The EXT function takes precedence over the core one here. The IMG, APPLE and NV names below
  // are reached only when neither of those resolved.
  Override(gl.RenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT");
  Fill(gl.RenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
  Fill(gl.RenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
  Fill(gl.RenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");
  Fill(gl.FramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
  Fill(gl.FramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
  Fill(gl.ResolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");

  // The debug extension gives its functions a KHR suffix on ES and plain names on desktop GL,
  // hence the split by level.
  if (es) {
    Fill(gl.DebugMessageControl, "glDebugMessageControlKHR");
    Fill(gl.DebugMessageCallback, "glDebugMessageCallbackKHR");
    Fill(gl.DebugMessageInsert, "glDebugMessageInsertKHR");
    Fill(gl.ObjectLabel, "glObjectLabelKHR");
    Fill(gl.GetObjectLabel, "glGetObjectLabelKHR");
    Fill(gl.PushDebugGroup, "glPushDebugGroupKHR");
    Fill(gl.PopDebugGroup, "glPopDebugGroupKHR");
  } else if (desktop) {
    Fill(gl.DebugMessageControl, "glDebugMessageControl");
    Fill(gl.DebugMessageCallback, "glDebugMessageCallback");
    Fill(gl.DebugMessageInsert, "glDebugMessageInsert");
    Fill(gl.ObjectLabel, "glObjectLabel");
    Fill(gl.GetObjectLabel, "glGetObjectLabel");
    Fill(gl.PushDebugGroup, "glPushDebugGroup");
    Fill(gl.PopDebugGroup, "glPopDebugGroup");
  }
  Fill(gl.DebugMessageControl, "glDebugMessageControlARB");
  Fill(gl.DebugMessageCallback, "glDebugMessageCallbackARB");
  Fill(gl.DebugMessageInsert, "glDebugMessageInsertARB");
  Fill(gl.PushGroupMarker, "glPushGroupMarkerEXT");
  Fill(gl.PopGroupMarker, "glPopGroupMarkerEXT");
  Fill(gl.LabelObject, "glLabelObjectEXT");
  Fill(gl.GetObjectLabelEXT, "glGetObjectLabelEXT");

  // These are tried without asking for the extension, so a filled slot proves that the symbol
  // exists, not that the context supports queries.
  Fill(gl.GenQueries, "glGenQueriesEXT");
  Fill(gl.DeleteQueries, "glDeleteQueriesEXT");
  Fill(gl.BeginQuery, "glBeginQueryEXT");
  Fill(gl.EndQuery, "glEndQueryEXT");
  Fill(gl.QueryCounter, "glQueryCounterEXT");
  Fill(gl.GetQueryObjectui64v, "glGetQueryObjectui64vEXT");
  Fill(gl.GetQueryObjectuiv, "glGetQueryObjectuivEXT");
  Fill(gl.QueryCounter, "glQueryCounterNV");
  Fill(gl.GetQueryObjectui64v, "glGetQueryObjectui64vNV");

  if (has("GL_OES_texture_3D")) {
    Fill(gl.TexImage3D, "glTexImage3DOES");
    Fill(gl.TexSubImage3D, "glTexSubImage3DOES");
  }
  if (has("GL_OES_vertex_array_object")) {
    Fill(gl.BindVertexArray, "glBindVertexArrayOES");
    Fill(gl.DeleteVertexArrays, "glDeleteVertexArraysOES");
    Fill(gl.GenVertexArrays, "glGenVertexArraysOES");
  }
  if (has("GL_EXT_disjoint_timer_query")) Fill(gl.GenQueries, "glGenQueriesEXT");
  // The NV name is considered only when the context does not report the EXT extension, even if the
  // EXT name fails to resolve.
  if (has("GL_EXT_draw_buffers"))
    Fill(gl.DrawBuffers, "glDrawBuffersEXT");
  else if (has("GL_NV_draw_buffers"))
    Fill(gl.DrawBuffers, "glDrawBuffersNV");
  if (has("GL_NV_read_buffer")) Fill(gl.ReadBuffer, "glReadBufferNV");
  if (has("GL_NV_framebuffer_blit")) Fill(gl.BlitFramebuffer, "glBlitFramebufferNV");
  // The discard function takes the same target, count and attachment list as
  // glInvalidateFramebuffer, so it can share that slot.
  if (has("GL_EXT_discard_framebuffer")) Fill(gl.InvalidateFramebuffer, "glDiscardFramebufferEXT");
  if (has("GL_EXT_map_buffer_range")) {
    Fill(gl.MapBufferRange, "glMapBufferRangeEXT");
    Fill(gl.FlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
    Fill(gl.UnmapBuffer, "glUnmapBufferOES");
    Fill(gl.UnmapBuffer, "glUnmapBufferEXT");
  }
  if (has("GL_OES_map_buffer")) {
    Fill(gl.MapBuffer, "glMapBufferOES");
    Fill(gl.UnmapBuffer, "glUnmapBufferOES");
  }
  if (has("GL_OES_get_program_binary")) {
    Fill(gl.GetProgramBinary, "glGetProgramBinaryOES");
    Fill(gl.ProgramBinary, "glProgramBinaryOES");
  }
  if (has("GL_OES_draw_elements_base_vertex")) {
    Fill(gl.DrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
    Fill(gl.DrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
  } else if (has("GL_EXT_draw_elements_base_vertex")) {
    Fill(gl.DrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
    Fill(gl.DrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
  }
  if (has("GL_ARB_sparse_texture"))
    Fill(gl.TexPageCommitment, "glTexPageCommitmentARB");
  else if (has("GL_EXT_sparse_texture"))
    Fill(gl.TexPageCommitment, "glTexPageCommitmentEXT");
  if (has("GL_EXT_texture_storage")) {
    Fill(gl.TexStorage2D, "glTexStorage2DEXT");
    Fill(gl.TexStorage3D, "glTexStorage3DEXT");
  }
  if (has("GL_KHR_blend_equation_advanced"))
    Fill(gl.BlendBarrier, "glBlendBarrierKHR");
  else if (has("GL_NV_blend_equation_advanced"))
    Fill(gl.BlendBarrier, "glBlendBarrierNV");
}
