#pragma once
// The records procedural materials and their textures share: an output's description within its graph,
// and the pixels of one generated output.
#include <cstdint>

// Which output of a graph a procedural texture shows, and how; copied whole between the texture and its
// material's generation data.
struct ProceduralTextureOutput {
  enum Flags : uint32_t { kHasDeviceTexture = 0x2, kBindAtNextUpload = 0x4, kCreationMask = 0xC };
  enum State : int32_t { kStateNone = 0, kStatePlaceholder = 1, kStateBaked = 3, kStateGenerated = 4 };

  int32_t textureInstanceID = 0;
  int32_t Type = 0;
  uint32_t flags = 0;
  int32_t AlphaSource = 0;
  int32_t carried = 0;
  int32_t textureFormat = 0;
  int32_t Format = 0;
  bool AlphaSourceIsGrayscale = true;
  bool m_AlphaSourceIsInverted = false;
  int32_t m_Mipmaps = 0;
  // Low half the linked UID, high half the UID within the package.
  uint64_t m_SubstanceTextureUID = 0;
  uint64_t m_AlphaSourceUID = 0;
  int32_t state = kStateNone;
  bool hasData = false;
  int32_t lightmapFormat = 0;

  uint32_t LinkedUID() const { return static_cast<uint32_t>(m_SubstanceTextureUID); }
  uint32_t PackageUID() const { return static_cast<uint32_t>(m_SubstanceTextureUID >> 32); }
  void SetOutputUID(uint64_t uid) { m_SubstanceTextureUID = uid; }
  // Every field zero but AlphaSourceIsGrayscale; the texture format is left as it was.
  void Reset() {
    const int32_t format = textureFormat;
    *this = ProceduralTextureOutput();
    textureFormat = format;
  }
  void CopyFrom(const ProceduralTextureOutput& other) { *this = other; }
};

// The pixels of one output as the kit generated them or the cache gave them back. The buffer is owned
// by whoever holds the record, 16-byte aligned.
struct CachedTextureData {
  uint8_t* pixels = nullptr;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t kitFormat = 0;
  uint8_t formatByte = 0;
  uint8_t mipCount = 0;  // 0: not yet known
};

// The texture format of an output's Format field: 0 -> 33, 2 -> 32, any other value -> 4.
int ProceduralOutputFormatToTextureFormat(int format);
// The kit's format code of a texture format: 10 -> 1, 12 -> 17, 32 and 33 -> 7, 34 -> 11, else 0.
unsigned TextureFormatToKitFormat(int textureFormat);
// The texture format of a kit format code: 0 -> 4, 1 -> 10, 7 -> 33, 11 -> 34, 17 -> 12; false for others.
bool KitFormatToTextureFormat(unsigned kitFormat, int* textureFormat);
