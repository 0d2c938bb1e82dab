#pragma once
// Draws a skybox material around a camera: six cube faces, one pass each, for a material whose active
// subshader has exactly six passes, else the unit sphere with every pass lit as always, vertex or
// forward base. The two vertex buffers are made on the first draw that needs them and kept until the
// graphics device goes (ReleaseSkyboxBuffers). Main thread only.
class Camera;
class Matrix4x4f;
namespace Orvex {
class Material;
}

// The sky's world matrix (the camera's far plane times ten, around its position) and its projection: the
// camera's own for a hundredth of its near plane, or the identity for an orthographic camera, with the
// far plane at infinity.
void ComputeSkyboxMatrices(Camera& camera, Matrix4x4f& world, Matrix4x4f& projection);
// Nothing for a null material; the device matrices are restored on return.
void RenderSkyboxMaterial(Orvex::Material* material, Camera& camera);
// The camera's skybox material (its Skybox component's, else its render settings' one) between the
// before- and after-skybox camera events, when the camera clears with the skybox.
void DrawCameraSkybox(Camera& camera);
// The skybox of the camera with its own projection and view, clearing depth and stencil first when
// asked; nothing without a camera or a skybox material.
void RenderSkyboxForCamera(bool clearDepth, Camera* camera);
// Deletes both buffers on the device that made them, and forgets them; also run when that device
// announces its shut-down.
void ReleaseSkyboxBuffers();
// How many vertices the sphere buffer holds (0 before its first draw).
int GetSkyboxSphereVertexCount();
