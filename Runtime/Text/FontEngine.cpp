/*
 * Finds FreeType faces for a font's characters and renders single glyphs to 8-bit gray bitmaps. A
 * glyph request tries the font's own names, then the system fallback names, then the built-in
 * default font. Faces already open on the font or its fallback fonts are used before an installed
 * file is opened. One global state holds the FreeType library, the cache of installed faces and a
 * shared conversion bitmap. FreeType must be initialized before faces can open, and shutdown
 * releases it all.
 */
#include "Runtime/Text/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/SystemFonts.h"

namespace {

// Keys compare by name in byte order, then by style.
using FaceKey = std::pair<std::string, uint32_t>;

// Says where a face lives: a file and the position inside it, since one font file can hold several
// faces.
struct InstalledFace {
  std::string path;  // empty: nothing installed answers the key
  FT_Long index = 0;
};

// The containers are made on first use and deleted at shutdown, so no static destructor touches
// them at process end.
struct FontEngineState {
  FT_Library library = nullptr;
  FT_Memory memory = nullptr;
  bool conversionBitmapMade = false;
  FT_Bitmap conversionBitmap;
  std::map<FaceKey, InstalledFace>* installedFaces = nullptr;
  std::set<std::string>* scannedPaths = nullptr;
  dynamic_array<EngineString>* fallbackNames = nullptr;
};

FontEngineState gEngine;

// The three callbacks must share one label and alignment, because FreeType frees and resizes
// through one what it got from another.
void* FreeTypeAllocate(FT_Memory, long size) {
  return AllocateWithLabel(static_cast<size_t>(size), 16, kMemFont, 0, __FILE__, __LINE__);
}
void FreeTypeFree(FT_Memory, void* block) { FreeWithLabel(block, kMemFont); }
void* FreeTypeReallocate(FT_Memory, long, long newSize, void* block) {
  return ReallocateWithLabel(block, static_cast<size_t>(newSize), 16, kMemFont, 0, __FILE__, __LINE__);
}

// Builds the library on the engine's allocator, which is why the memory record is made here and
// remembered for shutdown. On failure the record is freed and the global state stays as it was.
FT_Error InitializeFreeType() {
  void* record = AllocateWithLabel(sizeof(FT_MemoryRec_), 16, kMemFont, 0, __FILE__, __LINE__);
  if (record == nullptr) {
    ORVEX_LOG_ERROR("FT_Init_FreeType: cannot allocate memory manager");
    return FT_Err_Out_Of_Memory;
  }
  FT_Memory memory = static_cast<FT_Memory>(record);
  memory->user = nullptr;
  memory->alloc = &FreeTypeAllocate;
  memory->free = &FreeTypeFree;
  memory->realloc = &FreeTypeReallocate;
  FT_Library library = nullptr;
  const FT_Error error = FT_New_Library(memory, &library);
  if (error != 0) {
    FreeWithLabel(record, kMemFont);
    return error;
  }
  // FT_New_Library creates a library without any modules; without this call it could open no font
  // format.
  FT_Add_Default_Modules(library);
  gEngine.library = library;
  gEngine.memory = memory;
  return 0;
}

std::map<FaceKey, InstalledFace>& InstalledFaces() {
  if (gEngine.installedFaces == nullptr) gEngine.installedFaces = new std::map<FaceKey, InstalledFace>();
  return *gEngine.installedFaces;
}

std::set<std::string>& ScannedPaths() {
  if (gEngine.scannedPaths == nullptr) gEngine.scannedPaths = new std::set<std::string>();
  return *gEngine.scannedPaths;
}

uint32_t StyleOfFace(FT_Face face) {
  uint32_t style = 0;
  if (face->style_flags & FT_STYLE_FLAG_BOLD) style |= kFontStyleBold;
  if (face->style_flags & FT_STYLE_FLAG_ITALIC) style |= kFontStyleItalic;
  return style;
}

// The pointer leads into m_Faces and may dangle once StoreFace adds an entry.
FontFaceEntry* FindOwnFace(Font& font, const std::string& name, uint32_t style) {
  for (FontFaceEntry& entry : font.m_Faces)
    if (entry.style == style && entry.family.view() == name) return &entry;
  return nullptr;
}

// Hands the face to the font, whose CloseFontFaces call releases it. A null face is stored too, so
// the failed opening is not tried again for this font.
void StoreFace(Font& font, const std::string& name, uint32_t style, FT_Face face) {
  FontFaceEntry& entry = font.m_Faces.emplace_back();
  entry.family = EngineString(name.c_str());
  entry.style = style;
  entry.face = face;
}

// Records every scalable face of a file under its family name and style. Faces are opened only to
// read these and closed at once; FindOSFace opens the one it needs again.
void ScanFontFile(const std::string& path) {
  if (gEngine.library == nullptr) return;
  std::map<FaceKey, InstalledFace>& installed = InstalledFaces();
  // Starts at 1 so that face 0 can be opened, which then reports how many faces the file really
  // has.
  FT_Long count = 1;
  for (FT_Long i = 0; i < count; ++i) {
    FT_Face face = nullptr;
    if (FT_New_Face(gEngine.library, path.c_str(), i, &face) != 0) break;
    if (i == 0) count = face->num_faces;
    if (face->family_name != nullptr && FT_IS_SCALABLE(face))
      installed.emplace(FaceKey(face->family_name, StyleOfFace(face)), InstalledFace{path, i});
    FT_Done_Face(face);
  }
}

// Looks in the installed-face cache first and asks the system only for an unknown key. Misses are
// cached as entries with an empty path, so a missing font costs one system query rather than one
// per character.
FT_Face FindOSFace(Font& font, const std::string& name, uint32_t style) {
  std::map<FaceKey, InstalledFace>& installed = InstalledFaces();
  const FaceKey key(name, style);
  InstalledFace found;
  auto known = installed.find(key);
  if (known != installed.end()) {
    found = known->second;
  } else {
    const SystemFontFile file =
        FindSystemFontFile(name.c_str(), (style & kFontStyleBold) != 0, (style & kFontStyleItalic) != 0);
    if (file.path.empty()) {
      installed[key] = InstalledFace{};
    } else {
      // Each path is scanned once, however many names lead to it.
      if (ScannedPaths().insert(file.path).second) ScanFontFile(file.path);
      if (file.family == name) {
        auto scanned = installed.find(key);
        if (scanned != installed.end()) found = scanned->second;
        else installed[key] = InstalledFace{};
      } else {
        // The system may answer with another family. If a request for A yields a file of family B,
        // the face is looked up under B and then also cached under A, so the next request for A
        // finds it directly.
        const FaceKey returned(file.family, (file.bold ? kFontStyleBold : 0u) | (file.italic ? kFontStyleItalic : 0u));
        auto scanned = installed.find(returned);
        if (scanned != installed.end()) {
          found = scanned->second;
          installed[key] = found;
        } else {
          installed[key] = InstalledFace{};
          installed[returned] = InstalledFace{};
        }
      }
    }
  }
  if (found.path.empty() || gEngine.library == nullptr) return nullptr;
  // A file that no longer opens is remembered as a face without glyphs.
  FT_Face face = nullptr;
  if (FT_New_Face(gEngine.library, found.path.c_str(), found.index, &face) != 0) face = nullptr;
  // Stored under the name asked for, not the name in the file, so FindOwnFace finds it next time.
  StoreFace(font, name, style, face);
  return face;
}

// A face borrowed from a fallback font still belongs to that font. Only faces the fallbacks
// already have open are considered; otherwise the face is opened for this font. A remembered null
// face also ends the search.
FT_Face FindFace(Font& font, const std::string& name, uint32_t style) {
  if (FontFaceEntry* own = FindOwnFace(font, name, style)) return own->face;
  for (const PPtr<Font>& fallback : font.m_FallbackFonts) {
    auto* other = static_cast<Font*>(fallback.Resolve());
    if (other == nullptr || other == &font) continue;
    if (FontFaceEntry* entry = FindOwnFace(*other, name, style)) return entry->face;
  }
  return FindOSFace(font, name, style);
}

FT_Face GetFaceWithStyle(Font& font, const std::string& name, uint32_t style, uint32_t code) {
  FT_Face face = FindFace(font, name, style);
  if (face != nullptr && FT_Get_Char_Index(face, code) != 0) return face;
  // Retries with style 0, which ends the recursion after one step; RenderGlyphBitmap then imitates
  // the missing bold or italic.
  if (style != 0) return GetFaceWithStyle(font, name, 0, code);
  return nullptr;
}

bool RemoveFirst(std::string& name, const char* word) {
  const size_t at = name.find(word);
  if (at == std::string::npos) return false;
  name.erase(at, std::char_traits<char>::length(word));
  return true;
}

// Takes ascent and line height from the first name that yields a face, converting font units to
// pixels: an ascender of 1800 at 2000 units per em and 20 pixels per em gives 18. When no name
// yields one, both values stay unchanged.
void GetFontMetrics(Font& font, const dynamic_array<EngineString>& names) {
  for (const EngineString& name : names) {
    FT_Face face = FindFace(font, std::string(name.view()), 0);
    if (face == nullptr) continue;
    const FT_UInt pixels = static_cast<FT_UInt>(font.m_FontSize);
    FT_Set_Pixel_Sizes(face, pixels, pixels);
    const float yPpem = static_cast<float>(face->size->metrics.y_ppem);
    const float unitsPerEm = static_cast<float>(face->units_per_EM);
    font.m_Ascent = static_cast<float>(face->ascender) * yPpem / unitsPerEm;
    font.m_LineSpacing = static_cast<float>(face->height) * yPpem / unitsPerEm;
    return;
  }
}

}  // namespace

// Each part is made only when absent, so a second call does nothing once the first has succeeded.
void InitializeFontEngine() {
  if (gEngine.fallbackNames == nullptr) gEngine.fallbackNames = new dynamic_array<EngineString>(kMemFont);
  if (gEngine.library == nullptr && InitializeFreeType() != 0) ORVEX_LOG_ERROR("Could not initialize FreeType");
}

// The order matters: the conversion bitmap is freed through the library, and the library through
// the memory record, so the record goes last. FT_Done_Library also closes faces that are still
// open, and the null library tells CloseFontFaces not to close them again.
void ShutdownFontEngine() {
  if (gEngine.conversionBitmapMade) {
    FT_Bitmap_Done(gEngine.library, &gEngine.conversionBitmap);
    gEngine.conversionBitmapMade = false;
  }
  if (gEngine.library != nullptr) {
    FT_Done_Library(gEngine.library);
    FreeWithLabel(gEngine.memory, kMemFont);
    gEngine.library = nullptr;
    gEngine.memory = nullptr;
  }
  delete gEngine.installedFaces;
  gEngine.installedFaces = nullptr;
  delete gEngine.scannedPaths;
  gEngine.scannedPaths = nullptr;
  delete gEngine.fallbackNames;
  gEngine.fallbackNames = nullptr;
}

void CloseFontFaces(Font& font) {
  // The engine may be gone already at process end; FreeType then freed the faces with its library.
  if (gEngine.library != nullptr)
    for (FontFaceEntry& entry : font.m_Faces)
      if (entry.face != nullptr) FT_Done_Face(entry.face);
  font.m_Faces.clear();
}

// Opens the font's embedded file, unless it has none or some face is already open. FreeType reads
// the bytes in place, so m_FontData must neither change nor move while these faces are open.
void LoadFontFromMemory(Font& font) {
  if (font.m_FontData.empty() || !font.m_Faces.empty() || gEngine.library == nullptr) return;
  const auto* bytes = reinterpret_cast<const FT_Byte*>(font.m_FontData.data());
  const auto length = static_cast<FT_Long>(font.m_FontData.size());
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(gEngine.library, bytes, length, 0, &face) != 0) {
    ORVEX_LOG_ERROR("Failed to load font from memory");
    return;
  }
  const std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
  if (font.m_FontNames.empty() || font.m_FontNames[0].view() != family) {
    font.m_FontNames.emplace_back(family.c_str());
    // Moves the file's own family to the front, so GetFaceForCharacter tries it before the other
    // stored names.
    std::rotate(font.m_FontNames.begin(), font.m_FontNames.end() - 1, font.m_FontNames.end());
  }
  const uint32_t style = StyleOfFace(face);
  StoreFace(font, family, style, face);
  if (style != 0) {
    // A file that is itself bold or italic is opened a second time under style 0; otherwise plain
    // text, and the style 0 retry, would not find it under its family name.
    FT_Face regular = nullptr;
    if (FT_New_Memory_Face(gEngine.library, bytes, length, 0, &regular) == 0) StoreFace(font, family, 0, regular);
  }
  // An ascent of 0 means no metrics were stored. If it is still 0 after the font's own names, the
  // system fallbacks are asked.
  if (font.m_Ascent == 0) {
    GetFontMetrics(font, font.m_FontNames);
    if (font.m_Ascent == 0) GetFontMetrics(font, GetOSFallbackFontNames());
  }
}

// The result may belong to this font or to one of its fallback fonts, so the caller must not close
// it.
FT_FaceRec_* GetFaceForCharacter(Font& font, uint32_t style, uint32_t code) {
  for (const EngineString& stored : font.m_FontNames) {
    std::string name(stored.view());
    if (FT_Face face = GetFaceWithStyle(font, name, style, code)) return face;
    uint32_t shortenedStyle = style;
    bool shortened = false;
    // Handles names that carry their style: "Foo Bold Italic" is first tried as it stands, then as
    // "Foo" with both style bits added to those requested.
    if (RemoveFirst(name, " Bold")) {
      shortenedStyle |= kFontStyleBold;
      shortened = true;
    }
    if (RemoveFirst(name, " Italic")) {
      shortenedStyle |= kFontStyleItalic;
      shortened = true;
    }
    if (shortened)
      if (FT_Face face = GetFaceWithStyle(font, name, shortenedStyle, code)) return face;
  }
  for (const EngineString& name : GetOSFallbackFontNames())
    if (FT_Face face = GetFaceWithStyle(font, std::string(name.view()), style, code)) return face;
  return nullptr;
}

// The list is filled once and kept until ShutdownFontEngine deletes it, so the reference must not
// be held beyond that. Its order is the search order, with "LastResort" at the end.
const dynamic_array<EngineString>& GetOSFallbackFontNames() {
  if (gEngine.fallbackNames == nullptr) gEngine.fallbackNames = new dynamic_array<EngineString>(kMemFont);
  dynamic_array<EngineString>& names = *gEngine.fallbackNames;
  if (names.empty()) {
    static const char* const kFirst[] = {"Arial",   "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei",
                                         "Gulim",   "Malgun Gothic",    "MS Gothic",            "Nirmala UI"};
    for (const char* name : kFirst) names.push_back(EngineString(name));
    for (const std::string& name : GetPlatformFallbackFonts()) names.push_back(EngineString(name.c_str()));
    names.push_back(EngineString("LastResort"));
  }
  return names;
}

// The flags also carry the render target in bits 16 to 19, which RenderGlyphBitmap reads back. An
// unknown mode is logged and handled like mode 0.
int32_t FontRenderingLoadFlags(int32_t mode) {
  switch (mode) {
    case 0:
    case 3:
      return FT_LOAD_NO_HINTING;
    case 1:
      return FT_LOAD_DEFAULT;
    case 2:
      return FT_LOAD_TARGET_MONO;
    default:
      ORVEX_LOG_ERROR("Unknown font rendering mode.");
      return FT_LOAD_NO_HINTING;
  }
}

// Fills out with metrics divided by renderScale, while width, rows and pitch stay in bitmap
// pixels. The pixels belong to the face or to the shared conversion bitmap, so they must be used
// before the next glyph is rendered.
bool RenderGlyphBitmap(Font& font, uint32_t code, int32_t size, float renderScale, uint32_t style,
                       GlyphBitmap& out) {
  if (gEngine.library == nullptr) return false;
  if (size == 0) size = font.m_FontSize;
  FT_Face face = GetFaceForCharacter(font, style, code);
  if (face == nullptr) {
    // Looked up on every call: the default font may be loaded or unloaded between calls.
    auto* fallback = static_cast<Font*>(GetBuiltinResourceTable().GetResource(kClassIDFont, "Arial.ttf"));
    if (fallback != nullptr && fallback != &font) face = GetFaceForCharacter(*fallback, style, code);
  }
  if (face == nullptr) return false;
  FT_Matrix transform;
  const bool synthesizeBold = (style & kFontStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  const bool synthesizeItalic = (style & kFontStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  // FreeType matrices are 16.16 fixed point, with 65536 as 1. Imitated bold widens by 81920 /
  // 65536 = 1.25, and imitated italic slants by 0.25 of the height.
  transform.xx = synthesizeBold ? 81920 : 65536;
  transform.xy = synthesizeItalic ? 16384 : 0;
  transform.yx = 0;
  transform.yy = 65536;
  // Set on every call, even when it is the identity, because the face is reused and would keep the
  // last glyph's transform.
  FT_Set_Transform(face, &transform, nullptr);
  // In 26.6 fixed point: size 16 at scale 2 gives 2048, which at 72 dpi is 32 pixels per em. The
  // negated range test below also rejects NaN.
  const double height = static_cast<double>(size) * renderScale * 64.0;
  // Sizes beyond what 26.6 points hold are no size FreeType can render at.
  if (!(height >= 0.0 && height < 2147483647.0)) return false;
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(height), 72, 72) != 0) return false;
  const FT_UInt glyphIndex = FT_Get_Char_Index(face, code);
  if (glyphIndex == 0) return false;
  const int32_t loadFlags = FontRenderingLoadFlags(font.m_FontRenderingMode);
  if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
    // Extracts the render target from the flags: FT_LOAD_TARGET_MONO is 131072, giving 2, the mono
    // mode; the other flag sets give 0, the normal one.
    const auto renderMode = static_cast<FT_Render_Mode>((loadFlags / 65536) % 16);
    if (FT_Render_Glyph(slot, renderMode) != 0) return false;
  }
  const FT_Bitmap* bitmap = &slot->bitmap;
  if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY) {
    if (!gEngine.conversionBitmapMade) {
      FT_Bitmap_Init(&gEngine.conversionBitmap);
      gEngine.conversionBitmapMade = true;
    }
    if (FT_Bitmap_Convert(gEngine.library, bitmap, &gEngine.conversionBitmap, 4) != 0) return false;
    FT_Bitmap& converted = gEngine.conversionBitmap;
    // Converted pixels hold gray levels, not full bytes. Two levels are scaled by 255, so 1
    // becomes 255; sixteen levels are scaled by 17. The test for more than one level also prevents
    // a division by zero.
    if (converted.num_grays != 256 && converted.num_grays > 1) {
      const int scale = 255 / (converted.num_grays - 1);
      const size_t bytes = static_cast<size_t>(converted.rows) * static_cast<size_t>(std::abs(converted.pitch));
      for (size_t i = 0; i < bytes; ++i) converted.buffer[i] = static_cast<unsigned char>(converted.buffer[i] * scale);
    }
    bitmap = &converted;
  }
  const float s = renderScale;
  out.width = static_cast<int32_t>(bitmap->width);
  out.rows = static_cast<int32_t>(bitmap->rows);
  out.pitch = bitmap->pitch;
  out.rect[0] = static_cast<float>(slot->bitmap_left) / s;
  out.rect[1] = static_cast<float>(slot->bitmap_top) / s;
  out.rect[2] = static_cast<float>(bitmap->width) / s;
  // Negative because the rectangle starts at the glyph's top edge and extends downward.
  out.rect[3] = -static_cast<float>(bitmap->rows) / s;
  // Goes from 26.6 to pixels, removes the scale and rounds to the nearest whole: 704 at scale 2 is
  // 11, then 5.5, and becomes 6.
  out.advance = std::floor(static_cast<float>(slot->advance.x) / 64.0f / s + 0.5f);
  // A blank glyph such as a space has no pixels, yet the call succeeds so that its advance is
  // used.
  out.pixels = (bitmap->width * bitmap->rows > 0) ? bitmap->buffer : nullptr;
  return true;
}
