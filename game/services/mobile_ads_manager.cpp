/*
 * Keeps a rewarded video loaded for the game and reports its reward, failure and closing.
 * on_create copies the ad unit ids and starts the ads network, OnInitialized sends the first
 * requests, and closing a video asks for the next. Network callbacks that touch the manager go
 * through PostToManager, so its state changes on the main thread and only while it exists. Request
 * numbers and video serials tell late answers from current ones.
 */
#include "game/services/mobile_ads_manager.hpp"

#include <utility>

#include "engine/core/executor.hpp"
#include "engine/core/log.hpp"
#include "engine/data/scenes.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/services/analytics_manager.hpp"

namespace {

engine::AdsNetwork* Network() { return engine::platform_services().ads; }

// Runs `step` on the main thread for the manager, if it still exists by then.
template <class Step>
void PostToManager(engine::Handle<MobileAdsManager> manager, Step step) {
  // The manager is looked up inside the posted task, not when posting; a pointer taken earlier
  // could outlive the object by the time the step runs.
  engine::MainThreadExecutor::instance().post([manager, step = std::move(step)]() mutable {
    if (MobileAdsManager* m = manager.get()) step(*m);
  });
}

}  // namespace

void MobileAdsSettings::describe(engine::TypeBuilder<MobileAdsSettings>& t) {
  t.field("RewardAdId", &MobileAdsSettings::RewardAdId);
  t.field("BannerId", &MobileAdsSettings::BannerId);
  t.field("InterstitalId", &MobileAdsSettings::InterstitalId);
  t.field("NativeId", &MobileAdsSettings::NativeId);
  t.field("OpenId", &MobileAdsSettings::OpenId);
  t.field("TestDeviceIds", &MobileAdsSettings::TestDeviceIds);
}

void MobileAdsManager::describe(engine::TypeBuilder<MobileAdsManager>& t) {
  t.field("Settings", &MobileAdsManager::Settings);
}

void MobileAdsManager::on_create() {
  // Two managers built together (both in one scene) each see the other and both go.
  if (world().find_all<MobileAdsManager>(true).size() > 1) {
    // Leaves before Instance or the network is touched, so on_destroy of a rejected manager has no
    // registration to clear.
    world().destroy(&node());
    return;
  }
  world().keep_across_loads(&node());
  Instance = this;

  engine::AdRequestConfiguration config;
  if (const MobileAdsSettings* s = Settings.get()) {
    RewardAdId = s->RewardAdId;
    BannerId = s->BannerId;
    InterstitalId = s->InterstitalId;
    NativeId = s->NativeId;
    OpenId = s->OpenId;
    config.test_device_ids = s->TestDeviceIds;
  } else {
    engine::log_warning("MobileAdsManager: no ad settings; rewarded videos have no unit id");
  }
  config.child_directed = engine::AdChildDirected::Unspecified;

  engine::AdsNetwork* network = Network();
  if (!network) {
    engine::log_warning("MobileAdsManager: no ads network; no video will be offered");
    return;
  }
  const engine::Handle<MobileAdsManager> self(this);
  appState_ = network->on_app_state_changed([self](engine::AppState state) {
    PostToManager(
        self, [state](MobileAdsManager&) { engine::log_info("App State changed to : {}", engine::to_string(state)); });
  });
  // Handed over before start(), so the test devices are in place ahead of the first ad request.
  // config is moved from and must not be read afterwards.
  network->set_request_configuration(std::move(config));
  engine::log_info("MobileAdsManager: starting the ads network");
  network->start([self](const std::optional<engine::AdInitStatus>& status) {
    // After a failed start AdsInitComplete stays false, so RequestRewardedAd keeps returning at
    // once and no video is loaded.
    if (!status) {
      engine::log_warning("MobileAdsManager: the ads start-up failed");
      return;
    }
    for (const engine::AdAdapterStatus& adapter : status->adapters) {
      engine::log_info("Adapter {} is {}", adapter.name,
                       adapter.state == engine::AdAdapterState::Ready ? "Ready" : "NotReady");
    }
    // The status is copied into the task because the reference belongs to this callback and the
    // step runs later.
    PostToManager(self, [status = *status](MobileAdsManager& m) { m.OnInitialized(status); });
  });
}

void MobileAdsManager::on_destroy() {
  appState_.disconnect();
  if (Instance.get() == this) Instance.reset();
}

void MobileAdsManager::OnInitialized(const engine::AdInitStatus&) {
  // Must come first: RequestRewardedAd does nothing while this is false.
  AdsInitComplete = true;
  engine::log_info("MobileAdsManager: ads start-up complete");
  RequestBannerTop();
  RequestBannerDown();
  RequestInterstitial();
  RequestRewardedAd();
  RequestOpenAd();
  RequestNativeAd();
}

void MobileAdsManager::RequestRewardedAd() {
  if (!AdsInitComplete) return;
  engine::AdsNetwork* network = Network();
  if (!network) return;
  const double now = world().time().time;
  if (IsRewardAdLoading) {
    // A load that gets no answer blocks new requests only until kRewardRequestTimeout has passed
    // in world time; the next call from then on gives up on it and starts afresh.
    if (now - beforeRewardAdTime < kRewardRequestTimeout) {
      engine::log_info("RewardedAd Is Loading");
      return;
    }
    IsRewardAdLoading = false;
  }
  engine::log_info("RequestRewardedAd");
  if (rewardedAd_) {
    rewardedAd_->destroy();
    rewardedAd_.reset();
  }
  IsRewardAdLoading = true;
  beforeRewardAdTime = now;
  const std::uint64_t request = ++request_;
  const engine::Handle<MobileAdsManager> self(this);
  network->load_rewarded(RewardAdId, CreateAdRequest(),
                         [self, request](engine::RewardedVideoPtr video, std::optional<engine::AdError> error) {
                           PostToManager(self, [request, video, error](MobileAdsManager& m) {
                             m.OnRewardedLoaded(request, video, error);
                           });
                         });
}

void MobileAdsManager::OnRewardedLoaded(std::uint64_t request, engine::RewardedVideoPtr video,
                                        std::optional<engine::AdError> error) {
  // If request 1 times out and request 2 is sent, request_ is 2, so a late answer to 1 ends here.
  // IsRewardAdLoading is left alone because it now belongs to request 2.
  if (request != request_) {
    // A request replaced while it was under way: its video would stand in for the newer one.
    if (video) video->destroy();
    return;
  }
  if (error) {
    engine::log_warning("Rewarded ad failed to load with error: {}", error->message);
    // Cleared so the next request need not wait for the timeout. Nothing here retries; a caller
    // has to ask again.
    IsRewardAdLoading = false;
    return;
  }
  if (!video) {
    engine::log_warning("Rewarded ad failed to load.");
    IsRewardAdLoading = false;
    return;
  }
  engine::log_info("Rewarded ad loaded.");
  rewardedAd_ = std::move(video);
  // video has been moved from, so the serial is read through rewardedAd_. The closed handler
  // carries it to show which video it speaks for.
  rewardedAd_->set_handlers(VideoHandlers(rewardedAd_->serial()));
}

engine::RewardedVideoHandlers MobileAdsManager::VideoHandlers(std::uint64_t video) {
  const engine::Handle<MobileAdsManager> self(this);
  engine::RewardedVideoHandlers h;
  h.opened = [] { engine::log_info("Rewarded ad opening."); };
  h.impression = [] { engine::log_info("Rewarded ad recorded an impression."); };
  h.paid = [](const engine::AdValue& value) {
    engine::log_info("{} (currency: {}, value: {}", "Rewarded ad received a paid event.", value.currency_code,
                     value.value_micros);
  };
  // The message is logged right here, while the error reference is valid; the posted step needs
  // none of it.
  h.failed_to_show = [self](const engine::AdError& error) {
    engine::log_warning("Rewarded ad failed to show with error: {}", error.message);
    PostToManager(self, [](MobileAdsManager& m) { m.OnRewardedShowFailed(); });
  };
  h.clicked = [self] { PostToManager(self, [](MobileAdsManager& m) { m.OnRewardedClicked(); }); };
  h.closed = [self, video] { PostToManager(self, [video](MobileAdsManager& m) { m.OnRewardedClosed(video); }); };
  return h;
}

bool MobileAdsManager::IsRewardedAdReady() const { return rewardedAd_ && rewardedAd_->can_show(); }

bool MobileAdsManager::ShowRewardedAd() {
  if (!IsRewardedAdReady()) {
    engine::log_info("Rewarded ad is not ready yet");
    return false;
  }
  // Reset before showing, so a true value afterwards comes from this showing and not from an
  // earlier one.
  IsRewardFinished = false;
  const engine::Handle<MobileAdsManager> self(this);
  rewardedAd_->show([self](const engine::AdReward& reward) {
    PostToManager(self, [amount = reward.amount](MobileAdsManager& m) { m.OnRewardGranted(amount); });
  });
  // True means only that the video was asked to show; the reward arrives later through
  // OnRewardGranted.
  return true;
}

void MobileAdsManager::OnRewardGranted(double amount) {
  engine::log_info("Rewarded ad granted a reward: {}", amount);
  IsRewardFinished = true;
}

void MobileAdsManager::OnRewardedClicked() {
  engine::log_info("Rewarded ad recorded a click.");
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
    analytics->TrackEventAds(AdEventAction::Clicked, AdEventKind::RewardedVideo, "Admob", "OnAdClicked");
  }
}

void MobileAdsManager::OnRewardedShowFailed() { RewardAdShowFailed.raise(); }

void MobileAdsManager::OnRewardedClosed(std::uint64_t video) {
  if (!rewardedAd_ || rewardedAd_->serial() != video) return;  // already replaced: its close was silenced
  engine::log_info("Rewarded ad closed.");
  // A successful load leaves this flag set, so without clearing it the request below could be
  // turned away as still loading.
  IsRewardAdLoading = false;
  RequestRewardedAd();
  // Raised after the next request has gone out. IsRewardFinished is not reset until the next
  // showing, so listeners can still read it.
  RewardAdClosed.raise();
}

void MobileAdsManager::ShowInterstitialAds(const std::string& sceneName) {
  NextSceneName = sceneName;
  // Goes straight to the scene load without showing an ad; an empty name is stored but loads
  // nothing.
  if (!NextSceneName.empty()) engine::scenes(world()).load_async(NextSceneName);
}

void MobileAdsManager::ShowOpenAdWithCallback(const EventHandler& onClosed) {
  // The callback runs at once, before this method returns, and an empty one is skipped.
  if (onClosed) onClosed();
}
