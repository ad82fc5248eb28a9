#pragma once
// The game's one connection to the ads network. Once per app run it starts the network; from then on
// it keeps one rewarded video loaded, shows it when a screen asks and raises RewardAdClosed on the
// main thread once the video has closed. The rewards themselves are granted by the listeners.
//
// The network calls back on its own thread; every callback is re-posted to the main thread before it
// touches this manager, so its state is only ever read and written there. The other ad formats keep
// their entry points for the screens that call them and never reach the network.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/platform/ads.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/type.hpp"

// Where a banner sits; other values are accepted and mean neither.
enum class BannerAnchor { UpperCenter = 1, LowerCenter = 7 };

// The build's ad settings: the unit ids of each format and the test devices. Kept in content so a
// build changes them without touching code.
struct MobileAdsSettings {
  ZEVO_RECORD(MobileAdsSettings)
  static void describe(engine::TypeBuilder<MobileAdsSettings>& t);

  std::string RewardAdId;
  std::string BannerId;
  std::string InterstitalId;
  std::string NativeId;
  std::string OpenId;
  std::vector<std::string> TestDeviceIds;
};

class MobileAdsManager : public engine::Component {
  ZEVO_COMPONENT(MobileAdsManager, engine::Component)
  static void describe(engine::TypeBuilder<MobileAdsManager>& t);

  using EventHandler = std::function<void()>;

  // A request younger than this (game seconds) is still loading; an older one counts as stale.
  static constexpr double kRewardRequestTimeout = 600.0;

  static inline engine::Handle<MobileAdsManager> Instance;

  // Scene data: where the unit ids and test devices come from.
  engine::AssetRef<MobileAdsSettings> Settings;

  std::string RewardAdId;
  std::string BannerId, InterstitalId, NativeId, OpenId;

  bool AdsInitComplete = false;
  bool IsRewardAdLoading = false;
  double beforeRewardAdTime = 0.0;
  bool IsRewardFinished = false;
  std::string NextSceneName;
  bool IsUpperBanner = false;
  bool IsLowerBanner = false;

  // Raised on the main thread after a rewarded video has closed, once its next load was asked for.
  engine::Event<> RewardAdClosed;
  // Raised on the main thread when a show that began could not play, so the caller drops its handler.
  engine::Event<> RewardAdShowFailed;
  // Never raised: no interstitial reaches the network.
  engine::Event<> InterstitialClosed;

  void on_create() override;
  void on_destroy() override;

  // --- rewarded video ---
  void RequestRewardedAd();
  // Shows the held video; false (logged, nothing raised) when none is ready.
  bool ShowRewardedAd();
  bool IsRewardedAdReady() const;
  bool IsCanShowReward() const { return IsRewardedAdReady(); }
  static engine::AdRequest CreateAdRequest() { return {}; }
  const engine::RewardedVideoPtr& rewardedAd() const { return rewardedAd_; }

  // --- the other formats: they never reach the network ---
  void RequestBannerTop() {}
  void RequestBannerDown() {}
  void RequestInterstitial() {}
  void RequestOpenAd() {}
  void RequestNativeAd() {}
  void ShowBannerAds(BannerAnchor) {}
  void HideBannerAds() {}
  void DestroyBanner() {}
  void ShowNativeAd() {}
  void HideNativeAd() {}
  void RenderAd() {}
  void DestroyOpenAd() {}
  void DestroyAd() {}
  void RestoreBannerAfterOpenAd() {}
  // 0: no banner wanted (1 would be the top one, 2 the bottom one).
  int BannerState() const { return 0; }
  bool IsInterstitialReady() const { return false; }
  bool IsOpenAdReady() const { return false; }
  void ShowInterstitial() {}
  // Stores the scene name and, when it is not empty, loads that scene at once.
  void ShowInterstitialAds(const std::string& sceneName);
  // There is no open ad to wait for: the callback runs before this returns.
  void ShowOpenAdWithCallback(const EventHandler& onClosed);

 private:
  void OnInitialized(const engine::AdInitStatus& status);
  void OnRewardedLoaded(std::uint64_t request, engine::RewardedVideoPtr video, std::optional<engine::AdError> error);
  void OnRewardedClosed(std::uint64_t video);
  void OnRewardedClicked();
  void OnRewardGranted(double amount);
  void OnRewardedShowFailed();
  engine::RewardedVideoHandlers VideoHandlers(std::uint64_t video);

  engine::RewardedVideoPtr rewardedAd_;
  std::uint64_t request_ = 0;  // the latest rewarded request; older loads are stale
  engine::Connection appState_;
};
