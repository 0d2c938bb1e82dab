/*
 * Entries live in two parallel arrays, keys and buffers, so the index Find returns is the one
 * Write and the accessors take. Add creates an entry, Find gives it a slot, Write edits its CPU
 * bytes, and UploadAndBind sends the changed entries and binds those that have a slot. MarkUsed
 * then records the render on the bound buffers.
 */
#include "Runtime/GfxDevice/GLES/ConstantBuffersGLES.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"

void ConstantBufferSetGLES::Add(int nameID, int size) {
  if (size < 0) return;
  const uint32_t key = MakeKey(nameID, size);
  for (uint32_t existing : m_Keys)
    if (existing == key) return;
  Entry entry;
  entry.size = static_cast<size_t>(size);
  // A size of 0 still allocates one byte, while the recorded size stays 0 so that no bytes can be
  // written to it.
  entry.bytes = static_cast<uint8_t*>(NewWithLabel(entry.size == 0 ? 1 : entry.size, kMemGfxDevice, 16, __FILE__, __LINE__));
  std::memset(entry.bytes, 0, entry.size);
  entry.buffer = GetBufferManagerGLES().AcquireBuffer(entry.size, kDataBufferUniform, false);
  entry.slot = -1;
  // A new entry starts dirty so that its zeroes reach the GPU even if nothing is written to it.
  entry.dirty = 1;
  m_Keys.push_back(key);
  m_Entries.push_back(entry);
}

uint32_t ConstantBufferSetGLES::Find(int nameID, int slot, int size) {
  const uint32_t key = MakeKey(nameID, size);
  for (size_t i = 0; i < m_Keys.size(); ++i) {
    if (m_Keys[i] != key) continue;
    if (slot >= 0) m_Entries[i].slot = static_cast<int16_t>(slot);
    return static_cast<uint32_t>(i);
  }
  return kNotFound;
}

void ConstantBufferSetGLES::Write(uint32_t entryIndex, size_t offset, const void* source, size_t length) {
  if (entryIndex >= m_Entries.size()) return;
  Entry& entry = m_Entries[entryIndex];
  // Subtracting after the first test avoids an overflowing sum: with size 64 and offset 60, a
  // length of 4 passes and 8 is refused.
  if (offset > entry.size || length > entry.size - offset) return;
  uint8_t* at = entry.bytes + offset;
  if (length == 4) {
    uint32_t word;
    std::memcpy(&word, source, 4);
    uint32_t current;
    std::memcpy(&current, at, 4);
    if (word == current) return;
    std::memcpy(at, &word, 4);
  } else {
    if (std::memcmp(at, source, length) == 0) return;
    std::memcpy(at, source, length);
  }
  entry.dirty = 1;
}

void ConstantBufferSetGLES::UploadAndBind() {
  ApiLayerGLES* api = GetApiLayerGLES();
  for (Entry& entry : m_Entries) {
    if (entry.dirty) {
      if (entry.buffer != nullptr && entry.buffer->IsInFlight()) {
        entry.buffer->Release();
        entry.buffer = GetBufferManagerGLES().AcquireBuffer(entry.size, kDataBufferUniform, false);
      }
      // Upload specifies storage when a buffer has none: a pooled one may be larger than the copy.
      entry.buffer->Upload(0, entry.size, entry.bytes);
    }
    if (entry.slot >= 0 && api != nullptr) api->BindUniformBufferBase(entry.slot, entry.buffer->GetName());
    entry.dirty = 0;
  }
}

void ConstantBufferSetGLES::MarkUsed() {
  for (Entry& entry : m_Entries)
    if (entry.buffer != nullptr && entry.slot >= 0) entry.buffer->RecordRender();
}

void ConstantBufferSetGLES::Clear() {
  for (Entry& entry : m_Entries) {
    FreeWithLabel(entry.bytes, kMemGfxDevice);
    if (entry.buffer != nullptr) entry.buffer->Release();
  }
  m_Entries.clear();
  m_Keys.clear();
}
