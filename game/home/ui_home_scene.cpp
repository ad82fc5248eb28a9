/*
 * Runs the home screen and its build mode. StartBuild copies the chosen kind, selects it in the
 * builder and enters Place mode; PlacePiece checks the category limit and has the builder place
 * the preview; the builder's signal then leads to OnPieceInstantiated, which takes one piece off
 * the stock. ShowBuyPieces and BuyPieces refill a stock. currentSlot and currentItem carry the
 * player's choice between these calls, while the mode itself lives in the builder, which is looked
 * up again for each action.
 */
#include "game/home/ui_home_scene.hpp"

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/core/name.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/home/build_menu.hpp"
#include "game/home/family_data.hpp"
#include "game/rpg/player_skin.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/tween/x_tween_kinds.hpp"
#include "game/ui/ui_manager.hpp"

namespace Home {

namespace {

void TrackDesign(const std::string& id) {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) analytics->TrackEventDesign(id, -1);
}

void PlaySound(std::string_view clip) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(clip);
}

// Accepts null, so callers can pass a handle's get() without testing whether the node is set or
// still exists.
void SetShown(engine::Node* n, bool shown) {
  if (n) n->set_active(shown);
}

const engine::Name kPlace{"Place"};

}  // namespace

void UIHomeScene::describe(engine::TypeBuilder<UIHomeScene>& t) {
  t.field("Panel_Common", &UIHomeScene::Panel_Common);
  t.field("Panel_Category", &UIHomeScene::Panel_Category);
  t.field("Panel_Item", &UIHomeScene::Panel_Item);
  t.field("BuildContent", &UIHomeScene::BuildContent);
  t.field("DestroyContent", &UIHomeScene::DestroyContent);
  t.field("BuyPiecePanel", &UIHomeScene::BuyPiecePanel);
  t.field("Button_Controls", &UIHomeScene::Button_Controls);
  t.field("PlayerCreature", &UIHomeScene::PlayerCreature);
  t.field("Rend", &UIHomeScene::Rend);
  t.field("WaterButton", &UIHomeScene::WaterButton);
  t.field("FoodButton", &UIHomeScene::FoodButton);
  t.field("PlayerHealth", &UIHomeScene::PlayerHealth);
  t.field("PlayerLevelExp", &UIHomeScene::PlayerLevelExp);
  t.field("PlayerMana", &UIHomeScene::PlayerMana);
  t.field("TextLevel", &UIHomeScene::TextLevel);
  t.field("GoldTween", &UIHomeScene::GoldTween);
  t.field("BagTween", &UIHomeScene::BagTween);
  t.field("FreeCamValue", &UIHomeScene::FreeCamValue);
  t.field("Groups", &UIHomeScene::Groups);
  t.field("cineCamera", &UIHomeScene::cineCamera);
  t.method("EnterBuildState", &UIHomeScene::EnterBuildState);
  t.method("ExitBuildState", &UIHomeScene::ExitBuildState);
  t.method("ShowQuest", &UIHomeScene::ShowQuest);
  t.method("BuyPieces", &UIHomeScene::BuyPieces);
  t.method("PlacePiece", &UIHomeScene::PlacePiece);
  t.method("RotatePiece", &UIHomeScene::RotatePiece);
  t.method("StartDestroy", &UIHomeScene::StartDestroy);
  t.method("DestroyPiece", &UIHomeScene::DestroyPiece);
  t.method("EditPiece", &UIHomeScene::EditPiece);
  t.method("CancelAction", &UIHomeScene::CancelAction);
}

void UIHomeScene::on_create() {
  UISceneBase::on_create();
  Instance = this;
}

void UIHomeScene::on_start() {
  // Raised before the report, so the number sent includes this visit.
  ++PlayerPrefsKey::EnterHomeCount;
  TrackDesign("EnterScene:Home:Count" + std::to_string(PlayerPrefsKey::EnterHomeCount));
  // A camera assigned beforehand is kept; the search only fills an empty handle.
  if (!cineCamera) cineCamera = world().find_first<engine::OrbitCamera>();
  engine::app().set_sleep_timeout(engine::Application::kNeverSleep);
  // The signal is not tied to one world, so pieces of other worlds are filtered out here. The
  // callback captures this, which is why on_disable has to disconnect it.
  pieceInstantiated_ = engine::piece_instantiated().connect([this](engine::Piece& p, engine::Node* socket) {
    if (&p.world() == &world()) OnPieceInstantiated(p, socket);
  });
  SetCoin();
  InitData();
}

void UIHomeScene::on_disable() {
  UISceneBase::on_disable();
  // A newer screen may have registered itself by now, and its entry must not be cleared by the old
  // one.
  if (Instance.get() == this) Instance.reset();
  pieceInstantiated_.disconnect();
}

void UIHomeScene::InitData() {
  world().time().time_scale = 1.0;
  engine::InputSystem::of(world()).controller().set_on_screen_controls(true);
  SetShown(Panel_Common.get(), true);
}

void UIHomeScene::UpdateData(std::string_view dataName, float currentValue, float maxValue) {
  UpdateStatus(dataName, currentValue, maxValue, TextLevel.get(), PlayerHealth.get(), PlayerLevelExp.get(), PlayerMana.get());
}

void UIHomeScene::UIAnimation(std::string_view kind) {
  GameUI::XTweenScale* tween = kind == "Coin" ? GoldTween.get() : kind == "Item" ? BagTween.get() : nullptr;
  if (!tween) return;
  // Enabling plays the tween from its start; a finished one is disabled already.
  tween->set_enabled(false);
  tween->set_enabled(true);
}

void UIHomeScene::SetWaterState(bool state) {
  // Calling again with the same state touches nothing. The node's own switch is compared, not
  // whether its parents are active.
  if (engine::Node* n = WaterButton.get(); n && n->active_self() != state) n->set_active(state);
}

void UIHomeScene::SetFoodState(bool state) {
  if (engine::Node* n = FoodButton.get(); n && n->active_self() != state) n->set_active(state);
}

void UIHomeScene::ShowQuest() {
  if (GameUI::UIManager* registry = GameUI::UIManager::Instance.get()) registry->Open("QuestPanel");
}

void UIHomeScene::OnRewardGranted() {
  GameUI::UIManager* registry = GameUI::UIManager::Instance.get();
  if (registry && registry->IsOpen("NoCoinPanel")) registry->Close("NoCoinPanel");
}

void UIHomeScene::DelayHide() {
  if (GameUI::UIManager* registry = GameUI::UIManager::Instance.get()) registry->Close(HidePanelName);
}

// --- Build mode -------------------------------------------------------------------------------------

engine::PieceBuilder* UIHomeScene::Builder() const { return engine::PieceBuilder::find(world()); }

// Opens the menu and the building view but leaves the builder's mode alone; placing starts only
// with StartBuild.
void UIHomeScene::EnterBuildState() {
  TrackDesign("Home:Click:ShowBuildPanel");
  PlaySound("ClickButton");
  SetShown(Panel_Common.get(), false);
  SetShown(Panel_Category.get(), true);
  SetButtonState(false);
  SetCameraState(1);
}

void UIHomeScene::ExitBuildState() {
  PlaySound("ClickButton");
  // The mode ends before the buttons that drive it are hidden, so the builder is not left placing
  // or destroying in the normal view.
  if (engine::PieceBuilder* builder = Builder()) builder->set_mode(PlacementMode::None);
  SetShown(BuildContent.get(), false);
  SetShown(DestroyContent.get(), false);
  SetShown(Panel_Common.get(), true);
  SetShown(Panel_Category.get(), false);
  SetButtonState(true);
  SetCameraState(0);
}

void UIHomeScene::SetButtonState(bool state) {
  for (const engine::Handle<engine::Node>& b : Button_Controls) SetShown(b.get(), state);
}

void UIHomeScene::SetCameraState(int state) {
  if (state != 0 && state != 1) return;
  const bool build = state == 1;
  if (engine::OrbitCamera* cam = cineCamera.get(); cam && FreeCamValue) {
    const CameraValue& v = *FreeCamValue;
    const std::vector<OrbitValue>& orbits = build ? v.BuildOrbit : v.CommonOrbit;
    const std::vector<engine::Vec3>& offsets = build ? v.BuildOffset : v.CommonOffset;
    // The shortest list sets the number of rigs, so no index runs past its end. With 3 orbits but
    // 2 offsets, only rigs 0 and 1 change and the rest keep their former values.
    const std::size_t rigs = std::min({orbits.size(), offsets.size(), cam->orbits.size(),
                                       static_cast<std::size_t>(CameraValue::kRigs)});
    for (std::size_t i = 0; i < rigs; ++i) {
      cam->orbits[i].height = orbits[i].h;
      cam->orbits[i].radius = orbits[i].r;
      cam->orbits[i].aim_offset = offsets[i];
    }
  }
  // Only the drawers are disabled, so the animal's node stays active while it is invisible. This
  // happens even when there is no camera or preset. The body effect is a node of its own and has
  // to be switched separately.
  for (const engine::Handle<engine::SkinnedMeshDrawer>& r : Rend) {
    if (engine::SkinnedMeshDrawer* drawer = r.get()) drawer->set_enabled(!build);
  }
  if (Creature* player = PlayerCreature.get()) {
    if (PlayerSkin* skin = player->node().get_component<PlayerSkin>()) SetShown(skin->BodyEffect.get(), !build);
  }
}

// --- Build menu -------------------------------------------------------------------------------------

void UIHomeScene::OpenItem(const GroupData& group) {
  engine::Node* list = Panel_Item.get();
  if (!list) return;
  list->set_active(true);
  if (ItemPanel* panel = list->get_component<ItemPanel>()) panel->Show(group);
}

void UIHomeScene::StartBuild(const engine::PieceKind* piece, ItemSlot* slot) {
  PlaySound("ClickButton");
  if (!piece) {
    engine::log_warning("[UIHomeScene] StartBuild without a piece");
    return;
  }
  currentSlot = slot;
  // The kind is copied, so PlacePiece does not depend on the caller's pointer staying valid.
  currentItem = *piece;
  engine::PieceBuilder* builder = Builder();
  if (!builder) return;
  // Going through None means the selection never changes during Place mode, and that the switch to
  // Place below is a real mode change even when another piece was being placed.
  builder->set_mode(PlacementMode::None);
  // With no registry or an empty one there is nothing to select from, but Place mode is still
  // entered.
  if (builder->registry && builder->registry->count() > 0) builder->select(piece->id);
  builder->set_mode(PlacementMode::Place);
  SetShown(BuildContent.get(), true);
  SetShown(DestroyContent.get(), false);
}

void UIHomeScene::ShowBuyPieces(ItemSlot* slot) {
  // Remembered for BuyPieces, which takes no argument and finds the piece through this slot.
  currentSlot = slot;
  PlaySound("PanelShow");
  if (GameUI::UIManager* registry = GameUI::UIManager::Instance.get()) registry->Open("BuyPiecePanel");
  engine::Node* panel = BuyPiecePanel.get();
  engine::Node* iconNode = panel ? panel->find("Contanier/content/Icon") : nullptr;
  engine::UiImage* image = iconNode ? iconNode->get_component<engine::UiImage>() : nullptr;
  const engine::PieceKind* piece = slot ? slot->GetPiece() : nullptr;
  // When the slot is null or has no piece, the panel is still opened and the image keeps its
  // previous sprite.
  if (image && piece) image->set_sprite(piece->icon);
}

void UIHomeScene::BuyPieces() {
  ItemSlot* slot = currentSlot.get();
  const engine::PieceKind* piece = slot ? slot->GetPiece() : nullptr;
  if (!piece) {
    // A second tap after a purchase has cleared the slot: nothing to buy, nothing to pay.
    engine::log_warning("[UIHomeScene] BuyPieces without a piece to buy");
    return;
  }
  // Exactly 100 coins are enough. With 99 the purchase stops before anything is paid, and
  // currentSlot is kept, so the player can try again after getting coins.
  if (PlayerPrefsKey::GameCoins() < kPiecePrice) {
    ShowPanel("NoCoinPanel");
    return;
  }
  PlaySound("Gold");
  PlayerPrefsKey::AddGameCoins(-kPiecePrice);
  if (GameUI::UIManager* registry = GameUI::UIManager::Instance.get()) registry->Close("BuyPiecePanel");
  // The stock is set to 5, not raised by 5: 2 remaining pieces would become 5, not 7.
  SetPieceStock(piece->id, kPiecesBought);
  slot->RefreshQuantity(kPiecesBought);
  currentSlot.reset();
  TrackDesign("Home:Click:BuyPieces");
}

bool UIHomeScene::IsOverLimit(const engine::PieceKind* piece) const {
  if (!piece) return false;
  int limit = kDefaultMaxPieces;
  // The first group whose group_id equals the piece's category decides, and later ones with the
  // same text are ignored. Null references are skipped.
  for (const engine::AssetRef<GroupData>& g : Groups) {
    if (g && g->group_id == piece->category) {
      limit = g->max_number;
      break;
    }
  }
  int count = 0;
  for (const engine::Piece* p : world().find_all<engine::Piece>()) {
    const engine::PieceState s = p->state();
    const bool live = s == PieceState::Placed || s == PieceState::Preview || s == PieceState::Editing;
    // Previews and pieces being edited count along with placed ones. A piece already marked for
    // destruction can still be found in the world, so it is left out explicitly.
    if (live && !p->node().pending_destroy() && p->category == piece->category) ++count;
  }
  // The preview about to be placed is part of the count, hence the strict comparison. With a limit
  // of 20, 19 placed pieces and the preview make 20 and pass; 20 placed and the preview make 21
  // and are refused.
  return count > limit;
}

void UIHomeScene::PlacePiece() {
  const engine::PieceKind* piece = currentItem ? &*currentItem : nullptr;
  if (!piece) {
    engine::log_warning("[UIHomeScene] PlacePiece without a piece to place");
    return;
  }
  if (IsOverLimit(piece)) {
    if (SpawnManager* spawner = SpawnManager::Instance.get()) {
      const engine::Localization& texts = engine::Localization::instance();
      spawner->SpawnUI("", texts.translate("UIPrompt_MaxPlace"), texts.translate("UIPrompt_MaxPlaceDes"), "", "");
    }
    return;
  }
  engine::PieceBuilder* builder = Builder();
  const engine::PieceKind* selected = builder ? builder->selected() : nullptr;
  // Reported before the mode is tested, so a tap counts even if nothing gets placed, while taps
  // refused by the limit have already returned. Without a selected kind the name part is empty.
  TrackDesign("Home:Click:PlacePrefab:" + (selected ? selected->object_name : std::string()));
  if (!builder || builder->mode() != PlacementMode::Place) return;
  // The category is read before placing: placing the last piece of a stock ends Place mode.
  const std::string category = piece->category;
  builder->place_preview();
  // Only these three categories are announced to the quest system, with the category as the second
  // name of the event.
  if (category == "Tree" || category == "Stone" || category == "Coral") {
    engine::quest_system(world()).bus().send(this, nullptr, kPlace, engine::Name(category));
  }
}

void UIHomeScene::OnPieceInstantiated(engine::Piece& piece, engine::Node*) {
  engine::PieceBuilder* builder = Builder();
  // Only a piece in the Placed state, arriving while the builder is in Place mode, uses up stock.
  // Previews and pieces that appear in another mode cost nothing.
  if (piece.state() != PieceState::Placed || !builder || builder->mode() != PlacementMode::Place) return;
  const int stock = PieceStock(piece.id);
  // A stock of 5 becomes 4 and placing goes on. A stock of 1 becomes 0, which ends Place mode and
  // hides its buttons. A stock of 0 ends it as well, and the max below keeps the stored number
  // from going negative.
  if (stock - 1 <= 0) {
    builder->set_mode(PlacementMode::None);
    SetShown(BuildContent.get(), false);
  }
  const int left = std::max(stock - 1, 0);
  SetPieceStock(piece.id, left);
  // The slot may be gone, or a purchase may have cleared the handle. The stock is already stored
  // by then, so only the displayed number is skipped.
  if (ItemSlot* slot = currentSlot.get()) slot->RefreshQuantity(left);
}

void UIHomeScene::RotatePiece() {
  PlaySound("ClickButton");
  engine::PieceBuilder* builder = Builder();
  if (!builder) return;
  // The turn is taken from the selected kind's own rotation_axis, so without a selection nothing
  // rotates.
  if (const engine::PieceKind* kind = builder->selected()) builder->rotate_preview(kind->rotation_axis);
}

void UIHomeScene::StartDestroy() {
  if (engine::PieceBuilder* builder = Builder()) builder->set_mode(PlacementMode::Destroy);
  // The two button sets exclude each other: StartBuild shows the first and hides the second, and
  // this method does the reverse.
  SetShown(BuildContent.get(), false);
  SetShown(DestroyContent.get(), true);
}

void UIHomeScene::DestroyPiece() {
  engine::PieceBuilder* builder = Builder();
  // The mode test keeps a call outside Destroy mode from removing whatever piece is aimed at.
  if (builder && builder->mode() == PlacementMode::Destroy) builder->remove_aimed();
}

void UIHomeScene::EditPiece() {
  engine::PieceBuilder* builder = Builder();
  if (builder && builder->mode() == PlacementMode::Edit) builder->edit_aimed();
}

// Ends the current action but stays in the build menu: unlike ExitBuildState, it leaves the
// panels, the camera and the control buttons as they are. currentSlot and currentItem also keep
// their values.
void UIHomeScene::CancelAction() {
  PlaySound("ClickButton");
  if (engine::PieceBuilder* builder = Builder()) builder->set_mode(PlacementMode::None);
  SetShown(BuildContent.get(), false);
  SetShown(DestroyContent.get(), false);
}

}  // namespace Home
