#pragma once
// The engine textures of GI output: RGBA32, one level, hidden, cleared and uploaded once when made.
#include <cstdint>

class Texture2D;
class Object;

// Kinds: 0, 1 gamma point; 2 linear point (lightmap format 2); 3 linear (format 2), default filter;
// 4, 5, 6 gamma, default filter; 7 gamma point.
Texture2D* CreateGITexture(int32_t width, int32_t height, int32_t kind, const char* name);
// A cube map "Orvex GI cubemap" of six cleared faces; null when it cannot be made.
Object* CreateGICubemap(int32_t size, uint32_t creationFlags);
