// Find and rewrite of a 100 MB S-record file (S3 records of 32 data bytes,
// CR LF, the block near the end), beside `objcopy -I srec -O srec` of the
// same file in the same run.
// Run: build/native/bench/bench_srecord [--benchmark_repetitions=3]
// The file is written to $TMPDIR (default /tmp) as qvd-bench-100mb.s9.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imagefiles/config_file.h"
#include "imagefiles/image_format.h"
#include "imagefiles/srecord_image.h"
#include "model/config_context.h"
#include "model/hal_struct.h"

namespace {

constexpr std::size_t TargetSize = 100u << 20;

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

// The S-record text: pseudo-random data in S3 records, the block placed in
// the data 1 MB before the end, an S7 end record.
const std::string& Text() {
  static std::string text;
  if (!text.empty()) return text;
  const std::size_t lineLength = 4 + 2 * 37 + 2;
  const std::size_t records = TargetSize / lineLength;
  const std::size_t blockAt = (records - (1u << 20) / lineLength) * 32 + 7;
  text.reserve(TargetSize + 4096);
  std::uint32_t seed = 62811;
  std::uint8_t data[32];
  static const char digits[] = "0123456789ABCDEF";
  for (std::size_t r = 0; r < records; ++r) {
    for (std::size_t k = 0; k < 32; ++k) {
      const std::size_t at = r * 32 + k;
      seed = seed * 1103515245u + 12345u;
      data[k] = static_cast<std::uint8_t>(seed >> 16);
      if (at >= blockAt && at < blockAt + qvd::HalStructSize)
        data[k] = reinterpret_cast<const std::uint8_t*>(&qvd::DefaultRecord)[at - blockAt];
    }
    const std::uint32_t address = static_cast<std::uint32_t>(0x10000000u + r * 32);
    std::uint8_t fields[1 + 4 + 32 + 1] = {37, static_cast<std::uint8_t>(address >> 24),
                                           static_cast<std::uint8_t>(address >> 16),
                                           static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
    std::memcpy(fields + 5, data, 32);
    unsigned sum = 0;
    for (int k = 0; k < 37; ++k) sum += fields[k];
    fields[37] = static_cast<std::uint8_t>(~sum);
    text += "S3";
    for (std::uint8_t b : fields) {
      text += digits[b >> 4];
      text += digits[b & 15];
    }
    text += "\r\n";
  }
  text += "S70510000000EA\r\n";
  return text;
}

const std::string& FileOnDisk() {
  static std::string path;
  if (path.empty()) {
    path = TempPath("qvd-bench-100mb.s9");
    const std::string& text = Text();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
  }
  return path;
}

// Find, then rewrite in the same buffer (the rewrite keeps the length, so
// every iteration works on the same text).
void BM_SRecordFindAndRewrite(benchmark::State& state) {
  const std::string& text = Text();
  std::vector<std::uint8_t> buffer(text.begin(), text.end());
  buffer.resize(text.size() + qvd::SaveHeadroom);
  std::uint8_t record[qvd::HalStructSize];
  for (auto _ : state) {
    const char* message = nullptr;
    std::size_t size = text.size();
    if (qvd::FindSRecordBlock(buffer.data(), size, record, &message, nullptr) != qvd::BLOCK_FOUND ||
        qvd::WriteSRecordBlock(record, buffer.data(), &size, buffer.size(), &message) != qvd::BLOCK_FOUND ||
        size != text.size())
      state.SkipWithError("find or rewrite failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// What `62811cli write` does with the file: open (all three formats tried),
// edit, save in place (found again, rewritten, cut to length, times set).
void BM_OpenAndSaveFile(benchmark::State& state) {
  const std::string& path = FileOnDisk();
  struct Quiet : qvd::FileReporter {
    void Warning(const char*) override {}
  } reporter;
  for (auto _ : state) {
    qvd::ConfigContext ctx;
    if (!qvd::OpenConfigFile(ctx, path.c_str(), reporter) ||
        !qvd::SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter))
      state.SkipWithError("open or save failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Text().size()));
}

// The reference: objcopy reading and writing the same file.
void BM_ObjcopySrecToSrec(benchmark::State& state) {
  const std::string& path = FileOnDisk();
  const std::string out = TempPath("qvd-bench-objcopy.s9");
  const std::string command = "objcopy -I srec -O srec '" + path + "' '" + out + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("objcopy failed");
  }
  std::remove(out.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Text().size()));
}

}  // namespace

BENCHMARK(BM_SRecordFindAndRewrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenAndSaveFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ObjcopySrecToSrec)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_MAIN();
