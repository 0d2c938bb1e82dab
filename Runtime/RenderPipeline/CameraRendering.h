#pragma once
// What the render pipeline adds to cameras beyond the Camera members it defines: the depth-buffer
// decoding values, and joining camera rendering and the materials of draw records to the layers below.
#include "Runtime/Foundation/Math/Vector4.h"

// With r = far / near (far when near is 0): (1 - r, r, (1 - r) / far, r / far).
void ComputeZBufferParams(float nearPlane, float farPlane, Vector4f& out);

// Fills the camera manager's cull and render hooks and the render settings' default-reflection hook (or
// empties them); the player's start-up does it once, tests around their own hooks.
void InstallCameraRendering(bool install);
