// The S-record path on a 100 MB file (S3 records of 32 data bytes, CR LF,
// the block 1 MB before the end), each step beside reading the file once and
// beside `objcopy -I srec -O srec` of the same file, in one run:
//   BM_ReadFile              read() of the whole file into a new buffer
//   BM_FindSRecordBlock      the search, location included
//   BM_FindAndPlan           search and plan of a 4-byte edit (change_bytes:
//                            what a save writes)
//   BM_FindAndPlanFullRewrite the same on a text that is not canonical
//   BM_SRecordFindAndRewrite search and in-buffer rewrite (WriteSRecordBlock)
//   BM_OpenAndSaveFile       OpenConfigFile + SaveConfigFile of the file
//   BM_EditFile              EditConfigFile with a 4-byte edit (62811cli write)
//   BM_SavePeakMemory        peak resident memory of a process that opens,
//                            edits and saves the file, against its size
//   BM_ObjcopySrecToSrec     the reference
// A summary of the ratios follows the table.
// Run: build/native/bench/bench_srecord [--benchmark_repetitions=3]
// The file is written to $TMPDIR (default /tmp) as qvd-bench-100mb.s9.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/config_file.h"
#include "imagefiles/image_format.h"
#include "imagefiles/srecord_image.h"
#include "model/config_context.h"
#include "model/hal_struct.h"

extern char** environ;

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
    std::uint8_t fields[1 + 4 + 32 + 1] = {
        37, static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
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

struct Quiet : qvd::Reporter {
  void Report(Kind, const char*) override {}
};

// Milliseconds per iteration of each benchmark, for the summary.
std::map<std::string, double>& Timings() {
  static std::map<std::string, double> timings;
  return timings;
}

// Times the loop body itself, wall clock.
template <typename Body>
void Timed(benchmark::State& state, const char* name, Body body) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    total +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  if (state.iterations()) Timings()[name] = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Text().size()));
}

// The record with a 4-byte field changed, in the block's byte order.
void EditRecord(std::uint8_t* record, std::uint32_t value) {
  std::memcpy(record + offsetof(qvd::HAL_STRUCT, ClkiKhz), &value, sizeof value);
}

// What the file layer does to get the bytes: a new buffer, read() whole.
void BM_ReadFile(benchmark::State& state) {
  const std::string& path = FileOnDisk();
  Timed(state, "read", [&] {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
    for (std::size_t got = 0; got < size;) {
      const ssize_t n = ::read(fd, bytes.get() + got, size - got);
      if (n <= 0) std::abort();
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(bytes.get());
  });
}

void BM_FindSRecordBlock(benchmark::State& state) {
  const std::string& text = Text();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  Timed(state, "find", [&] {
    std::uint8_t record[qvd::HalStructSize];
    qvd::Reason why = qvd::Reason::System;
    std::unique_ptr<qvd::BlockLocation> location;
    if (qvd::FindSRecordBlock(bytes, text.size(), record, &why, &location) != qvd::BLOCK_FOUND)
      state.SkipWithError("find failed");
  });
}

// Search and plan of a 4-byte edit: what a save works out before it writes.
void BM_FindAndPlan(benchmark::State& state) {
  const std::string& text = Text();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t changed = 0;
  std::uint32_t value = 1;
  Timed(state, "find+plan", [&] {
    std::uint8_t record[qvd::HalStructSize];
    qvd::Reason why = qvd::Reason::System;
    std::unique_ptr<qvd::BlockLocation> location;
    qvd::ImageChange change;
    if (qvd::FindSRecordBlock(bytes, text.size(), record, &why, &location) != qvd::BLOCK_FOUND)
      return state.SkipWithError("find failed");
    EditRecord(record, ++value);
    if (qvd::PlanSRecordWrite(record, bytes, text.size(), *location, &change, &why) !=
        qvd::BLOCK_FOUND)
      return state.SkipWithError("plan failed");
    changed = change.Bytes.size();
  });
  state.counters["change_bytes"] = static_cast<double>(changed);
}

// The same on a text that is not canonical (its first line ends in LF, the
// others in CR LF): the plan is the full rewrite, from the first line to the
// block.
void BM_FindAndPlanFullRewrite(benchmark::State& state) {
  static const std::string text = [] {
    std::string t = Text();
    t.erase(t.find("\r\n"), 1);
    return t;
  }();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t changed = 0;
  std::uint32_t value = 1;
  Timed(state, "find+rewrite plan", [&] {
    std::uint8_t record[qvd::HalStructSize];
    qvd::Reason why = qvd::Reason::System;
    std::unique_ptr<qvd::BlockLocation> location;
    qvd::ImageChange change;
    if (qvd::FindSRecordBlock(bytes, text.size(), record, &why, &location) != qvd::BLOCK_FOUND)
      return state.SkipWithError("find failed");
    EditRecord(record, ++value);
    if (qvd::PlanSRecordWrite(record, bytes, text.size(), *location, &change, &why) !=
        qvd::BLOCK_FOUND)
      return state.SkipWithError("plan failed");
    changed = change.Bytes.size();
  });
  state.counters["change_bytes"] = static_cast<double>(changed);
}

// Find, then rewrite in the same buffer (the rewrite keeps the length, so
// every iteration works on the same text).
void BM_SRecordFindAndRewrite(benchmark::State& state) {
  const std::string& text = Text();
  std::vector<std::uint8_t> buffer(text.begin(), text.end());
  buffer.resize(text.size() + qvd::SaveHeadroom);
  std::uint8_t record[qvd::HalStructSize];
  Timed(state, "find+rewrite", [&] {
    qvd::Reason why = qvd::Reason::System;
    std::size_t size = text.size();
    if (qvd::FindSRecordBlock(buffer.data(), size, record, &why, nullptr) != qvd::BLOCK_FOUND ||
        qvd::WriteSRecordBlock(record, buffer.data(), &size, buffer.size(), &why) !=
            qvd::BLOCK_FOUND ||
        size != text.size())
      state.SkipWithError("find or rewrite failed");
  });
}

// OpenConfigFile then SaveConfigFile: each reads the file and searches all
// three formats (the record is saved as it was: nothing to write).
void BM_OpenAndSaveFile(benchmark::State& state) {
  const std::string& path = FileOnDisk();
  Quiet reporter;
  Timed(state, "open+save", [&] {
    qvd::ConfigContext ctx;
    if (!qvd::OpenConfigFile(ctx, path.c_str(), reporter) ||
        !qvd::SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter))
      state.SkipWithError("open or save failed");
  });
}

// What `62811cli write` does: one read under the lock, a 4-byte edit, the
// changed bytes written in place.
void BM_EditFile(benchmark::State& state) {
  const std::string& path = FileOnDisk();
  Quiet reporter;
  std::uint32_t value = 7;
  Timed(state, "edit", [&] {
    qvd::ConfigContext ctx;
    ++value;
    if (!qvd::EditConfigFile(
            ctx, path.c_str(), nullptr, false,
            [&](qvd::ConfigContext& c) {
              c.Record.ClkiKhz = value;
              return true;
            },
            reporter))
      state.SkipWithError("edit failed");
  });
}

// The child of BM_SavePeakMemory: edit the file once, then write the
// process's peak resident memory (VmHWM, kB) into `report`. (The peak that
// wait4 reports would include the parent's memory from before the exec.)
int SaveChild(const char* path, const char* report) {
  Quiet reporter;
  qvd::ConfigContext ctx;
  if (!qvd::EditConfigFile(
          ctx, path, nullptr, false,
          [](qvd::ConfigContext& c) {
            c.Record.ClkiKhz ^= 1;
            return true;
          },
          reporter))
    return 1;
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 1;
  char line[256];
  long peakKb = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &peakKb) == 1) break;
  }
  std::fclose(status);
  std::FILE* out = std::fopen(report, "w");
  if (!out || peakKb < 0) return 1;
  std::fprintf(out, "%ld\n", peakKb);
  return std::fclose(out) == 0 ? 0 : 1;
}

// A fresh process (this program, started to do just the save) and its peak
// resident memory.
void BM_SavePeakMemory(benchmark::State& state) {
  const std::string& path = FileOnDisk();
  const std::string report = TempPath("qvd-bench-peak.txt");
  long peakKb = 0;
  for (auto _ : state) {
    char self[] = "/proc/self/exe";
    char flag[] = "--save-child";
    std::vector<char> file(path.begin(), path.end()), out(report.begin(), report.end());
    file.push_back(0);
    out.push_back(0);
    char* argv[] = {self, flag, file.data(), out.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0)
      return state.SkipWithError("spawn failed");
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return state.SkipWithError("the save failed");
    std::FILE* in = std::fopen(report.c_str(), "r");
    if (!in || std::fscanf(in, "%ld", &peakKb) != 1) return state.SkipWithError("no peak reported");
    std::fclose(in);
  }
  std::remove(report.c_str());
  const double fileMb = static_cast<double>(Text().size()) / (1 << 20);
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
  state.counters["file_MB"] = fileMb;
  state.counters["peak_per_file"] = static_cast<double>(peakKb) / 1024 / fileMb;
}

// The reference: objcopy reading and writing the same file.
void BM_ObjcopySrecToSrec(benchmark::State& state) {
  const std::string& path = FileOnDisk();
  const std::string out = TempPath("qvd-bench-objcopy.s9");
  const std::string command = "objcopy -I srec -O srec '" + path + "' '" + out + "'";
  Timed(state, "objcopy", [&] {
    if (std::system(command.c_str()) != 0) state.SkipWithError("objcopy failed");
  });
  std::remove(out.c_str());
}

void Summary() {
  const auto& t = Timings();
  auto ms = [&](const char* name) {
    const auto it = t.find(name);
    return it == t.end() ? 0.0 : it->second;
  };
  std::printf("\nSummary (ms per run, wall clock):\n");
  for (const auto& [name, value] : t) std::printf("  %-18s %9.1f\n", name.c_str(), value);
  if (ms("read") > 0)
    std::printf("  find+plan / read             %6.2fx\n", ms("find+plan") / ms("read"));
  if (ms("objcopy") > 0) {
    for (const char* name : {"find+plan", "open+save", "edit"}) {
      if (ms(name) > 0) std::printf("  objcopy / %-18s %6.1fx\n", name, ms("objcopy") / ms(name));
    }
  }
}

}  // namespace

BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FindSRecordBlock)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FindAndPlan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FindAndPlanFullRewrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SRecordFindAndRewrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenAndSaveFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EditFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SavePeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ObjcopySrecToSrec)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--save-child") == 0) return SaveChild(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Summary();
  return 0;
}
