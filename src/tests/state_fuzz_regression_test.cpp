// Replays the loader fuzz target's seed corpus and its earlier findings on every build, so a fault
// the fuzzer once found stays fixed on every platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/state_load_check.h"

namespace {

std::vector<std::filesystem::path> inputs() {
  std::vector<std::filesystem::path> out;
  for (const char* dir : {"corpus", "regressions"}) {
    const std::filesystem::path path = std::filesystem::path(TESSEL_FUZZ_DIR) / dir;
    for (const auto& entry : std::filesystem::directory_iterator(path))
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') out.push_back(entry.path());
  }
  return out;
}

}  // namespace

TEST(StateFuzzRegressions, EveryKeptInputHoldsTheLoadProperties) {
  const auto files = inputs();
  ASSERT_GE(files.size(), 7u);
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(tessel::fuzz::check_state_load(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
        << file;
  }
}
