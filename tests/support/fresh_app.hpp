#pragma once
// A fresh application with its own empty data folder for each test, removed afterwards, so stored
// values never leak between tests or from a developer's own runs.

#include <filesystem>
#include <random>
#include <string>

#include "engine/platform/application.hpp"

namespace zevo_test {

class FreshApp {
 public:
  explicit FreshApp(std::string identifier = "com.tarnwick.carnotaurus") {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() /
              ("zevo-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(folder_);
    engine::reset_app();
    engine::app().configure(identifier, folder_);
  }
  ~FreshApp() {
    engine::reset_app();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  FreshApp(const FreshApp&) = delete;
  FreshApp& operator=(const FreshApp&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // Simulates an app restart: the store is flushed and reopened from its file.
  void restart(std::string identifier = {}) {
    engine::app().flush_store();
    const std::string id = identifier.empty() ? engine::app().identifier() : identifier;
    engine::reset_app();
    engine::app().configure(id, folder_);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace zevo_test
