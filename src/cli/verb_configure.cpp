// configure: one configuration into many images, each saved in place as
// Configure Multiple saves it, the files worked on in parallel.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/quoting.h"
#include "cli/cli_json.h"
#include "cli/folders.h"
#include "cli/quoting.h"
#include "cli/save_preview.h"
#include "cli/verbs.h"
#include "cli/wildcards.h"
#include "imagefiles/config_file.h"
#include "imagefiles/image_format.h"

namespace qvd::cli {

namespace {

constexpr int JsonVersion = 1;
constexpr std::uint32_t MostJobs = 256;

// One file to configure, in the order of the results.
struct Target {
  std::string Path;
  bool InFolder = false;  // found in a folder operand, not named itself
  int Folder = -1;        // which folder operand (of the list CollectTargets gives), or -1
  std::string Failure;    // set: this file fails with that message, untouched
};

// What configuring one file came to.
struct Outcome {
  enum Result { Configured, Failed, Skipped } What = Failed;
  std::string Message;               // the program's message on one line (Failed, Skipped)
  SavePreview Preview;               // a dry run's
  std::vector<std::string> Notices;  // what opening the file did about an interrupted save
};

// What every job shares, read only while the jobs run.
struct Task {
  HAL_STRUCT Record;
  bool Preserve = false;
  bool DryRun = false;
  bool Sync = true;  // each file on the disk before its result (not --no-sync)
  // The register address came from a text configuration in a byte order of
  // its own: each image gets it in its own order (Record holds it in
  // BigEndian's), not copied as Configure Multiple copies a source's.
  bool OrderedAddress = false;
  bool BigEndian = false;
  // --each: these edits applied to each image's own configuration (Record
  // unused); only read by the jobs.
  const Args* Each = nullptr;
  FileOptions Options;
  std::vector<Target> Targets;
};

// Keeps the one warning of a save and, for a failure, why; and the notices
// before it.
struct KeepReport : Reporter {
  std::string Text;
  bool Failed = false;  // Text tells that the save failed, as Why says
  Failure Why;
  std::vector<std::string>* Notices = nullptr;
  void Report(Kind, const char* text) override { Text = text; }
  void ReportFailure(Action action, const char*, const Failure& failure, const char*,
                     const char* text) override {
    Text = text;
    Failed = action == Action::Save || action == Action::Open;
    Why = failure;
  }
  void ReportRecovery(Recovery what, const char* path, const char* journal, const char*) override {
    Notices->push_back(RecoveryLine(what, path, journal));
  }
};

// The system's text without the line ends that some systems put after it.
std::string WithoutLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The message of a file that failed: the program's one line, or, for a
// file of a folder that holds no image of ours, the note that it is passed over.
void TakeFailure(const Task& task, const Target& target, const KeepReport& reporter,
                 Outcome* outcome) {
  outcome->Message = OneLineMessage(reporter.Text);
  if (target.InFolder && reporter.Failed && NotAnImage(reporter.Why, task.Options))
    outcome->What = Outcome::Skipped;
}

// --each: the image opened, the edits applied to its own configuration and
// saved in place, under one lock, as write does; an edit refused leaves it.
Outcome EditOne(const Task& task, const Target& target, ConfigContext& ctx, FileSystem& files) {
  Outcome outcome;
  FileOptions options = task.Options;
  if (task.DryRun) options.DryRun = &outcome.Preview;
  bool bigEndian = false;
  options.BigEndian = &bigEndian;
  KeepReport reporter;
  reporter.Notices = &outcome.Notices;
  int editStatus = ExitOk;
  const auto edit = [&](ConfigContext& edited) {
    editStatus = ApplyEdits(edited, *task.Each, bigEndian);
    return editStatus == ExitOk;
  };
  if (EditConfigFile(ctx, target.Path.c_str(), nullptr, task.Preserve, edit, reporter, files,
                     options)) {
    outcome.What = Outcome::Configured;
  } else if (editStatus != ExitOk) {
    outcome.Message = "File \"" + target.Path + "\" was left as it was: an edit was refused";
  } else {
    TakeFailure(task, target, reporter, &outcome);
  }
  return outcome;
}

Outcome ConfigureOne(const Task& task, const Target& target, ConfigContext& ctx,
                     FileSystem& files) {
  Outcome outcome;
  if (!target.Failure.empty()) {
    outcome.Message = target.Failure;
    return outcome;
  }
  try {
    if (task.Each) return EditOne(task, target, ctx, files);
    bool swap = false;
    if (task.OrderedAddress) {
      // The image's byte order, read as a reader reads it; a file that
      // cannot be read fails below as its save.
      struct Quiet : Reporter {
        void Report(Kind, const char*) override {}
      } quiet;
      bool bigEndian = false;
      FileOptions probe = task.Options;
      probe.ReadOnly = true;
      probe.BigEndian = &bigEndian;
      swap = OpenConfigFile(ctx, target.Path.c_str(), quiet, files, probe) &&
             bigEndian != task.BigEndian;
    }
    ctx.Record = task.Record;
    if (swap) ctx.Record.RegisterAddress = __builtin_bswap32(ctx.Record.RegisterAddress);
    FileOptions options = task.Options;
    if (task.DryRun) options.DryRun = &outcome.Preview;
    KeepReport reporter;
    reporter.Notices = &outcome.Notices;
    if (SaveConfigFile(ctx, target.Path.c_str(), nullptr, task.Preserve, reporter, files,
                       options)) {
      outcome.What = Outcome::Configured;
      return outcome;
    }
    // A file of a folder that holds no image of ours is passed over.
    TakeFailure(task, target, reporter, &outcome);
  } catch (const std::exception&) {
    // Memory ran out (a save works its change out in memory before it
    // writes a byte, and closes the file as it unwinds).
    outcome.Message = OneLineMessage(
        FillMessage(MsgSaveFailed, target.Path.c_str(), ReasonText(Reason::OutOfMemory)));
  }
  return outcome;
}

// Runs the task's files on `jobs` threads (this one among them), handing
// each outcome to `report` in the order of the files as soon as it and
// every one before it are done. Each thread has its own file system object
// and its own configuration; the task is only read.
void RunJobs(const Task& task, unsigned jobs,
             const std::function<void(std::size_t, const Outcome&)>& report) {
  const std::size_t count = task.Targets.size();
  std::vector<Outcome> outcomes(count);
  std::vector<char> done(count, 0);
  std::mutex guard;
  std::condition_variable finished;
  std::atomic<std::size_t> next{0};
  // Everything a thread uses is made here, before any thread starts.
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs, count));
  std::vector<std::unique_ptr<FileSystem>> systems;
  std::vector<std::unique_ptr<ConfigContext>> contexts;
  for (unsigned i = 0; i < threads; ++i) {
    systems.push_back(i == 0 ? nullptr : NewSystemFileSystem());
    contexts.push_back(std::make_unique<ConfigContext>());
  }
  for (const auto& system : systems)
    if (system) system->SetSyncing(task.Sync);
  auto work = [&](unsigned slot) {
    FileSystem& files = slot == 0 ? SystemFileSystem() : *systems[slot];
    for (std::size_t i; (i = next++) < count;) {
      Outcome outcome = ConfigureOne(task, task.Targets[i], *contexts[slot], files);
      {
        std::lock_guard<std::mutex> lock(guard);
        outcomes[i] = std::move(outcome);
        done[i] = 1;
      }
      finished.notify_all();
      if (slot == 0) break;  // this thread reports between its own files
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned slot = 1; slot < threads; ++slot) {
    try {
      helpers.emplace_back(work, slot);
    } catch (const std::exception&) {
      break;  // fewer threads: the ones there take the rest
    }
  }
  // This thread configures a file, reports what is done in order, and
  // again; once every file is taken it waits for the next to report.
  for (std::size_t reported = 0; reported < count;) {
    if (next < count) work(0);
    std::unique_lock<std::mutex> lock(guard);
    if (next >= count) finished.wait(lock, [&] { return done[reported] != 0; });
    for (; reported < count && done[reported]; ++reported) {
      lock.unlock();
      report(reported, outcomes[reported]);  // written once, before done
      lock.lock();
    }
  }
  for (std::thread& helper : helpers) helper.join();
}

// A second name of a file already named, dropped.
struct SameFile {
  std::string Path;
  std::string SameAs;
};

// The files the operands name, in order: a folder gives its files; the
// second name of a file already named (by identity) is dropped, noted on
// standard error and in *dropped.
std::vector<Target> CollectTargets(const std::vector<std::string>& operands,
                                   std::vector<SameFile>* dropped,
                                   std::vector<std::string>* folders) {
  std::vector<Target> targets;
  for (const std::string& operand : ExpandWildcards(operands)) {
    if (!IsFolder(operand)) {
      targets.push_back({operand, false, -1, ""});
      continue;
    }
    std::vector<std::string> paths;
    Failure failure;
    if (!ListFolderFiles(operand, &paths, &failure)) {
      targets.push_back({operand, false, -1,
                         "Folder \"" + operand +
                             "\" could not be read: " + WithoutLineEnds(FailureText(failure))});
      continue;
    }
    const int folder = static_cast<int>(folders->size());
    folders->push_back(operand);
    for (std::string& path : paths) targets.push_back({std::move(path), true, folder, ""});
  }
  FileSystem& files = SystemFileSystem();
  std::map<FileIdentity, std::string> seen;
  std::vector<Target> unique;
  for (Target& target : targets) {
    FileIdentity identity;
    if (target.Failure.empty() && files.Identify(target.Path.c_str(), &identity)) {
      const auto [first, added] = seen.emplace(identity, target.Path);
      if (!added) {
        if (target.Path == first->second)
          std::fprintf(stderr, "62811cli: \"%s\" is named twice: configured once\n",
                       CEscaped(target.Path).c_str());
        else
          std::fprintf(stderr, "62811cli: \"%s\" is the same file as \"%s\": configured once\n",
                       CEscaped(target.Path).c_str(), CEscaped(first->second).c_str());
        dropped->push_back({target.Path, first->second});
        continue;
      }
    }
    unique.push_back(std::move(target));
  }
  return unique;
}

// Puts everything written to the file systems that hold paths on the disk,
// each file system once (--no-sync). False after a line on standard error
// for each that could not be.
bool SyncFileSystems(const std::vector<std::string>& paths) {
  FileSystem& files = SystemFileSystem();
  std::set<std::uint64_t> volumes;
  bool synced = true;
  for (const std::string& path : paths) {
    FileIdentity identity;
    if (files.Identify(path.c_str(), &identity) && !volumes.insert(identity.Volume).second)
      continue;
    if (!files.SyncVolume(path.c_str())) {
      std::fprintf(stderr, "62811cli: the file system of \"%s\" could not be synced: %s\n",
                   path.c_str(), FailureText(LastFailure(files), files).c_str());
      synced = false;
    }
  }
  return synced;
}

// The word of a result line (the program's summary says OK and Error), or
// of the JSON document.
const char* ResultName(Outcome::Result what, bool json) {
  switch (what) {
    case Outcome::Configured:
      return json ? "ok" : "OK";
    case Outcome::Skipped:
      return json ? "skipped" : "Skipped";
    case Outcome::Failed:
      break;
  }
  return json ? "error" : "Error";
}

// What configure says of each file as it is done (in the order of the
// files), and of all of them at the end.
class Results {
 public:
  // nul: each line ends in a NUL byte, the paths as they are (-z); else a
  // line end, a path that needs it quoted (LineName).
  // quiet: nothing on standard output but the JSON document (--quiet).
  Results(const Task& task, bool json, bool nul, bool quiet, std::size_t folders)
      : Files(task), AsJson(json), Nul(nul), Quiet(quiet), FolderImages(folders, 0) {}

  void Take(std::size_t index, const Outcome& outcome) {
    const std::string& path = Files.Targets[index].Path;
    const bool dryRun = Files.DryRun;
    ++Counts[outcome.What];
    const bool changes = outcome.What == Outcome::Configured && !outcome.Preview.Unchanged();
    const int folder = Files.Targets[index].Folder;
    if (folder >= 0 && outcome.What != Outcome::Skipped) FolderImages[folder] = 1;
    if (dryRun && changes) ++Changing;
    if (!outcome.Notices.empty()) {
      if (!AsJson) std::fflush(stdout);
      for (const std::string& notice : outcome.Notices)
        std::fprintf(stderr, "%s\n", notice.c_str());
    }
    if (outcome.What == Outcome::Configured && !dryRun) Configured.push_back(path);
    if (outcome.What == Outcome::Failed) {
      // The lines before are out before the message.
      if (!AsJson) std::fflush(stdout);
      std::fprintf(stderr, "62811cli: %s\n", outcome.Message.c_str());
    }
    if (AsJson) {
      Json file;
      SetPath(file, "path", path);
      file["result"] = ResultName(outcome.What, true);
      if (outcome.What != Outcome::Configured) file["message"] = outcome.Message;
      if (dryRun && outcome.What == Outcome::Configured) {
        file["unchanged"] = outcome.Preview.Unchanged();
        file["differing_bytes"] = outcome.Preview.Differing;
        file["size"] = outcome.Preview.OldSize;
        file["new_size"] = outcome.Preview.NewSize;
      }
      Documents.push_back(std::move(file));
      return;
    }
    if (Quiet) return;
    std::string line = ResultName(outcome.What, false);
    line += '\t';
    line += Nul ? path : LineName(path);
    if (dryRun && outcome.What == Outcome::Configured) {
      line += '\t';
      line += DescribePreview(outcome.Preview);
    }
    EndLine(line);
  }

  // The files configured (not in a dry run).
  const std::vector<std::string>& ConfiguredPaths() const { return Configured; }

  // The summary; the exit status (ExitOpenFailed when a file failed or the
  // files could not be synced).
  // folders: the folder operands (their files' Folder); strict: one that
  // holds no image fails the run.
  int Finish(const std::vector<SameFile>& dropped, bool synced,
             const std::vector<std::string>& folders, bool strict) {
    Json empty = Json::array();
    for (std::size_t i = 0; i < folders.size(); ++i) {
      if (FolderImages[i]) continue;
      if (!AsJson) std::fflush(stdout);
      std::fprintf(stderr, "62811cli: folder \"%s\" holds no image\n",
                   CEscaped(folders[i]).c_str());
      empty.push_back(folders[i]);
    }
    const bool emptyFails = strict && !empty.empty();
    const std::size_t configured = Counts[Outcome::Configured];
    const std::size_t failed = Counts[Outcome::Failed];
    const std::size_t skipped = Counts[Outcome::Skipped];
    if (AsJson) {
      Json document = JsonDocument("configure", JsonVersion);
      document["dry_run"] = Files.DryRun;
      document["files"] = std::move(Documents);
      Json same = Json::array();
      for (const SameFile& file : dropped) {
        Json item;
        SetPath(item, "path", file.Path);
        SetPath(item, "same_as", file.SameAs);
        same.push_back(std::move(item));
      }
      document["same_files"] = std::move(same);
      document["empty_folders"] = std::move(empty);
      document["configured"] = configured;
      document["failed"] = failed;
      document["skipped"] = skipped;
      PrintJson(document);
    } else if (Quiet) {
      // Nothing: the exit status tells.
    } else if (Files.DryRun) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "Dry run: %zu of %zu files would be configured (%zu would change), %zu would "
                    "fail, %zu skipped; nothing was written.",
                    configured, Files.Targets.size(), Changing, failed, skipped);
      EndLine(text);
    } else {
      char text[160];
      std::snprintf(text, sizeof text, "%zu of %zu files configured, %zu failed, %zu skipped.",
                    configured, Files.Targets.size(), failed, skipped);
      EndLine(text);
    }
    return failed != 0 || !synced || emptyFails ? ExitOpenFailed : ExitOk;
  }

 private:
  // Prints line with its end: a line end, or with -z a NUL byte.
  void EndLine(const std::string& line) {
    PrintBytes(line.data(), line.size());
    PrintBytes(Nul ? "" : "\n", 1);
  }

  const Task& Files;
  bool AsJson;
  bool Nul;
  bool Quiet;
  std::vector<char> FolderImages;  // by folder operand: a file in it was not skipped
  std::size_t Counts[3] = {};      // by Outcome::Result
  std::size_t Changing = 0;        // dry run: files whose bytes would change
  std::vector<std::string> Configured;
  Json Documents = Json::array();
};

}  // namespace

int RunConfigure(Args& args) {
  const bool preserve = args.Has("--preserve-addresses");
  const bool dryRun = args.Has("--dry-run");
  const bool json = args.Has("--json");
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  if (const std::string* value = args.ValueOf("--jobs")) {
    std::uint32_t number = 0;
    if (!ParseNumber(*value, &number) || number < 1 || number > MostJobs)
      return UsageError("--jobs takes 1 to " + std::to_string(MostJobs) + ", not " +
                        Quoted(*value));
    jobs = number;
  }
  const std::vector<std::string>& operands = args.Rest;
  if (operands.empty()) return UsageError("configure needs a PATH (an image or a folder)");

  const bool each = args.Has("--each");
  if (each && args.HasImage)
    return UsageError(
        "configure --each takes no -i SOURCE: each image keeps its own configuration");
  // The configuration to write: the source's or the starting one, edited.
  // A refused edit stops here, before any file is touched (with --each it
  // is tried on the starting configuration first, and then on each image).
  ConfigContext source;
  bool bigEndian = false, orderedAddress = false;
  if (const int status = PrepareConfig(source, args, &bigEndian)) return status;
  if (const int status = ApplyEdits(source, args, bigEndian, &orderedAddress)) return status;

  Task task;
  task.Record = source.Record;
  task.Preserve = preserve;
  task.DryRun = dryRun;
  task.Options = ImageOptions();
  task.Sync = !args.NoSync;
  task.OrderedAddress = orderedAddress;
  task.BigEndian = bigEndian;
  if (each) task.Each = &args;
  std::vector<SameFile> dropped;
  std::vector<std::string> folders;
  task.Targets = CollectTargets(operands, &dropped, &folders);

  Results results(task, json, args.Has("-z"), args.Has("--quiet"), folders.size());
  RunJobs(task, jobs,
          [&](std::size_t index, const Outcome& outcome) { results.Take(index, outcome); });
  // Without a sync of each file: one of each file system, before the
  // summary says the files are configured.
  const bool synced = task.Sync || SyncFileSystems(results.ConfiguredPaths());
  return results.Finish(dropped, synced, folders, args.Has("--strict"));
}

}  // namespace qvd::cli
