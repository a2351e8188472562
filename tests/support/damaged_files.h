#pragma once

// The damages every kind of user file is tested with, and the copies Nimbel keeps of a damaged file.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "profiles/file_io.h"

namespace nimbel::testing {

struct Damage {
  const char* name;
  std::string text;
  // The file in the folder is a link to a file outside it that holds the text.
  bool throughLinkOutOfFolder = false;
};

// What any file of a kind can suffer, given a whole file of the kind and a document of another shape.
inline std::vector<Damage> DamagesOf(const std::string& whole, const std::string& wrongTypes) {
  const std::string truncated = whole.substr(0, whole.size() / 2);
  return {
      {"truncated", truncated},
      {"oversized", whole + std::string(kMaxReadFileSize, ' ')},
      {"too deep", std::string(200000, '[') + std::string(200000, ']')},
      {"wrong types", wrongTypes},
      {"a link out of the folder to a truncated file", truncated, true},
  };
}

// Puts the damaged file at path; a link's target goes to outsideFolder.
inline void PlaceDamage(const std::string& path, const Damage& damage, const std::string& outsideFolder) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::create_directories(outsideFolder);
  const std::string target =
      damage.throughLinkOutOfFolder ? outsideFolder + std::filesystem::path(path).filename().string() : path;
  std::filesystem::remove(path);
  {
    std::FILE* file = std::fopen(target.c_str(), "wb");
    ASSERT_NE(file, nullptr) << target;
    std::fwrite(damage.text.data(), 1, damage.text.size(), file);
    std::fclose(file);
  }
  if (damage.throughLinkOutOfFolder) std::filesystem::create_symlink(target, path);
}

// The copies kept beside path as "NAME.broken-<time>".
inline std::vector<std::string> KeptCopiesOf(const std::string& path) {
  std::vector<std::string> copies;
  const std::filesystem::path file(path);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
    if (entry.path().filename().string().starts_with(file.filename().string() + ".broken-"))
      copies.push_back(entry.path().string());
  }
  return copies;
}

}  // namespace nimbel::testing
