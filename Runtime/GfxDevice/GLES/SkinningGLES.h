#pragma once
// GPU skinning of the OpenGL ES back end: bone matrices go into a pose buffer by one of three methods
// (a uniform array, a uniform buffer, a float texture), and a generated vertex program writes the
// skinned positions, normals and tangents into the destination vertex buffer by transform feedback
// with rasterisation off. Requests are queued and run together. Render thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ApiLayerGLES;
class DataBufferGLES;
class GfxDevice;

// Channel flags of a skinning request.
inline constexpr uint32_t kSkinFlagPosition = 1u << 0;
inline constexpr uint32_t kSkinFlagNormal = 1u << 1;
inline constexpr uint32_t kSkinFlagTangent = 1u << 7;

enum TFMethodKind : int32_t { kTFMethodUniform = 0, kTFMethodUniformBuffer = 1, kTFMethodTexture = 2 };

// How bone matrices reach the skinning program: three rows of four floats per bone.
class TFMethod {
 public:
  explicit TFMethod(int32_t kind) : m_Kind(kind) {}
  virtual ~TFMethod() = default;
  // Where the caller writes `floats` floats.
  virtual float* BeginUpdate(size_t floats) = 0;
  virtual void EndUpdate() = 0;
  // Makes the bones available to the program whose "bones" uniform is at location.
  virtual void Bind(int32_t location) = 0;
  virtual void AfterDraw() = 0;
  virtual bool Supports(int32_t bones) const = 0;
  int32_t GetKind() const { return m_Kind; }

 protected:
  int32_t m_Kind;
};

class UniformTFMethod : public TFMethod {
 public:
  explicit UniformTFMethod(ApiLayerGLES& api) : TFMethod(kTFMethodUniform), m_Api(api) {}
  float* BeginUpdate(size_t floats) override;
  void EndUpdate() override {}
  void Bind(int32_t location) override;
  void AfterDraw() override {}
  bool Supports(int32_t bones) const override;
  // The floats the next Bind sends (a multiple of four).
  size_t GetFloatCount() const { return m_Values.size(); }

 private:
  ApiLayerGLES& m_Api;
  dynamic_array<float> m_Values{kMemGfxDevice};
};

class UniformBufferTFMethod : public TFMethod {
 public:
  explicit UniformBufferTFMethod(ApiLayerGLES& api) : TFMethod(kTFMethodUniformBuffer), m_Api(api) {}
  ~UniformBufferTFMethod() override;
  float* BeginUpdate(size_t floats) override;
  void EndUpdate() override;
  void Bind(int32_t location) override;
  void AfterDraw() override;
  bool Supports(int32_t bones) const override;

 private:
  ApiLayerGLES& m_Api;
  DataBufferGLES* m_Buffer = nullptr;
};

class TextureTFMethod : public TFMethod {
 public:
  explicit TextureTFMethod(ApiLayerGLES& api);
  ~TextureTFMethod() override;
  float* BeginUpdate(size_t floats) override;
  void EndUpdate() override;
  void Bind(int32_t location) override;
  void AfterDraw() override;
  bool Supports(int32_t bones) const override;
  int32_t GetCurrentIndex() const { return m_Current; }
  int32_t GetRows(int index) const { return m_Rows[index]; }

 private:
  ApiLayerGLES& m_Api;
  dynamic_array<float> m_Values{kMemGfxDevice};
  uint32_t m_Textures[3] = {};
  int32_t m_Current = 0;
  int32_t m_BoneCount = 0;
  int32_t m_Rows[3] = {};
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer {
 public:
  TFMethod* GetMethod() const { return m_Method.get(); }
  void SetCapacity(int32_t capacity) { m_BoneCapacity = capacity; }
  void SetMethod(std::unique_ptr<TFMethod> method) { m_Method = std::move(method); }

 private:
  std::unique_ptr<TFMethod> m_Method;
};

// The bone count rounded up to a multiple of 8.
int32_t SkinningBoneCapacity(int32_t bones);
// Which method a new pose buffer of that capacity takes under the current capabilities.
int32_t ChooseTFMethodKind(int32_t capacity);
// The generated vertex program's text.
std::string BuildSkinningVertexShaderGLES(bool es, int32_t bonesPerVertex, uint32_t channelFlags, int32_t capacity,
                                          int32_t methodKind);

// The device's operations.
GPUSkinPoseBuffer* CreateSkinPoseBufferGLES();
void DeleteSkinPoseBufferGLES(GPUSkinPoseBuffer* buffer);
void UpdateSkinPoseBufferGLES(ApiLayerGLES& api, GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int32_t boneCount);
// Queues one request (the source stream, its skin records in skinData, the destination vertex buffer);
// runNow runs every queued request. A request whose program cannot be built is skipped: its
// destination keeps what it held, and the first such request of each source is reported.
void SkinOnGPUGLES(ApiLayerGLES& api, GfxDevice& device, bool es, const VertexStream& source, GfxBuffer* skinData,
                   GPUSkinPoseBuffer* poses, GfxBuffer* destination, int32_t vertexCount, int32_t bonesPerVertex,
                   uint32_t channelFlags, bool runNow);
// Device end or lost context: the programs, the shared fragment shader and the queue go.
void DeleteSkinningProgramsGLES(ApiLayerGLES& api);
size_t GetSkinningProgramCountGLES();
