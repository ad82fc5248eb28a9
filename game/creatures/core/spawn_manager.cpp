/*
 * Puts short-lived visuals, loot and family members into the scene, from the shared effect pool or
 * by instantiating a template path. Requests that need the pool, the camera or the player look
 * them up at the time of the call and give up, mostly with a one-time warning, when one is absent.
 * Toasts carry colours and the kill streak over between calls, so their result depends on earlier
 * ones. Family members get their place from the same downward ray search that serves other spawn
 * points, and are then set up according to the scene kind and the stored progress.
 */
#include "game/creatures/core/spawn_manager.hpp"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/type.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_sprite.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/effect_move.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/home/child.hpp"
#include "game/home/ui_home_scene.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_skin.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "game/ui/tween/x_tween_kinds.hpp"

namespace {

// A family member wears its own skin material and stored colours.
template <class Data>
void DressFamilyMember(engine::Node& member, const Data& data) {
  // The template parameter lets one body serve both the partner's and the children's data, as long
  // as LoadFamilyColor accepts the type. A member without the component is still spawned and only
  // a warning is logged.
  if (PlayerSkin* skin = member.get_component<PlayerSkin>()) {
    skin->LoadFamilyColor(data);
  } else {
    engine::log_warning_once("SpawnManager:family-no-skin",
                             fmt::format("SpawnManager: '{}' has no PlayerSkin; it keeps its template's colours",
                                         member.name()));
  }
}

constexpr double kStreakWindow = 10.0;  // seconds between kill toasts that still extend a streak
constexpr double kDamageNumberTime = 1.0;
constexpr float kFlightTime = 1.0f;

const engine::Name& PoolNameEffect() {
  static const engine::Name n("EffectPool");
  return n;
}

// Ground or water below a point, for loot and spawn points.
engine::LayerMask GroundAndWater() {
  static const engine::LayerMask mask = engine::layer_bit(engine::kLayerWalk) | engine::layer_bit(engine::kLayerWater);
  return mask;
}

// The toast template's tweens are the game screen's own components; the spawner reaches them by
// their registered names, so a toast template without one simply has nothing to switch.
void SetTween(engine::Node* node, std::string_view typeName, bool on) {
  // A null node, an unregistered type name and a node without that component each end the call
  // quietly, so callers need no checks of their own.
  if (!node) return;
  const engine::TypeInfo* type = engine::TypeRegistry::instance().find(typeName);
  if (!type) return;
  if (engine::Component* tween = node->get_component(*type)) tween->set_enabled(on);
}

void ShowText(engine::Node* toast, std::string_view part, std::string_view text, engine::Color color,
              engine::Color outline) {
  engine::Node* line = toast->find(part);
  if (!line) return;
  if (text.empty()) {
    line->set_active(false);
    return;
  }
  // The line has to be switched on again explicitly: SpawnUI turns off the parts of older toasts,
  // and a toast reused from the pool can come back with them still off.
  line->set_active(true);
  if (engine::UiText* label = line->get_component<engine::UiText>()) {
    label->set_text(std::string(text));
    label->set_color(color);
    label->set_outline_color(outline);
  }
}

}  // namespace

// The strings are the registered field names and are independent of the C++ identifiers, so a
// member can be renamed without touching its string. Working state such as killTime and killNumber
// is not registered in this function.
void SpawnManager::describe(engine::TypeBuilder<SpawnManager>& t) {
  t.field("UICanvas", &SpawnManager::UICanvas);
  t.field("PickUps", &SpawnManager::PickUps);
  t.field("PickBlood", &SpawnManager::PickBlood);
  t.field("BagPos", &SpawnManager::BagPos);
  t.field("CoinPos", &SpawnManager::CoinPos);
  t.field("ZevoPos", &SpawnManager::ZevoPos);
  t.field("PlayerTrans", &SpawnManager::PlayerTrans);
  t.field("PartnerDinos", &SpawnManager::PartnerDinos);
  t.field("YoungDinos", &SpawnManager::YoungDinos);
  t.field("MinPos", &SpawnManager::MinPos);
  t.field("MaxPos", &SpawnManager::MaxPos);
  DescribePopulation(t);
  t.field("_c", &SpawnManager::_c);
  t.field("_cStroke", &SpawnManager::_cStroke);
  t.field("_cDesc", &SpawnManager::_cDesc);
  t.field("_cDescStroke", &SpawnManager::_cDescStroke);
  t.field("colorOrange", &SpawnManager::colorOrange);
  t.field("colorGreen", &SpawnManager::colorGreen);
  t.field("colorBlue", &SpawnManager::colorBlue);
  t.field("colorYellow", &SpawnManager::colorYellow);
  t.field("colorRed", &SpawnManager::colorRed);
  t.field("colorPink", &SpawnManager::colorPink);
  t.field("colorPurple", &SpawnManager::colorPurple);
}

void SpawnManager::on_create() { Instance = this; }

void SpawnManager::on_destroy() {
  // Clears the shared handle only if it still points here. If another spawner has already
  // registered itself, the destruction of this one must not wipe that entry.
  if (Instance.get() == this) Instance.reset();
}

engine::Pool* SpawnManager::EffectPoolNow() {
  // The handle tests false once its pool is gone, which triggers a new search by name. The result
  // can still be null, so callers check it.
  if (!EffectPool) EffectPool = engine::Pool::find(world(), PoolNameEffect());
  return EffectPool.get();
}

engine::Camera* SpawnManager::MainCameraNow() {
  if (!mainCamera) mainCamera = engine::Camera::main();
  return mainCamera.get();
}

// ---------------------------------------------------------------- prompt toasts

void SpawnManager::SpawnUI(std::string_view pickUpName, std::string_view pickUpHeader,
                           std::string_view pickUpDescription, std::string_view pickUpSound, std::string_view icon) {
  engine::Node* holder = PickUps.get();

  // 1. Older toasts go blank when a new one comes.
  if (holder) {
    // Only the three named parts are switched off. The toast nodes stay active under the holder,
    // and this function does not return them to the pool.
    for (int i = 0; i < holder->child_count(); ++i) {
      engine::Node* toast = holder->child(i);
      for (std::string_view part : {"Icon", "Header", "Description"}) {
        if (engine::Node* n = toast->find(part)) n->set_active(false);
      }
    }
  }

  // 2. Colours by kind; some kinds bring their own header or sound.
  const engine::Color black = engine::Color::black();
  const engine::Color white = engine::Color::white();
  const engine::Color grey = engine::Color::gray();
  // Header and sound start as the caller's values and may be replaced by the kind below. Both are
  // views: the replacements are string literals, and the caller's text only has to outlive this
  // call.
  std::string_view header = pickUpHeader;
  std::string_view sound = pickUpSound;
  const std::string_view kind = pickUpName;
  if (kind == "HealthBig") {
    _c = colorRed;
    _cStroke = black;
  } else if (kind == "Kill") {
    const double now = world().time().time;
    // The window is measured from the previous kill, not from the first of the streak. Kills at
    // 100, 108 and 119 s give 1, 2 and then 1 again, since 11 s exceeds the window. The initial
    // killTime of -1000 makes the first kill of a scene count as 1.
    killNumber = now - static_cast<double>(killTime) <= kStreakWindow ? killNumber + 1 : 1;
    killTime = static_cast<float>(now);
    // The streak replaces whatever header the caller passed. The count keeps growing past 5, and
    // the default case shows the same header for the fifth kill and those after it.
    switch (killNumber) {
      case 1: header = "OneKill"; _c = white; _cStroke = grey; break;
      case 2: header = "DoubleKill"; _c = colorOrange; _cStroke = colorRed; break;
      case 3: header = "TripleKill"; _c = colorRed; _cStroke = colorPink; break;
      case 4: header = "MultiKill"; _c = colorPink; _cStroke = colorPurple; break;
      default: header = "UltraKill"; _c = colorPurple; _cStroke = black; break;
    }
    _cDesc = white;
  } else if (kind == "QuestComplete" || kind == "Weapon") {
    _c = colorBlue;
    _cStroke = white;
  } else if (kind == "Purchase") {
    _c = colorOrange;
    _cStroke = colorYellow;
  } else if (kind == "Gold" || kind == "PickUp") {
    _c = colorYellow;
    _cStroke = white;
  } else if (kind == "Headshot") {
    _c = black;
    _cStroke = colorRed;
    _cDesc = white;
    _cDescStroke = black;
    sound = "Interface/PickUpHeadshot";
  } else if (kind == "LevelUp") {
    _c = engine::Color::red();
    _cStroke = colorRed;
  } else if (kind == "NoMana" || kind == "NoAds") {
    _c = grey;
    _cStroke = white;
  } else if (kind == "Close") {
    header = "Close Zevo";
    _c = white;
    _cStroke = grey;
    _cDesc = white;
  } else {
    // Kinds not listed above land here. This branch sets all four colours, so nothing from the
    // previous toast shows through.
    _c = black;
    _cStroke = colorGreen;
    _cDesc = white;
    _cDescStroke = black;
  }

  // 3. The sound plays even when no toast can be shown.
  if (!sound.empty()) {
    if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(sound);
  }

  // 4.
  if (!holder || !holder->active_in_hierarchy()) return;

  // 5.
  engine::Pool* pool = EffectPoolNow();
  // By this point the colours and the kill streak have already been updated and the sound
  // requested, so a missing pool costs only the visible toast.
  if (!pool) {
    engine::log_warning_once("SpawnManager:no-pool", "SpawnManager: no pool \"EffectPool\"; toasts are not shown");
    return;
  }
  static const engine::Name kPickUp("PickUp");
  engine::Node* toast =
      pool->spawn(kPickUp, holder->transform().position(), holder->transform().rotation(), holder);
  if (!toast) return;
  engine::Transform& t = toast->transform();
  // A pooled toast may still hold the place and scale of its last use, so both are set afresh.
  // These are the values for a toast without an icon; the icon branch below overrides them.
  t.set_local_position({0.0f, 64.0f, 0.0f});
  t.set_local_scale(engine::Vec3::one());
  SetTween(toast, "XTweenPosition", true);

  // 6. The icon names the sprite to show.
  engine::Node* iconNode = toast->find("Icon");
  std::shared_ptr<const engine::UiSprite> sprite;
  if (!icon.empty()) sprite = engine::assets().load<engine::UiSprite>(icon);
  // An icon name that loads no sprite is treated like an empty name: the icon is hidden and the
  // plain layout stays.
  if (iconNode && sprite) {
    iconNode->set_active(true);
    if (engine::UiImage* image = iconNode->get_component<engine::UiImage>()) {
      image->set_sprite(sprite);
      image->set_native_size();
    }
    // With an icon the toast sits twice as high, at 128 instead of 64, and starts at a thousandth
    // of its size. The position tween enabled above is switched off again and the scale tween
    // takes its place.
    t.set_local_position({0.0f, 128.0f, 0.0f});
    t.set_local_scale(engine::Vec3::one() * 0.001f);
    SetTween(toast, "XTweenPosition", false);
    SetTween(toast, "XTweenScale", true);
    SetTween(iconNode, "XTweenRotation", true);
  } else if (iconNode) {
    iconNode->set_active(false);
  }

  // 7, 8.
  ShowText(toast, "Header", header, _c, _cStroke);
  ShowText(toast, "Description", pickUpDescription, _cDesc, _cDescStroke);
}

// ---------------------------------------------------------------- effects by path

engine::Node* SpawnManager::SpawnEffect(engine::Vec3 pos, std::string_view path) {
  return engine::instantiate(path, pos, engine::Quat::identity(), nullptr);
}

// ---------------------------------------------------------------- icon flights

void SpawnManager::SpawnPickEffect(std::string_view pickName, engine::Vec3 pickPos) {
  // Tested before the name, so without the game screen even an unknown pickup name passes without
  // a warning.
  UIMainScene* screen = UIMainScene::Instance.get();
  if (!screen) return;

  std::string_view templateName;
  // Stays null when the matching scene handle is empty. The flight still runs then, and ends at a
  // default Vec3 instead of at a heads-up element.
  engine::Node* target = nullptr;
  if (pickName == "Zevo") {
    templateName = "Pickeffect2";
    target = ZevoPos.get();
  } else if (pickName == "Coin") {
    templateName = "Pickeffect";
    target = CoinPos.get();
  } else if (pickName == "Item") {
    templateName = "Pickeffect";
    target = BagPos.get();
  } else {
    engine::log_warning("SpawnManager: no icon flight for \"{}\"", pickName);
    return;
  }

  engine::Camera* camera = MainCameraNow();
  engine::UiCanvas* canvas = UICanvas.get();
  engine::Pool* pool = EffectPoolNow();
  if (!camera || !canvas || !pool) {
    engine::log_warning_once("SpawnManager:no-flight",
                             "SpawnManager: icon flights need the main camera, the heads-up canvas and \"EffectPool\"");
    return;
  }
  // The canvas centre is the origin of the flight, in canvas units.
  const engine::Vec3 screenPoint = camera->world_to_screen_point(pickPos);
  const engine::Vec2 pixels = canvas->pixel_size();
  // A scale factor of zero or less is replaced by 1, because the next line divides by it.
  const float scale = canvas->scale_factor() > 0.0f ? canvas->scale_factor() : 1.0f;
  // Moves the origin from the screen corner to the centre and converts pixels to canvas units. On
  // a 1920 x 1080 canvas with scale 2, the screen point (1440, 270) becomes ((1440 - 960) / 2,
  // (270 - 540) / 2) = (240, -135).
  PickVec = {(screenPoint.x - pixels.x * 0.5f) / scale, (screenPoint.y - pixels.y * 0.5f) / scale, 0.0f};

  // TODO(U5): parent the flight to UIMainScene::CanvasMain once the game screen has it; the
  // heads-up canvas stands in until then.
  engine::Node* parent = &canvas->node();
  engine::Node* effect = pool->spawn(templateName, parent->transform().position(), parent->transform().rotation(), parent);
  if (!effect) return;
  effect->transform().set_local_scale(engine::Vec3::one());
  // The target's local position is relative to its own parent, and is passed on without
  // conversion.
  const engine::Vec3 end = target ? target->transform().local_position() : engine::Vec3();
  if (EffectMove* move = effect->get_component<EffectMove>()) {
    move->StartMove(PickVec, end, kFlightTime, std::string(pickName));
  } else {
    engine::log_warning_once("SpawnManager:no-effect-move",
                             fmt::format("SpawnManager: \"{}\" has no EffectMove", templateName));
  }
}

// ---------------------------------------------------------------- damage numbers

void SpawnManager::SpawnBloodDecreased(engine::Vec3 followPos, float offset, float value) {
  engine::Pool* pool = EffectPoolNow();
  engine::Camera* camera = MainCameraNow();
  if (!pool || !camera) {
    engine::log_warning_once("SpawnManager:no-number",
                             "SpawnManager: damage numbers need the main camera and \"EffectPool\"");
    return;
  }
  static const engine::Name kBloodDecreased("BloodDecreased");
  // The lift is applied in world space before the projection, so its size on screen shrinks with
  // distance. A followPos.y of 10 with an offset of 2 gives 12.5.
  const engine::Vec3 above{followPos.x, followPos.y + offset + 0.5f, followPos.z};
  const engine::Vec3 screenPoint = camera->world_to_screen_point(above);
  engine::Node* parent = PickBlood.get();
  // The screen point serves directly as the spawn position, without the conversion to canvas units
  // that the icon flight makes.
  engine::Node* number = pool->spawn(kBloodDecreased, screenPoint, engine::Quat::identity(), parent);
  if (!number) return;
  number->transform().set_local_scale(engine::Vec3::one());
  // Its drift up replays at every spawn: the pool's activation restarts a tween still running, and
  // this restarts one that finished (and disabled itself) before the number went back to the pool.
  if (auto* rise = number->get_component<GameUI::XTweenPosition>()) rise->set_enabled(true);
  if (engine::Node* textNode = number->find("Text")) {
    if (engine::UiText* text = textNode->get_component<engine::UiText>()) {
      // The fraction is cut off, not rounded, so 12.9 shows as "-12". The integer cast keeps
      // decimals out of the text.
      text->set_text(fmt::format("-{}", static_cast<long long>(std::trunc(value))));
    }
  }
  // Schedules the return to the pool at once, with the delay as argument, so no other code has to
  // track the number.
  pool->despawn(number, kDamageNumberTime);
}

// ---------------------------------------------------------------- loot

void SpawnManager::SpawnInventoryItems(float health) {
  Player* player = Player::Instance.get();
  engine::Node* playerNode = player ? &player->node() : nullptr;
  if (!playerNode) {
    engine::log_warning_once("SpawnManager:no-player", "SpawnManager: no player; kill loot is not dropped");
    return;
  }
  // Shifts the draw towards better loot for stronger animals. With the upper end excluded, as the
  // six-entry table below requires, r runs from 0 to 6 up to 100 health and from 3 to 9 above it.
  // A coin (r <= 3) thus has 4 chances in 7 for a weak animal and 1 in 7 for a strong one.
  const int low = health <= 100.0f ? 0 : 3;
  const int r = world().random().range(low, low + 7);

  const engine::Transform& pt = playerNode->transform();
  engine::Vec3 pos = pt.position() + pt.forward() * player->SpawnForwardLength;
  const Creature* creature = player->PlayerCreature.get();
  // In water the loot stays at the player's height. Otherwise, or when no player creature is
  // known, it is set on the surface below.
  if (!creature || !creature->IsInWater) {
    engine::RayHit hit;
    // Starting 10 above the point lets the ray find ground that rises ahead of the player. Its
    // length of 50 reaches 40 below the point; on a miss the loot keeps its original position.
    const engine::Vec3 from = pos + engine::Vec3{0.0f, 10.0f, 0.0f};
    if (engine::PhysicsWorld::of(world()).raycast(from, engine::Vec3{0.0f, -1.0f, 0.0f}, hit, 50.0f,
                                                  engine::QueryFilter(GroundAndWater()))) {
      pos = hit.point + engine::Vec3{0.0f, 2.0f, 0.0f};
    }
  }

  if (r <= 3) {
    engine::Pool* pool = EffectPoolNow();
    static const engine::Name kCoin("Coin");
    if (pool) {
      pool->spawn(kCoin, pos, engine::Quat::identity());
    } else {
      engine::log_warning_once("SpawnManager:no-coin-pool", "SpawnManager: no pool \"EffectPool\"; no coin is dropped");
    }
    return;
  }
  // Indexed by r - 4, so r from 4 to 9 covers exactly these six entries. The order matters: weak
  // animals reach only the first three, and the repeated first entry doubles its chance. A change
  // in the number of entries needs a matching change in the draw above.
  static constexpr std::string_view kLoot[] = {
      "ItemDrop/InventoryBlood",           "ItemDrop/InventoryBlood",           "ItemDrop/InventoryMana",
      "ItemDrop/InventoryRevival",         "ItemDrop/InventoryLevelExperience", "ItemDrop/InventorySkillExperience"};
  engine::instantiate(kLoot[r - 4], pos, engine::Quat::identity(), nullptr);
}

// ---------------------------------------------------------------- spawn points

engine::Vec3 SpawnManager::GetSpawnPos(engine::Vec3 center, float range) {
  engine::Random& random = world().random();
  engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world());
  engine::Vec3 point;
  bool found = false;
  // Each try picks a point in a square, not a circle: with a range of 50 a corner lies about 71
  // from the centre. The ray starts 400 above the centre and is 600 long, so it finds surfaces
  // down to 200 below it. If all five tries miss, the last point is returned with its y still at
  // the ray's start.
  for (int attempt = 0; attempt < 5 && !found; ++attempt) {
    const float ox = random.range(-range, range);
    const float oz = random.range(-range, range);
    point = {center.x + ox, center.y + 400.0f, center.z + oz};
    engine::RayHit hit;
    if (physics.raycast(point, engine::Vec3{0.0f, -1.0f, 0.0f}, hit, 600.0f, engine::QueryFilter(GroundAndWater()))) {
      point = hit.point + engine::Vec3{0.0f, 2.0f, 0.0f};
      found = true;
    }
  }
  // Applied after the search, so the limits hold for hits and misses alike. With the default
  // limits an x of 60 becomes 100 and one of 2000 becomes 1945; y is left as found.
  point.x = engine::clamp(point.x, MinPos, MaxPos);
  point.z = engine::clamp(point.z, MinPos, MaxPos);
  return point;
}

// ---------------------------------------------------------------- family

engine::Node* SpawnManager::PlayerObject() const {
  // The registered player object wins over the scene's PlayerTrans. The result is null when both
  // are empty, and callers check for that.
  if (engine::Node* n = Player::player.get()) return n;
  return PlayerTrans.get();
}

bool SpawnManager::InGameScene() const {
  // A missing manager counts as not being in a game scene.
  const Manager* m = mainManager.get();
  return m && m->environmentState == Manager::EnvironmentState::GameScene;
}

void SpawnManager::SpawnFamily() {
  // mainManager has to be set before this runs; without it the scene kind is unknown and no family
  // appears.
  const Manager* manager = mainManager.get();
  if (!manager) return;
  const Manager::EnvironmentState scene = manager->environmentState;
  const bool game = scene == Manager::EnvironmentState::GameScene;
  const bool home = scene == Manager::EnvironmentState::HomeScene;
  // Required for the whole family: without it the children are skipped too, although SpawnChild
  // has a fallback of its own.
  engine::Node* centre = PlayerTrans.get();
  if (!centre) {
    engine::log_warning_once("SpawnManager:no-player-trans", "SpawnManager: no PlayerTrans; the family is not spawned");
    return;
  }
  engine::Node* playerObject = PlayerObject();

  // Partner: in a game scene wild until recruited (and then only while it follows), at home only
  // once found.
  const bool found = PlayerPrefsKey::FoundPartner();
  if ((game && (!found || PlayerPrefsKey::PartnerFollow())) || (home && found)) {
    // A partner already found appears close to the player, within 50 on each axis, while a wild
    // one may be up to 500 away and has to be searched for.
    const engine::Vec3 at = GetSpawnPos(centre->transform().position(), found ? 50.0f : 500.0f);
    if (engine::Node* partner = engine::instantiate("Family/Partner", at, engine::Quat::identity(), nullptr)) {
      Creature* c = partner->get_component<Creature>();
      if (c) c->IsAutoHide = false;
      if (const Home::FamilyData* data = PartnerDinos.get()) DressFamilyMember(*partner, *data);
      if (found) {
        if (c) c->IsFollower = true;
        // At home the creature is handed to the home screen, as null if the template has no
        // Creature. In a game scene it befriends the player instead.
        if (home) {
          if (Home::UIHomeScene* screen = Home::UIHomeScene::Instance.get()) screen->PartnerCreature = c;
        } else if (c && playerObject) {
          c->AddFriend(playerObject);
        }
      } else {
        // This branch runs only in a game scene, because the condition above admits a partner not
        // yet found only there. It switches on the template's marker and its "Collider" child,
        // which a recruited partner leaves as the template has them.
        if (c) c->IsFollower = false;
        if (game) {
          if (engine::Node* marker = partner->find("HUD Element Pivot")) marker->set_active(true);
        }
        if (engine::Node* trigger = partner->find("Collider")) trigger->set_active(true);
      }
    }
  }

  // Children: bought and hatched; in a game scene only those that follow.
  Player* player = Player::Instance.get();
  for (const engine::AssetRef<Home::ChildData>& ref : YoungDinos) {
    const Home::ChildData* data = ref.get();
    // The null test comes first because the other tests read data. The follow test applies to game
    // scenes alone, so in the other scene kinds a bought and hatched child appears whether or not
    // it follows.
    if (!data || !data->IsBought() || data->IsEgg() || (game && !data->IsFollow())) continue;
    engine::Transform* t = SpawnChild(*data);
    if (!t) continue;
    if (Child* child = t->node().get_component<Child>()) {
      // Data is assigned before Init so that Init runs with the child's record in place.
      child->Data = ref;
      child->Init();
      if (player) {
        // Only children with a Child component are listed. One without it stays in the scene as
        // SpawnChild made it.
        player->ChildList.emplace_back(child);
      } else {
        engine::log_warning_once("SpawnManager:child-no-player",
                                 "SpawnManager: no Player; spawned children do not grow with its experience");
      }
    } else {
      engine::log_warning("SpawnManager: \"Family/Child\" has no Child component");
    }
  }
}

engine::Transform* SpawnManager::SpawnChild(const Home::ChildData& data) {
  // PlayerTrans comes first here, the reverse of PlayerObject's own order. If neither exists, the
  // search runs around a default Vec3 and the clamp still brings x and z into the map.
  engine::Node* centre = PlayerTrans.get() ? PlayerTrans.get() : PlayerObject();
  const engine::Vec3 around = centre ? centre->transform().position() : engine::Vec3{};
  return SpawnChild(data, GetSpawnPos(around, 20.0f));
}

engine::Transform* SpawnManager::SpawnChild(const Home::ChildData& data, engine::Vec3 pos) {
  // pos is used exactly as given: this overload neither looks for ground nor clamps, which the
  // other one does through GetSpawnPos.
  engine::Node* n = engine::instantiate("Family/Child", pos, engine::Quat::identity(), nullptr);
  if (!n) return nullptr;
  if (Creature* c = n->get_component<Creature>()) {
    // The friendship is made in game scenes only, whereas the follower and auto-hide flags below
    // are set in every scene kind.
    if (InGameScene()) {
      if (engine::Node* playerObject = PlayerObject()) c->AddFriend(playerObject);
    }
    c->IsFollower = true;
    c->IsAutoHide = false;
  }
  // A template without this label or its text component still gives a usable child, just without a
  // name shown.
  if (engine::Node* label = n->find("Canvas/NameText")) {
    if (engine::UiText* text = label->get_component<engine::UiText>()) text->set_text(data.ChildName());
  }
  DressFamilyMember(*n, data);
  return &n->transform();
}

// ---------------------------------------------------------------- population

// Population director: spawn_population.cpp.
