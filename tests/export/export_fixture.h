// Configurations the export tests start from and the expected files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imagefiles/hal_block.h"
#include "model/config_context.h"

namespace qvd::testing {

// The configuration the main window starts with: frame rate 70, line byte
// count 40.
inline void StartDefault(ConfigContext& ctx) {
  ctx.RecomputeFrameRate();
  ctx.UpdateLineByteCount();
}

// A colour 320 x 240 passive panel at 8 bits per pixel with PivotScan on.
inline void StartRotated(ConfigContext& ctx) {
  StartDefault(ctx);
  ctx.SetSetting(17, 1);
  ctx.SetSetting(23, 8);
  ctx.SetSetting(63, 1);
  ctx.RecomputeFrameRate();
  ctx.UpdateLineByteCount();
}

// A raw big-endian image holding a 640 x 480 TFT configuration at 4 bits
// per pixel: CLKI 25000 kHz, display buffer 0x00400000, register address
// bytes 00 0D FF E0, frame rate 60.
inline std::vector<std::uint8_t> BigEndianTftImage() {
  const std::uint8_t block[66] = {
      '6', '2', '8', '1', ' ', 'H', 'A', 'L', ' ', 'E', 'X', 'E', 0, 0, 0, 0, 0x12, 0x34, 0x00,
      0x42,
      // registers 00h to 1Fh
      0x1C, 0xA1, 0xA0, 0x07, 0x4F, 0xDF, 0x01, 0x01, 0x10, 0x0A, 0x2D, 0x00, 0x00, 0x00, 0x5A,
      0x00, 0x00, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x61, 0xA8,  // ClkiKhz
      0x00, 0x40, 0x00, 0x00,              // DisplayBufferAddress
      0x00, 0x0D, 0xFF, 0xE0,              // RegisterAddress, kept as stored
      0x00, 0x3C,                          // FrameRate
  };
  std::vector<std::uint8_t> image(16 + sizeof block + 16, 0xCC);
  std::memcpy(image.data() + 16, block, sizeof block);
  return image;
}

inline bool StartTftBigEndian(ConfigContext& ctx) {
  const std::vector<std::uint8_t> image = BigEndianTftImage();
  return LoadHalBlock(ctx, image.data(), image.size(), nullptr);
}

// A folder name of its own for the running test: test cases run in
// parallel processes.
inline std::string TestFolderName(const char* name) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string folder = name;
  if (test) folder = folder + "_" + test->test_suite_name() + "_" + test->name();
  return folder;
}

inline std::string ReadFile(const std::string& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
  }
  return text;
}

inline std::string Golden(const std::string& name) {
  return ReadFile(std::string(QVD_EXPORT_GOLDEN_DIR) + "/" + name);
}

inline std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace qvd::testing
