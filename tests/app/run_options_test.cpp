// The executable's requests checked before a run: arguments that ask for what cannot be done here
// fail with their reason; a replay plays its whole log; an interrupted run stops between frames and
// leaves no scratch folder behind; the summary's times start after the load.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_run.hpp"
#include "app/run_options.hpp"
#include "engine/app/options.hpp"
#include "engine/data/scenes.hpp"
#include "engine/input/input_log.hpp"
#include "tests/app/game_scene_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// A scratch directory for the request checks, made on construction and removed with its contents
// on destruction, so it also goes when a failed ASSERT leaves the test early.
struct Folder {
  // The process id keeps test processes running side by side out of each other's folder.
  fs::path path = fs::temp_directory_path() / ("zevo-run-options-test-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() {
    // With an error code, remove_all reports a failed delete here instead of throwing out of the
    // destructor, which would end the process.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Every row must parse, so a refusal can come only from check_run_options, which is given the
// row's display flag and, for a replay, the log.
TEST(RunOptions, RequestsThatCannotBeMetAreRefusedWithTheirReason) {
  Folder dir;
  const std::string file = (dir.path / "a-file").string();
  // The temporary stream closes at the end of this statement, so the file is complete before a row
  // names it as a folder.
  std::ofstream(file) << "x";
  const std::string replay = (dir.path / "run.log").string();
  // Used in two ways: the saved file gives the --record rows a path to collide with, and the
  // object in memory supplies the seed 9 that the --seed 4 row must be told about.
  engine::InputLog log;
  log.seed = 9;
  log.frames.push_back({1.0 / 60.0, {}});
  ASSERT_TRUE(log.save(replay));

  struct Case {
    std::vector<std::string> args;
    bool display;
    const char* error_part;  // nullptr: accepted
  };
  // Many refusals stand beside a close request that passes: --seconds 0 against 2, or run.log
  // against other.log. The row with "." spells the replayed log's path differently and must still
  // be recognised as the same file.
  const Case cases[] = {
      {{"--headless"}, false, nullptr},
      {{"--screenshot", "x.png", "--headless"}, true, "cannot be used with --headless"},
      {{"--screenshot", "x.png"}, false, "there is no display"},
      {{"--screenshot", "x.png", "--seconds", "0"}, true, "--seconds above 0"},
      {{"--screenshot", "x.png", "--seconds", "2"}, true, nullptr},
      {{"--debug-view", "--headless"}, true, "--debug-view needs the window"},
      {{"--debug-view"}, true, nullptr},
      {{"--data-dir", file}, false, "is not a folder"},
      {{"--data-dir", file + "/below"}, false, "cannot make the folder"},
      {{"--data-dir", (dir.path / "new" / "data").string()}, false, nullptr},
      {{"--replay", replay, "--record", replay}, false, "is the log being replayed"},
      {{"--replay", replay, "--record", (dir.path / "." / "run.log").string()}, false, "is the log being replayed"},
      {{"--replay", replay, "--record", (dir.path / "other.log").string()}, false, nullptr},
      {{"--replay", replay, "--seed", "4"}, false, "takes the seed of the log (9)"},
      {{"--app", "com.tarnwick.nothing"}, false, "is not a game identifier"},
      {{"--app", "com.tarnwick.baryonyx"}, false, nullptr},
      {{"--scene", "MapTest", "--map", "2"}, false, "--scene and --map both"},
      {{"--scene", "MapTest"}, false, nullptr},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::string error;
    auto o = engine::parse_app_options(c.args, error);
    ASSERT_TRUE(o) << error;
    std::string why = check_run_options(*o, c.display, o->replay.empty() ? nullptr : &log);
    if (c.error_part) {
      // An accepted request returns an empty text, in which the part cannot be found, so a missing
      // refusal fails here too.
      EXPECT_NE(why.find(c.error_part), std::string::npos) << why;
    } else {
      EXPECT_EQ(why, "");
    }
  }
  EXPECT_TRUE(fs::exists(replay)) << "nothing was written over the log";
}

// A named scene wins with or without a window. Otherwise a window opens on the splash unless a map
// or a replay is asked for, and map 1 gives the plain GameScene while map 2 gives a full path.
TEST(RunOptions, TheWindowStartsAtTheSplashAndHeadlessRunsTheGameScene) {
  struct Case {
    std::vector<std::string> args;
    bool windowed;
    const char* scene;
  };
  const Case cases[] = {
      {{}, true, "SplashScene"},
      {{}, false, "GameScene"},
      {{"--scene", "MapTest"}, true, "MapTest"},
      {{"--scene", "MapTest"}, false, "MapTest"},
      {{"--map", "2"}, true, "GameAsset/Scenes/Scene_2/GameScene"},
      {{"--map", "1"}, true, "GameScene"},
      {{"--replay", "run.log"}, true, "GameScene"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto o = engine::parse_app_options(c.args, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(start_scene(*o, c.windowed), c.scene) << (c.args.empty() ? "" : c.args[0]) << " windowed " << c.windowed;
  }
}

TEST(RunOptions, AnUnknownSceneIsRefusedWithTheBuildsScenes) {
  prepare_game_content();
  engine::World world;
  std::string error;
  // The same world loads MapTest further down, so a refused load must leave it usable.
  EXPECT_FALSE(load_game_scene(world, "NoSuchScene", &error));
  EXPECT_NE(error.find("no scene 'NoSuchScene'"), std::string::npos) << error;
  EXPECT_NE(error.find("SplashScene, StartScene"), std::string::npos) << "the list it could have named: " << error;
  EXPECT_EQ(error.find("ZEVO_CONTENT_DIR"), std::string::npos) << "the content was found: " << error;
  ASSERT_TRUE(load_game_scene(world, start_scene(*engine::parse_app_options({"--scene", "MapTest"}, error), false), &error))
      << error;
  EXPECT_EQ(engine::scenes(world).active_scene_name(), "MapTest");
}

TEST(RunOptions, AReplayWithoutSecondsPlaysItsWholeLog) {
  engine::InputLog log;
  // Even frames last 1/60 s and odd ones 1/30 s, 45 of each, which makes 2.25 s in all.
  for (int i = 0; i < 90; ++i) log.frames.push_back({i % 2 ? 1.0 / 30.0 : 1.0 / 60.0, {}});
  std::string error;
  auto whole = engine::parse_app_options({"--replay", "x.log"}, error);
  ASSERT_TRUE(whole);
  EXPECT_NEAR(run_seconds(*whole, &log), 45 * (1.0 / 30.0 + 1.0 / 60.0), 1e-9);
  // An explicit --seconds wins over the log's length: 3 s, although the log holds only 2.25 s.
  auto given = engine::parse_app_options({"--replay", "x.log", "--seconds", "3"}, error);
  ASSERT_TRUE(given);
  EXPECT_DOUBLE_EQ(run_seconds(*given, &log), 3.0);

  // The run ends with the log's last frame, however short it is.
  log.frames.back().dt = 0.001;
  zevo_test::GameScene g(log.seed);
  ASSERT_TRUE(g.loaded) << g.error;
  engine::InputPlayer player(*g.world, log);
  RunMonitor monitor(*g.world);
  GameRunOptions run;
  run.seconds = run_seconds(*whole, &log);
  run.replay = &player;
  run.replay_to_end = true;
  const RunSummary s = run_game(*g.world, monitor, run);
  EXPECT_TRUE(player.finished());
  EXPECT_EQ(s.frames, 90);
  EXPECT_NEAR(s.game_seconds, run.seconds, 1e-9) << "the simulated time after the load";
}

// The summary and the path are declared outside the inner block because they are checked after the
// scratch folder's destructor has run.
TEST(RunOptions, AnInterruptedRunStopsBetweenFramesAndLeavesNoScratchFolder) {
  fs::path scratchPath;
  RunSummary s;
  {
    ScratchFolder scratch;
    scratchPath = scratch.path();
    ASSERT_TRUE(fs::is_directory(scratchPath));
    zevo_test::GameScene g(2);
    ASSERT_TRUE(g.loaded) << g.error;
    // Must come before the raise, since by default SIGINT would end the test process.
    install_interrupt_handler();
    RunMonitor monitor(*g.world);
    GameRunOptions run;
    // Far longer than the 30 frames expected, so only the signal can account for the early end.
    run.seconds = 60.0;
    run.stop = interrupt_requested;
    // Frames count from 0, so 29 is the thirtieth. The raise returns once the handler has run, and
    // that frame is still played before the run stops.
    run.before_frame = [](engine::World&, std::int64_t frame) {
      if (frame == 29) std::raise(SIGINT);
    };
    s = run_game(*g.world, monitor, run);
    EXPECT_TRUE(interrupt_requested());
    EXPECT_EQ(interrupt_signal(), SIGINT);
    // The request is not tied to this run, so left set it would also stop a later run that polls
    // it.
    clear_interrupt();
  }
  // Puts the default actions back, so that Ctrl-C ends the test process again during later tests.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  EXPECT_EQ(s.frames, 30) << "the frame under way when the signal came ends the run";
  EXPECT_FALSE(fs::exists(scratchPath));
}

}  // namespace
