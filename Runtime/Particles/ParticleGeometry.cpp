/*
 * Turns simulated particles into vertices and indices, as camera-dependent quads or as copies of
 * meshes. CompleteGeometrySettings first derives the matrices, tile sizes and normal terms, and
 * PrepareRenderData fills the colours, sizes and sheet frames that both generators read by
 * particle slot. SortParticles reorders the particle arrays themselves, so it has to run before
 * PrepareRenderData or those values would belong to other particles. WriteQuadIndices relies on
 * the corner order that GenerateParticleQuads writes, four vertices per particle.
 */
#include "Runtime/Particles/ParticleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace {

// A 3x3 basis as three columns.
struct Basis {
  Vector3f x, y, z;
  inline __attribute__((always_inline)) Vector3f operator*(const Vector3f& v) const {
    return x * v.x + y * v.y + z * v.z;
  }
};

// Drops the translation, so the result suits directions and offsets but not points.
Basis RotationPart(const Matrix4x4f& m) { return Basis{m.GetAxis(0), m.GetAxis(1), m.GetAxis(2)}; }

// Applying the result turns a vector by b first and by a second.
Basis Product(const Basis& a, const Basis& b) { return Basis{a * b.x, a * b.y, a * b.z}; }

// The world scale on the left of a basis: the y and z factors trade places on the diagonal.
Basis ScaleRows(const Vector3f& scale, const Basis& b) {
  // With scale (1, 2, 3), the column (1, 1, 1) becomes (1, 3, 2).
  auto row = [&](const Vector3f& v) { return Vector3f(v.x * scale.x, v.y * scale.z, v.z * scale.y); };
  return Basis{row(b.x), row(b.y), row(b.z)};
}

// The sine and cosine of one angle in one call: the argument reduction is shared, and per particle
// it is most of the rotation's cost.
struct SinCos {
  float s, c;
};
inline __attribute__((always_inline)) SinCos SineCosine(float a) {
  SinCos r;
  sincosf(a, &r.s, &r.c);
  return r;
}

// The columns are the images of the axes: at a quarter turn s is 1 and c is 0, so y goes to z.
// RotationY likewise takes z to x, and RotationZ takes x to y.
Basis RotationX(float a) {
  const auto [s, c] = SineCosine(a);
  return Basis{Vector3f(1, 0, 0), Vector3f(0, c, s), Vector3f(0, -s, c)};
}
Basis RotationY(float a) {
  const auto [s, c] = SineCosine(a);
  return Basis{Vector3f(c, 0, -s), Vector3f(0, 1, 0), Vector3f(s, 0, c)};
}
Basis RotationZ(float a) {
  const auto [s, c] = SineCosine(a);
  return Basis{Vector3f(c, s, 0), Vector3f(-s, c, 0), Vector3f(0, 0, 1)};
}

// One division for the three components. Kept inline: called out of line twice per quad it cost a
// third of the quads' time.
inline __attribute__((always_inline)) Vector3f Direction(const Vector3f& v) {
  // A zero vector stays zero instead of dividing by zero, which happens for quads collapsed to a
  // point.
  const float length = Magnitude(v);
  return length > 0.0f ? v * (1.0f / length) : Vector3f(0, 0, 0);
}

struct SheetFrame {
  float u0, u1, vBottom, vTop;
};

// Frames count left to right from the top row, while v grows upwards. With 4 by 2 tiles, frame 5
// is column 1, row 1: u runs from 0.25 to 0.5 and v from 0 to 0.5. Frame 8, one past the last,
// gets v from -0.5 to 0, which a repeating texture shows as the first tile. Negative frames become
// 0.
SheetFrame FrameOf(const ParticleGeometrySettings& settings, float frame) {
  const uint32_t tilesX = std::max<uint32_t>(settings.tilesX, 1u);
  const uint32_t n = frame > 0.0f ? static_cast<uint32_t>(frame) : 0u;
  const float column = static_cast<float>(n % tilesX), row = static_cast<float>(n / tilesX);
  SheetFrame f;
  f.u0 = settings.invTilesX * column;
  f.u1 = f.u0 + settings.invTilesX;
  f.vBottom = 1.0f - settings.invTilesY - settings.invTilesY * row;
  f.vTop = f.vBottom + settings.invTilesY;
  return f;
}

}  // namespace

namespace particle_geometry {

// The caller supplies the view and local matrices, the tile counts and the camera velocity. Call
// it once per settings object, because it replaces some inputs with derived values.
void CompleteGeometrySettings(ParticleGeometrySettings& settings, const ParticleRendererSettings& renderer,
                              const ParticleRenderData& renderData) {
  MultiplyMatrices3x4(settings.viewMatrix, settings.localToWorld, settings.localToCamera);
  // A view matrix without an inverse falls back to identity, so later code still has a defined
  // matrix.
  if (!InvertAffineMatrix(settings.viewMatrix, settings.cameraToWorld)) settings.cameraToWorld = Matrix4x4f::identity;
  const Basis view = RotationPart(settings.viewMatrix);
  // Turned into camera space in place; a second call would turn it again.
  settings.cameraVelocity = view * settings.cameraVelocity;

  // A count of zero becomes one, which keeps the reciprocals finite. A sheet of 4 by 2 gives 8
  // frames and tile sizes 0.25 and 0.5.
  const uint16_t tilesX = std::max<uint16_t>(settings.tilesX, 1), tilesY = std::max<uint16_t>(settings.TilesDown(), 1);
  settings.frameCount = static_cast<float>(tilesX) * static_cast<float>(tilesY);
  settings.invTilesX = 1.0f / static_cast<float>(tilesX);
  settings.invTilesY = 1.0f / static_cast<float>(tilesY);

  Vector3f a(-1, 0, 0), b(0, 0, 1);
  if (renderer.renderMode == kParticleRenderVertical) {
    b = Vector3f(0, 1, 0);
    const Vector3f w = settings.viewMatrix.GetAxis(2);
    // k lies in the horizontal plane at a right angle to w. If w is almost vertical no such
    // direction exists, and a becomes zero rather than the result of a division by a tiny length.
    const Vector3f k(w.z, 0.0f, -w.x);
    const float length = Magnitude(k);
    a = length > 1e-5f ? k / length : Vector3f(0, 0, 0);
  }
  // The flat quad's axes are kept in camera space; GenerateParticleQuads brings them back to world
  // space together with the particle scale.
  settings.axisA = view * a;
  settings.axisB = view * b;

  // The flag shares tilesY with the row count, which has already been read above.
  if (renderData.sheetFrames != nullptr) settings.tilesY |= ParticleGeometrySettings::kSheetFramesBit;

  // Degrees to radians: a normalDirection of 1 gives 90 degrees, where the sine is 1 and the
  // normals follow m; 0 leaves just the part that points towards the corners.
  const float theta = renderer.normalDirection * 90.0f * 0.017453292f;
  Vector3f m(0, 0, 1);
  if (renderer.renderMode == kParticleRenderHorizontal || renderer.renderMode == kParticleRenderVertical) {
    m = Cross(settings.axisA, settings.axisB);
    const float length = Magnitude(m);
    m = length > 1e-5f ? m / length : Vector3f(0, 0, 0);
    m = view * m;
  }
  settings.normalOffset = RotationPart(settings.cameraToWorld) * (m * std::sin(theta));
  settings.normalBend = std::cos(theta) * (renderer.renderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
}

// True lets the quads use the first particle's rotation for the whole set. The module settings can
// rule this out cheaply, but they do not prove it, so the stored angles are still compared
// exactly.
bool ParticlesShareOneRotation(const ParticleSharedData& shared, const ParticleArrays& particles) {
  const InitialModule& initial = shared.initial;
  if (initial.enabled) {
    if (!initial.startRotation.IsConstant()) return false;
    if (initial.rotation3D && (!initial.startRotationX.IsConstant() || !initial.startRotationY.IsConstant())) return false;
  }
  if (shared.rotation.enabled || shared.rotationBySpeed.enabled) return false;
  const size_t count = particles.Count();
  auto allEqual = [count](const float* values) {
    for (size_t i = 1; i < count; ++i)
      if (values[i] != values[0]) return false;
    return true;
  };
  // With no particle or a single one there is nothing to differ.
  if (count < 2) return true;
  if (!allEqual(particles.rotationZ.data())) return false;
  return !particles.Uses3DRotation() || (allEqual(particles.rotationX.data()) && allEqual(particles.rotationY.data()));
}

// Works on the half-open range from first to end, so 0 to 100 and 100 to 200 cover 200 particles
// without overlap.
void PrepareRenderData(const ParticleSharedData& shared, const ParticleArrays& particles, ParticleRenderData& renderData,
                       size_t first, size_t end) {
  for (size_t i = first; i < end; ++i) {
    renderData.colors[i] = particles.color[i];
    renderData.sizes[i] = particles.size[i];
  }
  // The base values copied above are the starting point; the modules then work on the same output
  // in turn, so the by-speed modules see what the earlier ones left.
  if (shared.color.enabled) shared.color.Update(particles, renderData.colors, first, end);
  if (shared.colorBySpeed.enabled) shared.colorBySpeed.Update(particles, renderData.colors, first, end);
  if (shared.size.enabled) shared.size.Update(particles, renderData.sizes, first, end);
  if (shared.sizeBySpeed.enabled) shared.sizeBySpeed.Update(particles, renderData.sizes, first, end);
  // A null frame array means no sheet is in use. If the array exists but its module is off, zeros
  // select the first tile in place of whatever the memory held.
  if (renderData.sheetFrames == nullptr) return;
  if (shared.uv.enabled)
    shared.uv.UpdateFrames(particles, renderData.sheetFrames, first, end);
  else
    std::fill(renderData.sheetFrames + first, renderData.sheetFrames + end, 0.0f);
}

// Expects completed settings, render data prepared for the full particle count, and room for four
// vertices per particle. No particle is skipped: one that should not show still writes a quad
// without area.
void GenerateParticleQuads(const ParticleGeometrySettings& settings, const ParticleRendererSettings& renderer,
                           const ParticleArrays& particles, const ParticleRenderData& renderData,
                           ParticleQuadVertex* vertices) {
  const size_t count = particles.Count();
  const Basis cameraToWorld = RotationPart(settings.cameraToWorld);
  const Basis localToCamera = RotationPart(settings.localToCamera);
  const Basis cameraScaled = ScaleRows(settings.particleScale, cameraToWorld);
  // The alignment is the frame in which a billboard's own rotation takes place: the camera's axes
  // by default, otherwise the world's or the emitter's.
  Basis alignment = cameraToWorld;
  if (renderer.renderAlignment == kParticleAlignWorld) alignment = Basis{Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
  if (renderer.renderAlignment == kParticleAlignLocal) alignment = RotationPart(settings.emitterRotation);
  const Basis aligned = ScaleRows(settings.particleScale, alignment);
  // Compares the squared length, so a pivot 0.003 long gives 0.000009 and counts as none.
  const bool hasPivot = SqrMagnitude(renderer.pivot) > 1e-5f;
  const Vector3f pivot = hasPivot ? renderer.pivot : Vector3f(0, 0, 0);
  const bool sheet = settings.HasSheetFrames() && renderData.sheetFrames != nullptr;
  const bool rotation3D = particles.Uses3DRotation();
  // Corners go top left, top right, bottom right, bottom left, the same order as the texture
  // coordinates below.
  static constexpr float kCornerX[4] = {-1, 1, 1, -1}, kCornerY[4] = {1, 1, -1, -1};
  // Negated angles make a positive z rotation clockwise when x points right and y up. In the 3D
  // case z is applied first, then x, then y.
  auto particleRotation = [&](size_t i) {
    if (rotation3D)
      return Product(RotationY(-particles.rotationY[i]),
                     Product(RotationX(-particles.rotationX[i]), RotationZ(-particles.rotationZ[i])));
    return RotationZ(-particles.rotationZ[i]);
  };
  // One rotation for all: the first particle's, turned into the billboard basis once.
  const bool uniform = settings.uniformRotation && count > 0 && renderer.renderMode == kParticleRenderBillboard;
  Basis uniformBasis{};
  if (uniform) {
    const Basis e = particleRotation(0);
    uniformBasis = Basis{aligned * e.x, aligned * e.y, aligned * e.z};
  }

  // One loop per kind of quad, with or without sheet frames: each gets only its own corner rule and
  // keeps its values in registers, where one loop for all spilled them around the mode switch.
  enum Kind { kBillboardQuad, kStretchedQuad, kFlatQuad };
  auto generate = [&]<Kind kKind, bool kSheet>() {
    for (size_t i = 0; i < count; ++i) {
      const Vector3f& position = particles.position[i];
      const Vector3f pw = settings.localToWorld.MultiplyPoint3(position);
      // Just the depth in camera space is needed for the size limits, so one matrix row is
      // evaluated instead of the whole point.
      const float z = settings.localToCamera.Get(2, 0) * position.x + settings.localToCamera.Get(2, 1) * position.y +
                      settings.localToCamera.Get(2, 2) * position.z + settings.localToCamera.Get(2, 3);
      const float s = renderData.sizes[i];
      // Both limits are linear in depth, and h is half the clamped size. Size 2 with limits 0.5
      // and 1 first gives h = 1, then 0.5. A negative lower limit makes h zero, while a negative
      // upper limit means no maximum.
      const float minLimit = settings.minSizeFactor * z + settings.minSizeConstant;
      const float maxLimit = settings.maxSizeFactor * z + settings.maxSizeConstant;
      float h = minLimit >= 0.0f ? std::max(s, minLimit) * 0.5f : 0.0f;
      if (maxLimit >= 0.0f && maxLimit * 0.5f < h) h = maxLimit * 0.5f;

      Vector3f corners[4];
      Vector3f c0, c1;
      if constexpr (kKind == kStretchedQuad) {
        const Vector3f velocity = particles.velocity[i] + particles.animatedVelocity[i];
        // The stretch follows motion relative to the camera, with the camera's share weighted by
        // cameraVelocityScale.
        const Vector3f vc = localToCamera * velocity - settings.cameraVelocity * renderer.cameraVelocityScale;
        Vector3f pc = settings.viewMatrix.MultiplyPoint3(pw);
        const float lengthSquared = SqrMagnitude(vc);
        // For nearly still particles inv is zero, which avoids a huge quotient and removes the
        // lengthScale and pivot terms that need a direction.
        const float inv = lengthSquared <= 1e-5f ? 0.0f : 1.0f / std::sqrt(lengthSquared);
        if (hasPivot) pc = pc + vc * (inv * s * pivot.y);
        // The tail lies speed * velocityScale + size * lengthScale behind the head. With speed 4,
        // size 0.5 and scales 0.1 and 2, k is 0.1 + 2 * 0.5 * 0.25 = 0.35, and 4 * 0.35 = 1.4
        // equals 0.4 + 1.
        const float k = renderer.velocityScale + renderer.lengthScale * s * inv;
        Vector3f pt = pc - vc * k;
        // These are x and y of the cross product of pt and pc, the normal of the plane through the
        // eye and both ends. They give the width direction at a right angle to the trail on
        // screen. If head and tail line up with the eye there is no such direction, and the quad
        // gets no width.
        float dx = pc.z * pt.y - pc.y * pt.z, dy = pc.x * pt.z - pc.z * pt.x;
        const float dLength = std::sqrt(dx * dx + dy * dy);
        if (dLength > 0.0f) {
          dx /= dLength;
          dy /= dLength;
        } else {
          dx = dy = 0.0f;
        }
        const Vector3f sigma(h * dx, h * dy, 0.0f);
        // Without a pivot the world position is already known, which saves transforming the head
        // back from camera space.
        Vector3f ph = pw;
        if (hasPivot) {
          pc = pc + sigma * (s * pivot.x);
          pt = pt + sigma * (s * pivot.x);
          ph = settings.cameraToWorld.MultiplyPoint3(pc);
        }
        const Vector3f sw = cameraScaled * sigma;
        const Vector3f tw = settings.cameraToWorld.MultiplyPoint3(pt);
        corners[0] = ph + sw;
        corners[1] = tw + sw;
        corners[2] = tw - sw;
        corners[3] = ph - sw;
        // Corners 0 and 1 lie on the positive side and 2 and 3 on the negative, so one direction
        // serves the four normals with its sign flipped.
        c0 = c1 = sw;
      } else if constexpr (kKind == kFlatQuad) {
        // The added eighth of a turn points c0 at a corner instead of along an axis. Here h is the
        // distance from centre to corner; c1 is c0 turned by a quarter, and the other two corners
        // are their opposites.
        const float phi = particles.rotationZ[i] + 0.7853981f;
        const SinCos turn = SineCosine(phi);
        const float cs = turn.c * h, sn = turn.s * h;
        c0 = cameraScaled * (settings.axisA * cs + settings.axisB * sn);
        c1 = cameraScaled * (settings.axisB * cs - settings.axisA * sn);
        Vector3f offset(0, 0, 0);
        if (hasPivot)
          offset = cameraScaled * ((settings.axisA * pivot.x + settings.axisB * pivot.y + Vector3f(0, 0, pivot.z)) * s);
        corners[0] = pw + offset + c0;
        corners[1] = pw + offset + c1;
        corners[2] = pw + offset - c0;
        corners[3] = pw + offset - c1;
        c0 = c0 + offset;
        c1 = c1 + offset;
      } else {
        Vector3f right, up, forward;
        if (uniform) {
          right = uniformBasis.x;
          up = uniformBasis.y;
          forward = uniformBasis.z;
        } else {
          // Only the basis's right and up columns reach the corners unless a pivot moves the quad.
          const Basis e = particleRotation(i);
          right = aligned * e.x;
          up = aligned * e.y;
          forward = hasPivot ? aligned * e.z : Vector3f(0, 0, 0);
        }
        Vector3f centre = pw;
        if (hasPivot) centre = pw + right * (pivot.x * s) + up * (pivot.y * s) + forward * (pivot.z * s);
        const Vector3f hr = right * h, hu = up * h;
        for (int k = 0; k < 4; ++k) corners[k] = centre + hr * kCornerX[k] + hu * kCornerY[k];
        // Measured from the particle's position, not the moved centre, so a pivot tilts the
        // normals as well.
        c0 = corners[0] - pw;
        c1 = corners[1] - pw;
      }

      // Corners 2 and 3 reuse the first two directions negated, so two normalisations are enough
      // for four normals.
      const Vector3f d0 = Direction(c0) * settings.normalBend, d1 = Direction(c1) * settings.normalBend;
      const Vector3f normals[4] = {settings.normalOffset + d0, settings.normalOffset + d1, settings.normalOffset - d0,
                                   settings.normalOffset - d1};
      // Without a sheet both frames cover the full texture and the blend stays zero.
      SheetFrame current{0.0f, 1.0f, 0.0f, 1.0f}, next = current;
      float blend = 0.0f;
      if constexpr (kSheet) {
        // The frame value is a fraction of the whole sheet: 0.3 of 8 frames is 2.4, which shows
        // tile 2 blended 0.4 of the way to tile 3.
        const float t = renderData.sheetFrames[i] * settings.frameCount;
        const float f = std::floor(t);
        blend = t - f;
        current = FrameOf(settings, f);
        next = FrameOf(settings, f + 1.0f);
      }
      const float us[4] = {current.u0, current.u1, current.u1, current.u0};
      const float vs[4] = {current.vTop, current.vTop, current.vBottom, current.vBottom};
      const float nextUs[4] = {next.u0, next.u1, next.u1, next.u0};
      const float nextVs[4] = {next.vTop, next.vTop, next.vBottom, next.vBottom};
      const ColorRGBA32 color = renderData.colors[i];
      ParticleQuadVertex* out = vertices + i * 4;
      for (int k = 0; k < 4; ++k) {
        out[k].position = corners[k];
        out[k].normal = normals[k];
        out[k].color = color;
        out[k].u = us[k];
        out[k].v = vs[k];
        out[k].nextU = nextUs[k];
        out[k].nextV = nextVs[k];
        out[k].blend = blend;
        out[k].zero = 0.0f;
      }
    }
  };
  // Turns the runtime sheet test into a template argument, so it is made once per call and not per
  // particle.
  auto withSheet = [&]<Kind kKind>() {
    if (sheet)
      generate.template operator()<kKind, true>();
    else
      generate.template operator()<kKind, false>();
  };
  switch (renderer.renderMode) {
    case kParticleRenderStretched:
      withSheet.template operator()<kStretchedQuad>();
      break;
    case kParticleRenderHorizontal:
    case kParticleRenderVertical:
      withSheet.template operator()<kFlatQuad>();
      break;
    default:
      withSheet.template operator()<kBillboardQuad>();
      break;
  }
}

// Splits 0 to 1 into equal parts whose ends both count, and the lower index wins a shared edge: r
// = 0.5 among 4 meshes gives 1. A value outside the range gives mesh 0.
int ChooseParticleMeshByFraction(float r, int meshCount) {
  const float k = static_cast<float>(meshCount);
  for (int j = 0; j < meshCount; ++j)
    if (static_cast<float>(j) / k <= r && r <= static_cast<float>(j + 1) / k) return j;
  return 0;
}

// The choice is made from the particle's seed, not its slot, so sorting does not hand it a
// different mesh.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount) {
  if (meshCount <= 1) return 0;
  return ChooseParticleMeshByFraction(ParticleSaltedFraction(randomSeed, static_cast<uint32_t>(-1135456673)), meshCount);
}

namespace {

// A mesh channel as the copies read it: a float channel of at least the wanted components, or nothing.
struct SourceChannel {
  // A null pointer marks the channel as absent, and readers must test it before using the stride.
  const uint8_t* pointer = nullptr;
  uint32_t stride = 0;
  uint32_t dimension = 0;
};

// A missing channel, another format, too few components or a null pointer gives the same empty
// result, so callers have one case to handle.
SourceChannel FloatChannel(const VertexData& data, int channel, uint32_t minimum) {
  SourceChannel out;
  if (!data.HasChannel(channel)) return out;
  const ChannelInfo& info = data.GetChannel(channel);
  if (info.format != kChannelFormatFloat || info.dimension < minimum) return out;
  const StrideIterator it = data.MakeStrideIterator(channel);
  if (it.pointer == nullptr) return out;
  out.pointer = it.pointer;
  out.stride = it.stride;
  out.dimension = info.dimension;
  return out;
}

Vector3f ReadVector3(const SourceChannel& c, uint32_t v) {
  if (c.pointer == nullptr) return Vector3f(0, 0, 0);
  float xyz[3];
  // Copies bytes because the vertex layout need not align the data for floats. It reads three
  // components, which the minimum passed to FloatChannel has to guarantee.
  std::memcpy(xyz, c.pointer + static_cast<size_t>(v) * c.stride, sizeof(xyz));
  return Vector3f(xyz[0], xyz[1], xyz[2]);
}

struct MeshSource {
  uint32_t vertexCount = 0;
  SourceChannel position, normal, tangent;
  const uint8_t* colors = nullptr;
  uint32_t colorStride = 0;
  SourceChannel texCoords[4];
};

MeshSource SourceOf(const ParticleMeshRecord& record) {
  MeshSource m;
  if (record.shared == nullptr) return m;
  const VertexData& data = record.shared->m_VertexData;
  m.position = FloatChannel(data, kShaderChannelVertex, 3);
  // Without positions a copy has nothing to place: no vertices at all.
  m.vertexCount = m.position.pointer != nullptr ? data.GetVertexCount() : 0;
  m.normal = FloatChannel(data, kShaderChannelNormal, 3);
  m.tangent = FloatChannel(data, kShaderChannelTangent, 4);
  // Colours in another format are ignored, and the copies then use white.
  if (data.HasChannel(kShaderChannelColor) && data.GetChannel(kShaderChannelColor).format == kChannelFormatColor) {
    const StrideIterator it = data.MakeStrideIterator(kShaderChannelColor);
    m.colors = it.pointer;
    m.colorStride = it.stride;
  }
  for (int j = 0; j < 4; ++j) m.texCoords[j] = FloatChannel(data, kShaderChannelTexCoord0 + j, 1);
  return m;
}

// The particle's rotation as a basis: Euler angles applied z, then x, then y, or a turn about its axis.
Basis ParticleRotation(const ParticleArrays& particles, size_t i) {
  Quaternionf q;
  if (particles.Uses3DRotation()) {
    auto about = [](float angle, int axis) {
      // A quaternion holds the sine and cosine of half the angle.
      const float s = std::sin(angle * 0.5f), c = std::cos(angle * 0.5f);
      return Quaternionf(axis == 0 ? s : 0.0f, axis == 1 ? s : 0.0f, axis == 2 ? s : 0.0f, c);
    };
    q = about(particles.rotationY[i], 1) * about(particles.rotationX[i], 0) * about(particles.rotationZ[i], 2);
  } else {
    // A missing or almost zero axis falls back to y, so the division below has a usable length.
    Vector3f axis(0, 1, 0);
    if (particles.UsesAxisOfRotation()) {
      const Vector3f a = particles.axisOfRotation[i];
      const float length = Magnitude(a);
      if (length > 1e-5f) axis = a / length;
    }
    const float half = particles.rotationZ[i] * 0.5f, s = std::sin(half);
    q = Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
  }
  Matrix4x4f m;
  QuaternionToMatrix(q, m);
  return RotationPart(m);
}

}  // namespace

// Writes tightly packed vertices in the order position, normal, colour, texture coordinates,
// tangent, where the mask decides about normals and tangents. Both buffers must be sized for the
// same mesh choices and batches. Positions stay in the space of the particle arrays; localToWorld
// is not applied here.
void GenerateMeshParticles(const ParticleGeometrySettings& settings, const ParticleRendererSettings& renderer,
                           const ParticleArrays& particles, const ParticleRenderData& renderData,
                           const ParticleMeshBatchTable& table, uint8_t* vertices, uint16_t* indices) {
  const int meshCount = std::min<int>(table.meshCount, ParticleMeshBatchTable::kMaxMeshes);
  if (meshCount <= 0 || vertices == nullptr || indices == nullptr) return;
  const uint32_t mask = table.normalTangentMask;
  // Bit 2 stands for normals and bit 128 for tangents; 130 is both. Tangents without normals are
  // refused, as is any other combination.
  if (mask != 0 && mask != 2 && mask != 130) {
    for (size_t i = 0; i < particles.Count(); ++i) ORVEX_LOG_ERROR("Invalid normalTangentMask");
    return;
  }
  // The channels are resolved once per mesh, so the particle loop does no lookups.
  MeshSource sources[ParticleMeshBatchTable::kMaxMeshes];
  for (int m = 0; m < meshCount; ++m) sources[m] = SourceOf(table.meshes[m]);
  const bool sheet = settings.HasSheetFrames() && renderData.sheetFrames != nullptr;
  const uint32_t tilesX = std::max<uint32_t>(settings.tilesX, 1u);
  const Vector3f scale = settings.particleScale;
  const int texChannels = std::min<int>(table.texCoordChannels, 4);

  uint8_t* out = vertices;
  uint16_t* outIndices = indices;
  uint32_t batch = 0, base = 0;
  for (size_t i = 0; i < particles.Count(); ++i) {
    const int chosen = ChooseParticleMesh(particles.randomSeed[i], meshCount);
    const MeshSource& mesh = sources[chosen];
    const ParticleMeshRecord& record = table.meshes[chosen];
    const uint32_t vertexCount = mesh.vertexCount;
    // Indices count from the start of their batch. When the next copy does not fit, a new batch
    // begins and base returns to zero; once the batches are used up, the remaining particles are
    // left out.
    if (base + vertexCount > ParticleMeshBatchTable::kMaxBatchVertices) {
      if (batch + 1 >= ParticleMeshBatchTable::kMaxBatches) break;
      ++batch;
      base = 0;
    }
    const float s = renderData.sizes[i];
    const Vector3f pivot = renderer.pivot * s;
    // The pivot's y and z trade places with a sign change: (1, 2, 3) becomes (1, -3, 2). It is
    // added before the rotation, so it turns with the mesh.
    const Vector3f offset(pivot.x, -pivot.z, pivot.y);
    const Basis rotation = ParticleRotation(particles, i);
    Vector3f columnScale = scale * s;
    if (!settings.simulateInLocalSpace) columnScale = Scale(columnScale, scale);
    // Scaling the columns applies the scale before the rotation. Normals and tangents use the
    // unscaled rotation and keep their length.
    const Basis placed{rotation.x * columnScale.x, rotation.y * columnScale.y, rotation.z * columnScale.z};
    const Vector3f position = particles.position[i];
    const ColorRGBA32 tint = renderData.colors[i];
    float u0 = 0.0f, v0 = 0.0f, blend = 0.0f;
    if (sheet) {
      const float t = settings.frameCount * renderData.sheetFrames[i];
      const float f = std::floor(t);
      const uint32_t n = f > 0.0f ? static_cast<uint32_t>(f) : 0u;
      // The lower left corner of the tile, found as in FrameOf. With 4 by 2 tiles and frame 5 it
      // is (0.25, 0), and a mesh coordinate of (0.5, 0.5) lands at (0.375, 0.25).
      u0 = settings.invTilesX * static_cast<float>(n % tilesX);
      v0 = 1.0f - settings.invTilesY - settings.invTilesY * static_cast<float>(n / tilesX);
      blend = t - f;
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
      const Vector3f p = placed * (ReadVector3(mesh.position, v) + offset) + position;
      std::memcpy(out, &p, 12);
      out += 12;
      if (mask & 2) {
        const Vector3f n = rotation * ReadVector3(mesh.normal, v);
        std::memcpy(out, &n, 12);
        out += 12;
      }
      ColorRGBA32 meshColor(255, 255, 255, 255);
      if (mesh.colors != nullptr) std::memcpy(&meshColor, mesh.colors + static_cast<size_t>(v) * mesh.colorStride, 4);
      // Adding one lets a mesh colour of 255 keep the tint exactly, since tint * 256 >> 8 is tint.
      // A tint of 200 with mesh colour 128 gives 25800 >> 8 = 100.
      const ColorRGBA32 c(static_cast<uint8_t>((tint.r * (meshColor.r + 1u)) >> 8),
                          static_cast<uint8_t>((tint.g * (meshColor.g + 1u)) >> 8),
                          static_cast<uint8_t>((tint.b * (meshColor.b + 1u)) >> 8),
                          static_cast<uint8_t>((tint.a * (meshColor.a + 1u)) >> 8));
      std::memcpy(out, &c, 4);
      out += 4;
      for (int j = 0; j < texChannels; ++j) {
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const SourceChannel& uv = mesh.texCoords[j];
        // Reads no more components than both the mesh and its record offer; the rest stay zero.
        const uint32_t own = uv.pointer != nullptr ? std::min<uint32_t>(uv.dimension, record.texCoordDimensions[j]) : 0;
        if (own > 0) std::memcpy(values, uv.pointer + static_cast<size_t>(v) * uv.stride, own * sizeof(float));
        if (sheet) {
          values[0] = settings.invTilesX * values[0] + u0;
          values[1] = settings.invTilesY * values[1] + v0;
          if (own >= 3) values[2] = blend;
        }
        // The shared format sets how much is written, so vertices from different meshes have the
        // same stride.
        const uint32_t declared = table.texCoordFormatDimensions[j];
        std::memcpy(out, values, declared * sizeof(float));
        out += declared * sizeof(float);
      }
      if (mask & 128) {
        float t[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (mesh.tangent.pointer != nullptr)
          std::memcpy(t, mesh.tangent.pointer + static_cast<size_t>(v) * mesh.tangent.stride, sizeof(t));
        const Vector3f turned = rotation * Vector3f(t[0], t[1], t[2]);
        // The fourth component carries the handedness and is not rotated.
        const float tangent[4] = {turned.x, turned.y, turned.z, t[3]};
        std::memcpy(out, tangent, sizeof(tangent));
        out += sizeof(tangent);
      }
    }
    // Fewer than three indices make no triangle. With a mesh of 24 vertices, the third copy in a
    // batch has base 48, so its index 5 is written as 53.
    if (record.triangleIndexCount >= 3 && vertexCount > 0)
      for (uint32_t k = 0; k < record.triangleIndexCount; ++k)
        *outIndices++ = static_cast<uint16_t>(base + record.triangleIndices[k]);
    base += vertexCount;
  }
}

// Quad 1 becomes 4, 5, 6 and 4, 6, 7. An indexCount that is no multiple of six leaves its
// remainder unwritten, and 16-bit indices reach no further than 16384 quads.
void WriteQuadIndices(uint16_t* indices, uint32_t indexCount) {
  const uint32_t quads = indexCount / 6;
  for (uint32_t q = 0; q < quads; ++q) {
    const uint16_t base = static_cast<uint16_t>(4 * q);
    uint16_t* out = indices + 6 * q;
    out[0] = base;
    out[1] = static_cast<uint16_t>(base + 1);
    out[2] = static_cast<uint16_t>(base + 2);
    out[3] = base;
    out[4] = static_cast<uint16_t>(base + 2);
    out[5] = static_cast<uint16_t>(base + 3);
  }
}

// Other sort modes and sets of fewer than two particles are left as they are. Particles with equal
// keys may end up in either order.
void SortParticles(ParticleArrays& particles, const Matrix4x4f& localToCamera, const Matrix4x4f& cameraToLocal,
                   uint16_t sortMode) {
  if (sortMode < kParticleSortDistance || sortMode > kParticleSortYoungestInFront) return;
  const size_t count = particles.Count();
  if (count < 2) return;
  struct Record {
    uint32_t index;
    uint32_t key;
  };
  Record onStack[(1999 - 15) / sizeof(Record)];
  dynamic_array<Record> onHeap(kMemTempAlloc);
  Record* records = onStack;
  // A record takes 8 bytes, so up to 248 fit on the stack and 249 go to temporary heap memory.
  if (count * sizeof(Record) + 15 > 1999) {
    onHeap.resize_uninitialized(count);
    records = onHeap.data();
  }
  // The third matrix row is the depth direction in local space. Normalising it removes the scale,
  // and the offset makes depth count from the camera's position.
  Vector3f depth(localToCamera.Get(2, 0), localToCamera.Get(2, 1), localToCamera.Get(2, 2));
  const float depthLength = Magnitude(depth);
  if (depthLength > 0.0f) depth = depth / depthLength;
  const float offset = -Dot(depth, cameraToLocal.GetPosition());
  const float nearest = -1.1920929e-7f;  // -2^-23
  for (size_t i = 0; i < count; ++i) {
    float key;
    if (sortMode == kParticleSortDistance)
      key = std::min(Dot(depth, particles.position[i]) + offset, nearest);
    else if (sortMode == kParticleSortOldestInFront)
      key = 100.0f - particles.lifetime[i];
    else
      key = particles.lifetime[i];
    records[i].index = static_cast<uint32_t>(i);
    // The float's bits are compared as an unsigned number. Among negative values a larger
    // magnitude gives larger bits, so depth -5 comes before -2 in the descending sort. Positive
    // values keep their usual order: lifetimes 1 and 4 with the oldest in front give 99 and 96,
    // and the first of them leads.
    std::memcpy(&records[i].key, &key, sizeof(key));
  }
  std::sort(records, records + count, [](const Record& a, const Record& b) { return a.key > b.key; });
  // records[p] names the particle that goes to p. The keys are spent, so each record's key becomes the
  // place the particle now at that slot belongs, and the swaps follow those places.
  for (size_t p = 0; p < count; ++p) records[records[p].index].key = static_cast<uint32_t>(p);
  for (size_t i = 0; i < count; ++i) {
    // Each swap puts one particle in its final slot, so the work stays below count swaps. For A,
    // B, C to become C, A, B the places are 1, 2, 0: swapping slots 0 and 1 gives B, A, C, and
    // swapping 0 and 2 gives C, A, B.
    while (records[i].key != i) {
      const uint32_t j = records[i].key;
      // The places must be swapped along with the particles, or they would describe the wrong
      // slots.
      particles.Swap(i, j);
      std::swap(records[i].key, records[j].key);
    }
  }
}

}  // namespace particle_geometry
