// The OpenGL ES device's compute side: compute programs and their uniforms, compute buffers and compute
// constant buffers, the resources of a dispatch, random-write targets for draws, null-geometry draws,
// and the memory barriers they need. Writes set write stamps; reads ask for their barrier kind only
// when the resource was written since that kind's last barrier, and the deferred ones are merged into
// one glMemoryBarrier per draw or dispatch.
#include "Runtime/GfxDevice/GLES/ComputeGLES.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GLHeaders.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Barrier kinds (the translate table's numbering).
constexpr int kBarrierTextureFetch = 3;
constexpr int kBarrierImageAccess = 4;
constexpr int kBarrierCommand = 5;
constexpr int kBarrierBufferUpdate = 8;
constexpr int kBarrierAtomicCounter = 11;
constexpr int kBarrierStorage = 12;

// What the next flush may issue before a dispatch and before an indirect draw.
constexpr uint32_t kDispatchBarrierMask = 0x382C;
constexpr uint32_t kIndirectDrawBarrierMask = 0x3C6F;

// BindComputeBuffer acts on these: read records a render use, write moves the write stamp forward,
// and reset zeroes the counter. The reset sits behind the counter checks, so it does nothing when
// no counter binding is passed.
enum BindFlags : uint32_t { kBindResetCounter = 1, kBindRead = 2, kBindWrite = 4 };

// A dispatch's random-write entry names a texture image when its binding has the top bit set.
constexpr uint32_t kRandomWriteTextureBit = 0x80000000u;

bool ComputeSupported() { return GetGraphicsCaps().supportsComputeShaders; }

bool ValidRandomWriteIndex(int index) {
  // Negative indices are outside the table as much as those above 7.
  if (index >= 0 && index < kMaxRandomWriteTargets) return true;
  ORVEX_LOG_WARNING("Random write target index out of bounds");
  return false;
}

}  // namespace

// Creates the state on first use. Methods that only look things up test m_Compute for null
// instead, so a device that never touches compute allocates nothing.
ComputeStateGLES& GfxDeviceGLES::Compute() {
  if (m_Compute == nullptr) m_Compute = std::make_unique<ComputeStateGLES>();
  return *m_Compute;
}

// A null program gives 0, the GL name for no program.
uint32_t GfxDeviceGLES::GetComputeProgramName(const ComputeProgram* program) {
  return program != nullptr ? program->program : 0;
}

// The records hold plain pointers, so every buffer must go back to the manager before the maps are
// dropped. Compute programs are not tracked here and still need DestroyComputeProgram. Afterwards
// m_Compute is null, and the next create call starts with empty state.
void GfxDeviceGLES::ReleaseComputeState() {
  if (m_Compute == nullptr) return;
  BufferManagerGLES& manager = GetBufferManagerGLES();
  for (auto& [id, record] : m_Compute->buffers) {
    if (record.buffer != nullptr) manager.ReleaseBuffer(record.buffer);
    if (record.counterBuffer != nullptr) manager.ReleaseBuffer(record.counterBuffer);
  }
  for (auto& [id, buffer] : m_Compute->constantBuffers) manager.ReleaseBuffer(buffer);
  if (m_Compute->sharedCounters != nullptr) manager.ReleaseBuffer(m_Compute->sharedCounters);
  m_Compute.reset();
}

// Programs

ComputeProgram* GfxDeviceGLES::CreateComputeProgram(const uint8_t* source, size_t size) {
  if (!ComputeSupported() || source == nullptr) return nullptr;
  // The source arrives with a length and need not end in a null character; the copy supplies the
  // terminator that the C string call relies on.
  const std::string text(reinterpret_cast<const char*>(source), size);
  uint32_t shader = m_Api.CreateShader(kGLStageCompute, text.c_str());
  if (!m_Api.CheckShader(shader)) return nullptr;
  uint32_t program = m_Api.CreateComputeProgram(shader);
  // The shader object is needed only to build the program, so it is given up once the program has
  // been made.
  m_Api.DeleteShader(shader);
  if (!m_Api.CheckProgram(program)) {
    ORVEX_LOG_ERROR("ERROR: Unable to link compute shader!");
    return nullptr;
  }
  auto* record = NewObjectWithLabel<ComputeProgram>(kMemGfxDevice, __FILE__, __LINE__);
  record->program = program;
  return record;
}

// Takes the pointer by reference and nulls it, which makes a second call with the same variable do
// nothing.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgram*& program) {
  if (program == nullptr) return;
  m_Api.DeleteProgram(program->program);
  DeleteObjectWithLabel(program, kMemGfxDevice);
  program = nullptr;
}

namespace {

// GL lists images, samplers, atomic counters and plain values together as active uniforms, so the
// type is what picks the images out.
bool IsImageType(GLenum type) {
  switch (type) {
    case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
      return true;
    default:
      return false;
  }
}

// The parameter set's element type codes as compute uniform kinds: 0 float, 1 signed (bool too), 2 unsigned.
int32_t ComputeUniformKind(int32_t type) {
  // Code 5 gives 2 and code 0 gives 0; any other code, bool included, gives 1 and is set through
  // the signed integer calls.
  if (type == 5) return 2;
  return type == 0 ? 0 : 1;
}

int32_t NameID(const char* name) {
  FastPropertyName id;
  id.Init(name);
  return id.index;
}

// A counter found in the uniform walk, kept until the storage block it belongs to turns up. nameID
// is that of the buffer, taken after the suffix is cut off, so it compares directly with the
// block's ID.
struct CounterGLES {
  int32_t nameID;
  int32_t binding;
  int32_t offset;
};

// What the GL program declares beyond the parameter set: images with their declared units, and storage
// buffers with the atomic counter named after them ("<buffer>_counter"), if any.
void ReflectComputeBindings(ApiLayerGLES& api, uint32_t program, ComputeShaderResources& found) {
  // Shared by both queries below; GL cuts a longer name to fit and terminates it.
  char name[1024];
  dynamic_array<CounterGLES> counters(kMemGfxDevice);
  GLint uniforms = 0;
  api.gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
  for (GLint uniform = 0; uniform < uniforms; ++uniform) {
    GLsizei length = 0;
    GLint arraySize = 0;
    GLenum type = 0;
    api.gl.GetActiveUniform(program, static_cast<GLuint>(uniform), sizeof(name), &length, &arraySize, &type, name);
    if (IsImageType(type)) {
      GLint unit = -1;
      // The unit declared in the shader is the value of the image uniform, so it is read back like
      // any other uniform value.
      api.gl.GetUniformiv(program, api.gl.GetUniformLocation(program, name), &unit);
      found.images.push_back({NameID(name), unit});
    } else if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER) {
      // An active uniform's index is its resource index in the uniform interface.
      const GLenum properties[2] = {GL_ATOMIC_COUNTER_BUFFER_INDEX, GL_OFFSET};
      // These defaults survive a query that writes nothing; the index of -1 then skips the second
      // query and the counter keeps binding -1.
      GLint values[2] = {-1, 0};
      api.gl.GetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(uniform), 2, properties, 2, nullptr, values);
      const GLint bufferIndex = values[0], offset = values[1];
      GLint binding = -1;
      if (bufferIndex >= 0) {
        // The uniform only knows the index of its counter buffer among the program's active ones,
        // not the binding point, so a second query translates it. With a single counter buffer
        // declared at binding 2, the index is 0 and the binding becomes 2.
        const GLenum property = GL_BUFFER_BINDING;
        api.gl.GetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(bufferIndex), 1, &property,
                                    1, nullptr, &binding);
      }
      std::string counterName(name, static_cast<size_t>(std::max(length, 0)));
      // The name must be longer than the suffix, so a uniform called just "_counter" keeps its
      // name instead of becoming empty. "particles_counter" has 17 characters and is cut to the 9
      // of "particles".
      if (counterName.size() > 8 && counterName.compare(counterName.size() - 8, 8, "_counter") == 0)
        counterName.resize(counterName.size() - 8);
      counters.push_back({NameID(counterName.c_str()), binding, offset});
    }
  }

  // Blocks come after the whole uniform walk because each one looks up its counter in the list
  // gathered there.
  GLint blocks = 0;
  api.gl.GetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
  for (GLint block = 0; block < blocks; ++block) {
    GLsizei length = 0;
    api.gl.GetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(block), sizeof(name), &length,
                                  name);
    const GLenum property = GL_BUFFER_BINDING;
    GLint binding = -1;
    api.gl.GetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(block), 1, &property, 1, nullptr,
                                &binding);
    // Starts without a counter: binding -1 and offset 0 remain unless a counter of the same name
    // is found.
    ComputeShaderResources::StorageBuffer entry{NameID(name), binding, -1, 0};
    for (size_t i = 0; i < counters.size(); ++i) {
      if (counters[i].nameID != entry.nameID) continue;
      entry.counterBinding = counters[i].binding;
      entry.counterOffset = counters[i].offset;
      // A matched counter is removed, so it serves one block at most. The erase shifts the later
      // entries, which is harmless because the search stops here. Counters that match no block are
      // dropped when the function returns.
      counters.erase(counters.begin() + i);
      break;
    }
    found.storageBuffers.push_back(entry);
  }
}

// Returns the first entry with the name, or null. The pointer goes into the list itself, so it
// must not be kept across an insertion.
template <typename T>
T* FindByName(dynamic_array<T>& list, int32_t nameID) {
  for (T& entry : list)
    if (entry.nameID == nameID) return &entry;
  return nullptr;
}

}  // namespace

// The first call for a set of resources builds the lists from what the program declares. Later
// calls find the entries by name and patch their bindings, leaving order and length alone, so a
// name that the first program did not declare is ignored. The constant buffer list is the
// exception: a missing block is added on any call.
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgram* program, ComputeShaderResources& resources,
                                                   bool firstTime) {
  if (program == nullptr || !ComputeSupported()) return;
  if (firstTime) {
    resources.constantBufferBindings.clear();
    resources.storageBuffers.clear();
    resources.images.clear();
    resources.secondary.clear();
    resources.samplers.clear();
  }
  m_Api.UseProgram(program->program);
  GpuProgramParameters parameters;
  GlslGpuProgramGLES::FillParameters(program->program, parameters, nullptr);
  ComputeShaderResources found;
  ReflectComputeBindings(m_Api, program->program, found);

  for (const TextureParameter& texture : parameters.GetTextureParams()) {
    ComputeShaderResources::Texture* present = firstTime ? nullptr : FindByName(resources.textures, texture.nameID);
    // On a first call present is null and the texture is appended. On a later call an unknown
    // texture meets neither condition and is skipped.
    if (present != nullptr) {
      present->bindPoint = texture.textureUnit;
      present->dimension = texture.dimension;
    } else if (firstTime) {
      resources.textures.push_back({texture.nameID, texture.textureUnit, texture.dimension, 0});
    }
  }
  for (const ConstantBufferParameters& block : parameters.GetConstantBuffers()) {
    // This list describes the block's contents and is searched on first calls too. An entry
    // already there keeps its size; the size this program declares goes into
    // constantBufferBindings further down.
    ComputeShaderResources::ConstantBuffer* buffer = FindByName(resources.constantBuffers, block.nameID);
    if (buffer == nullptr) {
      buffer = &resources.constantBuffers.emplace_back();
      buffer->nameID = block.nameID;
      buffer->size = block.size;
    }
    // Uniforms are filled in only while the list is empty, so a later program that declares the
    // same block does not add them a second time.
    if (buffer->uniforms.empty()) {
      for (const ValueParameter& value : block.values)
        buffer->uniforms.push_back({value.nameID, ComputeUniformKind(value.type), value.index, value.rowCount,
                                    value.columnCount, value.arraySize});
    }
    if (firstTime) {
      resources.constantBufferBindings.push_back({block.nameID, block.size});
    } else if (ComputeShaderResources::ConstantBufferBinding* binding =
                   FindByName(resources.constantBufferBindings, block.nameID)) {
      binding->size = block.size;
    }
  }
  for (ComputeShaderResources::StorageBuffer entry : found.storageBuffers) {
    // A buffer without a counter has neither a counter binding nor an offset.
    if (entry.counterBinding < 0) {
      entry.counterBinding = -1;
      entry.counterOffset = 0;
    }
    if (firstTime) {
      resources.storageBuffers.push_back(entry);
    } else if (ComputeShaderResources::StorageBuffer* present = FindByName(resources.storageBuffers, entry.nameID)) {
      present->binding = entry.binding;
      present->counterBinding = entry.counterBinding;
      present->counterOffset = entry.counterOffset;
    }
  }
  for (const ComputeShaderResources::Image& image : found.images) {
    if (firstTime) {
      resources.images.push_back(image);
      // One secondary entry goes in with each image, and both lists are cleared together on a
      // first call, so the same index in both refers to the same image.
      resources.secondary.push_back({4, 0});
    } else if (ComputeShaderResources::Image* present = FindByName(resources.images, image.nameID)) {
      present->binding = image.binding;
    }
  }
  // GLSL samples through the texture's unit: each texture's sampler sits at the texture's bind point.
  for (const TextureParameter& texture : parameters.GetTextureParams()) {
    if (firstTime) {
      resources.samplers.push_back({texture.nameID, texture.textureUnit});
    } else if (ComputeShaderResources::Sampler* present = FindByName(resources.samplers, texture.nameID)) {
      present->bindPoint = texture.textureUnit;
    }
  }
}

// Sets one uniform, or an array of them, from raw 4-byte elements. The descriptor decides how many
// elements GL reads, so the given size is checked against it before any GL call.
void GfxDeviceGLES::SetComputeUniform(ComputeProgram* program, const ComputeUniformDesc& uniform, const void* data,
                                      int byteSize) {
  if (program == nullptr || data == nullptr) return;
  // Columns count only for floats; integer kinds are treated as vectors. With 3 rows, 4 columns
  // and an array of 2, a float uniform expects 24 elements and an integer one 6.
  const int columns = uniform.kind == 0 ? std::max(uniform.columns, 1) : 1;
  const int expected = std::max(uniform.rows, 1) * columns * std::max(uniform.arrayCount, 1);
  // Whole elements only: 18 bytes count as 4, and the two left over are ignored.
  const int given = byteSize / 4;
  // Excess data is only a warning, because the count passed to GL comes from the descriptor and
  // reading stops at the expected end.
  if (given > expected) {
    ORVEX_LOG_WARNING(FormatString("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. "
                                   "The excess data is being discarded.",
                                   given, expected)
                          .c_str());
  } else if (given < expected) {
    // Too little data must stop here: GL would read the full expected amount and run past the end
    // of the caller's memory.
    ORVEX_LOG_ERROR(
        FormatString("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.",
                     given, expected)
            .c_str());
    return;
  }
  GLESEntryPoints& gl = m_Api.gl;
  // The ProgramUniform calls take the program by name, so the program currently in use does not
  // change.
  const GLuint name = program->program;
  const GLint location = uniform.location;
  const GLsizei count = std::max(uniform.arrayCount, 1);
  const int rows = std::max(uniform.rows, 1);
  const auto* floats = static_cast<const GLfloat*>(data);
  const auto* ints = static_cast<const GLint*>(data);
  const auto* uints = static_cast<const GLuint*>(data);
  if (uniform.kind == 0 && columns > 1) {
    // A float matrix of columns x rows, as stored (column-major), not transposed.
    using MatrixSetter = void (*)(GLuint, GLint, GLsizei, GLboolean, const GLfloat*);
    // GL names these setters columns first, then rows: 4 columns and 3 rows select Matrix4x3,
    // which reads 12 floats per matrix. Any row count other than 2 or 3 takes the four-row setter.
    // A column count above 4 selects none, and nothing is set.
    MatrixSetter setter = nullptr;
    if (columns == 2) setter = rows == 2 ? gl.ProgramUniformMatrix2fv : rows == 3 ? gl.ProgramUniformMatrix2x3fv : gl.ProgramUniformMatrix2x4fv;
    if (columns == 3) setter = rows == 2 ? gl.ProgramUniformMatrix3x2fv : rows == 3 ? gl.ProgramUniformMatrix3fv : gl.ProgramUniformMatrix3x4fv;
    if (columns == 4) setter = rows == 2 ? gl.ProgramUniformMatrix4x2fv : rows == 3 ? gl.ProgramUniformMatrix4x3fv : gl.ProgramUniformMatrix4fv;
    if (setter != nullptr) setter(name, location, count, GL_FALSE, floats);
    return;
  }
  // Turns the row count into a table index: 3 rows give index 2, the three-component setter. The
  // clamp keeps the index within the four entries.
  const int vector = std::clamp(rows, 1, 4) - 1;
  if (uniform.kind == 0) {
    void (*const setters[4])(GLuint, GLint, GLsizei, const GLfloat*) = {gl.ProgramUniform1fv, gl.ProgramUniform2fv,
                                                                         gl.ProgramUniform3fv, gl.ProgramUniform4fv};
    if (setters[vector] != nullptr) setters[vector](name, location, count, floats);
  } else if (uniform.kind == 1) {
    void (*const setters[4])(GLuint, GLint, GLsizei, const GLint*) = {gl.ProgramUniform1iv, gl.ProgramUniform2iv,
                                                                       gl.ProgramUniform3iv, gl.ProgramUniform4iv};
    if (setters[vector] != nullptr) setters[vector](name, location, count, ints);
  } else {
    void (*const setters[4])(GLuint, GLint, GLsizei, const GLuint*) = {gl.ProgramUniform1uiv, gl.ProgramUniform2uiv,
                                                                        gl.ProgramUniform3uiv, gl.ProgramUniform4uiv};
    if (setters[vector] != nullptr) setters[vector](name, location, count, uints);
  }
}

// Compute buffers

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, int flags) {
  // ID 0 is refused because the random-write table and the counter slot owners use 0 for "none".
  if (!ComputeSupported() || id == 0) return;
  BufferManagerGLES& manager = GetBufferManagerGLES();
  ComputeBufferGLES& record = Compute().buffers[id];
  // Creating under an ID already in use replaces the buffer: the old storage goes back to the
  // manager first, then the record is reset so that the old write stamp does not carry over to the
  // new storage.
  if (record.buffer != nullptr) manager.ReleaseBuffer(record.buffer);
  if (record.counterBuffer != nullptr) manager.ReleaseBuffer(record.counterBuffer);
  record = ComputeBufferGLES{};
  record.count = count;
  record.stride = stride;
  record.flags = flags;
  record.buffer = manager.AcquireBuffer(count * stride, kDataBufferCompute, true);
  // Only append and counter buffers get these four bytes. For the rest the pointer stays null,
  // which is how the binding and count-copy methods recognise a buffer without a counter.
  if ((flags & (kComputeBufferAppend | kComputeBufferCounter)) != 0)
    record.counterBuffer = manager.AcquireBuffer(4, kDataBufferCompute, true);
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id) {
  if (m_Compute == nullptr) return;
  auto it = m_Compute->buffers.find(id);
  if (it == m_Compute->buffers.end()) return;
  BufferManagerGLES& manager = GetBufferManagerGLES();
  if (it->second.buffer != nullptr) manager.ReleaseBuffer(it->second.buffer);
  if (it->second.counterBuffer != nullptr) manager.ReleaseBuffer(it->second.counterBuffer);
  // Clears the ID from the random-write table so later draws do not try to bind it.
  // highestRandomWrite stays as it was, since empty entries below it are simply skipped.
  for (ComputeBufferID& target : m_Compute->randomWriteBuffers)
    if (target == id) target = 0;
  // Frees the slot only while this buffer still owns it. Left in place, the dead ID would keep the
  // slot marked as taken.
  if (it->second.counterSlot >= 0 && m_Compute->slotOwners[it->second.counterSlot] == id)
    m_Compute->slotOwners[it->second.counterSlot] = 0;
  m_Compute->buffers.erase(it);
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) {
  if (m_Compute == nullptr) return;
  auto it = m_Compute->buffers.find(id);
  if (it == m_Compute->buffers.end() || data == nullptr) return;
  ComputeBufferGLES& record = it->second;
  // Either reason alone forces new storage: the buffer is still in flight, or it is too small for
  // the new contents.
  if (record.buffer->IsInFlight() || record.buffer->GetSize() < size) {
    // The GPU may still read the old storage: the new contents go into other storage instead.
    BufferManagerGLES& manager = GetBufferManagerGLES();
    manager.ReleaseBuffer(record.buffer);
    record.buffer = manager.AcquireBuffer(size, kDataBufferCompute, false);
  } else {
    // Writing in place has to come after earlier shader writes to the same storage, and the upload
    // happens now, so this barrier cannot wait for the next flush.
    ImmediateBarrier(kBarrierBufferUpdate, record.writeStamp);
  }
  record.buffer->Upload(0, size, data);
  record.writeStamp = m_BarrierCounter;
  PendingBarrier(kBarrierBufferUpdate, record.writeStamp);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size) {
  if (m_Compute == nullptr || destination == nullptr) return;
  auto it = m_Compute->buffers.find(id);
  if (it == m_Compute->buffers.end()) return;
  ComputeBufferGLES& record = it->second;
  // The map below reads at once, so the barrier is issued immediately instead of being merged into
  // the next draw's or dispatch's.
  ImmediateBarrier(kBarrierBufferUpdate, record.writeStamp);
  // Reads no further than the buffer's end. If the caller asks for more, the rest of the
  // destination is left untouched.
  size = std::min(size, record.buffer->GetSize());
  const void* mapped = record.buffer->Map(0, size, GL_MAP_READ_BIT);
  if (mapped == nullptr) return;
  std::memcpy(destination, mapped, size);
  record.buffer->Unmap();
}

// Binds the storage half, then the counter half. Counters live together in one shared buffer while
// bound, in the slot given by the shader's declared offset, and return to the owner's own counter
// buffer when another buffer claims that slot.
void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, int storageBinding, int counterBinding, int counterOffset,
                                      uint32_t flags) {
  if (m_Compute == nullptr) return;
  auto it = m_Compute->buffers.find(id);
  if (it == m_Compute->buffers.end()) return;
  ComputeBufferGLES& record = it->second;
  // INT_MAX means no storage binding; the barriers and stamps below are handled all the same.
  if (storageBinding != INT_MAX) m_Api.BindShaderStorageBufferBase(storageBinding, record.buffer->GetName());
  if ((flags & kBindRead) != 0) record.buffer->RecordRender();
  PendingBarrier(kBarrierStorage, record.writeStamp);
  if ((record.flags & kComputeBufferIndirectArguments) != 0) PendingBarrier(kBarrierCommand, record.writeStamp);
  if ((flags & kBindWrite) != 0) {
    // The shader writes only after the coming flush, so the stamp is one ahead of the counter and
    // that flush does not pass for a barrier after the write. The requests above need the old
    // stamp and must therefore come first.
    record.writeStamp = m_BarrierCounter + 1;
    record.buffer->RecordUpdate();
  }
  if (counterBinding < 0 || counterOffset < 0 || record.counterBuffer == nullptr) return;
  // The shared buffer has 256 slots; an offset past them names none.
  const int slot = counterOffset / 4;
  // Offset 1020 is slot 255, the last one; 1024 would be slot 256 and is turned away. The storage
  // binding made above stays in place.
  if (slot >= kCounterSlotCount) return;
  record.counterBinding = counterBinding;
  record.counterOffset = counterOffset;
  ComputeStateGLES& compute = *m_Compute;
  if (compute.sharedCounters == nullptr)
    compute.sharedCounters = GetBufferManagerGLES().AcquireBuffer(kCounterSlotCount * 4, kDataBufferAtomicCounter, true);
  DataBufferGLES& shared = *compute.sharedCounters;
  // A counter is written by every dispatch or draw after its binding: its stamp is one past the binding's.
  const ComputeBufferID owner = compute.slotOwners[slot];
  if (owner != 0 && owner != id) {
    // The slot's live counter goes home to its own buffer first.
    auto other = compute.buffers.find(owner);
    if (other != compute.buffers.end()) {
      // The copy runs right away and reads what shaders may have written to the counter, so both
      // barriers are immediate.
      ImmediateBarrier(kBarrierAtomicCounter, other->second.counterStamp + 1);
      ImmediateBarrier(kBarrierBufferUpdate, other->second.counterStamp + 1);
      other->second.counterBuffer->CopySubData(shared, static_cast<size_t>(slot) * 4, 0, 4);
      // Without a slot, the next binding of that buffer copies from its own counter buffer, which
      // now holds the latest value.
      other->second.counterSlot = -1;
    }
    compute.slotOwners[slot] = 0;
  }
  const int previous = record.counterSlot;
  // The newest value is in the shared buffer only if the slot table agrees with the record. In a
  // move from slot 2 to slot 5, bytes 8 to 11 are copied to bytes 20 to 23; without an owned slot
  // the value comes from the buffer's own counter.
  const bool ownsPrevious = previous >= 0 && compute.slotOwners[previous] == id;
  if (compute.slotOwners[slot] != id) {
    ImmediateBarrier(kBarrierAtomicCounter, record.counterStamp + 1);
    ImmediateBarrier(kBarrierBufferUpdate, record.counterStamp + 1);
    if (ownsPrevious)
      shared.CopySubData(shared, static_cast<size_t>(previous) * 4, static_cast<size_t>(slot) * 4, 4);
    else
      shared.CopySubData(*record.counterBuffer, 0, static_cast<size_t>(slot) * 4, 4);
  } else {
    // The counter is already in its slot and nothing is copied, so the barrier can wait for the
    // next flush.
    PendingBarrier(kBarrierAtomicCounter, record.counterStamp + 1);
  }
  // Stores the counter as it stands at binding; the barrier requests add the one. It must follow
  // the requests above, which refer to the previous binding's writes.
  record.counterStamp = m_BarrierCounter;
  // Gives up the slot the counter moved out of, so that a later user of it does not copy a stale
  // value back over this buffer's counter.
  if (ownsPrevious && previous != slot) compute.slotOwners[previous] = 0;
  compute.slotOwners[slot] = id;
  record.counterSlot = slot;
  // Runs after the move, which would otherwise overwrite the zero with the old count. Both copies
  // are cleared so they agree.
  if ((flags & kBindResetCounter) != 0) {
    const uint32_t zero = 0;
    record.counterBuffer->Upload(0, 4, &zero);
    shared.Upload(static_cast<size_t>(slot) * 4, 4, &zero);
  }
  // The whole shared buffer is bound, and the shader reaches its counter through its declared
  // offset. That is why the slot must follow from the offset and cannot be picked freely.
  m_Api.BindAtomicCounterBufferBase(counterBinding, shared.GetName());
}

// Copies the source's current count into the destination at a byte offset. Nothing happens if no
// counter was ever bound. In a 16-byte destination offset 12 is the last that fits, since 12 + 4 =
// 16; offset 13 is refused.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, int offset) {
  if (m_Compute == nullptr || m_Compute->sharedCounters == nullptr) return;
  auto from = m_Compute->buffers.find(source);
  auto to = m_Compute->buffers.find(destination);
  if (from == m_Compute->buffers.end() || to == m_Compute->buffers.end()) return;
  ComputeBufferGLES& src = from->second;
  ComputeBufferGLES& dst = to->second;
  if (src.counterBinding < 0 || src.counterBuffer == nullptr) return;
  // Four bytes must fit inside the destination.
  if (offset < 0 || static_cast<size_t>(offset) + 4 > dst.buffer->GetSize()) return;
  // The copy is issued at once, so pending shader writes to the source, its counter and the
  // destination are all dealt with here and not at the next flush.
  ImmediateBarrier(kBarrierBufferUpdate, src.writeStamp);
  ImmediateBarrier(kBarrierAtomicCounter, src.counterStamp + 1);
  ImmediateBarrier(kBarrierBufferUpdate, dst.writeStamp);
  // While the counter sits in a shared slot, the buffer's own copy may be out of date; the slot is
  // read if still owned, the own copy otherwise.
  const bool live = src.counterSlot >= 0 && m_Compute->slotOwners[src.counterSlot] == source;
  if (live)
    dst.buffer->CopySubData(*m_Compute->sharedCounters, static_cast<size_t>(src.counterSlot) * 4,
                            static_cast<size_t>(offset), 4);
  else
    dst.buffer->CopySubData(*src.counterBuffer, 0, static_cast<size_t>(offset), 4);
}

// Compute constant buffers

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const int* sizes, uint32_t* outIDs) {
  for (int i = 0; i < count; ++i) {
    if (!ComputeSupported()) {
      // Without compute support the caller still gets a defined ID, 0, which the update and
      // destroy methods find in no map.
      outIDs[i] = 0;
      continue;
    }
    outIDs[i] = CreateComputeBufferID();
    Compute().constantBuffers[outIDs[i]] =
        GetBufferManagerGLES().AcquireBuffer(static_cast<size_t>(std::max(sizes[i], 0)), kDataBufferUniform, false);
  }
}

// Zeroes each ID in the caller's array, whether or not a buffer was found for it.
void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, uint32_t* ids) {
  for (int i = 0; i < count; ++i) {
    if (m_Compute != nullptr) {
      auto it = m_Compute->constantBuffers.find(ids[i]);
      if (it != m_Compute->constantBuffers.end()) {
        GetBufferManagerGLES().ReleaseBuffer(it->second);
        m_Compute->constantBuffers.erase(it);
      }
    }
    ids[i] = 0;
  }
}

// Binds each constant buffer that has a binding and uploads those marked dirty. Entry i uses bit i
// of the mask, so one call can cover at most 32 buffers. A mask of 5 uploads entries 0 and 2; the
// others are bound with the contents they have.
void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const uint32_t* ids, uint32_t dirtyMask,
                                                 const uint8_t* data, const int* sizes, const int* offsets,
                                                 const int* bindings) {
  if (m_Compute == nullptr) return;
  for (int i = 0; i < count; ++i) {
    // An entry without a binding is skipped entirely, so its data is not uploaded even when its
    // dirty bit is set.
    if (bindings[i] < 0) continue;
    auto it = m_Compute->constantBuffers.find(ids[i]);
    if (it == m_Compute->constantBuffers.end()) continue;
    // A reference into the map, so that replacing the buffer below also updates the stored
    // pointer.
    DataBufferGLES*& buffer = it->second;
    if ((dirtyMask & (1u << i)) != 0) {
      const size_t size = static_cast<size_t>(std::max(sizes[i], 0));
      if (buffer->IsInFlight()) {
        GetBufferManagerGLES().ReleaseBuffer(buffer);
        buffer = GetBufferManagerGLES().AcquireBuffer(size, kDataBufferUniform, false);
      }
      buffer->Upload(0, size, data + offsets[i]);
    }
    // Binding comes after the upload because the buffer, and with it the GL name, may just have
    // been replaced.
    m_Api.BindUniformBufferBase(bindings[i], buffer->GetName());
    buffer->RecordRender();
  }
}

// Random-write targets

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture) {
  if (!ValidRandomWriteIndex(index)) return;
  ComputeStateGLES& compute = Compute();
  compute.randomWriteTextures[index] = texture;
  // An index holds a texture or a buffer, not both, so setting one clears the other.
  compute.randomWriteBuffers[index] = 0;
  compute.highestRandomWrite = std::max(compute.highestRandomWrite, index);
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) {
  if (!ValidRandomWriteIndex(index)) return;
  ComputeStateGLES& compute = Compute();
  compute.randomWriteBuffers[index] = buffer;
  // This clear matters for the result: binding looks at the texture first, and an old one left
  // here would hide the buffer.
  compute.randomWriteTextures[index] = 0;
  compute.highestRandomWrite = std::max(compute.highestRandomWrite, index);
}

void GfxDeviceGLES::ClearRandomWriteTargets() {
  if (m_Compute == nullptr) return;
  for (int i = 0; i <= m_Compute->highestRandomWrite; ++i) {
    m_Compute->randomWriteTextures[i] = 0;
    m_Compute->randomWriteBuffers[i] = 0;
  }
  // -1 stands for no targets and is what HasRandomWriteTargets tests. It returns only through this
  // method; destroying a target's buffer does not lower the value.
  m_Compute->highestRandomWrite = -1;
}

bool GfxDeviceGLES::HasRandomWriteTargets() const { return m_Compute != nullptr && m_Compute->highestRandomWrite != -1; }

namespace {

// A texture bound as a write-only image at the unit; false when its format cannot be one.
bool BindImage(ApiLayerGLES& api, TextureGLES* record, int unit) {
  const GraphicsCaps& caps = GetGraphicsCaps();
  const int format = record->renderTextureFormat;
  // The range test comes first because the format indexes the capability table; a negative format
  // is turned away here too.
  if (format < 0 || format >= kGraphicsCapsRenderTextureFormatCount || !caps.supportsRandomWriteFormat[format]) {
    ORVEX_LOG_WARNING("Bad render texture format for random writes: Not supported as GL image unit format.");
    return false;
  }
  if (api.gl.BindImageTexture == nullptr) return false;
  // Texture kinds other than plain 2D are bound with all their layers, so the shader can choose
  // one itself; the layer argument of 0 then has no effect.
  const GLboolean layered = record->kind != kGLTexture2D ? GL_TRUE : GL_FALSE;
  api.gl.BindImageTexture(static_cast<GLuint>(unit), record->name, 0, layered, 0, GL_WRITE_ONLY,
                          api.Tables().GetFormatRow(record->formatRow).internalFormat);
  return true;
}

}  // namespace

// Binds the targets for a draw. The table index doubles as the image unit for textures and as the
// storage binding for buffers, so index 3 becomes unit 3 or binding 3.
void GfxDeviceGLES::BindRandomWriteTargets() {
  if (m_Compute == nullptr) return;
  for (int i = 0; i <= m_Compute->highestRandomWrite; ++i) {
    if (TextureGLES* record = FindTexture(m_Compute->randomWriteTextures[i])) {
      PendingBarrier(kBarrierImageAccess, record->writeStamp);
      // The stamp moves only when the image was really bound; a refused format leaves no write to
      // wait for.
      if (BindImage(m_Api, record, i)) record->writeStamp = m_BarrierCounter + 1;
    } else if (m_Compute->randomWriteBuffers[i] != 0) {
      // No program reflection gives the target's counter binding yet: it binds no counter.
      BindComputeBuffer(m_Compute->randomWriteBuffers[i], i, -1, -1, kBindResetCounter | kBindWrite);
    }
  }
}

// Dispatches and null geometry

void GfxDeviceGLES::UpdateComputeResources(const ComputeDispatchResources& resources) {
  for (int i = 0; i < resources.textureCount; ++i) {
    const TextureGLES* record = FindTexture(resources.textureIDs[i]);
    // A texture that cannot be found is skipped, and its unit keeps whatever was bound there
    // before.
    if (record == nullptr) continue;
    PendingBarrier(kBarrierTextureFetch, record->writeStamp);
    const int sampler = resources.samplerWords != nullptr ? static_cast<int>(resources.samplerWords[i]) : -1;
    BindTextureUnit(record->name, record->kind, resources.textureUnits[i], sampler);
  }
  // Missing counter arrays become -1, which makes BindComputeBuffer stop after the storage half.
  for (int i = 0; i < resources.bufferCount; ++i)
    BindComputeBuffer(resources.bufferIDs[i], resources.bufferBindings[i],
                      resources.counterBindings != nullptr ? resources.counterBindings[i] : -1,
                      resources.counterOffsets != nullptr ? resources.counterOffsets[i] : -1, kBindRead);
  // Entries come as (resource ID, binding) pairs.
  for (int i = 0; i < resources.randomWriteCount; ++i) {
    // Entry 1 is words 2 and 3 of the array. These come after the read-only resources, so a
    // resource in both lists has its read barrier requested with the old stamp, before the write
    // moves it.
    const uint32_t id = resources.randomWriteEntries[2 * i];
    const uint32_t binding = resources.randomWriteEntries[2 * i + 1];
    if ((binding & kRandomWriteTextureBit) != 0) {
      TextureGLES* record = FindTexture(id);
      if (record == nullptr) continue;
      PendingBarrier(kBarrierImageAccess, record->writeStamp);
      // Removing the top bit leaves the image unit: 0x80000003 is the image at unit 3, while a
      // plain 3 is a buffer at storage binding 3.
      if (BindImage(m_Api, record, static_cast<int>(binding & ~kRandomWriteTextureBit)))
        record->writeStamp = m_BarrierCounter + 1;
    } else {
      BindComputeBuffer(id, static_cast<int>(binding), -1, -1, kBindWrite);
    }
  }
}

// Expects the resources to be bound already. The barriers they deferred are issued here, directly
// before the dispatch; flushing after it would leave the shader reading without them.
void GfxDeviceGLES::DispatchComputeProgram(ComputeProgram* program, int groupsX, int groupsY, int groupsZ) {
  if (program == nullptr || m_Api.gl.DispatchCompute == nullptr) return;
  m_Api.UseProgram(program->program);
  m_BarrierMask = kDispatchBarrierMask;
  FlushBarriers();
  m_Api.gl.DispatchCompute(static_cast<GLuint>(groupsX), static_cast<GLuint>(groupsY), static_cast<GLuint>(groupsZ));
  // The pass applied before keeps its program for the draws that follow.
  if (m_ActiveProgram != nullptr) m_Api.UseProgram(m_ActiveProgram->GetGLProgram(), m_ActiveProgram->HasTessellation());
}

// Binds no vertex or index buffer of its own; the vertex and instance counts are all the draw is
// given.
void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) {
  BeforeDrawCall();
  m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, int argsOffset) {
  if (m_Compute == nullptr) return;
  auto it = m_Compute->buffers.find(argsBuffer);
  if (it == m_Compute->buffers.end()) return;
  // The mask and the command barrier are set before BeforeDrawCall so that they are in place ahead
  // of the draw: the arguments may have been written by a compute shader.
  m_BarrierMask = kIndirectDrawBarrierMask;
  PendingBarrier(kBarrierCommand, it->second.writeStamp);
  BeforeDrawCall();
  m_Api.BindDrawIndirectBuffer(it->second.buffer->GetName());
  // The offset is in bytes from the start of the buffer just bound, not a pointer to memory.
  m_Api.DrawArraysIndirect(topology, static_cast<uint64_t>(argsOffset));
}
