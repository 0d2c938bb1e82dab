#pragma once
// The GI kit's ground floor: its identifiers, its allocator and its byte streams. The kit includes no
// engine code; the engine plugs its own allocator and file streams in through these interfaces.
#include <cstddef>
#include <cstdint>

namespace Geo {

// 128-bit identifier of systems, probe sets, lights and environments, ordered by the first word, then by
// the second, both unsigned.
struct GeoGuid {
  uint64_t A = 0;
  uint64_t B = 0;

  static GeoGuid Create(uint64_t a, uint64_t b) { return GeoGuid{a, b}; }
  bool IsZero() const { return A == 0 && B == 0; }
  friend bool operator==(const GeoGuid& l, const GeoGuid& r) { return l.A == r.A && l.B == r.B; }
  friend bool operator!=(const GeoGuid& l, const GeoGuid& r) { return !(l == r); }
  friend bool operator<(const GeoGuid& l, const GeoGuid& r) { return l.A < r.A || (l.A == r.A && l.B < r.B); }
};

// Where the kit takes its memory from. Every kit object is allocated through the installed allocator
// with a description text, and goes back to the allocator it came from.
class IGeoAllocator {
 public:
  virtual void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* description) = 0;
  virtual void Free(void* pointer, const char* file, int line, const char* description) = 0;
  virtual void Release() = 0;

 protected:
  virtual ~IGeoAllocator() = default;
};

// The C heap, aligned.
class AnsiAllocator : public IGeoAllocator {
 public:
  static AnsiAllocator* Create();
  void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* description) override;
  void Free(void* pointer, const char* file, int line, const char* description) override;
  void Release() override;
};

// Installs the kit allocator (null clears it; the caller keeps owning the one it installed). Without an
// installed allocator the kit uses the C heap.
void SetKitAllocator(IGeoAllocator* allocator);
IGeoAllocator* GetKitAllocator();

// A byte stream the kit reads its data blocks from. Reads and writes return the number of whole elements
// moved; a failure leaves the stream not ok.
class IGeoStream {
 public:
  virtual ~IGeoStream() = default;
  virtual size_t Write(const void* source, size_t elementSize, size_t count) = 0;
  virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
  virtual uint64_t GetPosition() const = 0;
  virtual bool SetPosition(uint64_t position) = 0;
  virtual bool IsEof() const = 0;
  virtual bool IsOk() const = 0;
};

// A stream over bytes in memory (the kit's own tests and tools); reading past the end fails the stream.
class MemoryStream : public IGeoStream {
 public:
  MemoryStream(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
  size_t Write(const void*, size_t, size_t) override {
    m_Ok = false;
    return 0;
  }
  size_t Read(void* destination, size_t elementSize, size_t count) override;
  uint64_t GetPosition() const override { return m_Position; }
  bool SetPosition(uint64_t position) override {
    m_Position = position;
    return true;
  }
  bool IsEof() const override { return m_Position >= m_Size; }
  bool IsOk() const override { return m_Ok; }

 private:
  const uint8_t* m_Data;
  size_t m_Size;
  uint64_t m_Position = 0;
  bool m_Ok = true;
};

// An 8-bit RGBX image: u32 width, u32 height (each at most kMaxSide), then width x height x 4 bytes.
class GeoRGBXTexture {
 public:
  static constexpr uint32_t kMaxSide = 8192;
  static GeoRGBXTexture* Create();
  // Reads the image from the stream; the size hint -1 takes the size the stream gives.
  bool Read(IGeoStream& stream, int32_t sizeHint);
  void Release();

  uint32_t GetWidth() const { return m_Width; }
  uint32_t GetHeight() const { return m_Height; }
  const uint8_t* GetPixels() const { return m_Pixels; }

 private:
  GeoRGBXTexture() = default;
  ~GeoRGBXTexture();
  uint32_t m_Width = 0;
  uint32_t m_Height = 0;
  uint8_t* m_Pixels = nullptr;
};

}  // namespace Geo

// Kit memory through the installed allocator.
void* KitAlloc(size_t size, size_t alignment, const char* file, int line, const char* description);
void KitFree(void* pointer, const char* file, int line, const char* description);
#define GEO_ALLOC(size, alignment, description) KitAlloc((size), (alignment), __FILE__, __LINE__, (description))
#define GEO_FREE(pointer, description) KitFree((pointer), __FILE__, __LINE__, (description))
