/*
 * Builds hidden views for the two house ads from templates, fills them from the client's current
 * records, and shows or hides them on request. The view manager connects to the client's events
 * and then starts it; each event builds one view, which a later show call activates. Each kind
 * keeps a current view and a previous one, so a new record never pulls an ad off the screen while
 * the player looks at it. A tap runs through the view's shared base: click report, analytics
 * event, then the link. A separate component at the end places a UI container clear of the
 * screen's top inset.
 */
#include "game/services/vantrel_ad_ui.hpp"

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_sprite.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/services/vantrel_ad_manager.hpp"

namespace {

// A square screen counts as landscape, here and in the template choice.
bool PortraitScreen() { return engine::app().screen_width() < engine::app().screen_height(); }

// The rectangle of the canvas that encloses `node`.
engine::UiRect* EnclosingCanvasRect(const engine::Node& node) {
  // A node with a rect relies on that rect's canvas alone; the search through the parents serves
  // only nodes without one. A null result later makes the sizing methods leave the template's
  // layout as it is.
  const engine::UiRect* own = node.get_component<engine::UiRect>();
  engine::UiCanvas* canvas = own ? own->canvas() : node.get_component_in_parent<engine::UiCanvas>(true);
  return canvas ? canvas->node().get_component<engine::UiRect>() : nullptr;
}

// Both anchors meet at the parent's centre, so the size delta is the full size and not an addition
// to a stretched area.
void PlaceCentred(engine::UiRect& rect, engine::Vec2 size) {
  rect.set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect.set_pivot({0.5f, 0.5f});
  rect.set_anchored_position({0.0f, 0.0f});
  rect.set_size_delta(size);
}

// Destroys a view's object and forgets it.
template <class View>
void DestroyView(engine::Handle<View>& view) {
  // The whole node goes, not just the view component. The handle is cleared even when the view was
  // already gone.
  if (View* v = view.get()) v->world().destroy(&v->node());
  view = nullptr;
}

// The current view of a kind gives way to a new one: kept as the previous view while on screen
// (an older previous view goes), destroyed at once when hidden.
template <class View>
void RetireView(engine::Handle<View>& current, engine::Handle<View>& previous) {
  View* v = current.get();
  if (!v) return;
  if (v->node().active_self()) {
    DestroyView(previous);
    // Example: A is on screen when B arrives, so A moves here and B becomes current. If C arrives
    // while B is still hidden, B is destroyed and A stays. The hide call of the kind destroys A.
    previous = v;
    current = nullptr;
  } else {
    DestroyView(current);
  }
}

// Returns a hidden view, or null when the template is missing, cannot be instantiated or lacks the
// component. Callers build first and retire the old view afterwards, so a failed build leaves the
// old ad usable.
template <class View>
View* BuildView(engine::World& world, std::string_view path, engine::UiRect* parent) {
  const std::shared_ptr<const engine::Template> t = engine::assets().load<engine::Template>(path);
  if (!t) return nullptr;
  engine::Node* node = engine::instantiate(world, *t, parent ? &parent->node() : nullptr);
  if (!node) return nullptr;
  View* view = node->get_component<View>();
  if (!view) {
    engine::log_warning("VantrelAdUIManager: the template {} has no {}", path, View::kTypeName);
    // Nothing else holds this node, so without the destroy it would stay in the scene.
    world.destroy(node);
    return nullptr;
  }
  // RetireView reads the active flag as "on screen", so a new view has to start inactive.
  node->set_active(false);
  return view;
}

}  // namespace

// The sprite covers the whole texture at its pixel size, and the full-screen view takes the
// picture's proportions from that size.
std::shared_ptr<engine::UiSprite> Texture2Sprite(const std::shared_ptr<engine::ImageTexture>& texture) {
  if (!texture) return nullptr;
  auto sprite = engine::UiSprite::over_texture(
      texture, {static_cast<float>(texture->width()), static_cast<float>(texture->height())}, "HouseAd");
  sprite->pivot = {0.5f, 0.5f};
  return sprite;
}

// ---------------------------------------------------------------- both views

void VantrelAdView::describe(engine::TypeBuilder<VantrelAdView>& t) {
  t.field("IconImage", &VantrelAdView::IconImage);
  t.field("AppNameText", &VantrelAdView::AppNameText);
}

// Runs before any sizing, because the sizing methods read the canvas rectangle set here. A record
// without an icon picture keeps the template's icon.
void VantrelAdView::FillFromRecord(const AdData& ad) {
  CanvasRect = EnclosingCanvasRect(node());
  if (engine::UiImage* icon = IconImage.get(); icon && ad.iconTexture) icon->set_sprite(Texture2Sprite(ad.iconTexture));
  if (engine::UiText* name = AppNameText.get()) name->set_text(ad.app_name);
  adLink = ad.link_url;
  adId = std::to_string(ad.id);
}

void VantrelAdView::OpenAd(engine::AnalyticsAdKind kind) const {
  VantrelAdManager* client = VantrelAdManager::Instance.get();
  if (client) client->SendAdClick(adId);
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
    // The reported name is the label's text, so it is empty when the template has no label.
    const engine::UiText* name = AppNameText.get();
    analytics->TrackEventAds(AdEventAction::Clicked, kind, "Native", name ? name->text() : std::string());
  }
  if (client) {
    client->OpenAdLink(adLink);
  } else if (!engine::app().open_url(adLink)) {
    engine::log_warning("Con't open the link {} Error: not an openable address", adLink.substr(0, 200));
  }
}

// ---------------------------------------------------------------- full-screen view

void VantrelFullscreenAdsUI::describe(engine::TypeBuilder<VantrelFullscreenAdsUI>& t) {
  t.field("FullscreenAdImage", &VantrelFullscreenAdsUI::FullscreenAdImage);
  t.method("CloseAd", &VantrelFullscreenAdsUI::CloseAd);
  t.method("OpenAds", &VantrelFullscreenAdsUI::OpenAds);
}

void VantrelFullscreenAdsUI::InitAd(const AdData& ad) {
  FillFromRecord(ad);
  engine::UiImage* picture = FullscreenAdImage.get();
  // Without a downloaded picture the template's own picture and size stay.
  if (!ad.imageTexture || !picture) return;
  const std::shared_ptr<engine::UiSprite> sprite = Texture2Sprite(ad.imageTexture);
  picture->set_sprite(sprite);
  const bool portrait = PortraitScreen();
  // The full picture has priority over the half one, as in FullscreenTemplate. In portrait it
  // covers the canvas; in landscape it fits the height. A half picture covers a landscape canvas,
  // and in portrait keeps the size its template gives it.
  if (!ad.image_url.empty()) {
    if (portrait) {
      FillImageFullscreen(picture, sprite.get());
    } else {
      FitImageByHeight(picture, sprite.get());
    }
  } else if (!portrait) {
    FillImageFullscreen(picture, sprite.get());
  }
}

void VantrelFullscreenAdsUI::FillImageFullscreen(engine::UiImage* image, const engine::UiSprite* sprite) {
  const engine::UiRect* canvas = CanvasRect.get();
  engine::UiRect* rect = image ? image->node().get_component<engine::UiRect>() : nullptr;
  if (!rect || !sprite || !canvas) return;
  const engine::Vec2 picture = sprite->size();
  const engine::Vec2 area = canvas->size();
  // These three values are divisors below. A canvas height of zero needs no test: it makes c zero,
  // which selects the branch that does not divide by it.
  if (picture.x <= 0.0f || picture.y <= 0.0f || area.x <= 0.0f) return;
  const float r = picture.y / picture.x;
  const float c = area.y / area.x;
  // Covers the canvas without distortion, letting the longer direction overflow. On a 1080x1920
  // canvas (c about 1.78), a 1000x2000 picture has r = 2 and becomes 1080x2160; a 1000x1000
  // picture has r = 1 and becomes 1920x1920.
  PlaceCentred(*rect, r >= c ? engine::Vec2{area.x, r * area.x} : engine::Vec2{area.y / r, area.y});
}

void VantrelFullscreenAdsUI::FitImageByHeight(engine::UiImage* image, const engine::UiSprite* sprite) {
  const engine::UiRect* canvas = CanvasRect.get();
  engine::UiRect* rect = image ? image->node().get_component<engine::UiRect>() : nullptr;
  if (!rect || !sprite || !canvas) return;
  const engine::Vec2 picture = sprite->size();
  const float height = canvas->size().y;
  if (picture.y <= 0.0f) return;
  // A 1920x1080 picture on a canvas 720 high becomes 1280x720. The canvas width is not consulted,
  // so the sides may overflow or leave a gap.
  PlaceCentred(*rect, {height / picture.y * picture.x, height});
}

// Goes through the manager, not just this node, so that the banner hidden by the show call comes
// back and the closed event is raised.
void VantrelFullscreenAdsUI::CloseAd() {
  if (VantrelAdUIManager* views = VantrelAdUIManager::Instance.get()) views->HideFullscreenAd();
}

// ---------------------------------------------------------------- banner view

void VantrelBannerAdsUI::describe(engine::TypeBuilder<VantrelBannerAdsUI>& t) {
  t.field("bannerRect", &VantrelBannerAdsUI::bannerRect);
  t.field("bannerContent", &VantrelBannerAdsUI::bannerContent);
  t.method("CloseAd", &VantrelBannerAdsUI::CloseAd);
  t.method("OpenAds", &VantrelBannerAdsUI::OpenAds);
}

void VantrelBannerAdsUI::InitAd(const AdData& ad) {
  FillFromRecord(ad);
  SetupBannerSize();
}

// Adjusts the banner only for screens well away from the usual phone shapes; the size is in canvas
// units and the content is scaled to match the new height.
void VantrelBannerAdsUI::SetupBannerSize() {
  const engine::UiRect* canvas = CanvasRect.get();
  engine::UiRect* banner = bannerRect.get();
  if (!canvas || !banner) return;
  const engine::Vec2 area = canvas->size();
  if (area.x <= 0.0f) return;
  const float c = area.y / area.x;
  float height = 0.0f;
  float content_height = 0.0f;
  float width = 0.0f;
  // Portrait canvases squarer than about 16:9. At 1536x2048, c is 1.33, so the banner is 1536 wide
  // and about 180 high, and the content scale is 180 / 200, about 0.9.
  if (area.y > area.x && c < 1.777f) {
    width = area.x;
    height = 0.088f * area.y;
    content_height = 200.0f;
  } else if (area.x >= area.y && c < 0.526f) {
    // Landscape canvases wider than about 1.9:1. At 2400x1080, c is 0.45, so the banner is 480 by
    // about 136 and the content scale is 136 / 90, about 1.51.
    width = 480.0f;
    height = 0.126f * area.y;
    content_height = 90.0f;
  } else {
    return;  // the template's own size and scale
  }
  banner->set_size({width, height});
  if (engine::UiRect* content = bannerContent.get()) {
    // Both branches that reach this point set a non-zero content height. One factor on all axes
    // keeps the content's proportions.
    const float s = height / content_height;
    content->node().transform().set_local_scale({s, s, s});
  }
}

// Hides only this view; the manager still holds it, so a later show call can bring it back.
void VantrelBannerAdsUI::CloseAd() { node().set_active(false); }


// ---------------------------------------------------------------- view manager

void VantrelAdUIManager::describe(engine::TypeBuilder<VantrelAdUIManager>& t) {
  t.field("parentCanvas", &VantrelAdUIManager::parentCanvas);
  t.method("ShowFullscreenAd", &VantrelAdUIManager::ShowFullscreenAd);
  t.method("HideFullscreenAd", &VantrelAdUIManager::HideFullscreenAd);
  t.method("ShowUpperBanner", &VantrelAdUIManager::ShowUpperBanner);
  t.method("ShowLowerBanner", &VantrelAdUIManager::ShowLowerBanner);
  t.method("HideBannerAd", &VantrelAdUIManager::HideBannerAd);
}

void VantrelAdUIManager::on_create() {
  // The first manager wins; a later one, for instance from a reloaded scene, removes its own node
  // and leaves Instance alone.
  if (Instance && Instance.get() != this) {
    world().destroy(&node());
    return;
  }
  Instance = this;
  world().keep_across_loads(&node());
}

void VantrelAdUIManager::on_start() {
  // A duplicate that still gets its start call stops here and connects to nothing.
  if (Instance.get() != this) return;
  VantrelAdManager* client = VantrelAdManager::Instance.get();
  if (!client) return;
  // Both connections come before Initialize, since an event raised during that call would
  // otherwise find no listener and its ad would get no view.
  fullscreenInit_ = client->OnFullscreenAdInit.connect([this] { OnFullScreenInit(); });
  bannerInit_ = client->OnBannerAdInit.connect([this] { OnBannerInit(); });
  client->Initialize();
}

void VantrelAdUIManager::on_destroy() {
  // The handlers capture this object, so they must be disconnected before it goes away.
  fullscreenInit_.disconnect();
  bannerInit_.disconnect();
  if (Instance.get() == this) Instance = nullptr;
}

// Returns an empty path when the record names neither picture, and the caller then builds nothing.
// The results point to string literals, so they stay valid.
std::string_view VantrelAdUIManager::FullscreenTemplate(const AdData& ad, bool portrait) {
  if (!ad.image_url.empty()) return portrait ? "FullscreenAdPrefab-V" : "FullscreenAdPrefab-H";
  if (!ad.image_half_url.empty()) return portrait ? "FullhalfscreenAdPrefab" : "FullscreenAdPrefab-H";
  return {};
}

void VantrelAdUIManager::OnFullScreenInit() {
  const VantrelAdManager* client = VantrelAdManager::Instance.get();
  if (!client || !client->fullscreenAd) return;
  const AdData& ad = *client->fullscreenAd;
  const std::string_view path = FullscreenTemplate(ad, PortraitScreen());
  if (path.empty() || !engine::assets().exists(path)) {
    engine::log_warning("VantrelAdUIManager: no full-screen ad template found for \"{}\"", path);
    return;
  }
  VantrelFullscreenAdsUI* view = BuildView<VantrelFullscreenAdsUI>(world(), path, parentCanvas.get());
  if (!view) {
    engine::log_warning("VantrelAdUIManager: no full-screen ad template found for \"{}\"", path);
    return;
  }
  RetireView(currentFullscreenAd, PreviousFullscreenAd);
  currentFullscreenAd = view;
  view->node().transform().set_as_last_sibling();
  // The view was created under the parent canvas, which lets InitAd find the canvas rectangle it
  // sizes against.
  view->InitAd(ad);
}

void VantrelAdUIManager::OnBannerInit() {
  const VantrelAdManager* client = VantrelAdManager::Instance.get();
  if (!client || !client->bannerAd) {
    engine::log_error("Banner is null");
    return;
  }
  const AdData& ad = *client->bannerAd;
  VantrelBannerAdsUI* view = BuildView<VantrelBannerAdsUI>(world(), BannerTemplate(PortraitScreen()), parentCanvas.get());
  if (!view) {
    engine::log_warning("VantrelAdUIManager: the banner template {} could not be built", BannerTemplate(PortraitScreen()));
    return;
  }
  RetireView(currentBannerAd, PreviousBannerAd);
  currentBannerAd = view;
  view->node().transform().set_as_first_sibling();
  view->InitAd(ad);
}

void VantrelAdUIManager::ShowFullscreenAd() {
  VantrelFullscreenAdsUI* view = currentFullscreenAd.get();
  if (!view) {
    engine::log_warning("Fullscreen Ads No Load!");
    return;
  }
  if (MobileAdsManager* ads = MobileAdsManager::Instance.get()) {
    // The state is read before hiding, because afterwards it would no longer tell which banner to
    // restore.
    beforeBannerState = ads->BannerState();
    ads->HideBannerAds();
  } else {
    beforeBannerState = 0;
  }
  view->node().set_active(true);
}

void VantrelAdUIManager::HideFullscreenAd() {
  DestroyView(PreviousFullscreenAd);
  if (VantrelFullscreenAdsUI* view = currentFullscreenAd.get()) view->node().set_active(false);
  if (MobileAdsManager* ads = MobileAdsManager::Instance.get()) {
    // State 1 restores the upper banner and 2 the lower one; with any other value no banner is
    // shown.
    if (beforeBannerState == 1) ads->ShowBannerAds(BannerAnchor::UpperCenter);
    if (beforeBannerState == 2) ads->ShowBannerAds(BannerAnchor::LowerCenter);
  }
  beforeBannerState = 0;
  // Raised last, after the saved state is cleared, so a listener that shows another ad at once
  // does not have its newly saved state wiped.
  FullscreenAdClosed.raise();
}

void VantrelAdUIManager::ShowBannerAd(BannerAnchor anchor) {
  VantrelBannerAdsUI* view = currentBannerAd.get();
  if (!view) {
    engine::log_warning("Banner Ads No Load!");
    return;
  }
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
    // Counted on each call that finds a view, even if the banner is already visible.
    analytics->TrackEventAds(AdEventAction::Show, AdEventKind::Banner, "Native",
                             anchor == BannerAnchor::UpperCenter ? "BannerTop" : "BannerLower");
  }
  view->node().set_active(true);
  engine::UiRect* rect = view->node().get_component<engine::UiRect>();
  if (!rect) return;
  if (anchor == BannerAnchor::UpperCenter || anchor == BannerAnchor::LowerCenter) {
    // One point serves as anchor and pivot: (0.5, 1) pins the banner's top middle to the parent's
    // top middle, so position zero sits flush with the edge.
    const engine::Vec2 edge{0.5f, anchor == BannerAnchor::UpperCenter ? 1.0f : 0.0f};
    rect->set_anchors(edge, edge);
    rect->set_pivot(edge);
    rect->set_anchored_position({0.0f, 0.0f});
  }
}

void VantrelAdUIManager::HideBannerAd() {
  // The replaced view is no longer needed, while the current one is only hidden and can be shown
  // again.
  DestroyView(PreviousBannerAd);
  if (VantrelBannerAdsUI* view = currentBannerAd.get()) view->node().set_active(false);
}

// ---------------------------------------------------------------- safe-area placement

void UIPositionNative::describe(engine::TypeBuilder<UIPositionNative>& t) {
  t.field("RectCavas", &UIPositionNative::RectCavas);
  t.field("UIScaler", &UIPositionNative::UIScaler);
  t.field("UIWidth", &UIPositionNative::UIWidth);
  t.field("Offset", &UIPositionNative::Offset);
  t.field("ContainerUGUI", &UIPositionNative::ContainerUGUI);
}

void UIPositionNative::on_start() {
  SafeArea = engine::app().safe_area();
  // A missing reference counts as a factor of 1. The product converts screen pixels to the
  // container's units.
  const float x_scale = RectCavas ? RectCavas->node().transform().local_scale().x : 1.0f;
  const float factor = UIScaler ? UIScaler->scale_factor() : 1.0f;
  rectScale = x_scale * factor;
  SetUGUI();
}

void UIPositionNative::SetUGUI() {
  engine::UiRect* container = ContainerUGUI.get();
  if (!container) return;
  const engine::Vec2 lo = container->anchor_min();
  const engine::Vec2 hi = container->anchor_max();
  float x = 0.0f;
  // Exact comparison works because 0, 0.5 and 1 are exact floats. With UIWidth 200 and Offset.x
  // 10, a left anchor gives -90, a centre anchor 10 and a right anchor 110. Unmatched anchors
  // leave x at 0.
  if (lo.x == 0.0f && hi.x == 0.0f) {
    x = Offset.x - UIWidth / 2.0f;
  } else if ((lo.x == 0.0f && hi.x == 1.0f) || lo.x == 0.5f) {
    x = Offset.x;
  } else if (lo.x == 1.0f) {
    x = UIWidth / 2.0f + Offset.x;
  }
  // A container anchored to the bottom is not affected by the top inset, so Offset.y applies
  // unchanged.
  if (lo.y == 0.0f && hi.y == 0.0f) {
    SetVec = {x, Offset.y};
    container->set_anchored_position(SetVec);
    return;
  }
  const float scale = rectScale != 0.0f ? rectScale : 1.0f;
  // The safe area is measured from the bottom of the screen. With a height of 2400, y = 60 and
  // height 2240, 100 pixels remain at the top; at a scale of 2 that is 50 units.
  const float top_inset =
      (static_cast<float>(engine::app().screen_height()) - (SafeArea.y + SafeArea.height)) / scale;
  // Stretched vertically: the side offsets are kept, the bottom sits on the parent's edge and only
  // the top edge moves down. With an inset of 50 and Offset.y 10, the top offset is -60.
  if (lo.y == 0.0f && hi.y == 1.0f) {
    SetVec = {container->offset_min().x, 0.0f};
    SetVec2 = {container->offset_max().x, -(top_inset + Offset.y)};
    container->set_offset_min(SetVec);
    container->set_offset_max(SetVec2);
    return;
  }
  // For the remaining anchors a positive Offset.y moves the container up, unlike the stretched
  // case: 10 with an inset of 50 gives -40.
  SetVec = {x, Offset.y - top_inset};
  container->set_anchored_position(SetVec);
}
