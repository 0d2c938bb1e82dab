// The links menu: outside destinations (store pages with the application's tag, optional web pages) as a
// grid of items built from the link list, two rows scrolled sideways in landscape and two columns scrolled
// down in portrait.
#include <cwctype>

#include "GameRecords.h"
#include "Menus/MenuSupport.h"
#include "ShellSupport.h"

namespace {

using Menu = Game_Shell_LinksMenu_o;
using Item = Game_Shell_LinkItem_o;
using Entry = Game_Shell_LinkEntry_o;
using game_menus::Checked;
using game_menus::Present;
using game_records::S;
using game_records::U;
using game_records::Units;

#define LINKS_USE(method, name) (Game_Shell_LinksMenu_##method##_ResolveUsages(), Game_Shell_LinksMenu_##method##_use_##name)
#define ITEM_USE(method, name) (Game_Shell_LinkItem_##method##_ResolveUsages(), Game_Shell_LinkItem_##method##_use_##name)

bool IsEmpty(TravikString* text) { return text == nullptr || text->length == 0; }

// The text of a record that may be missing: a missing one reads as empty.
TravikString* TextOf(Game_Shell_EditorAwareText_o* record) {
  return record == nullptr ? nullptr : Game_Shell_EditorAwareText_GetText(record, nullptr);
}

Units Upper(const Units& text) {
  Units out(text);
  for (char16_t& unit : out)
    if (unit < 0xD800 || unit > 0xDFFF) unit = static_cast<char16_t>(std::towupper(static_cast<wint_t>(unit)));
  return out;
}

void Open(TravikString* address) { OrvexEngine_Application_OpenURL(nullptr, address, nullptr); }

void ClickNextFrame(void* behaviour) {
  auto* audio = reinterpret_cast<Game_Shell_GameAudio_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, PANEL_SLOT(audio)));
  OrvexEngine_MonoBehaviour_StartCoroutine_Routine(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(Checked(behaviour)),
                                                   Game_Shell_GameAudio_ClickNextFrame(Checked(audio), nullptr), nullptr);
}

Game_Shell_ListLayout_o* ListOf(Menu* self, TravikClass* listClass) {
  return Checked(game_menus::ComponentOf<Game_Shell_ListLayout_o>(Checked(self->scrollView), listClass));
}

void SuppressBanner(const MethodInfo* adsInstance, bool on) {
  auto* ads = reinterpret_cast<Game_Shell_AdManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, adsInstance));
  Game_Shell_AdManager_SetBannerSuppressed(Checked(ads), on, nullptr);
}

}  // namespace

void Game_Shell_LinkEntry_ctor(Entry* self, const MethodInfo*) { System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr); }

// ---------------------------------------------------------------------------------------------------
// The menu.

void Game_Shell_LinksMenu_Awake(Menu* self, const MethodInfo*) {
  Game_Shell_UiPanel_Awake(self, nullptr);
  self->audio = game_menus::ComponentOf<OrvexEngine_AudioSource_o>(self, LINKS_USE(Awake, audioClass));
}

void Game_Shell_LinksMenu_Start(Menu* self, const MethodInfo*) {
  auto* content = reinterpret_cast<OrvexEngine_Transform_o*>(OrvexEngine_UI_ScrollRect_get_content(Checked(Checked(self)->scrollView), nullptr));
  OrvexEngine_Transform_o* first = OrvexEngine_Transform_GetChild(Checked(content), 0, nullptr);
  Item* templateItem = Checked(game_menus::ComponentOf<Item>(first, LINKS_USE(Start, itemClass)));
  self->itemTemplate = templateItem;
  TravikArray* links = self->Links;
  const uintptr_t count = links == nullptr ? 0 : links->length;
  for (uintptr_t i = 0; i < count; ++i) {
    Entry* entry = Checked(static_cast<Entry**>(TravikArrayElements(links))[i]);
    auto* clone = reinterpret_cast<OrvexEngine_GameObject_o*>(
        OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(game_menus::ObjectOf(templateItem)), nullptr));
    Item* item = Checked(game_menus::ComponentOnObject<Item>(clone, LINKS_USE(Start, itemClass)));
    OrvexEngine_Transform_SetParent(game_menus::TransformOf(item), self->itemsParent, false, nullptr);
    item->Name = entry->name;
    item->Url = TextOf(entry->link);
    OrvexEngine_UI_Image_set_sprite(Checked(item->Icon), entry->icon, nullptr);
    OrvexEngine_UI_Text_set_text(Checked(item->Label), S(Upper(U(entry->name))), nullptr);
    TravikString* web = TextOf(entry->webLink);
    if (IsEmpty(web)) {
      game_menus::SetActive(Checked(item->WebButton), false);
    } else {
      game_menus::SetActive(Checked(item->WebButton), true);
      item->WebUrl = web;
    }
    if (IsEmpty(item->Url)) OrvexEngine_GameObject_SetActive(clone, false, nullptr);
  }
  OrvexEngine_Object_DestroyImmediate(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(game_menus::ObjectOf(templateItem)), false, nullptr);
  self->itemTemplate = nullptr;
}

void Game_Shell_LinksMenu_ApplyLayout(Menu* self, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_o* view = Checked(Checked(self)->scrollView);
  auto* rectTransform = game_menus::ComponentOf<OrvexEngine_RectTransform_o>(view, LINKS_USE(ApplyLayout, rectClass));
  const OrvexEngine_Rect_t rect = OrvexEngine_RectTransform_get_rect(Checked(rectTransform), nullptr);
  OrvexEngine_UI_GridLayoutGroup_o* grid = Checked(self->grid);
  const bool landscape = OrvexEngine_Screen_get_height(nullptr, nullptr) < OrvexEngine_Screen_get_width(nullptr, nullptr);
  // The grid's constraints: 1 a fixed column count, 2 a fixed row count; start axes 0 across, 1 down.
  OrvexEngine_UI_ScrollRect_set_vertical(view, !landscape, nullptr);
  OrvexEngine_UI_ScrollRect_set_horizontal(view, landscape, nullptr);
  OrvexEngine_UI_GridLayoutGroup_set_constraint(grid, landscape ? 2 : 1, nullptr);
  OrvexEngine_UI_GridLayoutGroup_set_constraintCount(grid, 2, nullptr);
  const OrvexEngine_Vector2_t cell = landscape ? OrvexEngine_Vector2_t{rect.m_Width / 3.0f, rect.m_Height * 0.5f}
                                               : OrvexEngine_Vector2_t{rect.m_Width * 0.5f, rect.m_Height / 3.0f};
  OrvexEngine_UI_GridLayoutGroup_set_cellSize(grid, cell, nullptr);
  OrvexEngine_UI_GridLayoutGroup_set_spacing(grid, OrvexEngine_Vector2_t{0.0f, 0.0f}, nullptr);
  OrvexEngine_UI_GridLayoutGroup_set_startAxis(grid, landscape ? 1 : 0, nullptr);
  Game_Shell_ListLayout_LayoutPages(ListOf(self, LINKS_USE(ApplyLayout, listClass)), nullptr);
}

void Game_Shell_LinksMenu_OnOpenComplete(Menu* self, const MethodInfo*) {
  Game_Shell_PopupPanel_OnOpenComplete(self, nullptr);
  Game_Shell_AppManager_add_ScreenResized(
      nullptr, game_shell::NewAction(LINKS_USE(OnOpenComplete, actionClass), LINKS_USE(OnOpenComplete, layout), reinterpret_cast<TravikObject*>(self)), nullptr);
  Game_Shell_LinksMenu_ApplyLayout(self, nullptr);
  OrvexEngine_UI_ScrollRect_set_verticalNormalizedPosition(Checked(self->scrollView), 1.0f, nullptr);
  game_shell::TrackShellEvent(LINKS_USE(OnOpenComplete, eventName), nullptr);
}

void Game_Shell_LinksMenu_OnShown(Menu* self, const MethodInfo*) {
  SuppressBanner(LINKS_USE(OnShown, adsInstance), true);
  Game_Shell_UiPanel_OnShown(self, nullptr);
}

void Game_Shell_LinksMenu_HideImmediate(Menu* self, const MethodInfo*) {
  Game_Shell_UiPanel_HideImmediate(self, nullptr);
  Game_Shell_AppManager_remove_ScreenResized(
      nullptr, game_shell::NewAction(LINKS_USE(HideImmediate, actionClass), LINKS_USE(HideImmediate, layout), reinterpret_cast<TravikObject*>(self)), nullptr);
}

void Game_Shell_LinksMenu_Back(TravikObject*, const MethodInfo*) {
  SuppressBanner(LINKS_USE(Back, adsInstance), false);
  Game_Shell_PanelManager_GoBack(Checked(game_menus::FindManager()), nullptr);
}

void Game_Shell_LinksMenu_OnBackButton(Menu* self, const MethodInfo*) {
  ClickNextFrame(self);
  Game_Shell_LinksMenu_Back(nullptr, nullptr);
}

void Game_Shell_LinksMenu_OpenFixedLinkA(TravikObject*, const MethodInfo*) { Open(LINKS_USE(OpenFixedLinkA, address)); }
void Game_Shell_LinksMenu_OpenFixedLinkB(TravikObject*, const MethodInfo*) { Open(LINKS_USE(OpenFixedLinkB, address)); }

void Game_Shell_LinksMenu_OpenUrl(Menu* self, TravikString* address, const MethodInfo*) {
  if (Present(Checked(self)->audio)) OrvexEngine_AudioSource_Play_Now(self->audio, nullptr);
  Open(address);
}

void Game_Shell_LinksMenu_OnItemSelected(Menu* self, Item* item, const MethodInfo*) {
  game_menus::Log(Checked(item)->Name);
  Game_Shell_ListLayout_ScrollToItem(ListOf(self, LINKS_USE(OnItemSelected, listClass)), game_menus::TransformOf(item), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// An item.

void Game_Shell_LinkItem_Start(Item* self, const MethodInfo*) { Checked(self)->panelManager = game_menus::FindManager(); }

void Game_Shell_LinkItem_OpenStoreLink(Item* self, const MethodInfo*) {
  ClickNextFrame(self);
  auto* parameters = orvex_engine::New<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o>(ITEM_USE(OpenStoreLink, parametersClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(parameters, nullptr);
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(parameters, reinterpret_cast<TravikObject*>(ITEM_USE(OpenStoreLink, key)),
                                                                             reinterpret_cast<TravikObject*>(self->Name), nullptr);
  game_shell::TrackShellEvent(ITEM_USE(OpenStoreLink, eventName), parameters);
  auto* app = reinterpret_cast<Game_Shell_AppManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, ITEM_USE(OpenStoreLink, appInstance)));
  Open(Game_Shell_AppManager_TagStoreUrl(Checked(app), self->Url, nullptr));
}

void Game_Shell_LinkItem_OpenWebLink(Item* self, const MethodInfo*) {
  if (IsEmpty(Checked(self)->WebUrl)) return;
  ClickNextFrame(self);
  Open(self->WebUrl);
}
