/*
 * Keeps a cache of laid-out texts, so that a request repeated from frame to frame reuses one mesh
 * instead of running the layout again. A request is normalised, compared with the cached
 * generators and, on a miss, laid out by TextLayout into a new generator that holds the mesh, the
 * bounds and the cursor positions. The cursor queries then work from those stored positions plus
 * the anchor offset in a rect. Generators leave the cache by age, through the player loop hook, or
 * all at once in a flush. Startup installs the module and these hooks, and shutdown takes them out
 * before freeing the list.
 */
#include "Runtime/Text/TextRenderingModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/TextLayout.h"

namespace {

// In frames: a generator last used in frame 10 survives the cleanup of frame 15 and is deleted in
// frame 16.
constexpr int32_t kMaxGeneratorAge = 5;
// Four vertices for each of TextLayout::kMaxCharacters positions plus the end quad, 4 * 16382 + 4,
// so the highest index, 65531, still fits 16 bits.
constexpr int32_t kMaxMeshVertices = 65532;
// One past the nine real anchors 0 to 8; a request with it accepts a cached generator of any
// anchor and alignment.
constexpr int32_t kAnyAnchor = 9;
// Asks for the alignment to be taken from the anchor's column.
constexpr int32_t kAlignmentFromAnchor = 3;

// Null until the first use and again after shutdown, which lets the cleanup and the flush test for
// a list without creating one.
dynamic_array<TextMeshGenerator*>*& CacheList() {
  static dynamic_array<TextMeshGenerator*>* list = nullptr;
  return list;
}

// The list is built by placement new in labelled memory, so shutdown has to run its destructor and
// free it by hand.
dynamic_array<TextMeshGenerator*>& Cache() {
  dynamic_array<TextMeshGenerator*>*& list = CacheList();
  if (list == nullptr) {
    void* memory = AllocateWithLabel(sizeof(dynamic_array<TextMeshGenerator*>), 16, kMemUtility, 0, __FILE__, __LINE__);
    list = new (memory) dynamic_array<TextMeshGenerator*>(kMemUtility);
  }
  return *list;
}

// Counterpart of the placement new in GetTextMeshGenerator; the label must be the one used there.
void DeleteGenerator(TextMeshGenerator* generator) {
  generator->~TextMeshGenerator();
  FreeWithLabel(generator, kMemFont);
}

// The built-in default font, looked up once; 0 when the resource is missing (reported by the table).
int32_t DefaultFontID() {
  // -1 means not looked up yet. A failed lookup is stored as 0, so it is not repeated.
  static int32_t id = -1;
  if (id == -1) {
    Object* font = GetBuiltinResourceTable().GetResource(kClassIDFont, "Arial.ttf");
    id = font != nullptr ? font->GetInstanceID() : 0;
  }
  return id;
}

Font* FontOfID(int32_t id) {
  Object* object = PPtr<Object>(id).Resolve();
  return object != nullptr && IsDerivedFrom(object->GetClassID(), kClassIDFont) ? static_cast<Font*>(object) : nullptr;
}

// Declares no fields of its own: the state lives in the cache list and in the generators.
class TextRenderingModule final : public TextRendering::ITextRendering {
 public:
  // The cache owns the returned generator. It can be deleted by a flush, or by the cleanup once it
  // has gone unused for too long, so callers ask again rather than keep the pointer.
  TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int32_t length, Font* font, int32_t anchor,
                                          int32_t alignment, bool richText, bool pixelCorrect,
                                          const ColorRGBA32& color, int32_t fontSize, float wrapWidth, float tabSize,
                                          float lineSpacing, float renderScale, uint32_t style) override {
    // A null font takes the default font's ID, so such a request shares its entry with one that
    // names the default font.
    const int32_t fontID = font != nullptr ? font->GetInstanceID() : DefaultFontID();
    if (font == nullptr) font = GetDefaultFont();
    // Anchors count row by row, so the remainder is the column: anchor 5 gives 2, right. An anchor
    // outside 0 to 8, kAnyAnchor included, gives left.
    if (alignment == kAlignmentFromAnchor) alignment = anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
    bool overridden = false;
    // Overrides are dropped before the lookup, so requests to a non-dynamic font that differ only
    // in size or style share one generator.
    if (font != nullptr && !font->IsDynamic()) {
      overridden = fontSize != 0 || style != 0;
      fontSize = 0;
      style = 0;
    } else {
      fontSize = std::min(fontSize, Font::kMaxOverrideSize);
    }
    length = std::max(length, 0);
    const int32_t frame = CurrentTextFrame();
    for (TextMeshGenerator* generator : Cache()) {
      if (generator->Matches(text, length, fontID, anchor, alignment, richText, pixelCorrect, color, fontSize,
                             wrapWidth, tabSize, lineSpacing, renderScale, style)) {
        // Refreshing the frame on each hit is what keeps a text in use from ageing out.
        generator->SetLastUsedFrame(frame);
        return generator;
      }
    }
    // Reached on a miss only, so a text that stays cached does not log the warning every frame.
    if (overridden)
      ORVEX_LOG_WARNING_OBJECT("Font size and style overrides are only supported for dynamic fonts.", fontID);
    void* memory = AllocateWithLabel(sizeof(TextMeshGenerator), 16, kMemFont, 0, __FILE__, __LINE__);
    // kAnyAnchor is a value for matching, not a position, so the new generator stores anchor 0
    // instead.
    auto* generator = new (memory) TextMeshGenerator(text, length, fontID, anchor == kAnyAnchor ? 0 : anchor,
                                                     alignment, richText, pixelCorrect, color, fontSize, wrapWidth,
                                                     tabSize, lineSpacing, renderScale, style);
    // When the font does not resolve, the generator is still cached, without a mesh or cursor
    // positions.
    generator->Generate();
    generator->SetLastUsedFrame(frame);
    Cache().push_back(generator);
    return generator;
  }

  Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int32_t index) override {
    const dynamic_array<Vector2f>& positions = generator.GetCursorPositions();
    if (positions.empty()) return generator.GetTextOffset(rect);
    index = std::max(index, 0);
    index = std::min(index, generator.GetTextLength());
    // Indices whose quad would pass the 16-bit range go to the last one that can be laid out:
    // 16382 gives 65532 and stays, 16383 gives 65536 and is moved back. The 64-bit product cannot
    // overflow.
    if (int64_t{4} * index + 4 > 65535) index = TextLayout::kMaxCharacters;
    // The layout may have recorded fewer positions than the text has characters.
    index = std::min(index, static_cast<int32_t>(positions.size()) - 1);
    const Vector2f offset = generator.GetTextOffset(rect);
    return Vector2f(positions[static_cast<size_t>(index)].x + offset.x, positions[static_cast<size_t>(index)].y + offset.y);
  }

  // Binary search over the cursor positions, which relies on their order: down the lines by y,
  // then along each line by x. The point is first made relative to the text's offset in the rect.
  int32_t GetCursorIndexAtPosition(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) override {
    const Vector2f offset = generator.GetTextOffset(rect);
    const Font* font = generator.GetFont();
    float lineHeight = font != nullptr ? font->m_LineSpacing : 0.0f;
    const int32_t size = generator.GetFontSize();
    // Scales the line height to the requested size: a font of size 16 with a line spacing of 20
    // gives 40 at size 32. Size 0 keeps the font's own value.
    if (font != nullptr && size != 0 && font->m_FontSize != 0)
      lineHeight = font->m_LineSpacing * static_cast<float>(std::min(size, Font::kMaxOverrideSize)) /
                   static_cast<float>(font->m_FontSize);
    if (generator.IsPixelCorrect()) lineHeight = RoundHalfUp(lineHeight);
    const float dx = point.x - offset.x;
    const float dy = point.y - offset.y;
    const dynamic_array<Vector2f>& positions = generator.GetCursorPositions();
    const int32_t count = static_cast<int32_t>(positions.size());
    int32_t low = 0, high = count - 1;
    while (low <= high) {
      const int32_t mid = low + (high - low) / 2;
      const Vector2f& at = positions[static_cast<size_t>(mid)];
      // The whole line of this position lies above the point. With a line height of 20 and dy =
      // 25, a position at y = 0 is passed over and one at y = 20 is on the point's line.
      if (at.y <= dy - lineHeight) {
        low = mid + 1;
        continue;
      }
      if (at.y > dy) {
        high = mid - 1;
        continue;
      }
      const Vector2f& next = positions[static_cast<size_t>(std::min(mid + 1, count - 1))];
      // The boundary between two positions is halfway between them: with x at 0, 10 and 20, dx =
      // 14 picks the second and dx = 16 the third. A neighbour on another line is replaced by a
      // far value, so the ends of a line also catch points well beyond them.
      const float right = next.y == at.y ? next.x : 10000.0f;
      if (dx > (at.x + right) / 2) {
        low = mid + 1;
        continue;
      }
      const Vector2f& previous = positions[static_cast<size_t>(std::max(mid - 1, 0))];
      const float left = previous.y == at.y ? previous.x : -10000.0f;
      if (dx < (at.x + left) / 2) {
        high = mid - 1;
        continue;
      }
      return mid;
    }
    // Reached when no position matched: high is then the last position before the point, the end
    // of the text for a point below it. It is -1 for a point before the first position or an empty
    // list, hence the clamp to 0.
    return std::max(high, 0);
  }

  void FlushCache() override { TextGeneratorCacheFlush(); }

  // Counts the leading characters whose summed advances stay within the width: with advances of 10
  // and a width of 25 the third brings the sum to 30, so the result is 2. A sum equal to the width
  // still fits. A character with an advance of 0 ends the count with -1.
  int32_t GetCharactersThatFit(Font& font, const uint16_t* text, int32_t count, int32_t size, uint32_t style,
                               float width) override {
    // The glyphs are requested before the loop reads their advances.
    font.CacheFontForText(text, count, size, style, nullptr, 0, 1.0f);
    float sum = 0;
    for (int32_t i = 0; i < count; ++i) {
      const float advance = font.GetCharacterAdvance(text[i], size, style);
      if (advance == 0) return -1;
      sum += advance;
      if (sum > width) return i;
    }
    return std::max(count, 0);
  }
};

void* RegisteredAlongside(void* context) { return context; }

}  // namespace

// Copies the request but lays nothing out; Generate has to follow before the mesh, bounds and
// cursor positions are of use.
TextMeshGenerator::TextMeshGenerator(const uint16_t* text, int32_t length, int32_t fontID, int32_t anchor,
                                     int32_t alignment, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                     int32_t fontSize, float wrapWidth, float tabSize, float lineSpacing,
                                     float renderScale, uint32_t style)
    : m_FontID(fontID),
      m_Anchor(anchor),
      m_PixelCorrect(pixelCorrect),
      m_WrapWidth(wrapWidth),
      m_Alignment(alignment),
      m_LineSpacing(lineSpacing),
      m_TabSize(tabSize),
      m_RichText(richText),
      m_FontSize(fontSize),
      m_RenderScale(renderScale),
      m_Style(style),
      m_Color(color),
      m_Text(kMemFont),
      m_CursorPositions(kMemFont) {
  // The guard lets an empty text come with a null pointer.
  if (length > 0) m_Text.assign(text, text + length);
}

TextMeshGenerator::~TextMeshGenerator() {
  if (Mesh* mesh = GetMesh()) DestroySingleObject(mesh);
}

// Looked up by ID on each call, so a mesh destroyed elsewhere reads as null instead of a dangling
// pointer.
Mesh* TextMeshGenerator::GetMesh() const { return static_cast<Mesh*>(LookupObjectInMemory(m_MeshID)); }

Font* TextMeshGenerator::GetFont() const { return FontOfID(m_FontID); }

// Compares a normalised request, as GetTextMeshGenerator prepares it; raw values, such as a size
// override on a non-dynamic font, would miss.
bool TextMeshGenerator::Matches(const uint16_t* text, int32_t length, int32_t fontID, int32_t anchor,
                                int32_t alignment, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                int32_t fontSize, float wrapWidth, float tabSize, float lineSpacing,
                                float renderScale, uint32_t style) const {
  if (m_FontID != fontID) return false;
  if (anchor != kAnyAnchor && (m_Anchor != anchor || m_Alignment != alignment)) return false;
  // Floats compare exactly: a request repeats the same values every frame.
  if (m_WrapWidth != wrapWidth || m_TabSize != tabSize || m_LineSpacing != lineSpacing) return false;
  // Equal lengths are established first, so the byte comparison stays inside both texts.
  if (static_cast<int32_t>(m_Text.size()) != length) return false;
  if (length > 0 && std::memcmp(m_Text.data(), text, sizeof(uint16_t) * static_cast<size_t>(length)) != 0)
    return false;
  return m_FontSize == fontSize && m_RenderScale == renderScale && m_Style == style && m_RichText == richText &&
         m_PixelCorrect == pixelCorrect && m_Color == color;
}

// Without a font it returns before creating a mesh, which callers see as a null GetMesh.
void TextMeshGenerator::Generate() {
  Font* font = GetFont();
  if (font == nullptr) return;
  const int32_t length = static_cast<int32_t>(m_Text.size());
  dynamic_array<UIVertex> vertices(kMemTempAlloc);
  // One quad per character and one for the end. TextLayout derives its character limit from this
  // size: 5 characters need 24 vertices, and (24 - 4) / 4 is 5 again.
  vertices.resize_initialized(4 * static_cast<size_t>(length) + 4, UIVertex());
  TextLayoutSettings settings;
  settings.text = m_Text.data();
  settings.length = length;
  settings.font = font;
  settings.color = m_Color;
  settings.baseSize = m_FontSize;
  settings.extentsWidth = m_WrapWidth;
  // With practically unlimited height, only the wrap width shapes the text.
  settings.extentsHeight = std::numeric_limits<float>::max();
  settings.richText = m_RichText;
  settings.pixelSnap = m_PixelCorrect;
  settings.style = m_Style;
  settings.lineSpacing = m_LineSpacing;
  settings.renderScale = m_RenderScale;
  settings.alignment = m_Alignment;
  // Tab sizes are truncated toward zero; one that truncates to 0 stops nowhere.
  settings.tabSize = std::isfinite(m_TabSize) ? static_cast<int32_t>(std::clamp(m_TabSize, -1e9f, 1e9f)) : 0;
  // The layout keeps a reference to the vertex list, so the list has to outlive it. Prepare, Run
  // and the reading of results must come in this order; whether the text fits is not used here.
  TextLayout layout(settings, vertices);
  layout.Prepare();
  layout.Run();
  m_Bounds = layout.GetBounds();

  Mesh* mesh = GetMesh();
  if (mesh == nullptr) {
    mesh = static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register));
    if (mesh == nullptr) return;
    mesh->Reset();
    mesh->AfterLoad(0);
    mesh->SetHideFlags(61);
    m_MeshID = mesh->GetInstanceID();
  } else {
    mesh->Clear(true);
  }
  // The list holds 4 * length + 4 vertices, so this count stays within it. A text of 20000
  // characters would need 80004 vertices and is held to 65532.
  const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(int64_t{4} * length + 4, kMaxMeshVertices));
  dynamic_array<Vector3f> positions(kMemTempAlloc);
  dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
  dynamic_array<float> uvs(kMemTempAlloc);
  positions.resize_uninitialized(count);
  colors.resize_uninitialized(count);
  uvs.resize_uninitialized(2 * static_cast<size_t>(count));
  for (uint32_t i = 0; i < count; ++i) {
    const UIVertex& v = vertices[i];
    positions[i] = Vector3f(v.position[0], v.position[1], v.position[2]);
    colors[i] = v.color;
    uvs[2 * i] = v.uv0[0];
    uvs[2 * i + 1] = v.uv0[1];
  }
  mesh->SetVertices(positions.data(), count);
  mesh->SetColors32(colors.data(), count);
  mesh->SetUVs(0, uvs.data(), 2, count);
  // One submesh per material of the layout, set up before the indices are assigned; a material
  // without triangles keeps its submesh, so the numbering still matches.
  mesh->SetSubMeshCount(static_cast<uint32_t>(layout.GetMaterialCount()), false);
  for (int32_t m = 0; m < layout.GetMaterialCount(); ++m) {
    const dynamic_array<uint16_t>& indices = layout.GetIndices(m);
    if (!indices.empty())
      mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(m),
                         kPrimitiveTriangles, Mesh::kIndices16Bit);
  }
  // The box is given as centre and half size: x = -5 with a width of 10 becomes centre 0 and
  // extent 5.
  mesh->SetLocalAABB(AABB(Vector3f(m_Bounds.x + m_Bounds.width / 2, m_Bounds.y + m_Bounds.height / 2, 0),
                            Vector3f(m_Bounds.width / 2, m_Bounds.height / 2, 0)));
  mesh->SetChannelsDirty(mesh->GetAvailableChannels(), true);

  // Copied out because the layout and its records end with this call.
  const dynamic_array<UICharInfo>& characters = layout.GetCharacters();
  m_CursorPositions.resize_uninitialized(characters.size());
  for (size_t i = 0; i < characters.size(); ++i)
    m_CursorPositions[i] = Vector2f(characters[i].cursorPosition[0], characters[i].cursorPosition[1]);
}

// Where the text's origin goes in the rect. For a rect of 100 by 50 at (0, 0), a text 20 high and
// anchor 7, column 1 gives x = 50 and row 2 gives y = 50 - 20 = 30. The text's width plays no part
// in x, since the layout already places lines about x = 0.
Vector2f TextMeshGenerator::GetTextOffset(const Rectf& rect) const {
  if (m_Anchor < 0 || m_Anchor > 8) return Vector2f(0, 0);
  const int32_t column = m_Anchor % 3;
  const int32_t row = m_Anchor / 3;
  float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.width / 2 : rect.x + rect.width;
  // Negative when the text is taller than the rect; a middle row then overhangs equally above and
  // below.
  const float free = rect.height - m_Bounds.height;
  float y = row == 0 ? rect.y : row == 1 ? rect.y + free / 2 : rect.y + free;
  if (m_PixelCorrect) {
    x = RoundHalfUp(x);
    y = RoundHalfUp(y);
  }
  return Vector2f(x, y);
}

// Only records the functions; the module itself is created when the startup callback runs.
void RegisterTextRenderingModuleCallbacks() {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  registry.alongside.Register(&RegisteredAlongside);
  registry.startup.Register(&InitializeTextRenderingModule);
  registry.cleanup.Register(&ShutdownTextRenderingModule);
}

void* InitializeTextRenderingModule(void* context) {
  // An existing module is kept, while the callbacks below are registered in either case.
  if (GetITextRendering() == nullptr) {
    void* memory = AllocateWithLabel(sizeof(TextRenderingModule), 16, kMemFont, 0, __FILE__, __LINE__);
    SetITextRendering(new (memory) TextRenderingModule());
  }
  GlobalCallbacks& callbacks = GetGlobalCallbacks();
  // After a scene load destroyed the last scene's objects, its texts' meshes and fonts may be gone.
  callbacks.SceneUnloadedCallbacks.Register(&TextGeneratorCacheFlush);
  // A new device has empty textures: every dynamic font is refilled, and generated texts flushed before
  // the engine's objects go.
  callbacks.EngineGraphicsInitializedCallbacks.Register(&RebuildAllDynamicFontTextures);
  callbacks.BeforeEngineCleanupCallbacks.Register(&TextGeneratorCacheFlush);
  GetPlayerLoopCallbacks().textGeneratorCacheCleanup = &TextGeneratorCacheCleanupHook;
  return context;
}

// Undoes the startup in steps: the module goes first, then the hooks that could reach the cache,
// then the cache itself.
void* ShutdownTextRenderingModule(void* context) {
  if (TextRendering::ITextRendering* module = GetITextRendering()) {
    static_cast<TextRenderingModule*>(module)->~TextRenderingModule();
    FreeWithLabel(module, kMemFont);
  }
  SetITextRendering(nullptr);
  GetPlayerLoopCallbacks().textGeneratorCacheCleanup = nullptr;
  GlobalCallbacks& callbacks = GetGlobalCallbacks();
  callbacks.SceneUnloadedCallbacks.Unregister(&TextGeneratorCacheFlush);
  callbacks.EngineGraphicsInitializedCallbacks.Unregister(&RebuildAllDynamicFontTextures);
  callbacks.BeforeEngineCleanupCallbacks.Unregister(&TextGeneratorCacheFlush);
  // The list holds plain pointers and its destructor would not delete the generators, so they are
  // flushed before it is freed.
  TextGeneratorCacheFlush();
  if (dynamic_array<TextMeshGenerator*>*& list = CacheList()) {
    list->~dynamic_array<TextMeshGenerator*>();
    FreeWithLabel(list, kMemUtility);
    // The reference reaches the static pointer itself, so a later Cache call builds a new list
    // instead of using freed memory.
    list = nullptr;
  }
  return context;
}

void TextGeneratorCacheCleanupHook() {
  if (CacheList() == nullptr) return;
  dynamic_array<TextMeshGenerator*>& cache = Cache();
  const int32_t frame = CurrentTextFrame();
  // Running from the back keeps the indices still to be visited valid after an erase.
  for (size_t i = cache.size(); i-- > 0;) {
    if (frame - cache[i]->GetLastUsedFrame() > kMaxGeneratorAge) {
      DeleteGenerator(cache[i]);
      cache.erase(cache.begin() + static_cast<ptrdiff_t>(i));
    }
  }
}

void TextGeneratorCacheFlush() {
  if (CacheList() == nullptr) return;
  dynamic_array<TextMeshGenerator*>& cache = Cache();
  // Deleting a generator destroys its mesh, which may run engine code: the list is emptied first.
  dynamic_array<TextMeshGenerator*> doomed(std::move(cache));
  // Gives the list a fresh state with its own label; a generator added while the old ones are
  // destroyed lands here and does not disturb the loop below.
  cache = dynamic_array<TextMeshGenerator*>(kMemUtility);
  for (TextMeshGenerator* generator : doomed) DeleteGenerator(generator);
}

const dynamic_array<TextMeshGenerator*>& GetTextGeneratorCache() { return Cache(); }

// Null when the resource is missing or its ID no longer resolves to a font.
Font* GetDefaultFont() { return FontOfID(DefaultFontID()); }
