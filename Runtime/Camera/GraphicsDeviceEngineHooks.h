#pragma once
// What the graphics device's start-up and the textures ask of the engine, installed with the graphics
// settings' class start-up (cameras are the lowest floor that knows the player settings, the render
// textures and the device together): the active colour space worked out from the player settings, the
// render textures' surface map, the back buffer as the active render target, and the player settings'
// questions to the device (whether one exists, whether it reads and writes sRGB).
void InstallGraphicsDeviceEngineHooks();
void RemoveGraphicsDeviceEngineHooks();
