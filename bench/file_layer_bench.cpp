// The file layer on raw images: reading a 1 GiB image for `get`, the one-read
// edit that `write` makes of it, and both beside reading the file once; and
// the save of a small image, the step Configure Multiple takes per file.
// Run: build/native/bench/bench_file_layer [--benchmark_repetitions=3]
// The images are written to $TMPDIR (default /tmp): qvd-bench-1gib.elf (a
// sparse-free 1 GiB file, so that it needs that much free disk) and
// qvd-bench-200kb-N.elf.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imagefiles/config_file.h"
#include "model/config_context.h"
#include "model/hal_struct.h"

namespace {

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

struct Quiet : qvd::Reporter {
  void Report(Kind, const char* text) override { std::fprintf(stderr, "%s\n", text); }
};

// Binary filler (no '6' so that no ID text starts by chance) with the block
// `back` bytes before the end.
void WriteImage(const std::string& path, std::size_t size, std::size_t back) {
  std::vector<std::uint8_t> piece(1 << 20);
  for (std::size_t i = 0; i < piece.size(); ++i) {
    piece[i] = static_cast<std::uint8_t>(i * 7 + 3);
    if (piece[i] == '6') piece[i] = '7';
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  for (std::size_t at = 0; at < size; at += piece.size()) {
    const std::size_t n = size - at < piece.size() ? size - at : piece.size();
    std::fwrite(piece.data(), 1, n, file);
  }
  std::fseek(file, static_cast<long>(size - back), SEEK_SET);
  std::fwrite(&qvd::DefaultRecord, 1, qvd::HalStructSize, file);
  std::fclose(file);
}

const std::string& Large() {
  static const std::string path = [] {
    const std::string p = TempPath("qvd-bench-1gib.elf");
    WriteImage(p, std::size_t{1} << 30, 1000);
    return p;
  }();
  return path;
}

void BM_ReadOnce(benchmark::State& state) {
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    const int fd = ::open(Large().c_str(), O_RDONLY);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) << 30);
}

void BM_Get(benchmark::State& state) {
  Quiet reporter;
  for (auto _ : state) {
    qvd::ConfigContext ctx;
    if (!qvd::OpenConfigFile(ctx, Large().c_str(), reporter)) state.SkipWithError("open failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) << 30);
}

void BM_Write(benchmark::State& state) {
  Quiet reporter;
  std::uint32_t width = 320;
  for (auto _ : state) {
    qvd::ConfigContext ctx;
    width = width == 320 ? 640 : 320;  // every write changes the record
    if (!qvd::EditConfigFile(
            ctx, Large().c_str(), nullptr, false,
            [&](qvd::ConfigContext& c) { return c.SetSetting(34, width) || true; }, reporter))
      state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) << 30);
}

// Configure Multiple's step: one in-place save per file, over 50 files.
void BM_SaveSmallImages(benchmark::State& state) {
  constexpr int Files = 50;
  std::vector<std::string> paths;
  for (int i = 0; i < Files; ++i) {
    paths.push_back(TempPath("qvd-bench-200kb-" + std::to_string(i) + ".elf"));
    WriteImage(paths.back(), 200 * 1024, 100 * 1024);
  }
  Quiet reporter;
  qvd::ConfigContext ctx;
  std::uint32_t width = 320;
  for (auto _ : state) {
    width = width == 320 ? 640 : 320;
    ctx.SetSetting(34, width);
    for (const std::string& path : paths)
      if (!qvd::SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter))
        state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Files);
  for (const std::string& path : paths) std::remove(path.c_str());
}

BENCHMARK(BM_ReadOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Get)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveSmallImages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
