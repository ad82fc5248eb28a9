// The keys of general use: first-run defaults, coin arithmetic, inverted and one-way flags, the
// rating gate, the banner height and the stored position and colour formats.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <stdexcept>
#include <string>

#include "engine/platform/application.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// Checks the preference accessors against the raw store beneath them: a test writes through one
// side and reads through the other, so key names, stored numbers and defaults are pinned as well
// as the round trip. The fixture gives each test its own application, and SetUp clears the run
// state, which is static and would otherwise carry over from the test before. Events are checked
// by counting calls of a connected lambda, with the connection held in a local.
class PlayerPrefsKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { PlayerPrefsKey::ResetRunState(); }
  // Members are constructed before SetUp runs, so the application already exists when the run
  // state is reset.
  zevo_test::FreshApp app_;
  engine::KeyValueStore& store() { return engine::app().store(); }
};

TEST_F(PlayerPrefsKeyTest, FirstRunDefaults) {
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), 200);
  EXPECT_EQ(PlayerPrefsKey::GameGems(), 0);
  EXPECT_EQ(PlayerPrefsKey::SceneId(), -1);
  EXPECT_EQ(PlayerPrefsKey::GameQuality(), 1);
  EXPECT_EQ(PlayerPrefsKey::GameMusicValue(), 0.0f);
  EXPECT_EQ(PlayerPrefsKey::GameSoundValue(), 0.0f);
  EXPECT_EQ(PlayerPrefsKey::WeatherID(), 11);
  EXPECT_TRUE(PlayerPrefsKey::IsAutoWeather());
  EXPECT_FALSE(PlayerPrefsKey::FoundPartner());
  EXPECT_TRUE(PlayerPrefsKey::PartnerFollow());
  EXPECT_FALSE(PlayerPrefsKey::HaveRequestNotifi());
  for (float v : {PlayerPrefsKey::PlayerHealth(), PlayerPrefsKey::PlayerMana(), PlayerPrefsKey::PlayerWater(),
                  PlayerPrefsKey::PlayerFood(), PlayerPrefsKey::PlayerStamina()}) {
    // An absent vital reads as -100, which keeps it apart from a stored 0.
    EXPECT_EQ(v, -100.0f);
  }
  EXPECT_EQ(PlayerPrefsKey::PlayerName(), "");
  // Reading never writes.
  EXPECT_EQ(store().size(), 0u);
}

TEST_F(PlayerPrefsKeyTest, SpendingBelowZeroStoresZeroAndRaisesTheEventOnce) {
  int raised = 0;
  auto c = PlayerPrefsKey::OnCoinChanged().connect([&] { ++raised; });
  // The balance starts at the default 200, so 200 - 300 would be -100 and is stored as 0. The raw
  // read below defaults to -1, so a missing key can't pass for that 0.
  PlayerPrefsKey::AddGameCoins(-300);
  EXPECT_EQ(store().get_int("Game_Gold", -1), 0);
  EXPECT_EQ(raised, 1);
  PlayerPrefsKey::AddGameGems(5);  // gems raise the same event
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(PlayerPrefsKey::GameGems(), 5);
  // A huge reward saturates instead of wrapping to a negative balance.
  PlayerPrefsKey::AddGameCoins(2147483647);
  // The balance was 0, so the reward above landed exactly on the largest int; ten more must leave
  // it there.
  PlayerPrefsKey::AddGameCoins(10);
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), 2147483647);
}

TEST_F(PlayerPrefsKeyTest, InvertedAndOneWayFlags) {
  PlayerPrefsKey::SetFoundPartner(false);
  EXPECT_EQ(store().get_int("Home_Partner", -1), 1);
  PlayerPrefsKey::SetHaveRequestNotifi(false);
  EXPECT_EQ(store().get_int("HaveRequestNotifi", -1), 1);
  // Stored inverted: true gives 0. The raw read defaults to -1 to prove that the key was written.
  PlayerPrefsKey::SetIsAutoWeather(true);
  EXPECT_EQ(store().get_int("IsAutoWeather", -1), 0);
  PlayerPrefsKey::SetIsAutoWeather(false);
  EXPECT_FALSE(PlayerPrefsKey::IsAutoWeather());
  PlayerPrefsKey::SetPartnerFollow(false);
  EXPECT_EQ(store().get_int("Follow_Partner", -1), 0);
  store().set_int("Home_Partner", 2);  // only exactly 1 counts
  EXPECT_FALSE(PlayerPrefsKey::FoundPartner());
}

TEST_F(PlayerPrefsKeyTest, CanShowRate) {
  struct Case {
    int call;
    int rated;
    bool expected;
  };
  for (const Case c : {Case{4, 0, false}, Case{5, 0, true}, Case{5, 1, false}, Case{100, 1, false}}) {
    store().set_int("Game_Rate_Call", c.call);
    store().set_int("Game_Rate", c.rated);
    EXPECT_EQ(PlayerPrefsKey::CanShowRate(), c.expected) << c.call << " " << c.rated;
  }
  store().set_int("Game_Rate", 0);
  // With nothing stored under this key five calls were enough; with 2 stored, nine are refused and
  // ten accepted.
  store().set_int("Game_Rate_Show", 2);
  store().set_int("Game_Rate_Call", 9);
  EXPECT_FALSE(PlayerPrefsKey::CanShowRate());
  store().set_int("Game_Rate_Call", 10);
  EXPECT_TRUE(PlayerPrefsKey::CanShowRate());
}

TEST_F(PlayerPrefsKeyTest, BannerHeight) {
  // A height of 0 does not count as setting the banner: the flag stays false until the call with
  // 150.
  PlayerPrefsKey::UpdateBannerHeight(0);
  EXPECT_EQ(PlayerPrefsKey::PixelBannerHeight, 160.0f);
  EXPECT_FALSE(PlayerPrefsKey::AlreadySetBanner);
  PlayerPrefsKey::UpdateBannerHeight(150);
  EXPECT_EQ(PlayerPrefsKey::PixelBannerHeight, 1.0f);
  EXPECT_TRUE(PlayerPrefsKey::AlreadySetBanner);
}

TEST_F(PlayerPrefsKeyTest, SensitivityRaisesItsEvent) {
  int raised = 0;
  auto c = PlayerPrefsKey::OnSensitivityChanged().connect([&] { ++raised; });
  PlayerPrefsKey::SetSensitivity(70);
  EXPECT_EQ(PlayerPrefsKey::Sensitivity(), 70);
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(store().has_key("Game_ControlSensitivity"));  // not stored here
}

TEST_F(PlayerPrefsKeyTest, PositionsPerMapWithFallback) {
  const engine::Vec3 fallback = PlayerPrefsKey::kFallbackPosition;
  EXPECT_EQ(PlayerPrefsKey::PlayerPos(), fallback);
  PlayerPrefsKey::SetSceneId(3);
  // All three numbers have an exact binary form, so the text is short and the vector can be
  // compared for equality. The scene id 3 becomes part of the key.
  PlayerPrefsKey::SetPlayerPos({1.5f, -2.25f, 1000.125f});
  EXPECT_EQ(store().get_string("PlayerPos_Scene3"), "1.5_-2.25_1000.125");
  EXPECT_EQ(PlayerPrefsKey::PlayerPos(), (engine::Vec3{1.5f, -2.25f, 1000.125f}));
  PlayerPrefsKey::SetSceneId(1);
  EXPECT_EQ(PlayerPrefsKey::PlayerPos(), fallback);
  // Too few parts, a part that is no number, too many parts, an empty record and an empty part:
  // each gives the whole fallback, not a partly filled vector.
  for (const char* bad : {"1_2", "1_x_3", "1_2_3_4", "", "1__3"}) {
    store().set_string("PlayerPos_Scene1", bad);
    EXPECT_EQ(PlayerPrefsKey::PlayerPos(), fallback) << bad;
  }
  PlayerPrefsKey::SetPlayerHomePos({4, 5, 6});
  EXPECT_EQ(PlayerPrefsKey::PlayerHomePos(), (engine::Vec3{4, 5, 6}));
}

TEST_F(PlayerPrefsKeyTest, ColoursParseFourNumbersOrGiveWhite) {
  const engine::Color c = PlayerPrefsKey::GetColor("0.5_0.25_1_1");
  EXPECT_EQ(c.r, 0.5f);
  EXPECT_EQ(c.g, 0.25f);
  EXPECT_EQ(c.b, 1.0f);
  EXPECT_EQ(c.a, 1.0f);
  for (const char* bad : {"", "0.5_0.25_1", "a_b_c_d", "1_1_1_1_1"}) {
    const engine::Color w = PlayerPrefsKey::GetColor(bad);
    // White is 1 in all four channels, hence the sum of 4.
    EXPECT_EQ(w.r + w.g + w.b + w.a, 4.0f) << bad;
  }
}

TEST_F(PlayerPrefsKeyTest, ColourTextReadsBackExactlyInAnyLocale) {
  // Values that come back equal only if enough digits are written: 0.1 and a third have no exact
  // binary form, 0.99999994 is the float just below 1, and nextafter gives the one just above 0.2.
  const engine::Color awkward[] = {{0.1f, 1.0f / 3.0f, 0.7f, 1.0f},
                                   {1e-7f, 0.99999994f, 0.5f, 0.0f},
                                   {std::nextafter(0.2f, 1.0f), 0.0f, 1.0f, 0.25f}};
  const std::locale before = std::locale::global(std::locale::classic());
  for (const char* name : {"C", "de_DE.utf8"}) {
    try {
      std::locale::global(std::locale(name));
    } catch (const std::runtime_error&) {
      continue;  // the machine lacks that locale
    }
    // The C++ locale governs streams and the C locale governs functions such as printf and strtof.
    // Setting both exposes a decimal comma whichever of them the conversion uses.
    std::setlocale(LC_ALL, name);
    for (const engine::Color& c : awkward) {
      const std::string text = PlayerPrefsKey::ColorText(c);
      EXPECT_EQ(text.find(','), std::string::npos) << name << ": " << text;
      EXPECT_EQ(PlayerPrefsKey::GetColor(text), c) << name << ": " << text;
    }
  }
  EXPECT_EQ(PlayerPrefsKey::ColorText(engine::Color::white()), "1_1_1_1");
  // Locales are shared by the whole process, so later tests would inherit the last one set here.
  std::locale::global(before);
  std::setlocale(LC_ALL, "C");
}

TEST_F(PlayerPrefsKeyTest, ValuesSurviveARestart) {
  PlayerPrefsKey::AddGameCoins(50);
  PlayerPrefsKey::SetPlayerHealth(42.5f);
  PlayerPrefsKey::SetPlayerName("Zevo");
  app_.restart();
  // The default 200 plus 50: the sum is what was stored, not the increment.
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), 250);
  EXPECT_EQ(PlayerPrefsKey::PlayerHealth(), 42.5f);
  EXPECT_EQ(PlayerPrefsKey::PlayerName(), "Zevo");
}

}  // namespace
