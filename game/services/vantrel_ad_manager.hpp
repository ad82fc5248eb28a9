#pragma once
// The house-ads client: one current ad record per kind (a full-screen ad and a banner) for the
// house-ad views. At start-up it takes the record cached by the previous run (or the default record
// of the scene data), then fetches a fresh record of each kind from the ad server, downloads its
// pictures, makes it current, tells the views and caches record and pictures for the next run. It
// also reports clicks on an ad to the server.
//
// Everything the server sends is outside input: a record must be a small JSON object with its keys
// of the right types, picture paths must stay on the ad server, picture sizes are checked from the
// header before any decoding, links open only as web addresses or as the store's link form, and the
// cache files have fixed names inside the data folder whatever the server says.
//
// Main thread only: the transfers run in the web clients and complete during a frame.

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/platform/http.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/type.hpp"

namespace engine {
class ImageTexture;
}

enum class AdType { Fullscreen = 0, Banner = 1 };

// One house-ad record. The server sends it as one JSON object; the cache file holds the same object.
// A default record in content is a data asset of this type.
struct AdData {
  ZEVO_RECORD(AdData)
  static void describe(engine::TypeBuilder<AdData>& t);

  int id = 0;  // click reports carry it; 0 or less sends none
  std::string title;
  std::string app_name;
  std::string ad_type;
  std::string icon_url;
  std::string image_url;
  std::string image_half_url;
  std::string link_url;
  std::string description;
  // A record from the server may leave `link_url` out, which is not the same as "".
  bool has_link_url = true;

  // Run time only, never written into the JSON.
  std::shared_ptr<engine::ImageTexture> iconTexture;
  std::shared_ptr<engine::ImageTexture> imageTexture;  // the full or the half picture
  std::shared_ptr<engine::ImageTexture> texture;       // never set
};

// The build's house-ad settings.
struct VantrelAdSettings {
  ZEVO_RECORD(VantrelAdSettings)
  static void describe(engine::TypeBuilder<VantrelAdSettings>& t);

  // "http://host:port" or "https://host:port" without a path; "" = no server, every download fails.
  std::string BaseAddress;
  // A store link ("market://details?id=" + app id) opens as this web page followed by the app id;
  // "" = store links are not opened.
  std::string StoreWebPage;
};

class VantrelAdManager : public engine::Component {
  ZEVO_COMPONENT(VantrelAdManager, engine::Component)
  static void describe(engine::TypeBuilder<VantrelAdManager>& t);

  // A kind gets at most this many answers per run while the server keeps offering this very app.
  static constexpr int kMaxSelfAdSkips = 4;
  static constexpr std::size_t kMaxRecordBytes = std::size_t{64} << 10;
  static constexpr std::size_t kMaxImageBytes = std::size_t{8} << 20;
  static constexpr int kMaxImageSide = 4096;
  static constexpr std::size_t kMaxImagePathBytes = 1024;

  static inline engine::Handle<VantrelAdManager> Instance;

  // Scene data.
  engine::AssetRef<VantrelAdSettings> Settings;
  bool isChild = false;
  engine::AssetRef<AdData> defaultFullscreenAd;
  engine::AssetRef<AdData> defaultBannerAd;

  std::optional<AdData> cachedFullscreenAd, cachedBannerAd;
  std::optional<AdData> fullscreenAd, bannerAd;

  engine::Event<> OnFullscreenAdInit;
  engine::Event<> OnBannerAdInit;
  engine::Event<const std::string&> OnAdFailed;

  // Records of the kind received and parsed in this run; never reset.
  int LoadFullscreenNum = 0;
  int LoadBannerNum = 0;

  // The limits of the two web clients, one for records and click reports, one for pictures. They
  // take effect when the clients are made (the first download).
  engine::HttpOptions recordOptions = DefaultOptions(kMaxRecordBytes);
  engine::HttpOptions imageOptions = DefaultOptions(kMaxImageBytes);
  static engine::HttpOptions DefaultOptions(std::size_t max_body_bytes);

  void on_create() override;
  void on_destroy() override;

  void Initialize();

  static std::optional<AdData> LoadAdFromLocal(AdType type);
  static void SaveAdToLocal(const AdData& ad, AdType type);
  // The two steps of a save, in the order a save runs them after removing the old record file:
  // the pictures (each written whole or removed when the record has none), then the record.
  static void SaveAdImagesToLocal(const AdData& ad, AdType type);
  static void SaveAdRecordToLocal(const AdData& ad, AdType type);
  static std::filesystem::path GetAdJsonPath(AdType type);
  static std::filesystem::path GetIconPath(AdType type);
  static std::filesystem::path GetImagePath(AdType type);

  void LoadAd(const std::string& url, AdType type);
  // Downloads the record's pictures one after the other, then calls `done` with the record.
  void PreloadAdTextures(AdData ad, std::function<void(AdData)> done);
  // One picture by its path on the ad server; `done` gets the image, or null when it could not be had.
  void DownloadTexture(const std::string& path, std::function<void(std::shared_ptr<engine::ImageTexture>)> done);

  void SendAdClick(std::string_view adId);
  void PostAdClick(int adId);

  // Opens an ad's link: an http(s) address as it is, a store link as the store's web page; any
  // other link is refused and logged. True when a link was handed to the platform.
  bool OpenAdLink(const std::string& link) const;

  // Transfers (records, pictures, click reports) whose answer has not been handled yet.
  std::size_t PendingTransfers() const {
    return (records_ ? records_->outstanding() : 0) + (images_ ? images_->outstanding() : 0);
  }

  // The base address in use ("" when none or malformed).
  const std::string& BaseAddress() const { return base_; }
  // The record URL of a kind, with the children's query when set.
  std::string RecordUrl(AdType type) const;

  // Strict reading of a record: a JSON object whose known keys have their types.
  static std::optional<AdData> ParseAdData(std::string_view text, std::string* error);
  static std::string AdDataToJson(const AdData& ad);
  // A picture path that stays on the ad server once appended to the base address.
  static bool IsSafeImagePath(std::string_view path);
  // The click id of a text: a decimal int, else 0.
  static int ParseAdId(std::string_view text);
  // A base address of the form scheme://host[:port] (no path, query or user part), trailing "/"
  // dropped; "" when malformed.
  static std::string NormalizeBase(std::string_view base);

 private:
  static const char* KindName(AdType type) { return type == AdType::Fullscreen ? "Fullscreen" : "Banner"; }
  int& LoadNum(AdType type) { return type == AdType::Fullscreen ? LoadFullscreenNum : LoadBannerNum; }
  std::optional<AdData>& Current(AdType type) { return type == AdType::Fullscreen ? fullscreenAd : bannerAd; }
  engine::Event<>& InitEvent(AdType type) { return type == AdType::Fullscreen ? OnFullscreenAdInit : OnBannerAdInit; }
  void Fail(const std::string& message);
  void OnRecord(const std::string& url, AdType type, engine::HttpTextResponse response);
  engine::HttpClient& Records();
  engine::HttpClient& Images();

  std::string base_;
  std::unique_ptr<engine::HttpClient> records_;
  std::unique_ptr<engine::HttpClient> images_;
};
