#include "game/game_types.hpp"

#include "engine/scene/type.hpp"
#include "game/creatures/core/blood_bar_follow.hpp"
#include "game/creatures/core/blood_progress_control.hpp"
#include "game/creatures/core/camera_utils.hpp"
#include "game/creatures/core/combat_state_manager.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/elongata.hpp"
#include "game/creatures/core/get_follow_blood.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/creatures/core/steps_manager.hpp"
#include "game/creatures/core/vosk_water.hpp"
#include "game/creatures/core/zevo_spawn_manager.hpp"
#include "game/creatures/armoured_quadrupeds/anky.hpp"
#include "game/creatures/armoured_quadrupeds/kent.hpp"
#include "game/creatures/core/zevo_idle.hpp"
#include "game/creatures/armoured_quadrupeds/proto.hpp"
#include "game/creatures/armoured_quadrupeds/steg.hpp"
#include "game/creatures/armoured_quadrupeds/styra.hpp"
#include "game/creatures/armoured_quadrupeds/tric.hpp"
#include "game/creatures/armoured_quadrupeds/dime.hpp"
#include "game/creatures/armoured_quadrupeds/sarco.hpp"
#include "game/creatures/flyers_swimmers/dimo.hpp"
#include "game/creatures/flyers_swimmers/ptera.hpp"
#include "game/creatures/flyers_swimmers/quet.hpp"
#include "game/creatures/large_bipeds/bary.hpp"
#include "game/creatures/large_bipeds/carn.hpp"
#include "game/creatures/large_bipeds/pachy.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/rex.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"
#include "game/creatures/large_bipeds/spino_move_no_swim.hpp"
#include "game/creatures/large_bipeds/spino.hpp"
#include "game/creatures/large_bipeds/allo.hpp"
#include "game/creatures/large_bipeds/indom.hpp"
#include "game/creatures/large_bipeds/cera.hpp"
#include "game/creatures/large_bipeds/gigano.hpp"
#include "game/creatures/large_bipeds/spino_no_swim.hpp"
#include "game/creatures/rearing_quadrupeds/arge.hpp"
#include "game/creatures/rearing_quadrupeds/brach.hpp"
#include "game/creatures/rearing_quadrupeds/igua.hpp"
#include "game/creatures/rearing_quadrupeds/olorotitan.hpp"
#include "game/creatures/rearing_quadrupeds/oura.hpp"
#include "game/creatures/rearing_quadrupeds/para.hpp"
#include "game/creatures/small_bipeds/comp.hpp"
#include "game/creatures/small_bipeds/dilo.hpp"
#include "game/creatures/small_bipeds/dryo.hpp"
#include "game/creatures/small_bipeds/galli.hpp"
#include "game/creatures/small_bipeds/ovi.hpp"
#include "game/creatures/small_bipeds/rap.hpp"
#include "game/creatures/small_bipeds/troo.hpp"
#include "game/creatures/flyers_swimmers/anom.hpp"
#include "game/creatures/flyers_swimmers/arche.hpp"
#include "game/creatures/flyers_swimmers/came.hpp"
#include "game/creatures/flyers_swimmers/heli.hpp"
#include "game/creatures/flyers_swimmers/ichthy.hpp"
#include "game/creatures/flyers_swimmers/mosa.hpp"
#include "game/creatures/flyers_swimmers/plesio.hpp"
#include "game/devtools/devtools.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/auto_destroy.hpp"
#include "game/foundation/auto_destroy_particle.hpp"
#include "game/foundation/cloud_behav.hpp"
#include "game/foundation/cloud_self.hpp"
#include "game/foundation/data_assets.hpp"
#include "game/foundation/kill_tracker.hpp"
#include "game/foundation/quality_set.hpp"
#include "game/foundation/effect_auto_trigger.hpp"
#include "game/foundation/effect_move.hpp"
#include "game/foundation/fade_in_pixel_lights.hpp"
#include "game/foundation/hide_image.hpp"
#include "game/foundation/hide_show_buttons.hpp"
#include "game/foundation/sprite_adapter.hpp"
#include "game/home/child.hpp"
#include "game/home/follower.hpp"
#include "game/home/build_menu.hpp"
#include "game/home/camera_value.hpp"
#include "game/home/ui_home_scene.hpp"
#include "game/rpg/buff_manager.hpp"
#include "game/rpg/equipment.hpp"
#include "game/rpg/inventory.hpp"
#include "game/rpg/item.hpp"
#include "game/rpg/level_based.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_equipment.hpp"
#include "game/rpg/player_inventory.hpp"
#include "game/rpg/quest_inventory.hpp"
#include "game/rpg/quest_item_ui.hpp"
#include "game/rpg/combat.hpp"
#include "game/rpg/rotate_player.hpp"
#include "game/rpg/rotate_ui_player.hpp"
#include "game/rpg/rotate_zevo.hpp"
#include "game/rpg/save_quest.hpp"
#include "game/rpg/scriptable_skill.hpp"
#include "game/rpg/pickups.hpp"
#include "game/rpg/skill_effects.hpp"
#include "game/rpg/skills.hpp"
#include "game/rpg/init_player.hpp"
#include "game/rpg/player_skin.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/services/leaderboard_manager.hpp"
#include "game/services/mobile_ads_manager.hpp"
#include "game/services/mobile_notifi_manager.hpp"
#include "game/services/vantrel_ad_manager.hpp"
#include "game/services/vantrel_ad_ui.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "game/ui/ui_manager.hpp"
#include "game/ui/ui_rate.hpp"
#include "game/ui/lobby/color_pick.hpp"
#include "game/ui/lobby/ui_skin.hpp"
#include "game/ui/ui_position_banner.hpp"
#include "game/ui/ui_quest_list.hpp"
#include "game/ui/ui_scene_base.hpp"
#include "game/ui/ui_loading.hpp"
#include "game/ui/ui_start.hpp"
#include "game/ui/tween/x_gradient.hpp"
#include "game/ui/tween/x_tween_kinds.hpp"
#include "game/ui/ui_layout_adapters.hpp"
#include "game/ui/ui_map_select.hpp"
#include "game/ui/ui_prepar_scene.hpp"

namespace {

template <class... T>
void add() {
  (static_cast<void>(engine::type_of<T>()), ...);
}

}  // namespace

void register_game_types() {
  static bool done = false;
  if (done) return;
  done = true;
  // Foundation: data assets and the small effect and interface helpers.
  add<ZevoInfo, MapData, ZevoSceneData, SkinData, SkinDataBase, BodyColorData>();
  add<AutoDestroy, AutoDestroyParticle, cloud_behav, cloud_self, EffectAutoTrigger, EffectMove, FadeInPixelLights,
      HideImage, HideShowButtons, SpriteAdapter, SpriteAdapter::SpriteInfo>();
  // Foundation: interface sounds, music and music zones.
  add<AudioManager, AudioArea, SoundBehavior>();
  // Creature core: the animal base, the scene settings, the population and combat directors, health bars.
  add<Creature, Creature::_PathEditor, Creature::_TargetEditor, Manager, DinosState, SpawnManager, SpawnedZevo,
      ZevoSpawnManager, CombatStateManager, GetFollowBlood, BloodProgressControl, BloodBarFollow>();
  // Large bipeds: the species frame, the player-control harness and each species' AI and player class.
  add<SpeciesFrame, PlayerHarness, Bary, BaryMove, Carn, CarnMove, Pachy, PachyMove, Rex, RexMove, Spino_NoSwim,
      SpinoMove_NoSwim>();
  // Swimming and long-tailed theropods.
  add<Spino, SpinoMove, Allo, AlloMove, Indom, IndomMove, Cera, CeratMove, Gigano, GiganoMove>();
  // Small bipeds: the jumping and the sitting bipeds, each species' AI and player class.
  add<Troo, TrooMove, Comp, CompMove, Dilo, DiloMove, Ovi, OviMove, Rap, RapMove, Galli, GalliMove, Dryo, DryoMove>();
  // Horned quadrupeds.
  add<Styra, StyraMove, Tric, TricMove, Proto, ProtoMove>();
  // Tail-swinging quadrupeds.
  add<Kent, KentMove, Anky, AnkyMove, Steg, StegMove>();
  // Sprawling quadrupeds: the sprawler and the amphibious one.
  add<Dime, DimeMove, Sarco, SarcoMove>();
  // Rearing quadrupeds: the long-necked and the ornithopod rearers.
  add<Arge, ArgeMove, Brach, BrachMove, Igua, IguaMove, Para, ParaMove, Oura, OuraMove, Olorotitan,
      OlorotitanMove>();
  // Flyers.
  add<FlyerAi, FlyerPlayer, Quet, QuetMove, Ptera, PteraMove, Dimo, DimoMove>();
  // Player character.
  add<Player, BuffManager, Equipment, PlayerEquipment, RotatePlayer, RotateUIPlayer, RotateZevo>();
  // Items and the bag.
  RegisterItemTypes();
  add<Item, ItemSlot, LevelBasedInt, LevelBasedFloat, Inventory, PlayerInventory>();
  // Equipment slots and the world pickups and props.
  add<EquipmentInfo, ItemDrop, ItemCoins, ItemBox, Props>();
  // Skills: the definitions, the records and the bar, and what casts spawn.
  RegisterSkillTypes();
  add<Skill, Buff, SkillbarEntry, Skills, PlayerSkills, Skillbar, SkillDamage, ParticleCollisionInstance, EnergyExplo,
      Frozen, BuffSkillEffect, Teleport, Shield>();
  // Quests: the keeper of the active quests, their rows, rewards and actions.
  add<SaveQuest, QuestItemUI, QuestTranslation, QuestInventory>();
  // Interface, home base, services.
  add<GameUI::UISceneBase, GameUI::UIManager, UIMainScene, UIPositionBanner, UIQuestList, Home::UIHomeScene, Child,
      AnalyticsManager>();
  // Home base: the family and building-category data, the partner's recruiting trigger.
  add<Home::FamilyData, Home::ChildData, Home::GroupData, Home::Follower>();
  // Combat events and the kill statistics.
  add<Combat, DamageArea, KillTracker>();
  // Graphics quality and the water surface it tunes.
  add<QualitySet, VoskWater>();
  // Footprints and dust.
  add<StepsManager, StepTrigger>();
  // The stationary hazard and the display animal's idle sounds.
  add<Elongata, ZevoIdle>();
  // Camera helpers: the pinch zoom, the home base's views, the turntable.
  add<CameraFov, CameraStateManager, AutoRotate, ScreenCopy>();
  // The player's set-up per scene, its skin and body colours.
  add<InitPlayer, PlayerSkin, PlayerSpiece>();
  // Ads, sign-in and leaderboards.
  add<MobileAdsSettings, MobileAdsManager, GPGSManager, LeaderboardManager>();
  // Fin swimmers and the sea turtle.
  add<Mosa, MosaMove, Mega, MegaMove, Plesio, PlesioMove, Ichthy, IchthyMove, Oncho, Heli, HeliMove, Leed, LeedMove,
      Xena, Dunk, DunkMove, Anom, Arche, ArcheMove>();
  // Shelled swimmers.
  add<Came, CameMove, Ammo>();
  // House ads: the client, its records and settings, the views and the safe-area placement.
  add<AdData, VantrelAdSettings, VantrelAdManager, VantrelAdView, VantrelFullscreenAdsUI, VantrelBannerAdsUI,
      VantrelAdUIManager, UIPositionNative>();
  // The panel registry's entries and panel component, the rating and coin-video panels.
  add<GameUI::UIPanelEntry, GameUI::UIPanelBase, GameUI::UIRate, GameUI::UIVideo, GameUI::StoreSettings>();
  // Reminder notifications.
  add<MobileNotifiManager>();
  // The splash, start and name-entry screens, the loading screens, the persistent mask and the fade overlay.
  add<UISplash, UIStart, UILogin, UILoading, LoadingMask, UILoadAnimator>();
  // The interface's tweens and the gradient their colour and alpha drive.
  add<GameUI::XTweener, GameUI::XTweenAlpha, GameUI::XTweenBlink, GameUI::XTweenColor, GameUI::XTweenFOV,
      GameUI::XTweenHeight, GameUI::XTweenPosition, GameUI::XTweenRotation, GameUI::XTweenScale, GameUI::XTweenSize,
      GameUI::XTweenTransform, GameUI::XTweenTransformCamera, GameUI::XTweenWidth, GameUI::XGradient>();
  // Developer test tools.
  register_devtools_types();
  // The home base's build menu and camera presets.
  add<Home::UISlot, Home::CategorySlot, Home::CategoryPanel, Home::ItemSlot, Home::ItemPanel, Home::OrbitValue,
      Home::CameraValue>();
  // The lobby's screen, its map list and the screen layout adapters.
  add<UIPreparScene, UIMapSelect, ItemMap, UIPosition, BGAdjust, TouchStickPosition, AdaptContentSize,
      InitShaderQuality, UIPlaySound>();
  // The lobby's skin panel, its rows, the unlock popup and the colour picker.
  add<GameUI::UISkin, GameUI::ItemSkin, GameUI::UISkinUnclok, GameUI::ColorPick, GameUI::ColorPickClick>();
}
