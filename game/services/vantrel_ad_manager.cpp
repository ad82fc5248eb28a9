/*
 * Keeps one fullscreen and one banner ad ready from the game's own ad server, with a copy on disk
 * and a default record to fall back on. Initialize must run first: it sets base_, without which
 * nothing is downloaded and no click is sent. It publishes the stored or default ads, then asks
 * for fresh records. Each answer passes through OnRecord, ParseAdData and PreloadAdTextures before
 * it replaces the current ad, raises the init event again and is saved for the next start. A
 * failed record request leaves the current ad and its files untouched.
 */
#include "game/services/vantrel_ad_manager.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/files.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace {

// A record is flat: values nested deeper than this (inside keys it ignores) are refused while parsing, so a
// body of nested brackets never builds a deep tree.
constexpr int kMaxRecordDepth = 8;
constexpr std::string_view kStoreLinkPrefix = "market://details?id=";

// The three file tables are indexed by Slot, so each must list the fullscreen name first and the
// banner name second.
const char* const kRecordFile[] = {"ad_full.json", "ad_banner.json"};
const char* const kIconFile[] = {"ad_full_icon.png", "ad_banner_icon.png"};
const char* const kImageFile[] = {"ad_full_image.png", "ad_banner_image.png"};

std::size_t Slot(AdType type) { return type == AdType::Fullscreen ? 0 : 1; }

engine::ImageLimits PictureLimits() {
  engine::ImageLimits limits;
  limits.max_width = VantrelAdManager::kMaxImageSide;
  limits.max_height = VantrelAdManager::kMaxImageSide;
  // Four bytes for each pixel of the largest square picture. Starting with a std::size_t keeps the
  // whole product out of int arithmetic.
  limits.max_pixel_bytes = std::size_t{4} * VantrelAdManager::kMaxImageSide * VantrelAdManager::kMaxImageSide;
  return limits;
}

// Decodes picture bytes within the limits, refusing an oversized picture from its header alone.
std::shared_ptr<engine::ImageTexture> DecodePicture(const std::vector<std::uint8_t>& bytes, std::string_view source,
                                                    std::string* error) {
  const std::optional<engine::ImageHeader> header = engine::read_image_header(bytes);
  if (!header) {
    *error = "not a PNG or JPEG image";
    return nullptr;
  }
  if (header->width > VantrelAdManager::kMaxImageSide || header->height > VantrelAdManager::kMaxImageSide) {
    *error = fmt::format("image of {} x {} is larger than {} x {}", header->width, header->height,
                         VantrelAdManager::kMaxImageSide, VantrelAdManager::kMaxImageSide);
    return nullptr;
  }
  std::optional<engine::Image> image = engine::decode_image(bytes, source, PictureLimits(), error);
  if (!image) return nullptr;
  return std::make_shared<engine::ImageTexture>(std::move(*image));
}

// Three outcomes: a missing file is a normal null, since a record may have no picture; a file that
// can't be read within kMaxImageBytes throws, which makes LoadAdFromLocal drop the whole record; a
// file that reads but doesn't decode costs only that picture.
std::shared_ptr<engine::ImageTexture> ReadPictureFile(const std::filesystem::path& path) {
  if (!engine::file_exists(path)) return nullptr;
  std::string error;
  std::optional<std::vector<std::uint8_t>> bytes =
      engine::read_binary_file(path, &error, VantrelAdManager::kMaxImageBytes);
  if (!bytes) throw std::runtime_error(error);
  std::shared_ptr<engine::ImageTexture> texture = DecodePicture(*bytes, path.string(), &error);
  if (!texture) engine::log_warning("LoadAdFromLocal: {} skipped: {}", path.string(), error);
  return texture;
}

// Only `text` is lowered, and only its ASCII letters, so `word` must be given in lower case: "%2e"
// finds "%2E", but "%2E" as the word would find nothing.
bool ContainsNoCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < word.size() && same; ++j) {
      char c = text[i + j];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == word[j];
    }
    if (same) return true;
  }
  return false;
}

// scheme://authority of an absolute http(s) URL, or "" when it has none.
std::string_view Origin(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  const std::size_t authority_end = url.find_first_of("/?#", scheme_end + 3);
  return url.substr(0, authority_end == std::string_view::npos ? url.size() : authority_end);
}

// An application identifier as stores write them: letters, digits, '_' and dots between parts.
bool IsAppIdentifier(std::string_view id) {
  if (id.empty() || id.size() > 255 || id.front() == '.' || id.back() == '.') return false;
  for (const char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!ok) return false;
  }
  // Together with the checks on the first and last character this rules out empty parts: "com.a.b"
  // passes, "com..b" does not.
  return id.find("..") == std::string_view::npos;
}

}  // namespace

// The textures and has_link_url are not registered as fields; they are filled in by the code that
// parses a record and loads its pictures.
void AdData::describe(engine::TypeBuilder<AdData>& t) {
  t.field("id", &AdData::id);
  t.field("title", &AdData::title);
  t.field("app_name", &AdData::app_name);
  t.field("ad_type", &AdData::ad_type);
  t.field("icon_url", &AdData::icon_url);
  t.field("image_url", &AdData::image_url);
  t.field("image_half_url", &AdData::image_half_url);
  t.field("link_url", &AdData::link_url);
  t.field("description", &AdData::description);
}

void VantrelAdSettings::describe(engine::TypeBuilder<VantrelAdSettings>& t) {
  t.field("BaseAddress", &VantrelAdSettings::BaseAddress);
  // Used as a prefix: OpenAdLink appends the app identifier directly, so the value must end where
  // the identifier begins.
  t.field("StoreWebPage", &VantrelAdSettings::StoreWebPage);
}

void VantrelAdManager::describe(engine::TypeBuilder<VantrelAdManager>& t) {
  t.field("Settings", &VantrelAdManager::Settings);
  t.field("isChild", &VantrelAdManager::isChild);
  t.field("defaultFullscreenAd", &VantrelAdManager::defaultFullscreenAd);
  t.field("defaultBannerAd", &VantrelAdManager::defaultBannerAd);
}

// Only the body limit is a parameter, so clients built from these options share the same timeouts
// and worker count.
engine::HttpOptions VantrelAdManager::DefaultOptions(std::size_t max_body_bytes) {
  engine::HttpOptions o;
  o.connect_timeout_seconds = 5.0;
  o.deadline_seconds = 15.0;
  o.max_body_bytes = max_body_bytes;
  o.workers = 2;
  return o;
}

void VantrelAdManager::on_create() {
  if (Instance && Instance.get() != this) {
    world().destroy(&node());
    return;
  }
  Instance = this;
  world().keep_across_loads(&node());
}

void VantrelAdManager::on_destroy() {
  // The clients cancel what is in flight: no callback reaches a destroyed manager.
  records_.reset();
  images_.reset();
  // A duplicate that on_create turned away also ends up here and must not clear the surviving
  // manager's Instance.
  if (Instance.get() == this) Instance = nullptr;
}

// Built once, on the first record request or click, so recordOptions has to be set before that.
// Without a server address the client is never needed, because LoadAd and PostAdClick return
// earlier.
engine::HttpClient& VantrelAdManager::Records() {
  if (!records_) records_ = std::make_unique<engine::HttpClient>(recordOptions);
  return *records_;
}

// Pictures get a client of their own, which lets imageOptions set limits apart from those for
// records.
engine::HttpClient& VantrelAdManager::Images() {
  if (!images_) images_ = std::make_unique<engine::HttpClient>(imageOptions);
  return *images_;
}

std::filesystem::path VantrelAdManager::GetAdJsonPath(AdType type) {
  return engine::app().data_folder() / kRecordFile[Slot(type)];
}
std::filesystem::path VantrelAdManager::GetIconPath(AdType type) {
  return engine::app().data_folder() / kIconFile[Slot(type)];
}
std::filesystem::path VantrelAdManager::GetImagePath(AdType type) {
  return engine::app().data_folder() / kImageFile[Slot(type)];
}

std::string VantrelAdManager::NormalizeBase(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (base.empty() || !engine::is_openable_url(base)) return {};
  if (Origin(base) != base) return {};  // a path, query or fragment
  const std::string_view authority = base.substr(base.find("://") + 3);
  // With an '@' the real host is the part after it, and some URL readers take a backslash for a
  // slash; either could make the address point somewhere other than it seems to.
  if (authority.empty() || authority.find('@') != std::string_view::npos ||
      authority.find('\\') != std::string_view::npos) {
    return {};
  }
  return std::string(base);
}

std::string VantrelAdManager::RecordUrl(AdType type) const {
  std::string url = base_ + (type == AdType::Fullscreen ? "/api/ad/fullscreen" : "/api/ad/banner");
  if (isChild) url += "?for_kids=true";
  return url;
}

void VantrelAdManager::Initialize() {
  const std::string configured = Settings ? Settings->BaseAddress : std::string();
  base_ = NormalizeBase(configured);
  // An empty setting is the ordinary build without a server and passes quietly; only an address
  // that was given and refused is warned about.
  if (base_.empty() && !configured.empty()) {
    engine::log_warning("VantrelAdManager: the ad server address \"{}\" is not scheme://host[:port]; no downloads",
                        configured);
  }

  // The disk comes before the network, so there can be an ad to show at once, even offline. The
  // cached fields keep what the disk gave, while fullscreenAd and bannerAd may hold the default
  // instead.
  cachedFullscreenAd = LoadAdFromLocal(AdType::Fullscreen);
  cachedBannerAd = LoadAdFromLocal(AdType::Banner);
  fullscreenAd = cachedFullscreenAd;
  if (!fullscreenAd && defaultFullscreenAd) fullscreenAd = *defaultFullscreenAd;
  bannerAd = cachedBannerAd;
  if (!bannerAd && defaultBannerAd) bannerAd = *defaultBannerAd;
  // Both ads are set before either event. The events are raised even when there is neither a
  // stored nor a default record, so a listener has to check that the ad is present.
  OnFullscreenAdInit.raise();
  OnBannerAdInit.raise();

  // The two loads succeed or fail separately. Without a server address OnAdFailed is raised twice
  // before Initialize returns, so listeners have to be connected beforehand.
  LoadAd(RecordUrl(AdType::Fullscreen), AdType::Fullscreen);
  LoadAd(RecordUrl(AdType::Banner), AdType::Banner);
}

void VantrelAdManager::Fail(const std::string& message) {
  engine::log_warning("VantrelAdManager: {}", message);
  OnAdFailed.raise(message);
}

void VantrelAdManager::LoadAd(const std::string& url, AdType type) {
  if (base_.empty()) {
    // The build without an ad server: an ordinary outcome, not a fault worth a warning.
    const std::string message = fmt::format("Failed to load {} ad: no ad server address", KindName(type));
    engine::log_info("VantrelAdManager: {}", message);
    OnAdFailed.raise(message);
    return;
  }
  Records().get_text(url, [this, url, type](engine::HttpTextResponse response) {
    OnRecord(url, type, std::move(response));
  });
}

void VantrelAdManager::OnRecord(const std::string& url, AdType type, engine::HttpTextResponse response) {
  if (!response.ok) {
    Fail(fmt::format("Failed to load {} ad: {}", KindName(type), response.error_text));
    return;
  }
  if (response.body.empty()) {
    Fail("downloadHandler text is empty");
    return;
  }
  std::string error;
  std::optional<AdData> ad = ParseAdData(response.body, &error);
  if (!ad) {
    Fail("JSON parse exception: " + error);
    return;
  }
  // Counts only records that parsed, separately for each type. Failed requests return above and
  // don't use up the allowance.
  int& count = LoadNum(type);
  ++count;
  // Past kMaxSelfAdSkips a record is accepted whatever its link says. Every parsed answer raises
  // the count, so a server that keeps offering this very app can't keep the request loop going
  // forever.
  if (count <= kMaxSelfAdSkips) {
    if (!ad->has_link_url) {
      engine::log_info("VantrelAdManager: {} record {} has no link; kept the previous one", KindName(type), ad->id);
      // No retry, no event and no save: the ad on show and its files stay as they are.
      return;
    }
    if (ad->link_url.find(engine::app().identifier()) != std::string::npos) {
      LoadAd(url, type);  // this very app: ask again at once
      return;
    }
  }
  PreloadAdTextures(std::move(*ad), [this, type](AdData loaded) {
    // The ad is stored before the event because listeners look it up there. Saving comes last, so
    // a failed write costs only the copy for the next start, not the ad in this run.
    Current(type) = loaded;
    InitEvent(type).raise();
    SaveAdToLocal(loaded, type);
  });
}

// Fetches the icon, then the image, one after the other. The record is shared between the
// callbacks so that it outlives this call, and is moved out only in the last step. A missing or
// failed picture leaves its texture null and the chain goes on, so `done` still gets the record.
void VantrelAdManager::PreloadAdTextures(AdData ad, std::function<void(AdData)> done) {
  auto record = std::make_shared<AdData>(std::move(ad));
  auto picture = [this, record, done = std::move(done)]() {
    // The half-size image is only a substitute, used when the record names no full one.
    const std::string& path = !record->image_url.empty() ? record->image_url : record->image_half_url;
    if (path.empty()) {
      done(std::move(*record));
      return;
    }
    DownloadTexture(path, [record, done](std::shared_ptr<engine::ImageTexture> image) {
      record->imageTexture = std::move(image);
      done(std::move(*record));
    });
  };
  if (record->icon_url.empty()) {
    picture();
    return;
  }
  DownloadTexture(record->icon_url, [record, picture](std::shared_ptr<engine::ImageTexture> image) {
    record->iconTexture = std::move(image);
    picture();
  });
}

bool VantrelAdManager::IsSafeImagePath(std::string_view path) {
  if (path.size() < 2 || path.size() > kMaxImagePathBytes) return false;
  if (path[0] != '/' || path[1] == '/') return false;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    // Leaves printable ASCII without the space; a picture name with other characters has to arrive
    // percent-encoded.
    if (c <= 0x20 || c >= 0x7f || c == '\\' || c == '@') return false;
  }
  // Refuses steps to a parent folder, written plainly as in "/a/../b" or encoded as in
  // "/a/%2E%2e/b". One encoded dot is enough, so "/a%2epng" is refused as well.
  return path.find("..") == std::string_view::npos && !ContainsNoCase(path, "%2e");
}

void VantrelAdManager::DownloadTexture(const std::string& path,
                                       std::function<void(std::shared_ptr<engine::ImageTexture>)> done) {
  const std::string url = base_ + path;
  // The last test looks at the assembled URL, so the result must still have exactly base_ as its
  // origin whatever the path checks let through.
  if (base_.empty() || !IsSafeImagePath(path) || Origin(url) != base_) {
    engine::log_warning("VantrelAdManager: picture path skipped, it does not stay on the ad server: \"{}\"",
                        path.substr(0, 200));
    // `path` may refer to a text inside the record that `done` moves away, so nothing may read it
    // after this call.
    done(nullptr);
    return;
  }
  Images().get_bytes(url, [url, done = std::move(done)](engine::HttpBytesResponse response) {
    // Starts with the transport's message; when the transfer worked but the bytes are no usable
    // picture, DecodePicture replaces it with its own reason.
    std::string error = response.error_text;
    std::shared_ptr<engine::ImageTexture> image;
    if (response.ok) image = DecodePicture(response.body, url, &error);
    if (!image) engine::log_warning("Failed to download texture from: {} error: {}", url, error);
    done(std::move(image));
  });
}

std::optional<AdData> VantrelAdManager::ParseAdData(std::string_view text, std::string* error) {
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(
        text.begin(), text.end(),
        [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
          // The exception leaves the parser at once and is caught below, so excessive depth is
          // reported the same way as a syntax error.
          if (depth > kMaxRecordDepth) throw std::runtime_error("the record nests too deep");
          return true;
        });
  } catch (const std::exception& e) {
    *error = e.what();
    return std::nullopt;
  }
  if (!json.is_object()) {
    *error = std::string("the record is not a JSON object but ") + json.type_name();
    return std::nullopt;
  }
  AdData ad;
  // Tells a record without a link from one whose link is an empty text; OnRecord and AdDataToJson
  // both depend on the difference.
  ad.has_link_url = false;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& value = it.value();
    if (key == "id") {
      // The parser stores non-negative integers as unsigned and negative ones as signed, and
      // is_number_integer is true for both, hence the two branches. With a 32-bit int, -5 passes,
      // 2147483648 is refused as too large, and 1.0 is refused because it is a floating-point
      // number.
      const bool in_range = (value.is_number_integer() && !value.is_number_unsigned() &&
                             value.get<std::int64_t>() >= INT_MIN && value.get<std::int64_t>() <= INT_MAX) ||
                            (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT_MAX);
      if (!in_range) {
        *error = "\"id\" is not an int: " + value.dump();
        return std::nullopt;
      }
      ad.id = static_cast<int>(value.get<std::int64_t>());
      continue;
    }
    std::string* field = nullptr;
    if (key == "title") field = &ad.title;
    if (key == "app_name") field = &ad.app_name;
    if (key == "ad_type") field = &ad.ad_type;
    if (key == "icon_url") field = &ad.icon_url;
    if (key == "image_url") field = &ad.image_url;
    if (key == "image_half_url") field = &ad.image_half_url;
    if (key == "link_url") field = &ad.link_url;
    if (key == "description") field = &ad.description;
    if (!field) continue;  // unknown keys are ignored
    // One wrong type refuses the whole record, and null counts as wrong: a record without a link
    // must leave the key out instead of writing "link_url": null.
    if (!value.is_string()) {
      *error = "\"" + key + "\" is not a text";
      return std::nullopt;
    }
    *field = value.get<std::string>();
    if (key == "link_url") ad.has_link_url = true;
  }
  return ad;
}

std::string VantrelAdManager::AdDataToJson(const AdData& ad) {
  nlohmann::ordered_json json;
  json["id"] = ad.id;
  json["title"] = ad.title;
  json["app_name"] = ad.app_name;
  json["ad_type"] = ad.ad_type;
  json["icon_url"] = ad.icon_url;
  json["image_url"] = ad.image_url;
  json["image_half_url"] = ad.image_half_url;
  // Left out rather than written empty, so that reading the file back gives the same has_link_url.
  if (ad.has_link_url) json["link_url"] = ad.link_url;
  json["description"] = ad.description;
  // Texts that are not valid UTF-8 (a default record) are written with replacement characters.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<AdData> VantrelAdManager::LoadAdFromLocal(AdType type) {
  const std::filesystem::path path = GetAdJsonPath(type);
  // No record is the normal state before the first save, so there is no warning. Pictures without
  // a record are ignored, since SaveAdToLocal removes the record before it changes them.
  if (!engine::file_exists(path)) return std::nullopt;
  try {
    std::string error;
    const std::optional<std::string> text = engine::read_text_file(path, &error, kMaxRecordBytes);
    if (!text) throw std::runtime_error(error);
    std::optional<AdData> ad = ParseAdData(*text, &error);
    if (!ad) throw std::runtime_error(path.string() + ": " + error);
    ad->iconTexture = ReadPictureFile(GetIconPath(type));
    ad->imageTexture = ReadPictureFile(GetImagePath(type));
    return ad;
  } catch (const std::exception& e) {
    engine::log_warning("LoadAdFromLocal Error: {}", e.what());
    return std::nullopt;
  }
}

void VantrelAdManager::SaveAdToLocal(const AdData& ad, AdType type) {
  // A crash part-way leaves no record rather than a record beside another record's pictures.
  std::string error;
  // If the old record can't be removed, its pictures must not be touched either; stopping here
  // keeps the old set together.
  if (!engine::remove_file(GetAdJsonPath(type), &error)) {
    engine::log_warning("SaveAdToLocal Error: {}", error);
    return;
  }
  SaveAdImagesToLocal(ad, type);
  SaveAdRecordToLocal(ad, type);
}

void VantrelAdManager::SaveAdImagesToLocal(const AdData& ad, AdType type) {
  const std::pair<const engine::ImageTexture*, std::filesystem::path> slots[] = {
      {ad.iconTexture.get(), GetIconPath(type)}, {ad.imageTexture.get(), GetImagePath(type)}};
  for (const auto& [texture, path] : slots) {
    std::string error;
    // A null texture deletes the file; otherwise the picture of an earlier ad would be loaded with
    // this record at the next start.
    const bool ok = texture ? engine::save_png_file(path, texture->image(), &error) : engine::remove_file(path, &error);
    if (!ok) engine::log_warning("SaveAdToLocal Error: {}", error);
  }
}

void VantrelAdManager::SaveAdRecordToLocal(const AdData& ad, AdType type) {
  std::string error;
  if (!engine::write_text_file(GetAdJsonPath(type), AdDataToJson(ad), &error)) {
    engine::log_warning("SaveAdToLocal Error: {}", error);
  }
}

// The whole text has to be a number: "12" gives 12, while "", "12a", " 12", "+12" and a value too
// large for int all give 0.
int VantrelAdManager::ParseAdId(std::string_view text) {
  int id = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, id);
  if (ec != std::errc() || ptr != end) return 0;
  return id;
}

void VantrelAdManager::SendAdClick(std::string_view adId) {
  const int id = ParseAdId(adId);
  // Zero stands for an unreadable id, so it is dropped together with negative ones such as "-3".
  if (id > 0) PostAdClick(id);
}

void VantrelAdManager::PostAdClick(int adId) {
  if (base_.empty()) {
    engine::log_warning("Failed to track ad click: no ad server address");
    return;
  }
  // Id 12 posts to "/api/ad/12/click" on the server. The callback uses nothing of the manager and
  // only logs: a click that fails is not sent again.
  Records().post(base_ + "/api/ad/" + std::to_string(adId) + "/click", {{"accept", "application/json"}},
                 [](engine::HttpTextResponse response) {
                   if (response.ok) {
                     engine::log_info("Ad click tracked successfully.");
                   } else {
                     engine::log_warning("Failed to track ad click: {}", response.error_text);
                   }
                 });
}

bool VantrelAdManager::OpenAdLink(const std::string& link) const {
  if (engine::is_openable_url(link)) return engine::app().open_url(link);
  if (link.starts_with(kStoreLinkPrefix)) {
    const std::string_view app_id = std::string_view(link).substr(kStoreLinkPrefix.size());
    const std::string page = Settings ? Settings->StoreWebPage : std::string();
    if (IsAppIdentifier(app_id) && !page.empty()) return engine::app().open_url(page + std::string(app_id));
  }
  // Also reached when StoreWebPage is empty. The link can be as long as the record allowed, so the
  // log takes only its first 200 characters.
  engine::log_warning("VantrelAdManager: ad link not opened: \"{}\"", link.substr(0, 200));
  return false;
}
