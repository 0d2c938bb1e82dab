#pragma once
// Software decoding of block-compressed levels into RGBA32 (bytes R, G, B, A), for devices that cannot
// sample a format and for pixel reads from compressed data (NeedsSoftwareDecompression, with the textures'
// device calls, says which formats the device cannot sample). Rows come out in the order of the block
// data. Decoders exist for PVRTC, ETC1, ETC2 (opaque, punch-through and with EAC alpha) and ASTC; the
// DXT, ATC, EAC and Crunch families have none here.
#include <cstddef>
#include <cstdint>

// The family's console warning that the level is decoded in software.
void PrintDecompressionWarning(int format);

// Decodes one level of width x height pixels from source (sourceSize bytes) into destination, whose rows
// are destinationWidth x 4 bytes apart; at most destinationWidth x destinationHeight pixels are written.
// False, with destination untouched, when the format has no decoder or the source holds fewer bytes
// than the level's blocks.
bool DecompressTextureImage(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                            int destinationWidth, int destinationHeight, uint8_t* destination);

// The blocks covering (x, y, width, height) of a compressed level, decoded into a new RGBA32 buffer
// (label TempAlloc, alignment 16, freed by the caller with FreeWithLabel). The rectangle's pixel (x, y)
// lies at (x mod blockSide, y mod blockSide) of the buffer; blockSide is 0 when the whole level was
// decoded (PVRTC), and then pixel (x, y) is at (x, y). Null when nothing could be decoded.
struct DecompressedRegion {
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int blockSide = 0;
};
DecompressedRegion DecompressRegion(const uint8_t* data, size_t dataSize, int imageWidth, int imageHeight, int format,
                                    int x, int y, int width, int height);

// Decoded ASTC pixels are converted to bytes eight at a time where the CPU has AVX2 and FMA, else four
// at a time; both give the same bytes. Chooses the wide conversion or not (for tests of both); false,
// with nothing changed, when the CPU lacks what the wide one needs.
bool SetWideAstcConversion(bool wide);

// The error hook of the ASTC decoder: prints "ASTCenc: Internal error: File=%s Line=%d\n".
void ReportAstcInternalError(const char* file, int line);
