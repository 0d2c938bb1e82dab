#pragma once
// The material UI graphics draw with when they name none: the shader "UI/Default" (the default shader
// when no mapper knows it), hidden and unsaved, made on first use and kept for the process. Main thread.
namespace Orvex {
class Material;
}

// Made again should the kept one have been destroyed.
Orvex::Material* GetDefaultCanvasMaterial();
// Forgets the kept material (the canvas class's clean-up; the material itself is an asset destroyed with
// the others).
void ForgetDefaultCanvasMaterial();
