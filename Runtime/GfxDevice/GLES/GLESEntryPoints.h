#pragma once
// The table of GL entry points of the OpenGL ES back end and the resolver that fills it from the
// running image. One field per line of GLESEntryPoints.inc; a field stays null when no name resolves.
#include "Runtime/GfxDevice/GLES/GLHeaders.h"

// Types of the slots whose functions no GL ES header declares (desktop-only and extension names).
using GLProcDrawBuffer = void (*)(GLenum mode);
using GLProcPolygonMode = void (*)(GLenum face, GLenum mode);
using GLProcClearDepth = void (*)(double depth);
using GLProcClearBufferData = void (*)(GLenum target, GLenum internalformat, GLenum format, GLenum type, const void* data);
using GLProcClearBufferSubData = void (*)(GLenum target, GLenum internalformat, GLintptr offset, GLsizeiptr size, GLenum format, GLenum type, const void* data);
using GLProcPatchParameterfv = void (*)(GLenum pname, const GLfloat* values);
using GLProcResolveMultisampleFramebuffer = void (*)();
using GLProcTexPageCommitment = void (*)(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height, GLsizei depth, GLboolean commit);

struct GLESEntryPoints {
#define ORVEX_GL(slot, type, name) type slot = nullptr;
#include "Runtime/GfxDevice/GLES/GLESEntryPoints.inc"
#undef ORVEX_GL
};

// The address of a GL function in the running image, or null. The image is opened once, under a
// one-time guard, so any thread may ask; nothing is reported for a name that does not resolve.
// (eglGetProcAddress answers for any name at all, so it cannot tell which names exist.)
void* ResolveGLEntryPoint(const char* name);

// Fills the table for a GL level (1 ES 2.0, 2-4 ES 3.x, 6-13 desktop core): the core names, then the
// extension-suffixed alternates into slots still null. hasExtension answers the extension names.
void LoadGLESEntryPoints(GLESEntryPoints& table, int level, bool (*hasExtension)(void* context, const char* name),
                         void* context);
