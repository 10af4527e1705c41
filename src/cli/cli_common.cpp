#include "cli/cli_common.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/verbs.h"

namespace qvd::cli {

namespace {

int OutputError = 0;  // errno of the first failed write to standard output

void NoteOutputError() {
  if (OutputError == 0) OutputError = errno != 0 ? errno : EIO;
}

// "ID=VALUE" of -s and "REG=VALUE" of -r. Any setting id or register number
// is taken: the model ignores the unknown ones.
bool ParseAssignment(const std::string& text, Edit* edit) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  return ParseSignedNumber(text.substr(0, equals), &edit->Id) &&
         ParseNumber(text.substr(equals + 1), &edit->Value);
}

}  // namespace

bool ParseNumber(const std::string& text, std::uint32_t* value) {
  std::size_t position = 0;
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    position = 2;
  }
  if (position >= text.size()) return false;
  std::uint64_t result = 0;
  for (; position < text.size(); ++position) {
    const char c = text[position];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    result = result * base + digit;
    if (result > 0xFFFFFFFFu) return false;
  }
  *value = static_cast<std::uint32_t>(result);
  return true;
}

bool ParseSignedNumber(const std::string& text, std::int32_t* value) {
  const bool negative = !text.empty() && text[0] == '-';
  std::uint32_t magnitude = 0;
  if (!ParseNumber(negative ? text.substr(1) : text, &magnitude)) return false;
  if (magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) return false;
  *value =
      negative ? static_cast<std::int32_t>(0u - magnitude) : static_cast<std::int32_t>(magnitude);
  return true;
}

bool ParseCommon(int argc, char** argv, int first, Args* args, std::string* error) {
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue = arg == "-i" || arg == "-s" || arg == "-r";
    if (takesValue && i + 1 >= argc) {
      *error = "option " + arg + " needs a value";
      return false;
    }
    if (arg == "-i") {
      if (args->HasImage) {
        *error = "only one -i IMAGE may be given";
        return false;
      }
      args->Image = argv[++i];
      args->HasImage = true;
    } else if (arg == "-s" || arg == "-r") {
      Edit edit{arg == "-s" ? Edit::Setting : Edit::Register, 0, 0};
      const std::string assignment = argv[++i];
      if (!ParseAssignment(assignment, &edit)) {
        *error = "malformed " + arg + " " + assignment +
                 (arg == "-s" ? " (expected ID=VALUE)" : " (expected REG=VALUE)");
        return false;
      }
      args->Edits.push_back(edit);
    } else if (arg == "--derive") {
      args->Edits.push_back(Edit{Edit::Derive, 0, 0});
    } else {
      args->Rest.push_back(arg);
    }
  }
  return true;
}

void Print(const char* format, ...) {
  if (OutputError != 0) return;
  va_list args;
  va_start(args, format);
  const int written = std::vprintf(format, args);
  va_end(args);
  if (written < 0) NoteOutputError();
}

void PrintText(const char* text) {
  if (OutputError == 0 && std::fputs(text, stdout) == EOF) NoteOutputError();
}

void PrintBytes(const void* data, std::size_t size) {
  if (OutputError == 0 && std::fwrite(data, 1, size, stdout) != size) NoteOutputError();
}

int FinishOutput(int status) {
  if (OutputError == 0) {
    if (std::fflush(stdout) != 0) NoteOutputError();
    else if (std::ferror(stdout)) OutputError = EIO;  // a write that bypassed Print failed
  }
  if (OutputError == 0) return status;
  if (OutputError == EPIPE) return ExitBrokenPipe;
  std::fprintf(stderr, "62811cli: standard output could not be written: %s\n",
               std::strerror(OutputError));
  return ExitOpenFailed;
}

void StderrReporter::Report(Kind, const char* text) {
  std::fprintf(stderr, "%s\n", text);
  Failed = true;
}

void StderrReporter::ReportWriteFailure(const char* text, const char* reason) {
  std::fprintf(stderr, "%s: %s\n", text, reason);
  Failed = true;
}

bool LoadImageFile(ConfigContext& ctx, const std::string& path) {
  StderrReporter reporter;
  return OpenConfigFile(ctx, path.c_str(), reporter);
}

int PrepareConfig(ConfigContext& ctx, const Args& args) {
  if (args.HasImage) return LoadImageFile(ctx, args.Image) ? ExitOk : ExitOpenFailed;
  // The configuration the main window starts with.
  ctx.RecomputeFrameRate();
  ctx.UpdateLineByteCount();
  return ExitOk;
}

void ApplyEdits(ConfigContext& ctx, const Args& args) {
  for (const Edit& edit : args.Edits) {
    switch (edit.What) {
      case Edit::Setting:
        ctx.SetSetting(edit.Id, edit.Value);
        break;
      case Edit::Register:
        ctx.SetRegister(edit.Id, edit.Value, -1);
        break;
      case Edit::Derive:
        ctx.RecomputeFrameRate();
        ctx.UpdateLineByteCount();
        break;
    }
  }
}

void PrintUsage(std::FILE* out) {
  std::fputs("usage:\n", out);
  for (std::size_t i = 0; i < VerbCount; ++i) std::fprintf(out, "  62811cli %s\n", Verbs[i].Usage);
  std::fputs(
      "EDITS, applied in order after the image is loaded:\n"
      "  -s ID=VALUE   write setting ID (VALUE decimal or 0x-hexadecimal)\n"
      "  -r REG=VALUE  write register REG directly\n"
      "  --derive      recompute the frame rate, then the line byte count\n",
      out);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "62811cli: %s\n", message.c_str());
  PrintUsage(stderr);
  return ExitUsage;
}

}  // namespace qvd::cli
