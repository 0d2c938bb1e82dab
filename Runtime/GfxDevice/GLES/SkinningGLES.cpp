/*
 * Skins meshes on the GPU by drawing their vertices as points through a generated vertex shader
 * and capturing the results into the destination buffer by transform feedback. A pose update
 * rounds the bone count up to a capacity, makes sure the pose has a method of handing bones to the
 * shader, and uploads them; this must precede a skinning request, which is dropped while the pose
 * has no method. A request finds or builds the program for its key and joins a queue, run when a
 * request asks for it. Programs, queue and remembered failures share one static state.
 */
#include "Runtime/GfxDevice/GLES/SkinningGLES.h"

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GLHeaders.h"
#include "Runtime/GfxDevice/GLES/TranslateTablesGLES.h"
#include "Runtime/GfxDevice/GLES/VertexSetupGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Three rows of four floats; the fourth row of a bone matrix is the constant 0, 0, 0, 1 that the
// shader adds itself.
constexpr int kFloatsPerBone = 12;
constexpr int kSkinIndexFormatInt32 = 4;

// One 64-bit key: each part in bits of its own.
uint64_t ProgramKey(int32_t bonesPerVertex, uint32_t flags, int32_t capacity, int32_t kind) {
  // Bones per vertex take bits 0 to 7, the flags 8 to 15, the kind 16 to 23 and the capacity 32 to
  // 63. The capacity belongs in the key because it is compiled into the shader as the array size
  // or row count.
  return static_cast<uint64_t>(bonesPerVertex & 0xFF) | static_cast<uint64_t>(flags & 0xFF) << 8 |
         static_cast<uint64_t>(static_cast<uint32_t>(kind) & 0xFF) << 16 | static_cast<uint64_t>(static_cast<uint32_t>(capacity)) << 32;
}

struct SkinningProgram {
  uint32_t program = 0;  // 0: the build failed; requests of this key are skipped
  uint32_t vertexShader = 0;
  // Set for the plain uniform method; the block and texture methods are wired up once at build
  // time and ignore it.
  int32_t bonesLocation = -1;
};

// A queued request. It holds plain pointers and owns nothing, so the buffers and the pose must
// live until the queue has run; deleting a pose buffer takes its requests out.
struct SkinJob {
  // Points into the program map, whose elements stay in place when others are inserted.
  const SkinningProgram* program;
  VertexStream source;
  GfxBuffer* destination;
  TransformFeedbackSkinPoseBuffer* poses;
  GfxBuffer* skinData;
  int32_t vertexCount;
  int32_t bonesPerVertex;
  uint32_t flags;
};

struct SkinningState {
  std::map<uint64_t, SkinningProgram> programs;
  uint32_t fragmentShader = 0;
  // Remembers a failed compile, so that later programs do not try it again.
  bool fragmentFailed = false;
  std::vector<SkinJob> jobs;
  // Source buffers whose failure has been logged, so a mesh skinned every frame gives one message
  // and not one a frame.
  std::set<const GfxBuffer*> reportedSources;
};

SkinningState& State() {
  static SkinningState state;
  return state;
}

const GraphicsCapsGLES& SkinningCaps() { return GetGraphicsCaps().gles; }

// Components divided by 4 give vec4 slots; 10 are held back and a bone takes 3. With 1024
// components that is (256 - 10) / 3 = 82, and as the test is strict the largest capacity in steps
// of 8 is 80.
bool UniformMethodHolds(int32_t bones) { return bones < (SkinningCaps().maxVertexUniformComponents / 4 - 10) / 3; }
bool UniformBufferMethodHolds(int32_t bones) {
  // A bone is 48 bytes, three vec4 of 16. A block of 16384 bytes holds 341 bones, so a capacity of
  // 336 fits and 344 does not.
  return SkinningCaps().useUniformBuffersForSkinning && SkinningCaps().maxUniformBlockSize / 48 >= bones;
}

std::unique_ptr<TFMethod> MakeMethod(ApiLayerGLES& api, int32_t kind) {
  switch (kind) {
    case kTFMethodUniform: return std::make_unique<UniformTFMethod>(api);
    case kTFMethodUniformBuffer: return std::make_unique<UniformBufferTFMethod>(api);
    default: return std::make_unique<TextureTFMethod>(api);
  }
}

// Makes the one fragment shader that the skinning programs share. Its colour is never seen, since
// RunJobs draws with rasterization discarded; it is there because an ES program needs a fragment
// stage to link.
bool BuildFragmentShader(ApiLayerGLES& api, bool es) {
  SkinningState& state = State();
  if (state.fragmentShader != 0) return true;
  if (state.fragmentFailed) return false;
  std::string text = std::string("#version ") + (es ? "300 es" : "150") + "\n\n";
  if (es) text += "precision lowp float;\n";
  text += "out vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
  uint32_t shader = api.CreateShader(kGLStageFragment, text.c_str());
  if (!api.CheckShader(shader)) {
    ConsolePrintf("ERROR: Unable to compile Transform Feedback fragment shader!\n");
    api.DeleteShader(shader);
    state.fragmentFailed = true;
    return false;
  }
  state.fragmentShader = shader;
  return true;
}

// Returns a record with program 0 on any failure, which the caller stores like a good one so the
// build is not repeated for each request. CheckShader and CheckProgram have already deleted what
// failed.
SkinningProgram BuildProgram(ApiLayerGLES& api, bool es, int32_t bonesPerVertex, uint32_t flags, int32_t capacity,
                             int32_t kind) {
  SkinningProgram built;
  if (!BuildFragmentShader(api, es)) return built;
  const std::string text = BuildSkinningVertexShaderGLES(es, bonesPerVertex, flags, capacity, kind);
  uint32_t vertex = api.CreateShader(kGLStageVertex, text.c_str());
  if (!api.CheckShader(vertex)) {
    ConsolePrintf("ERROR: Unable to compile Transform Feedback vertex shader!\n");
    api.DeleteShader(vertex);
    return built;
  }
  uint32_t program = api.CreateProgram(vertex, 0, 0, 0, State().fragmentShader);
  const char* varyings[3];
  int count = 0;
  // The order of the names is the byte order of the captured vertex: position at 0, normal at 12,
  // tangent at 24, or at 12 without normals. It must match the offsets in SetUpSkinningInputs.
  varyings[count++] = "out_pos";
  if ((flags & kSkinFlagNormal) != 0) varyings[count++] = "out_normal";
  if ((flags & kSkinFlagTangent) != 0) varyings[count++] = "out_tangent";
  // GL takes the varyings into account at link time, so this has to stand before LinkProgram.
  api.gl.TransformFeedbackVaryings(program, count, varyings, GL_INTERLEAVED_ATTRIBS);
  api.LinkProgram(program);
  if (!api.CheckProgram(program)) {
    ConsolePrintf("ERROR: Unable to link Transform Feedback shader!\n");
    api.DeleteProgram(program);
    api.DeleteShader(vertex);
    return built;
  }
  built.program = program;
  built.vertexShader = vertex;
  if (kind == kTFMethodUniformBuffer) {
    const GLuint block = api.gl.GetUniformBlockIndex(program, "MtxBlock");
    // Block binding 0 is where UniformBufferTFMethod::Bind puts its buffer.
    if (block != GL_INVALID_INDEX) api.gl.UniformBlockBinding(program, block, 0);
  } else if (kind == kTFMethodTexture) {
    // Uniform1i writes to the current program, so the program is made current first. The sampler
    // then stays on unit 0, the unit TextureTFMethod binds to.
    api.UseProgram(program);
    api.gl.Uniform1i(api.gl.GetUniformLocation(program, "bones"), 0);
  } else {
    built.bonesLocation = api.gl.GetUniformLocation(program, "bones");
  }
  return built;
}

// The layout the attribute set-up reads: stream 0 the mesh's first stream, stream 1 the skin records;
// inputs 0 (position), 2 (normal), 4 (tangent), 5 (bone indices) and 6 (weights) land on GL locations
// 0, 2, 3, 4 and 5.
void SetUpSkinningInputs(ApiLayerGLES& api, const SkinJob& job) {
  VertexChannelsInfo layout{};
  ChannelAssigns channels;
  const bool normals = (job.flags & kSkinFlagNormal) != 0;
  const bool tangents = (job.flags & kSkinFlagTangent) != 0;
  layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
  channels.Bind(kShaderChannelVertex, 0);
  if (normals) {
    layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    channels.Bind(kShaderChannelNormal, 2);
  }
  if (tangents) {
    // The tangent follows directly on what is there: 12 bytes of position, plus 12 of normal if
    // present.
    layout.channels[kShaderChannelTangent] = ChannelInfo{0, static_cast<uint8_t>(normals ? 24 : 12), kChannelFormatFloat, 4};
    channels.Bind(kShaderChannelTangent, 4);
  }
  const uint8_t bones = static_cast<uint8_t>(job.bonesPerVertex);
  // A skin record holds the weights first and the indices after them: 2 weights fill 8 bytes, 4
  // fill 16. With one bone there are no weights and the index stands at 0.
  const uint8_t indexOffset = job.bonesPerVertex == 1 ? 0 : job.bonesPerVertex == 2 ? 8 : 16;
  layout.channels[kShaderChannelTexCoord0] = ChannelInfo{1, indexOffset, kSkinIndexFormatInt32, bones};
  channels.Bind(kShaderChannelTexCoord0, 5);
  if (job.bonesPerVertex > 1) {
    layout.channels[kShaderChannelTexCoord1] = ChannelInfo{1, 0, kChannelFormatFloat, bones};
    channels.Bind(kShaderChannelTexCoord1, 6);
  }
  // The record sizes follow from that: 4 bytes for a lone index, 2 * 4 + 2 * 4 = 16 for two bones,
  // 4 * 4 + 4 * 4 = 32 for four.
  const uint32_t skinStride = job.bonesPerVertex == 1 ? 4u : job.bonesPerVertex == 2 ? 16u : 32u;
  const VertexStream streams[2] = {job.source, VertexStream{job.skinData, skinStride}};
  SetUpVertexAttributes(api, channels, layout, streams, 0, 2, 0, nullptr);
}

// Draws the queued requests in order and empties the queue. Discard is switched on once around the
// loop, so the points reach the feedback buffer and no pixel.
void RunJobs(ApiLayerGLES& api) {
  SkinningState& state = State();
  api.Enable(kGLCapRasterizerDiscard);
  for (const SkinJob& job : state.jobs) {
    // The cast needs no test here, as SkinOnGPUGLES queues a request only after a dynamic_cast to
    // this type succeeded.
    auto* destination = static_cast<DrawBufferGLES*>(job.destination);
    // Output vertices take the source stride: 1000 vertices with position, normal and tangent at
    // 40 bytes need 40000 bytes.
    const size_t bytes = static_cast<size_t>(job.source.stride) * static_cast<size_t>(job.vertexCount);
    destination->EnsureBuffer(bytes);
    DataBufferGLES* target = destination->GetDataBuffer();
    TFMethod* method = job.poses->GetMethod();
    if (target == nullptr || method == nullptr) continue;
    api.BindTransformFeedbackBufferBase(0, target->GetName());
    // The program must be current before the method binds, because the uniform method writes its
    // values straight into the current program.
    api.UseProgram(job.program->program);
    method->Bind(job.program->bonesLocation);
    SetUpSkinningInputs(api, job);
    api.DrawTransformFeedback(kPrimitivePoints, job.vertexCount);
    method->AfterDraw();
    target->RecordUpdate();
  }
  state.jobs.clear();
  api.Disable(kGLCapRasterizerDiscard);
  // The slots used by the jobs are emptied, so that later work does not find a skinning buffer on
  // them. Uniform buffer slots are touched only where the device has them.
  if (SkinningCaps().hasUniformBuffers) api.BindUniformBufferBase(0, 0);
  api.BindTransformFeedbackBufferBase(0, 0);
}

}  // namespace

// Methods.

float* UniformTFMethod::BeginUpdate(size_t floats) {
  m_Values.resize_initialized(floats, 0.0f);
  return m_Values.data();
}

void UniformTFMethod::Bind(int32_t location) {
  // A location of -1 means the linked program has no such uniform, and an empty array means no
  // pose has been uploaded.
  if (location < 0 || m_Values.empty()) return;
  // The count is in vec4: a capacity of 8 bones is 96 floats, 384 bytes, 24 vec4. The values are
  // sent for each draw because poses of equal capacity share a program and its uniforms.
  m_Api.gl.Uniform4fv(location, static_cast<GLsizei>(m_Values.size() * sizeof(float) / 16), m_Values.data());
}

bool UniformTFMethod::Supports(int32_t bones) const { return UniformMethodHolds(bones); }

UniformBufferTFMethod::~UniformBufferTFMethod() {
  if (m_Buffer != nullptr) m_Buffer->Release();
}

float* UniformBufferTFMethod::BeginUpdate(size_t floats) {
  // The pool keeps a buffer the GPU still reads: the next upload goes to another.
  if (m_Buffer != nullptr) m_Buffer->Release();
  m_Buffer = GetBufferManagerGLES().AcquireBuffer(floats * sizeof(float), kDataBufferUniform, false);
  // Null tells UpdateSkinPoseBufferGLES to write nothing and to leave out EndUpdate.
  if (m_Buffer == nullptr) return nullptr;
  return static_cast<float*>(m_Buffer->Map(0, floats * sizeof(float), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT));
}

// The buffer has to be unmapped before a draw may read it, so this must follow the writes and
// precede any run of the queue.
void UniformBufferTFMethod::EndUpdate() {
  if (m_Buffer == nullptr) return;
  m_Buffer->Unmap();
  m_Buffer->RecordUpdate();
}

void UniformBufferTFMethod::Bind(int32_t) {
  if (m_Buffer != nullptr) m_Api.BindUniformBufferBase(0, m_Buffer->GetName());
}

void UniformBufferTFMethod::AfterDraw() {
  if (m_Buffer != nullptr) m_Buffer->RecordRender();
}

bool UniformBufferTFMethod::Supports(int32_t bones) const { return UniformBufferMethodHolds(bones); }

TextureTFMethod::TextureTFMethod(ApiLayerGLES& api) : TFMethod(kTFMethodTexture), m_Api(api) {
  for (uint32_t& texture : m_Textures) texture = api.GenTexture();
}

TextureTFMethod::~TextureTFMethod() {
  for (uint32_t& texture : m_Textures) m_Api.DeleteTexture(texture);
}

float* TextureTFMethod::BeginUpdate(size_t floats) {
  // Counts the rows of the whole capacity, not just the bones in use: 96 floats give 8 rows.
  m_BoneCount = static_cast<int32_t>(floats / kFloatsPerBone);
  if (m_Values.size() < floats) m_Values.resize_initialized(floats, 0.0f);
  return m_Values.data();
}

void TextureTFMethod::EndUpdate() {
  uint32_t& texture = m_Textures[m_Current];
  // Unit 0 is selected first, since the texture binds below act on the active unit.
  m_Api.ActiveTexture(0);
  if (m_Rows[m_Current] < m_BoneCount) {
    // Storage for more rows: a texture of its own, three RGBA float texels a bone, one level.
    m_Api.DeleteTexture(texture);
    texture = m_Api.GenTexture();
    m_Api.BindTexture(texture, kGLTexture2D);
    // Nearest filtering keeps neighbouring bones from being mixed, and together with the single
    // level it makes the texture complete without mipmaps.
    m_Api.gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_Api.gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_Api.gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_Api.gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_Api.gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    m_Api.gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, m_BoneCount, 0, GL_RGBA, GL_FLOAT, m_Values.data());
    m_Rows[m_Current] = m_BoneCount;
    return;
  }
  m_Api.BindTexture(texture, kGLTexture2D);
  m_Api.gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_BoneCount, GL_RGBA, GL_FLOAT, m_Values.data());
}

void TextureTFMethod::Bind(int32_t) {
  m_Api.ActiveTexture(0);
  m_Api.BindTexture(m_Textures[m_Current], kGLTexture2D);
}

void TextureTFMethod::AfterDraw() {
  m_Api.BindTexture(0, kGLTexture2D);
  // The next upload goes to the next texture, never to the one a queued draw may still read.
  m_Current = (m_Current + 1) % 3;
}

// Each bone takes one row, so the texture height is what limits the count.
bool TextureTFMethod::Supports(int32_t bones) const { return bones <= GetGraphicsCaps().maxTextureSize; }

// Pose buffers and programs.

int32_t SkinningBoneCapacity(int32_t bones) { return (bones + 7) / 8 * 8; }

// Tries plain uniforms first, then a uniform block; the texture takes the capacities that neither
// can hold.
int32_t ChooseTFMethodKind(int32_t capacity) {
  if (UniformMethodHolds(capacity)) return kTFMethodUniform;
  if (UniformBufferMethodHolds(capacity)) return kTFMethodUniformBuffer;
  return kTFMethodTexture;
}

// Builds the text for one key. Inputs sit at the locations SetUpSkinningInputs feeds, outputs
// carry the names BuildProgram captures, and the bones are read through a GET_MATRIX macro, so the
// code after it is the same for all three kinds.
std::string BuildSkinningVertexShaderGLES(bool es, int32_t bonesPerVertex, uint32_t flags, int32_t capacity,
                                          int32_t kind) {
  const bool normals = (flags & kSkinFlagNormal) != 0;
  const bool tangents = (flags & kSkinFlagTangent) != 0;
  const char* precision = es ? " highp " : " ";
  std::string s = std::string("#version ") + (es ? "300 es\n" : "150\n");
  if (!es) s += "#extension GL_ARB_explicit_attrib_location : enable\n";
  s += "const int max_bone_count = " + std::to_string(capacity) + ";\nconst";
  s += precision;
  s += "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst";
  s += precision;
  s += "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
  if (normals) s += "layout(location=2) in vec3 in_normal;\n";
  if (tangents) s += "layout(location=3) in vec4 in_tangent;\n";
  if (bonesPerVertex == 2) {
    s += "layout(location=4) in ivec2 in_boneIndices;\nlayout(location=5) in vec2  in_boneWeights;\n";
  } else if (bonesPerVertex == 4) {
    s += "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n";
  } else {
    s += "layout(location=4) in int in_boneIndices;\n";
  }
  s += "out vec3 out_pos;\n";
  if (normals) s += "out vec3 out_normal;\n";
  if (tangents) s += "out vec4 out_tangent;\n";
  s += "\n";
  if (kind == kTFMethodUniformBuffer)
    s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
  else if (kind == kTFMethodTexture)
    // A sampler's default precision in an ES vertex stage is low: the fetched bones would lose digits.
    s += es ? "uniform highp sampler2D bones;\n" : "uniform sampler2D bones;\n";
  else
    s += "uniform vec4 bones[max_bone_count*3];\n";
  // The texture form samples texel centres. Across, 0.166, 0.5 and 0.833 hit the three texels of a
  // row; down, bone 2 of a capacity of 8 reads 2 * 0.125 + 0.0625 = 0.3125, the middle of the
  // third row.
  s += "#define GET_MATRIX(idx) ";
  if (kind == kTFMethodUniformBuffer)
    s += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
  else if (kind == kTFMethodUniform)
    s += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
  else
    s += "mat4( textureLod(bones, vec2(0.166, float(idx) * max_bone_count_inv + half_texel), 0.0), "
         "textureLod(bones, vec2(0.5, float(idx) * max_bone_count_inv + half_texel), 0.0), "
         "textureLod(bones, vec2(0.833, float(idx) * max_bone_count_inv + half_texel), 0.0)";
  s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
  if (bonesPerVertex == 1) {
    s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
  } else {
    s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights.x;\n";
    static const char* const kLanes[4] = {"x", "y", "z", "w"};
    // The first bone is added without a test; the others are skipped at weight zero, which saves
    // their fetches.
    for (int b = 1; b < bonesPerVertex; ++b) {
      const std::string lane = kLanes[b];
      s += "\tif (in_boneWeights." + lane + " > 0.0) localToWorldMatrix += GET_MATRIX(in_boneIndices." + lane +
           ") * in_boneWeights." + lane + ";\n";
    }
  }
  // GET_MATRIX puts the stored rows into the columns of a mat4, the transpose of the bone matrix.
  // The vector therefore stands on the left; the other way round the translation would be lost.
  s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
  // Directions get w = 0, so the bone's translation does not move them. The tangent's own w is
  // passed on unchanged.
  if (normals) s += "\tout_normal = (vec4(normalize(in_normal), 0.0) * localToWorldMatrix).xyz;\n";
  if (tangents)
    s += "\tout_tangent = vec4((vec4(normalize(in_tangent.xyz), 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
  s += "}\n";
  return s;
}

GPUSkinPoseBuffer* CreateSkinPoseBufferGLES() {
  // The null returned here is accepted by the update, delete and skinning functions, which then do
  // nothing with it.
  if (!GetGraphicsCaps().hasGPUSkinning) return nullptr;
  return NewObjectWithLabel<TransformFeedbackSkinPoseBuffer>(kMemGfxDevice, __FILE__, __LINE__);
}

void DeleteSkinPoseBufferGLES(GPUSkinPoseBuffer* buffer) {
  if (buffer == nullptr) return;
  SkinningState& state = State();
  // A queued request must not outlive the bones it reads.
  std::erase_if(state.jobs, [&](const SkinJob& job) { return job.poses == buffer; });
  DeleteObjectWithLabel(static_cast<TransformFeedbackSkinPoseBuffer*>(buffer), kMemGfxDevice);
}

// Writes the bones in the layout the three methods share. It replaces the pose's method only when
// the new capacity no longer fits it; otherwise the method and its storage go on being used.
void UpdateSkinPoseBufferGLES(ApiLayerGLES& api, GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int32_t boneCount) {
  if (buffer == nullptr || poses == nullptr || boneCount <= 0) return;
  auto& pose = static_cast<TransformFeedbackSkinPoseBuffer&>(*buffer);
  // Rounding up to a multiple of 8 lets similar skeletons share programs: 33 and 40 bones both
  // give 40.
  const int32_t capacity = SkinningBoneCapacity(boneCount);
  if (capacity != pose.GetBoneCapacity() && pose.GetMethod() != nullptr && !pose.GetMethod()->Supports(capacity))
    pose.SetMethod(nullptr);
  pose.SetCapacity(capacity);
  if (pose.GetMethod() == nullptr) pose.SetMethod(MakeMethod(api, ChooseTFMethodKind(capacity)));
  float* out = pose.GetMethod()->BeginUpdate(static_cast<size_t>(capacity) * kFloatsPerBone);
  if (out == nullptr) return;
  for (int32_t b = 0; b < boneCount; ++b) {
    const float* m = poses[b].GetPtr();
    for (int r = 0; r < 3; ++r) {
      float* row = out + b * kFloatsPerBone + r * 4;
      // Turns a column-major matrix into rows, with the translation last in each. For r = 1 the
      // elements are 1, 5, 9 and 13; for bone 2 they land from float 2 * 12 + 4 = 28.
      row[0] = m[r];
      row[1] = m[4 + r];
      row[2] = m[8 + r];
      row[3] = m[12 + r];
    }
  }
  pose.GetMethod()->EndUpdate();
}

// Queues one request and, with runNow, draws everything queued so far. A request that fails the
// checks is dropped without a message.
void SkinOnGPUGLES(ApiLayerGLES& api, GfxDevice& device, bool es, const VertexStream& source, GfxBuffer* skinData,
                   GPUSkinPoseBuffer* poses, GfxBuffer* destination, int32_t vertexCount, int32_t bonesPerVertex,
                   uint32_t channelFlags, bool runNow) {
  (void)device;
  SkinningState& state = State();
  auto* pose = static_cast<TransformFeedbackSkinPoseBuffer*>(poses);
  // Position is forced on and unknown bits are masked off, so equal work always gives an equal
  // key.
  const uint32_t flags = (channelFlags & (kSkinFlagNormal | kSkinFlagTangent)) | kSkinFlagPosition;
  const bool valid = pose != nullptr && pose->GetMethod() != nullptr && source.buffer != nullptr && skinData != nullptr &&
                     dynamic_cast<DrawBufferGLES*>(destination) != nullptr && vertexCount > 0 &&
                     (bonesPerVertex == 1 || bonesPerVertex == 2 || bonesPerVertex == 4);
  if (valid) {
    const uint64_t key = ProgramKey(bonesPerVertex, flags, pose->GetBoneCapacity(), pose->GetMethod()->GetKind());
    auto found = state.programs.find(key);
    if (found == state.programs.end())
      found = state.programs
                  .emplace(key, BuildProgram(api, es, bonesPerVertex, flags, pose->GetBoneCapacity(),
                                             pose->GetMethod()->GetKind()))
                  .first;
    if (found->second.program != 0) {
      state.jobs.push_back(SkinJob{&found->second, source, destination, pose, skinData, vertexCount, bonesPerVertex, flags});
    } else if (state.reportedSources.insert(source.buffer).second) {
      // Nothing else can skin it on the GPU: the destination keeps its last vertices.
      ORVEX_LOG_ERROR("GPU skinning program could not be built; the skinned vertices are left as they were");
    }
  }
  // Stands outside the check, so a dropped last request still starts those queued before it.
  if (runNow && !state.jobs.empty()) RunJobs(api);
}

// Returns the shared state to its start: queued requests are dropped undrawn, as they point at the
// programs removed here, and builds that failed may be tried again.
void DeleteSkinningProgramsGLES(ApiLayerGLES& api) {
  SkinningState& state = State();
  for (auto& [key, program] : state.programs) {
    if (program.program != 0) api.DeleteProgram(program.program);
    if (program.vertexShader != 0) api.DeleteShader(program.vertexShader);
  }
  state.programs.clear();
  if (state.fragmentShader != 0) api.DeleteShader(state.fragmentShader);
  // DeleteShader leaves kGLNoName behind, while BuildFragmentShader takes any value but 0 for a
  // ready shader.
  state.fragmentShader = 0;
  state.fragmentFailed = false;
  state.jobs.clear();
  state.reportedSources.clear();
}

// Failed builds stay in the map with program 0 and are not counted.
size_t GetSkinningProgramCountGLES() {
  size_t built = 0;
  for (const auto& [key, program] : State().programs)
    if (program.program != 0) ++built;
  return built;
}
