// The text natives through the engine assembly's wrappers, the way compiled scripts call them: the script
// text generator's native record (its counts, extents and result lists, "GetRef" without it), a font's
// queries and TextMesh's setters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "vm/Object.h"
#include "OrvexEngine.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/UIVertex.h"
#include "Text/DynamicFontFixture.h"

using namespace engine_api_test;

namespace {

using Generator = OrvexEngine_TextGenerator_o;

// A List<T> as the core library lays it out.
struct List {
  // Wrapper pointers are cast straight to this struct, so the order and sizes of its fields must
  // match the managed object.
  TravikObject header;
  // The array's length is the list's capacity; only the first `size` elements count as content.
  TravikArray* items;
  int32_t size;
  // A fill raises this by one, which the tests see as 3 becoming 4.
  int32_t version;
};

// The base fixture supplies the font; this class adds script generators and hand-built managed
// lists, so that the tests can choose a list's capacity and element type before a native fills it.
class TextBindingTest : public text_test::DynamicFontTest {
 protected:
  // Allocation alone runs no constructor, so `init = false` gives a generator without its native
  // record. Either kind is remembered for TearDown.
  Generator* NewGenerator(bool init = true) {
    auto* generator = reinterpret_cast<Generator*>(ScriptingObjectNew(Class("OrvexEngine", "TextGenerator")));
    if (init) OrvexEngine_TextGenerator_Init(generator, nullptr);
    m_Generators.push_back(generator);
    return generator;
  }
  // Generators are disposed while the font still exists. Some never had a record and some were
  // disposed by their test already, so Dispose has to accept both.
  void TearDown() override {
    for (Generator* generator : m_Generators) OrvexEngine_TextGenerator_Dispose_cpp(generator, nullptr);
    DynamicFontTest::TearDown();
  }
  bool Populate(Generator* generator, const char* text, float width = 200) {
    OrvexEngine_Color_t color{1, 1, 1, 1};
    auto* fontObject = reinterpret_cast<OrvexEngine_Font_o*>(GetScriptingWrapperForObject(font));
    return OrvexEngine_TextGenerator_INTERNAL_CALL_Populate_Internal_cpp(
        nullptr, generator, ScriptingStringNew(text), fontObject, &color, 16, 1, 1, 0, true, false, 10, 40, 0, 0,
        false, 0, width, 100, 0, 1, false, false, nullptr);
  }
  // The generic list class a field of the engine assembly's class is declared with.
  TravikClass* ListClassOf(const char* className, const char* fieldName) {
    // Going from field to type to class yields the exact generic instance the engine assembly
    // uses, without having to build it by name.
    return ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(Class("OrvexEngine", className), fieldName)));
  }
  // A negative capacity leaves the list with no array at all, while 0 gives it an empty one. The
  // element size must equal the native struct's, since the fills write whole structs into the
  // array.
  List* NewList(TravikClass* listClass, const char* elementName, uint32_t elementSize, int capacity) {
    auto* list = reinterpret_cast<List*>(ScriptingObjectNew(listClass));
    if (capacity >= 0) list->items = ScriptingArrayNew(Class("OrvexEngine", elementName), elementSize, capacity);
    // A starting value other than 0 makes the fill's increment visible.
    list->version = 3;
    return list;
  }
  List* NewVertexList(int capacity) {
    return NewList(ListClassOf("TextGenerator", "m_Verts"), "UIVertex", sizeof(UIVertex), capacity);
  }
  List* NewCharacterList(int capacity) {
    return NewList(ListClassOf("TextGenerator", "m_Characters"), "UICharInfo", sizeof(UICharInfo), capacity);
  }
  List* NewLineList(int capacity) {
    return NewList(ListClassOf("TextGenerator", "m_Lines"), "UILineInfo", sizeof(UILineInfo), capacity);
  }

  ScopedScriptingManager m_Scripting;
  std::vector<Generator*> m_Generators;
};

TEST_F(TextBindingTest, ANewGeneratorHasNothingAndAGoneOneRaisesGetRef) {
  Generator* generator = NewGenerator();
  EXPECT_EQ(OrvexEngine_TextGenerator_get_vertexCount(generator, nullptr), 0);
  EXPECT_EQ(OrvexEngine_TextGenerator_get_characterCount(generator, nullptr), 0);
  EXPECT_EQ(OrvexEngine_TextGenerator_get_lineCount(generator, nullptr), 0);
  // Non-zero values go in, so the zeros read back must have been written by the call.
  OrvexEngine_Rect_t extents{1, 2, 3, 4};
  OrvexEngine_TextGenerator_INTERNAL_get_rectExtents(generator, &extents, nullptr);
  EXPECT_EQ(std::vector<float>({extents.m_XMin, extents.m_YMin, extents.m_Width, extents.m_Height}),
            std::vector<float>({0, 0, 0, 0}));
  // Even with nothing to copy and no array, the fill sets the size and counts as a change to the
  // list.
  List* list = NewVertexList(-1);
  OrvexEngine_TextGenerator_GetVerticesInternal(generator, reinterpret_cast<TravikObject*>(list), nullptr);
  EXPECT_EQ(list->size, 0);
  EXPECT_EQ(list->version, 4);

  Generator* never = NewGenerator(false);
  EXPECT_EQ(Raised([&] { OrvexEngine_TextGenerator_get_vertexCount(never, nullptr); }),
            "System.NullReferenceException: GetRef");
  // Dispose takes the native record away, so the generator now raises just as one that never had
  // it.
  OrvexEngine_TextGenerator_Dispose_cpp(generator, nullptr);
  EXPECT_EQ(Raised([&] { Populate(generator, "x"); }), "System.NullReferenceException: GetRef");
}

TEST_F(TextBindingTest, PopulatedListsKeepARoomyArrayAndReplaceAShortOne) {
  Generator* generator = NewGenerator();
  // The five characters, line feed included, get one closing entry, which makes 6; at four
  // vertices each that is 24, over two lines.
  ASSERT_TRUE(Populate(generator, "ab\ncd"));
  EXPECT_EQ(OrvexEngine_TextGenerator_get_vertexCount(generator, nullptr), 24);
  EXPECT_EQ(OrvexEngine_TextGenerator_get_characterCount(generator, nullptr), 6);
  EXPECT_EQ(OrvexEngine_TextGenerator_get_lineCount(generator, nullptr), 2);
  OrvexEngine_Rect_t extents{};
  OrvexEngine_TextGenerator_INTERNAL_get_rectExtents(generator, &extents, nullptr);
  // The small excess over the requested width of 200 is part of the result: a plain 200 lies about
  // seven float steps away, beyond the four this comparison allows.
  EXPECT_FLOAT_EQ(extents.m_Width, 200.0001f);
  // 24 vertices fit into 40 elements, so that array is kept at its length; 3 are too few, so a new
  // array of exactly 24 takes its place.
  for (int capacity : {40, 3}) {
    SCOPED_TRACE(capacity);
    List* list = NewVertexList(capacity);
    TravikArray* before = list->items;
    OrvexEngine_TextGenerator_GetVerticesInternal(generator, reinterpret_cast<TravikObject*>(list), nullptr);
    EXPECT_EQ(list->size, 24);
    EXPECT_EQ(list->version, 4);
    EXPECT_EQ(list->items == before, capacity >= 24);
    EXPECT_EQ(ScriptingArrayLength(list->items), capacity >= 24 ? 40u : 24u);
    // The vertex of the first character's top left corner, as the native list holds it.
    const auto* vertices = static_cast<const UIVertex*>(ScriptingArrayElementAddress(list->items, 0, sizeof(UIVertex)));
    EXPECT_EQ(vertices[0].color, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(vertices[0].normal[2], -1.0f);
    EXPECT_GT(vertices[1].position[0], vertices[0].position[0]);
  }
  // A capacity of 0 makes the character and line fills replace their arrays too.
  List* characters = NewCharacterList(0);
  OrvexEngine_TextGenerator_GetCharactersInternal(generator, reinterpret_cast<TravikObject*>(characters), nullptr);
  EXPECT_EQ(characters->size, 6);
  List* lines = NewLineList(0);
  OrvexEngine_TextGenerator_GetLinesInternal(generator, reinterpret_cast<TravikObject*>(lines), nullptr);
  ASSERT_EQ(lines->size, 2);
  // The second line starts at 'c': a, b and the line feed take indices 0 to 2.
  EXPECT_EQ(static_cast<const UILineInfo*>(ScriptingArrayElementAddress(lines->items, 1, sizeof(UILineInfo)))->startCharIndex, 3);
  // The generator is populated, so the error comes from the null list and not from a missing
  // record.
  for (auto fill : {&OrvexEngine_TextGenerator_GetVerticesInternal, &OrvexEngine_TextGenerator_GetCharactersInternal,
                    &OrvexEngine_TextGenerator_GetLinesInternal})
    EXPECT_EQ(Raised([&] { fill(generator, nullptr, nullptr); }),
              "System.ArgumentException: The results list cannot be null");
  // A list of another element type would take 60-byte vertices into an array of 12-byte vectors: it is
  // refused, and its array is left as it was.
  TravikClass* vectors = ScriptingClassFromType(
      ScriptingMethodGetParamType(ScriptingClassFindMethod(Class("OrvexEngine", "Mesh"), "SetVertices", 1), 0));
  // Room for 40 elements passes a check by count, but it is only 480 bytes, while 24 vertices need
  // 1440. The element type itself has to be checked.
  List* wrong = NewList(vectors, "Vector3", 12, 40);
  TravikArray* kept = wrong->items;
  EXPECT_EQ(Raised([&] {
              OrvexEngine_TextGenerator_GetVerticesInternal(generator, reinterpret_cast<TravikObject*>(wrong), nullptr);
            }),
            "System.ArgumentException: The result list has to be a System.Collections.Generic.List of UIVertex");
  EXPECT_EQ(wrong->items, kept);
  EXPECT_EQ(wrong->size, 0);
}

TEST_F(TextBindingTest, AFontAnswersItsQueries) {
  auto* wrapper = reinterpret_cast<OrvexEngine_Font_o*>(GetScriptingWrapperForObject(font));
  EXPECT_TRUE(OrvexEngine_Font_get_dynamic(wrapper, nullptr));
  EXPECT_EQ(OrvexEngine_Font_get_fontSize(wrapper, nullptr), 16);
  // Space and tab are both white space, yet only the space counts as a character of this font.
  EXPECT_TRUE(OrvexEngine_Font_HasCharacter(wrapper, u' ', nullptr));
  EXPECT_FALSE(OrvexEngine_Font_HasCharacter(wrapper, u'\t', nullptr));
  EXPECT_EQ(OrvexEngine_Font_get_material(wrapper, nullptr), nullptr);
}

TEST_F(TextBindingTest, TextMeshSettersStoreAndLayOutAgain) {
  GameObject* object = CreateGameObject("text");
  auto* text = static_cast<TextMesh*>(AddComponent(*object, kClassIDTextMesh, nullptr, nullptr));
  ASSERT_NE(text, nullptr);
  auto* wrapper = reinterpret_cast<OrvexEngine_TextMesh_o*>(GetScriptingWrapperForObject(text));
  OrvexEngine_TextMesh_set_font(wrapper, reinterpret_cast<OrvexEngine_Font_o*>(GetScriptingWrapperForObject(font)),
                                nullptr);
  EXPECT_EQ(text->m_Font.GetInstanceID(), font->GetInstanceID());
  // The accented letter is two bytes in UTF-8, so the text has six bytes but five characters.
  OrvexEngine_TextMesh_set_text(wrapper, ScriptingStringNew("h\xC3\xA9llo"), nullptr);
  EXPECT_EQ(text->m_Text.view(), "h\xC3\xA9llo");
  // Four vertices for each of the five characters and four for the closing entry make 24; counting
  // bytes would give 28.
  EXPECT_EQ(text->GetMesh()->GetVertexCount(), 4u * 5 + 4);
  OrvexEngine_TextMesh_set_characterSize(wrapper, 0.25f, nullptr);
  EXPECT_EQ(text->m_CharacterSize, 0.25f);
  // The stored anchor is 16 bits: 70000 keeps its low half.
  OrvexEngine_TextMesh_set_anchor(wrapper, 70000, nullptr);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(text->m_Anchor, 4464);
  OrvexEngine_TextMesh_set_font(wrapper, nullptr, nullptr);
  EXPECT_EQ(text->m_Font.GetInstanceID(), 0);
  // This destroys the native component while its managed wrapper stays, so a setter called through
  // the wrapper must raise instead of reaching freed memory.
  DestroyGameObjectHierarchy(*object);
  EXPECT_NE(Raised([&] { OrvexEngine_TextMesh_set_characterSize(wrapper, 1, nullptr); }), "");
}

// A delegate's method pointer is a plain function that cannot capture anything, so what it hears
// goes into a global that the test clears first.
std::vector<OrvexEngine_Font_o*> gRebuilt;
void HearRebuilt(TravikObject*, OrvexEngine_Font_o* font, const MethodInfo*) { gRebuilt.push_back(font); }

TEST_F(TextBindingTest, ARefillReachesTheFontsTextureRebuiltSubscribers) {
  // The runtime's start-up connected the fonts to scripts.
  ASSERT_NE(savedHandler, nullptr);
  // The test puts the saved handler back, since without it a refill would not reach the script
  // side.
  SetFontTextureRebuiltHandler(savedHandler);
  // The nested delegate class, as the type of the field that holds the subscribers names it.
  TravikClass* callbackClass = ScriptingClassFromType(
      ScriptingFieldGetType(ScriptingClassGetFieldFromName(Class("OrvexEngine", "Font"), "s_TextureRebuilt")));
  ASSERT_NE(callbackClass, nullptr);
  auto* callback = reinterpret_cast<System_Action_1_OrvexEngine_Font_o*>(travik::vm::Object::New(callbackClass));
  // The object is made without running a constructor, so its method pointer is filled in by hand
  // before it is subscribed.
  callback->methodPointer = reinterpret_cast<void*>(&HearRebuilt);
  OrvexEngine_Font_add_textureRebuilt(nullptr, callback, nullptr);
  gRebuilt.clear();
  // Large glyphs beyond one 256 x 256 texture: one refill.
  std::u16string text;
  // 96 characters, from 0x400 up to but not including 0x460, cached at size 40.
  for (char16_t c = 0x400; c < 0x460; ++c) text.push_back(c);
  ASSERT_TRUE(Cache(text, 40));
  // The subscriber list is static and outlives the test, so the callback is taken off before the
  // count is asserted.
  OrvexEngine_Font_remove_textureRebuilt(nullptr, callback, nullptr);
  ASSERT_EQ(gRebuilt.size(), 1u);
  EXPECT_EQ(reinterpret_cast<TravikObject*>(gRebuilt[0]), GetScriptingWrapperForObject(font));
  // Unsubscribed, it hears no more.
  font->NotifyTextureRebuilt();
  EXPECT_EQ(gRebuilt.size(), 1u);
}

// The process-wide subscribers hear a rebuilt texture first, then the font's own callback; a null font
// reaches the subscribers and is refused only at the font's own step.
std::vector<std::string> gHeard;
void HearStatic(TravikObject*, OrvexEngine_Font_o*, const MethodInfo*) { gHeard.push_back("static"); }
// The font's own callback gets no font argument, unlike the static subscribers, so the two
// recorders need different signatures.
void HearOwn(TravikObject*, const MethodInfo*) { gHeard.push_back("own"); }

TEST_F(TextBindingTest, TheStaticSubscribersHearARebuiltTextureBeforeTheFontsOwnCallback) {
  auto fieldClass = [](const char* name) {
    return ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(Class("OrvexEngine", "Font"), name)));
  };
  auto* subscriber = reinterpret_cast<System_Action_1_OrvexEngine_Font_o*>(travik::vm::Object::New(fieldClass("s_TextureRebuilt")));
  subscriber->methodPointer = reinterpret_cast<void*>(&HearStatic);
  auto* own = reinterpret_cast<OrvexEngine_Font_FontTextureRebuildCallback_o*>(
      travik::vm::Object::New(fieldClass("m_FontTextureRebuildCallback")));
  own->methodPointer = reinterpret_cast<void*>(&HearOwn);
  auto* wrapper = reinterpret_cast<OrvexEngine_Font_o*>(GetScriptingWrapperForObject(font));
  // The field is set directly on the wrapper, so the invocation below must be given this same
  // object.
  wrapper->m_FontTextureRebuildCallback = own;
  OrvexEngine_Font_add_textureRebuilt(nullptr, subscriber, nullptr);
  gHeard.clear();
  OrvexEngine_Font_InvokeTextureRebuilt_Internal(nullptr, wrapper, nullptr);
  EXPECT_EQ((std::vector<std::string>{"static", "own"}), gHeard);
  gHeard.clear();
  // The null font still raises, but only after the static subscribers have run, as the recorded
  // list shows.
  EXPECT_NE("", Raised([] { OrvexEngine_Font_InvokeTextureRebuilt_Internal(nullptr, nullptr, nullptr); }));
  EXPECT_EQ((std::vector<std::string>{"static"}), gHeard);
  OrvexEngine_Font_remove_textureRebuilt(nullptr, subscriber, nullptr);
  // Without subscribers, the font's own callback alone.
  gHeard.clear();
  OrvexEngine_Font_InvokeTextureRebuilt_Internal(nullptr, wrapper, nullptr);
  EXPECT_EQ((std::vector<std::string>{"own"}), gHeard);
  // Leaves the font's wrapper without a reference to this test's recorder.
  wrapper->m_FontTextureRebuildCallback = nullptr;
}

}  // namespace
