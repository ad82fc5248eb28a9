#include "game/ui/rewarded_video.hpp"

#include <utility>

#include "engine/core/event.hpp"
#include "game/services/mobile_ads_manager.hpp"

namespace GameUI {

struct RewardedVideo::Subscription {
  engine::Connection closed;
  engine::Connection failed;

  void Drop() {
    closed.disconnect();
    failed.disconnect();
  }
  bool Waiting() const { return closed.connected(); }
};

namespace {

// Connects the close and failure handlers of one show and starts it. `Hold` is how the handlers hold
// the subscription: weakly when a caller's object owns it, strongly when it owns itself (the event's
// handlers are then its only owners, and dropping them frees it).
template <class Sub, class Hold>
bool Start(const std::shared_ptr<Sub>& sub, Hold hold, RewardedVideo::Handler onClosed) {
  MobileAdsManager* ads = MobileAdsManager::Instance.get();
  if (!ads) return false;
  sub->closed = ads->RewardAdClosed.connect([hold, onClosed = std::move(onClosed)] {
    std::shared_ptr<Sub> s = hold;
    if (!s) return;
    // Gone before the handler runs, so the handler may start the next show.
    s->Drop();
    if (onClosed) onClosed();
  });
  sub->failed = ads->RewardAdShowFailed.connect([hold] {
    if (std::shared_ptr<Sub> s = hold) s->Drop();
  });
  if (ads->ShowRewardedAd()) return true;
  sub->Drop();
  return false;
}

// Held weakly: turns into the owner's subscription while that still exists.
template <class Sub>
struct WeakHold {
  std::weak_ptr<Sub> weak;
  operator std::shared_ptr<Sub>() const { return weak.lock(); }
};

}  // namespace

bool RewardedVideo::IsReady() {
  MobileAdsManager* ads = MobileAdsManager::Instance.get();
  return ads && ads->IsRewardedAdReady();
}

bool RewardedVideo::Show(Handler onClosed) {
  Cancel();
  shown_ = std::make_shared<Subscription>();
  return Start(shown_, WeakHold<Subscription>{shown_}, std::move(onClosed));
}

bool RewardedVideo::ShowDetached(Handler onClosed) {
  auto sub = std::make_shared<Subscription>();
  return Start(sub, sub, std::move(onClosed));
}

void RewardedVideo::Cancel() {
  if (shown_) shown_->Drop();
  shown_.reset();
}

bool RewardedVideo::Pending() const { return shown_ && shown_->Waiting(); }

}  // namespace GameUI
