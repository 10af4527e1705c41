// The exported files checked by the tools their users have: C compilers
// for a little-endian host and a big-endian m68k target, a CSV reader that
// is not ours, and an HTML checker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "export/export_file.h"
#include "model/build_number.h"
#include "export_fixture.h"

namespace qvd {
namespace {

using namespace qvd::testing;
namespace fs = std::filesystem;

const std::string Consumer = std::string(QVD_EXPORT_TEST_DIR) + "/consumer";

std::string Quote(const fs::path& path) {
  std::string quoted = "\"";
  quoted += path.string();
  quoted += '"';
  return quoted;
}

// Returns the raw result of std::system: 0 means success, but any other value has to be decoded
// with the wait macros before it is read as an exit status.
int Shell(const std::string& command, const fs::path& log) {
  const std::string full = command + " > " + Quote(log) + " 2>&1";
  return std::system(full.c_str());
}

// Returns void because ASSERT macros require it. A failure here leaves only this helper; the
// calling test is marked failed but runs on.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Composes in memory and names the file by kind and mode, so mode 3 gives mode3.h while the other
// headers keep fixed names and overwrite earlier ones in the same folder.
void Export(ConfigContext& ctx, ExportKind kind, unsigned mode, const fs::path& dir) {
  std::string bytes;
  ASSERT_TRUE(ComposeExport(ctx, kind, mode, BuildNumber, &bytes));
  WriteBytes(dir / ExportFileName(kind, mode), bytes);
}

// The record as an initializer of appcfg.h gives it: the register address
// is not carried, so its four bytes are zero.
std::string RecordBytes(HAL_STRUCT record, bool bigEndian) {
  // The record is a by-value copy, so swapping and zeroing it leave the context's own record
  // alone.
  if (bigEndian) SwapRecordOrder(record);
  record.RegisterAddress = 0;
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

struct Configuration {
  const char* Name;
  void (*Start)(ConfigContext&);
  unsigned Mode;
};
// Adapts the loader, which returns bool, to the Start pointer type and turns a refused image into
// a test failure.
void TftBigEndian(ConfigContext& ctx) { ASSERT_TRUE(StartTftBigEndian(ctx)); }
const Configuration Configurations[] = {
    {"default", StartDefault, 0},
    {"rotated", StartRotated, 3},
    {"tft_be", TftBigEndian, 12},
};

class ExportToolChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / TestFolderName("qvd_export_tools");
    // The folder name is the same on every run, and a failed run keeps its files, so leftovers
    // must go first.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    // After a failure the generated files and logs stay for inspection.
    if (!HasFailure()) fs::remove_all(Dir);
  }
  fs::path Dir;
};

TEST_F(ExportToolChecks, HeadersCompileForHostAndM68kAndCarryTheRecord) {
  for (const Configuration& c : Configurations) {
    SCOPED_TRACE(c.Name);
    // One folder per configuration, because names such as chip.h repeat; the configuration names
    // must therefore differ.
    const fs::path dir = Dir / c.Name;
    fs::create_directories(dir);
    ConfigContext ctx;
    c.Start(ctx);
    for (const ExportKind kind : {ExportKind::AppConfigHeader, ExportKind::ChipHeader,
                                  ExportKind::WinCeHeader, ExportKind::GenericHeader})
      Export(ctx, kind, c.Mode, dir);

    std::string expected = "static const unsigned char Expected[66] = {";
    // The unsigned type keeps bytes from 0x80 up positive: the TFT registers 1C A1 become
    // "28,161,". C allows the trailing comma.
    for (const unsigned char byte : RecordBytes(ctx.Record, false))
      expected += std::to_string(byte) + ",";
    WriteBytes(dir / "expected.h", expected + "};\n");

    // The single quotes carry the double quotes through the shell, so for mode 12 the macro
    // expands to "mode12.h", quotes included, as an include directive needs. With -Werror a single
    // warning fails the build.
    const std::string flags = " -std=c99 -Wall -Wextra -Werror -I\"" + dir.string() + "\" -I\"" +
                              Consumer + "\" -DMODE_HEADER='\"mode" + std::to_string(c.Mode) +
                              ".h\"'";
    // Host: build, then run the consumer's checks.
    const fs::path program = dir / "consumer";
    ASSERT_EQ(Shell("gcc" + flags + " -DQVD_CONSUMER_RUN \"" + Consumer + "/consumer.c\" -o \"" +
                        program.string() + "\"",
                    dir / "gcc.log"),
              0)
        << ReadFile((dir / "gcc.log").string());
    EXPECT_EQ(Shell(Quote(program), dir / "run.log"), 0) << ReadFile((dir / "run.log").string());

    // m68k: the same program compiles; the record alone makes up the data
    // section of its object, in the target's byte order.
    ASSERT_EQ(Shell("m68k-linux-gnu-gcc" + flags + " -c \"" + Consumer + "/consumer.c\" -o \"" +
                        (dir / "consumer68.o").string() + "\"",
                    dir / "m68k.log"),
              0)
        << ReadFile((dir / "m68k.log").string());
    ASSERT_EQ(Shell("m68k-linux-gnu-gcc" + flags + " -c \"" + Consumer + "/hal_only.c\" -o \"" +
                        (dir / "hal68.o").string() +
                        "\" && m68k-linux-gnu-objcopy -O binary -j .data \"" +
                        (dir / "hal68.o").string() + "\" \"" + (dir / "hal68.bin").string() + "\"",
                    dir / "hal68.log"),
              0)
        << ReadFile((dir / "hal68.log").string());
    const std::string data = ReadFile((dir / "hal68.bin").string());
    // The section may be longer than the record, through alignment for instance, so only its first
    // 66 bytes are compared.
    ASSERT_GE(data.size(), 66u);
    EXPECT_EQ(data.substr(0, 66), RecordBytes(ctx.Record, true));
  }
}

TEST_F(ExportToolChecks, CsvReadsAsSixteenRowsOfSixFields) {
  for (const Configuration& c : Configurations) {
    SCOPED_TRACE(c.Name);
    ConfigContext ctx;
    c.Start(ctx);
    // Each configuration overwrites the same CSV file and log, so both must be read before the
    // next round.
    Export(ctx, ExportKind::Csv, 0, Dir);
    const fs::path log = Dir / "csv.log";
    ASSERT_EQ(Shell("python3 \"" QVD_EXPORT_TEST_DIR "/read_csv.py\" \"" +
                        (Dir / "qvd62811.csv").string() + "\"",
                    log),
              0)
        << ReadFile(log.string());
    // One line per register, index then value in hex: register 1 of the TFT image, 0xA1, gives "01
    // A1".
    std::string expected;
    for (int index = 0; index < 32; ++index) {
      char line[16];
      std::snprintf(line, sizeof line, "%02X %02X\n", index, unsigned{ctx.Record.Regs[index]});
      expected += line;
    }
    EXPECT_EQ(ReadFile(log.string()), expected);
  }
}

TEST_F(ExportToolChecks, HtmlHasNoErrorsUnderTidy) {
  ConfigContext ctx;
  StartDefault(ctx);
  Export(ctx, ExportKind::HtmlReference, 0, Dir);
  const fs::path log = Dir / "tidy.log";
  // Exit status 2 means errors; 1 only warnings, which the page's
  // old-style markup has plenty of.
  const int status = Shell(
      "tidy -errors -quiet --show-warnings no \"" + (Dir / "qvd62811.html").string() + "\"", log);
  // The wait status is not the exit status: on Linux an exit with 1 arrives as 256. A shell that
  // cannot find tidy exits with 127 and so fails the limit below.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_LE(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(log.string()), "");
}

}  // namespace
}  // namespace qvd
