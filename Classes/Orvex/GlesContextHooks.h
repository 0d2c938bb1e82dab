#pragma once
// The OpenGL ES back end's context hooks over the displays: the main display's context, made current and
// cleared, its present (every display shows its frame), the framebuffer the engine draws into (the main
// surface's multisampled, target or shown buffer) and that buffer's size.
void InstallDisplayGLESContextHooks();
