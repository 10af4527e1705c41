// Throughput of the raw block search over a 256 MiB image.
// Run: build/native/bench/bench_find_raw_block
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "imagefiles/raw_image.h"
#include "model/hal_struct.h"

namespace {

constexpr std::size_t ImageSize = 256u << 20;

// Random bytes (with a realistic share of zero runs and text) and, when asked,
// one block in the last 66 bytes.
const std::vector<std::uint8_t>& Image(bool withBlock) {
  static std::vector<std::uint8_t> images[2];
  std::vector<std::uint8_t>& image = images[withBlock ? 1 : 0];
  if (image.empty()) {
    image.resize(ImageSize);
    std::mt19937_64 rng(62811);
    for (std::size_t i = 0; i + 8 <= ImageSize; i += 8) {
      const std::uint64_t v = rng();
      std::memcpy(&image[i], &v, 8);
    }
    // Some zero-filled and text-like stretches, as in real program images.
    for (std::size_t i = 0; i + 4096 <= ImageSize; i += 1 << 20) {
      std::memset(&image[i], 0, 2048);
      for (std::size_t k = 0; k < 2048; ++k) image[i + 2048 + k] = "6281 HAL EXE text 6 X "[k % 22];
    }
    if (withBlock) {
      std::memcpy(&image[ImageSize - qvd::HalStructSize], &qvd::DefaultRecord, qvd::HalStructSize);
    }
  }
  return image;
}

void Search(benchmark::State& state, bool withBlock) {
  const auto& image = Image(withBlock);
  for (auto _ : state) {
    qvd::Reason why = qvd::Reason::System;
    std::size_t offset = 0;
    int result = qvd::FindRawBlockOffset(image.data(), image.size(), &why, &offset);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(offset);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(image.size()));
}

void BM_FindRawBlock_NoBlock(benchmark::State& state) { Search(state, false); }
void BM_FindRawBlock_BlockAtEnd(benchmark::State& state) { Search(state, true); }

// References on the same machine in the same run: memchr over a buffer
// that never holds the byte, and memmem for the 13 ID bytes in the image.
void BM_Memchr_Reference(benchmark::State& state) {
  static const std::vector<std::uint8_t> zeros(ImageSize, 0);
  for (auto _ : state) {
    const void* p = std::memchr(zeros.data(), 0x01, zeros.size());
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(zeros.size()));
}

void BM_Memmem_Reference(benchmark::State& state) {
  const auto& image = Image(false);
  for (auto _ : state) {
    const void* p = memmem(image.data(), image.size(), qvd::HalIdString, qvd::HalIdLength);
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(image.size()));
}

}  // namespace

BENCHMARK(BM_FindRawBlock_NoBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRawBlock_BlockAtEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memchr_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memmem_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
