// A folder of its own under the system's temporary folder for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace server::test {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    path_ = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string Db() const { return (path_ / "store.db").string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace server::test
