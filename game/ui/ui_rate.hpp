#pragma once
// The two small panels of the scene screens' protocol: the game's own rating panel ("RatePanel"),
// which pauses the scene's animals while it is open and opens the application's store page, and the
// not-enough-coins panel ("NoCoinPanel"), which offers a coin video.

#include <string>
#include <string_view>

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/type.hpp"
#include "engine/ui/ui_text.hpp"

namespace GameUI {

// Where the application's store page lives; a build changes it in content without touching code.
struct StoreSettings {
  ZEVO_RECORD(StoreSettings)
  static void describe(engine::TypeBuilder<StoreSettings>& t);

  static constexpr const char* kPath = "Services/StoreSettings";

  // Scheme and host, without a trailing slash.
  std::string StoreHost;

  // The page of the application `identifier` under `host`.
  static std::string AppPage(std::string_view host, std::string_view identifier);
};

class UIRate : public engine::Component {
  ZEVO_COMPONENT(UIRate, engine::Component)
  static void describe(engine::TypeBuilder<UIRate>& t);

  void on_enable() override;
  void on_disable() override;

  // Opens the store page; the panel stays open and the stored rating is left alone.
  void Rate();
  void Close();
};

class UIVideo : public engine::Component {
  ZEVO_COMPONENT(UIVideo, engine::Component)
  static void describe(engine::TypeBuilder<UIVideo>& t);

  // The coins one video pays before the scene's multiplier.
  engine::Handle<engine::UiText> CoinText;

  void on_start() override;

  void WatchAds();
  void Close();
};

}  // namespace GameUI
