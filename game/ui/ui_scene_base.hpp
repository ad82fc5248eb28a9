#pragma once
// The base of the three scene screens (lobby, game scene, home base): the reference to the scene
// screen that is active now, the coin balance every screen shows, the rewarded video that pays coins,
// the toast shown when no video is ready, the way panels are shown and hidden (sound, analytics,
// the scene's reaction), and the rating prompt: the platform's in-app review, with the game's own
// rating panel as fallback.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/platform/review.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/routine.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/ui/rewarded_video.hpp"

namespace GameUI {

class UISceneBase : public engine::Component {
  ZEVO_COMPONENT(UISceneBase, engine::Component)
  static void describe(engine::TypeBuilder<UISceneBase>& t);

  // The scene screen of the current scene; empty while none exists (splash, start, loading scenes).
  static inline engine::Handle<UISceneBase> Active;

  // The coins of one video scale by this outside a game scene.
  static constexpr float kRewardMultiplier = 1.2f;

  // Shows the coin balance; follows every change while the screen is enabled.
  engine::Handle<engine::UiText> GoldText;
  // The key of the panel being hidden, from HidePanel to DelayHide.
  std::string HidePanelName;

  void on_create() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

  // Design event, show sound, registry open, then the scene's reaction. Without the scene's panel
  // registry (or the audio manager, where this screen needs it for the sound) it logs one error and
  // does nothing.
  void ShowPanel(const std::string& key);
  // Hide sound, then the scene's reaction at once; needs what ShowPanel needs.
  virtual void HidePanel(const std::string& key);
  // The coin video: the "NoAds" toast when none is ready, else the ad event and the show; the coins
  // are paid when the video closes, watched to the end or not.
  void WatchAds();
  // Writes the coin balance into GoldText (nothing without one).
  virtual void SetCoin();
  // The rating prompt: the game's own panel once the player has rated, else the platform's review
  // (its failures fall back to the own panel).
  void ShowRate();

  // The scene's words: the prefix of its show-panel design events and its video placements.
  virtual std::string_view ShowPanelTrackId() const = 0;
  virtual std::string_view RewardedAdsPlacement() const = 0;
  virtual std::string_view HidePanelAdsPlacement() const = 0;

  // The coin video waiting for its close (for inspection).
  const RewardedVideo& CoinVideo() const { return coinVideo_; }

 protected:
  // The heads-up refresh both playing screens share: "Level" writes the level text, "Health",
  // "LevelExp" and "Mana" fill their bar to current / maximum (empty for a maximum of 0, an animal
  // not set up yet, instead of NaN); other names do nothing.
  static void UpdateStatus(std::string_view dataName, float currentValue, float maxValue, engine::UiText* level,
                           engine::UiImage* health, engine::UiImage* levelExp, engine::UiImage* mana);
  // The scene's reaction to a hide; runs inside HidePanel.
  virtual void DelayHide();
  // Runs when the coin video closes: pays the coins, then OnRewardGranted.
  virtual void RewardAdsCall();
  // The coins one video pays here: base x 1.2, truncated.
  virtual int ApplyRewardMultiplier(int baseCoins);
  virtual void OnRewardGranted();
  virtual void ShowNoAdsPrompt();
  virtual void OnAfterPanelShown(const std::string& key);
  virtual void PlayShowSound();
  // Whether the panel sounds need the scene's audio manager.
  virtual bool RequiresAudioManager() const { return true; }

  // The platform's review flow (none in the home base and before the subclass's start step).
  engine::ReviewService* _reviewClient = nullptr;
  std::optional<engine::ReviewInfo> _playReviewInfo;

 private:
  engine::Routine ReviewAllInOneFlow();
  engine::Routine ReviewRequestFlow();
  engine::Routine ReviewLaunchFlow();
  // Logs one error naming what is missing.
  bool HasRegistryAndSounds(std::string_view operation) const;

  engine::Connection coin_changed_;
  RewardedVideo coinVideo_;
};

}  // namespace GameUI
