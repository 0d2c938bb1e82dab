#pragma once
// The sky that lights every system from outside: the ambient colours of the render settings, the hash
// that says when they changed and the six faces the kit takes as its environment. Main thread only.
#include <cstdint>

#include "Platform/GI/GeoCore.h"
#include "Runtime/Foundation/Math/Color.h"

// Colour x ambient intensity, red, green and blue then gamma to linear (alpha only multiplied).
ColorRGBAf GetLinearAmbientSkyColor();
ColorRGBAf GetLinearAmbientEquatorColor();
ColorRGBAf GetLinearAmbientGroundColor();
// Colour x ambient intensity.
ColorRGBAf GetAmbientSkyColor();
ColorRGBAf GetAmbientEquatorColor();
ColorRGBAf GetAmbientGroundColor();

// Zero at ambient intensity 0, else the chained hash of what the environment is made from.
Geo::GeoGuid ComputeAmbientHash();
Geo::GeoGuid ComputeEnvironmentHash();

// Six faces of n x n float4 texels (face, row, column), linear colour. The skybox is not rendered here:
// skybox mode with a material gives false and leaves the buffer alone.
bool CaptureSkyEnvironment(int32_t n, float* buffer);
