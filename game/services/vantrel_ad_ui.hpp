#pragma once
// The house-ad views: a full-screen ad and a banner built from the house-ads client's current
// records on the game's top canvas. Each view comes from a template chosen by the screen's
// orientation and the picture the record has, and stays hidden until a show is asked for. A view
// replaced while on screen stays until the next hide of its kind. After a full-screen ad the ads
// network's banner is put back where it was.
//
// Also here: UIPositionNative, which places a container below the top edge of the safe area.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/scene/component.hpp"
#include "game/services/mobile_ads_manager.hpp"

namespace engine {
class ImageTexture;
class UiCanvas;
class UiImage;
class UiRect;
class UiText;
struct UiSprite;
}  // namespace engine

struct AdData;

// What both views carry: the icon and name elements of the template, and the record's link and id
// for a tap.
class VantrelAdView : public engine::Component {
  ZEVO_COMPONENT(VantrelAdView, engine::Component)
  static void describe(engine::TypeBuilder<VantrelAdView>& t);

  // Template data; either may be absent.
  engine::Handle<engine::UiImage> IconImage;
  engine::Handle<engine::UiText> AppNameText;

  std::string adLink;
  std::string adId;
  engine::Handle<engine::UiRect> CanvasRect;  // the enclosing canvas, found when filled

 protected:
  // The canvas, the icon, the name, the link and the id from the record.
  void FillFromRecord(const AdData& ad);
  // The click report, the ad event of the kind, then the link.
  void OpenAd(engine::AnalyticsAdKind kind) const;
};

class VantrelFullscreenAdsUI : public VantrelAdView {
  ZEVO_COMPONENT(VantrelFullscreenAdsUI, VantrelAdView)
  static void describe(engine::TypeBuilder<VantrelFullscreenAdsUI>& t);

  engine::Handle<engine::UiImage> FullscreenAdImage;  // may be absent

  void InitAd(const AdData& ad);
  void CloseAd();
  void OpenAds() { OpenAd(engine::AnalyticsAdKind::Interstitial); }
  // The picture fits; nothing happens when either is missing or the canvas is unknown.
  void FillImageFullscreen(engine::UiImage* image, const engine::UiSprite* sprite);
  void FitImageByHeight(engine::UiImage* image, const engine::UiSprite* sprite);
};

class VantrelBannerAdsUI : public VantrelAdView {
  ZEVO_COMPONENT(VantrelBannerAdsUI, VantrelAdView)
  static void describe(engine::TypeBuilder<VantrelBannerAdsUI>& t);

  engine::Handle<engine::UiRect> bannerRect;
  engine::Handle<engine::UiRect> bannerContent;  // scaled with the banner

  void InitAd(const AdData& ad);
  void SetupBannerSize();
  // Hides this banner only; the view manager is not told.
  void CloseAd();
  void OpenAds() { OpenAd(engine::AnalyticsAdKind::Banner); }
};

// A sprite over the whole image, its pivot at the centre.
std::shared_ptr<engine::UiSprite> Texture2Sprite(const std::shared_ptr<engine::ImageTexture>& texture);

class VantrelAdUIManager : public engine::Component {
  ZEVO_COMPONENT(VantrelAdUIManager, engine::Component)
  static void describe(engine::TypeBuilder<VantrelAdUIManager>& t);

  static inline engine::Handle<VantrelAdUIManager> Instance;

  // Scene data: where the views are created.
  engine::Handle<engine::UiRect> parentCanvas;

  engine::Event<> FullscreenAdClosed;

  engine::Handle<VantrelFullscreenAdsUI> currentFullscreenAd;
  engine::Handle<VantrelBannerAdsUI> currentBannerAd;
  engine::Handle<VantrelFullscreenAdsUI> PreviousFullscreenAd;
  engine::Handle<VantrelBannerAdsUI> PreviousBannerAd;
  // The ads network's banner state when the full-screen ad was shown: 0 none, 1 top, 2 bottom.
  int beforeBannerState = 0;

  void on_create() override;
  void on_start() override;
  void on_destroy() override;

  void OnFullScreenInit();
  void OnBannerInit();

  bool IsFullscreenAdReady() const { return currentFullscreenAd.get() != nullptr; }
  void ShowFullscreenAd();
  void HideFullscreenAd();
  void ShowUpperBanner() { ShowBannerAd(BannerAnchor::UpperCenter); }
  void ShowLowerBanner() { ShowBannerAd(BannerAnchor::LowerCenter); }
  void ShowBannerAd(BannerAnchor anchor);
  void HideBannerAd();

  // The template of a full-screen record on a portrait or landscape screen; "" when the record has
  // no picture to show.
  static std::string_view FullscreenTemplate(const AdData& ad, bool portrait);
  static std::string_view BannerTemplate(bool portrait) { return portrait ? "BannerAdPrefab-V" : "BannerAdPrefab-H"; }

 private:
  engine::Connection fullscreenInit_;
  engine::Connection bannerInit_;
};

class UIPositionNative : public engine::Component {
  ZEVO_COMPONENT(UIPositionNative, engine::Component)
  static void describe(engine::TypeBuilder<UIPositionNative>& t);

  engine::Handle<engine::UiRect> RectCavas;
  engine::Handle<engine::UiCanvas> UIScaler;
  float UIWidth = 1280.0f;
  engine::Vec3 Offset;
  engine::Handle<engine::UiRect> ContainerUGUI;
  float rectScale = 1.0f;
  engine::Rect SafeArea;
  engine::Vec2 SetVec;
  engine::Vec2 SetVec2;

  void on_start() override;
  void SetUGUI();
};
