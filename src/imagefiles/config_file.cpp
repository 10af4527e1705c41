#include "imagefiles/config_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "imagefiles/file_steps.h"
#include "imagefiles/hal_block.h"
#include "imagefiles/image_format.h"
#include "imagefiles/raw_image.h"
#include "imagefiles/save_journal.h"
#include "model/ascii_text.h"
#include "model/hal_struct.h"

namespace qvd {

const char MsgOpenFailed[] = "File \"%s\" could not be opened because:\n\n%s";
const char MsgSaveFailed[] = "File \"%s\" could not be saved because:\n\n%s";
const char MsgSaved[] = "Configuration data saved in file \"%s\".";
const char StandardOutputName[] = "/dev/stdout";
const char MsgSaveUndone[] =
    "The last save of %s was interrupted; the file was restored as it was before that save.";
const char MsgSaveUndoneInMemory[] =
    "The last save of %s was interrupted; the file is read as it was before that save, and left "
    "as it is because it may not be written here.";
const char MsgJournalSetAside[] =
    "A journal of an earlier save of %s does not match the file; it was not applied and was set "
    "aside as %s.";

const char* const ConfigFileExtensions[] = {".EXE", ".ELF", ".S9", ".IDP", ".LVB", ".PRC"};
const std::size_t ConfigFileExtensionCount =
    sizeof(ConfigFileExtensions) / sizeof(ConfigFileExtensions[0]);

namespace {

using File = FileSystem::File;

// Whether the name may be opened or saved: any name, or under the
// program's rule one with an accepted extension.
bool IsAccepted(const char* path, const FileOptions& options) {
  if (!options.ByExtension) return true;
  for (std::size_t i = 0; i < ConfigFileExtensionCount; ++i) {
    if (HasExtension(path, ConfigFileExtensions[i])) return true;
  }
  return false;
}

// Tells the reporter that opening or saving path failed, with the form of
// the action filled with the path and the failure's text.
void Report(Reporter& reporter, FileSystem& files, Reporter::Action action, const char* path,
            const Failure& failure) {
  const std::string why = FailureText(failure, files);
  const char* form = action == Reporter::Action::Open ? MsgOpenFailed : MsgSaveFailed;
  reporter.ReportFailure(action, path, failure, why.c_str(),
                         FillMessage(form, path, why.c_str()).c_str());
}

// Tests make a save stop at one of its steps as a kill there would
// (QVD_SAVE_STOP_AT=journal, image or written): the process ends at once,
// nothing cleaned up, with the status a shell gives a killed program.
void StopForTest(const char* step) {
  static const char* const stopAt = std::getenv("QVD_SAVE_STOP_AT");
  if (stopAt && std::strcmp(stopAt, step) == 0) std::_Exit(137);
}

// Whether a change of length bytes at offset lies in one aligned page of
// 4 KiB: the system writes such a change whole or not at all, even when
// the program is killed in the middle of writing it.
bool WithinOnePage(std::uint64_t offset, std::size_t length) {
  constexpr std::uint64_t Page = 4096;
  return length == 0 || offset / Page == (offset + length - 1) / Page;
}

// Images are read in pieces of this size; an image that can only be raw
// is searched piece by piece in one reused buffer and never held whole.
constexpr std::size_t ReadPiece = std::size_t{1} << 20;
constexpr std::size_t Overlap = HalStructSize - 1;  // what a block may reach into the next piece

// Memory from the file system's ImageMemory, given back when it goes.
class Memory {
 public:
  Memory() = default;
  Memory(FileSystem& files, std::size_t size)
      : Files(&files), Bytes(files.ImageMemory(size)), Size(size) {}
  ~Memory() { Reset(); }
  Memory(Memory&& other) noexcept { *this = std::move(other); }
  Memory& operator=(Memory&& other) noexcept {
    if (this != &other) {
      Reset();
      std::swap(Files, other.Files);
      std::swap(Bytes, other.Bytes);
      std::swap(Size, other.Size);
    }
    return *this;
  }
  std::uint8_t* Get() const { return Bytes; }
  explicit operator bool() const { return Bytes != nullptr; }
  void Reset() {
    if (Bytes) Files->ReleaseImageMemory(Bytes, Size);
    Bytes = nullptr;
  }

 private:
  FileSystem* Files = nullptr;
  std::uint8_t* Bytes = nullptr;
  std::size_t Size = 0;
};

// An image read under its lock: the whole file, or (for an image that can
// only be raw: neither PRC nor text) just the 66 bytes of its block, or (for
// an image searched in pieces) the part of it a store of its block needs.
struct ImageFile final : PieceSource {
  explicit ImageFile(FileSystem& files)
      : Files(files), Handle(files, nullptr), Journal(files, nullptr) {}
  FileSystem& Files;
  OpenFile Handle;
  std::uint64_t Size = 0;  // of the file (as it is read)
  Memory Bytes;            // the file's bytes from Base on
  std::uint64_t Base = 0;
  std::size_t Length = 0;
  FileTimes Times;  // from before the read
  bool HaveTimes = false;
  // A file that may not be written here and was left by a save that was
  // cut off is read as it was before that save: from Undone.Offset on, the
  // bytes come from the save's journal, and Size is the size before it.
  OpenFile Journal;
  JournalEntry Undone;
  // The block of an image searched in pieces (ImageFormat::SearchInPieces),
  // its location within the bytes held.
  FoundBlock Streamed;

  bool Whole() const { return Base == 0 && Length == Size; }
  bool ReadAt(std::uint64_t offset, void* bytes, std::size_t length,
              std::size_t* got) const override;
};

// Reads up to length bytes of the image at offset, as the image is read:
// through its journal where it has one (*got less than length only at the
// end of the image).
bool ImageFile::ReadAt(std::uint64_t offset, void* bytes, std::size_t length,
                       std::size_t* got) const {
  FileSystem& files = Files;
  const ImageFile& image = *this;
  if (!image.Journal) return files.Read(image.Handle.Get(), offset, bytes, length, got);
  std::size_t done = 0;
  if (offset < image.Undone.Offset) {
    done = static_cast<std::size_t>(std::min<std::uint64_t>(length, image.Undone.Offset - offset));
    std::size_t n = 0;
    if (!files.Read(image.Handle.Get(), offset, bytes, done, &n)) return false;
    if (n < done) return *got = n, true;
  }
  std::size_t n = 0;
  if (done < length &&
      !ReadJournalBytes(files, image.Journal.Get(), image.Undone, offset + done,
                        static_cast<std::uint8_t*>(bytes) + done, length - done, &n))
    return false;
  *got = done + n;
  return true;
}

// Which of the formats that need the whole image (ImageFormat::WholeImage)
// an image may still be, judged by its pieces as they are read.
class WholeImageFormats {
 public:
  WholeImageFormats() {
    for (std::size_t i = 0; i < ImageFormatCount; ++i) Set(i, ImageFormats[i].WholeImage);
  }
  void Judge(const std::uint8_t* piece, std::size_t length, bool first) {
    for (std::size_t i = 0; i < ImageFormatCount; ++i)
      if (Has(i) && ImageFormats[i].MayBe) Set(i, ImageFormats[i].MayBe(piece, length, first));
  }
  // Any of them (of those that decode blocks the raw search may take).
  bool Any(bool decodesOverRaw = false) const {
    for (std::size_t i = 0; i < ImageFormatCount; ++i)
      if (Has(i) && (!decodesOverRaw || ImageFormats[i].DecodesOverRaw)) return true;
    return false;
  }
  bool Is(const ImageFormat* format) const {
    for (std::size_t i = 0; i < ImageFormatCount; ++i)
      if (&ImageFormats[i] == format) return Has(i);
    return false;
  }

 private:
  // One bit a format of the table (it has far fewer than 64 rows).
  bool Has(std::size_t i) const { return i < 64 && (May >> i & 1) != 0; }
  void Set(std::size_t i, bool may) {
    if (i < 64) May = may ? May | std::uint64_t{1} << i : May & ~(std::uint64_t{1} << i);
  }
  std::uint64_t May = 0;
};

// Reads the image's contents in pieces, searching them for a raw block as
// they come. The pieces go straight into one buffer for the whole file as
// long as the file may still be of a format that needs all of it (PRC,
// S-record text); once the pieces rule all of those out, the search goes on
// in a reused buffer and only the block is kept. An image that a format's
// search in pieces (ImageFormat::SearchInPieces) still takes after the first
// piece is read on in pieces for that search alone, and only the part a
// store of its block needs is kept. False with the failure set
// when the file cannot be read, or holds no usable raw block and could not
// be held whole, or is not of the format that `format` (when given) forces.
bool ReadContents(FileSystem& files, ImageFile& image, const ImageFormat* format, Failure& failure,
                  bool searchInPieces = true);

// The part of an image searched in pieces that is held for a store of its
// block at most; one whose block lies wider apart is read whole instead.
constexpr std::size_t HeldForStore = std::size_t{4} << 20;

// The end of an image searched in pieces (ImageFormat::SearchInPieces): the
// search's result, and on a block the part of the image a store needs read
// into image. 1 done, 0 failure set, -1 when that part is too large to hold
// (the image is to be read whole instead).
int FinishInPieces(FileSystem& files, ImageFile& image, PieceSearch& search,
                   const ImageFormat* searched, const ImageFormat* format, Failure& failure) {
  std::unique_ptr<BlockLocation> location;
  Reason why = Reason::NoConfigData;
  const int result = search.Finish(image.Streamed.Stored, &why, &location);
  if (result == BLOCK_NONE) return failure = {format ? format->NotInFormat : why}, 0;
  if (result != BLOCK_FOUND) return failure = {why}, 0;
  std::uint64_t from = 0, to = 0;
  search.Span(*location, &from, &to);
  if (from >= to || to > image.Size || to - from > HeldForStore) return -1;
  const std::size_t length = static_cast<std::size_t>(to - from);
  image.Bytes = Memory(files, length);
  if (!image.Bytes) return failure = {Reason::OutOfMemory}, 0;
  std::size_t got = 0;
  if (!image.ReadAt(from, image.Bytes.Get(), length, &got)) return failure = LastFailure(files), 0;
  if (got != length) return failure = {Reason::ChangedWhileRead}, 0;
  search.Rebase(*location, from);
  image.Base = from;
  image.Length = length;
  image.Streamed.Format = searched;
  image.Streamed.Location = std::move(location);
  return 1;
}

bool ReadContents(FileSystem& files, ImageFile& image, const ImageFormat* format, Failure& failure,
                  bool searchInPieces) {
  const std::uint64_t size = image.Size;
  Memory whole;
  if (size <= SIZE_MAX) whole = Memory(files, static_cast<std::size_t>(size));
  // Without the whole file: the last Overlap bytes of the piece before,
  // then the piece.
  std::unique_ptr<std::uint8_t[]> piece;
  auto inPieces = [&]() {
    if (!piece) piece.reset(new (std::nothrow) std::uint8_t[Overlap + ReadPiece]);
    return piece != nullptr;
  };
  if (!whole && !inPieces()) return failure = {Reason::OutOfMemory}, false;
  // Searched as the pieces come only once the file is not held whole (the
  // formats search a whole image themselves).
  RawBlockScan raw;
  WholeImageFormats may;
  // A format that searches an image in pieces while its first piece is read.
  const ImageFormat* searched = nullptr;
  std::unique_ptr<PieceSearch> search;
  for (std::size_t i = 0; i < ImageFormatCount && searchInPieces && size > ReadPiece; ++i) {
    if (!ImageFormats[i].SearchInPieces || (format && format != &ImageFormats[i])) continue;
    searched = &ImageFormats[i];
    search = searched->SearchInPieces();
    break;
  }
  bool searchOnly = false;  // read on in pieces for that search alone

  for (std::uint64_t at = 0; at < size;) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(ReadPiece, size - at));
    std::uint8_t* into = whole ? whole.Get() + at : piece.get() + Overlap;
    std::size_t got = 0;
    if (!image.ReadAt(at, into, length, &got)) return failure = LastFailure(files), false;
    if (got != length)
      return failure = {Reason::ChangedWhileRead}, false;  // cut by a program that takes no lock
    // A file held whole is judged by its first piece (the formats check all
    // of it themselves), one read in pieces by every piece.
    if (at == 0 || (!whole && !searchOnly)) may.Judge(into, length, at == 0);
    if (search && !search->Feed(into, length)) {
      if (searchOnly) return ReadContents(files, image, format, failure, false);
      search.reset();
    }
    if (!whole && !searchOnly) {
      // Each window reaches back over the end of the piece before.
      const std::size_t back = static_cast<std::size_t>(std::min<std::uint64_t>(at, Overlap));
      raw.Scan(into - back, back + length, at - back);
    }
    at += length;
    if (at == size) break;
    if (search && !searchOnly) {
      // Only that format from here: its search keeps what it needs.
      if (!inPieces()) return failure = {Reason::OutOfMemory}, false;
      whole.Reset();
      searchOnly = true;
    } else if (whole && !may.Any()) {
      // Only raw from here: the search goes on in a reused buffer.
      if (!inPieces()) return failure = {Reason::OutOfMemory}, false;
      raw.Scan(whole.Get(), static_cast<std::size_t>(at), 0);
      std::memcpy(piece.get(), whole.Get() + at - Overlap, Overlap);
      whole.Reset();
    } else if (!whole && !searchOnly) {
      std::memmove(piece.get(), piece.get() + length, Overlap);
    }
  }
  if (whole) {
    image.Bytes = std::move(whole);
    image.Base = 0;
    image.Length = static_cast<std::size_t>(size);
    return true;
  }
  if (searchOnly) {
    const int done = FinishInPieces(files, image, *search, searched, format, failure);
    if (done < 0) return ReadContents(files, image, format, failure, false);
    return done == 1;
  }
  // Read piece by piece: the raw search decides, unless the file could
  // still have been of a format that needs it whole.
  if (format && format->WholeImage)
    return failure = {may.Is(format) ? Reason::OutOfMemory : format->NotInFormat}, false;
  if ((raw.Result() == BLOCK_FOUND && may.Any(true)) || (raw.Result() == BLOCK_NONE && may.Any()))
    return failure = {Reason::OutOfMemory}, false;
  if (raw.Result() != BLOCK_FOUND) return failure = {raw.Why()}, false;
  image.Bytes = Memory(files, HalStructSize);
  if (!image.Bytes) return failure = {Reason::OutOfMemory}, false;
  std::size_t got = 0;
  if (!image.ReadAt(raw.Offset(), image.Bytes.Get(), HalStructSize, &got))
    return failure = LastFailure(files), false;
  if (got != HalStructSize) return failure = {Reason::ChangedWhileRead}, false;
  image.Base = raw.Offset();
  image.Length = HalStructSize;
  return true;
}

// Deals with the journals found for the open, locked image at path, as
// opening promises: an empty one or one whose save had completed is
// removed; one that does not fit the file any more is renamed aside; the
// old bytes of one whose save was cut off go back into the file when it is
// open for writing, else the image is read through the journal. untouched:
// nothing on the disk may change (a dry run, a read-only caller). False
// with the failure set when the file should be put back and cannot be.
bool TreatJournals(FileSystem& files, const char* path, ImageFile& image,
                   std::vector<FoundJournal> journals, bool writable, bool untouched,
                   Reporter& reporter, Failure& failure) {
  for (int round = 0; !journals.empty() && round < 4; ++round) {
    bool undone = false;
    for (const FoundJournal& journal : journals) {
      switch (journal.What) {
        case FoundJournal::Foreign:
          break;
        case FoundJournal::Empty:
        case FoundJournal::Unnamed:
        case FoundJournal::Completed:
          if (!untouched) RemoveJournal(files, journal.Path);
          break;
        case FoundJournal::Stale: {
          const std::string aside = journal.Path + ".stale";
          if (!untouched && files.Rename(journal.Path.c_str(), aside.c_str()))
            reporter.ReportRecovery(Reporter::Recovery::SetAside, path, aside.c_str(),
                                    FillMessage(MsgJournalSetAside, path, aside.c_str()).c_str());
          break;
        }
        case FoundJournal::Undo:
          if (undone || image.Journal) break;  // one save at a time; the rest judged again
          if (writable) {
            if (!UndoFromJournal(files, image.Handle.Get(), journal))
              return failure = LastFailure(files), false;
            reporter.ReportRecovery(Reporter::Recovery::Undone, path, nullptr,
                                    FillMessage(MsgSaveUndone, path).c_str());
            undone = true;
          } else {
            image.Journal.Reset(files.Open(journal.Path.c_str(), false));
            if (!image.Journal) return failure = LastFailure(files), false;
            image.Undone = journal.Entry;
            reporter.ReportRecovery(Reporter::Recovery::UndoneInMemory, path, nullptr,
                                    FillMessage(MsgSaveUndoneInMemory, path).c_str());
          }
          break;
      }
    }
    // What is left is judged against the file as it is now.
    if (!undone) return true;
    if (!FindJournals(files, path, image.Handle.Get(), &journals))
      return failure = LastFailure(files), false;
  }
  return true;
}

// Opens path, takes its lock and reads it (ReadContents). A save opens it
// writable and locks it exclusively; a file that another save replaced while
// this one waited for the lock is opened again, so that the newest file is
// the one read, for as long as the lock's wait allows. The journal of a save
// of the file that was cut off is dealt with first (TreatJournals): a reader
// that finds one opens the file again for writing to put it back, where it
// may. False with the failure set when the file cannot be read.
bool OpenAndRead(FileSystem& files, const char* path, bool forSaving, ImageFile& image,
                 const FileOptions& options, Reporter& reporter, Failure& failure) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(LockWaitMilliseconds);
  const bool untouched = options.ReadOnly || options.DryRun;
  bool writable = forSaving;
  bool mayWrite = forSaving || !untouched;  // to put an interrupted save's old bytes back
  for (;;) {
    image.Handle.Reset(files.Open(path, writable));
    if (!image.Handle && writable && !forSaving) {
      // Not writable for this user: read it, through the journal if need be.
      writable = mayWrite = false;
      continue;
    }
    if (!image.Handle) return failure = LastFailure(files), false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (!files.Lock(image.Handle.Get(), writable,
                    static_cast<unsigned>(std::max<std::int64_t>(left.count(), 0))))
      return failure = LastFailure(files), false;
    if (!files.Names(image.Handle.Get(), path)) {
      if (Clock::now() < deadline) continue;
      return failure = {forSaving ? Reason::ChangedWhileSaved : Reason::ChangedWhileRead}, false;
    }
    // The lock is this program's now, so a journal of the file belongs to
    // a save that ended without finishing.
    std::vector<FoundJournal> journals;
    if (!FindJournals(files, path, image.Handle.Get(), &journals))
      return failure = LastFailure(files), false;
    const bool undo = std::any_of(journals.begin(), journals.end(), [](const FoundJournal& j) {
      return j.What == FoundJournal::Undo;
    });
    if (undo && !writable && mayWrite) {
      writable = true;
      continue;
    }
    if (!TreatJournals(files, path, image, std::move(journals), writable, untouched, reporter,
                       failure))
      return false;
    break;
  }
  image.HaveTimes = files.GetTimes(image.Handle.Get(), &image.Times);
  if (image.Journal) image.Size = image.Undone.SizeBefore;
  else if (!files.Size(image.Handle.Get(), &image.Size)) return failure = LastFailure(files), false;
  if (image.Size == 0) return failure = {Reason::ZeroLength}, false;
  return ReadContents(files, image, options.Format, failure);
}

// The new contents of the image: the change (at offsets of the file) with
// the old bytes around it, from memory or from the image as it is read.
Pieces PiecesOf(const ImageFile& image, const ImageChange& change) {
  if (image.Whole()) return Pieces::Of(image.Bytes.Get(), image.Length, change);
  const std::uint64_t after = change.Offset + change.Removed;
  return {{{nullptr, &image, 0, change.Offset},
           {change.Bytes.data(), nullptr, 0, change.Bytes.size()},
           {nullptr, &image, after, image.Size - after}}};
}

// Puts the change into the file itself after its journal (save_journal.h):
// the journal of the old bytes on the disk first, in the file's folder or,
// where that takes no new file, in the state folder; then the new bytes
// (room for a longer file first), on the disk; then the journal removed.
// A failure puts the old bytes and length back; where even that fails, the
// journal stays for the next open to undo the save.
bool JournaledChange(FileSystem& files, const char* path, const ImageFile& image,
                     const ImageChange& change, Failure& failure) {
  File* file = image.Handle.Get();
  const std::uint64_t size = image.Size;
  const std::uint64_t newSize = size - change.Removed + change.Bytes.size();
  // The old bytes of the change are held: the whole file, or the block the
  // change lies in (an image held in part only keeps its length).
  const std::uint8_t* old = image.Bytes.Get() + (change.Offset - image.Base);
  JournalEntry entry;
  if (!files.Key(file, &entry.Key, &entry.Birth)) return failure = LastFailure(files), false;
  entry.SizeBefore = size;
  entry.SizeAfter = newSize;
  entry.Offset = change.Offset;
  entry.OldLength = change.KeepsLength() ? change.Bytes.size() : size - change.Offset;
  entry.NewLength = change.KeepsLength() ? change.Bytes.size() : newSize - change.Offset;
  JournalChecksum sum;
  sum.Add(change.Bytes.data(), change.Bytes.size());
  if (!change.KeepsLength())
    sum.Add(old + change.Removed, static_cast<std::size_t>(size - change.Offset - change.Removed));
  entry.NewChecksum = sum.Value();
  std::string journal;
  bool made = false;
  if (!WriteJournal(files, files.FolderOf(path), true, entry, old, &journal, &made)) {
    failure = LastFailure(files);
    if (made) return false;
    // The folder takes no new file: the journal goes into the state folder.
    const std::string state = files.StateFolder(true);
    if (state.empty() || !WriteJournal(files, state, false, entry, old, &journal, &made))
      return false;
    failure = Failure();
  }
  StopForTest("journal");
  bool written;
  if (change.KeepsLength()) {
    const std::size_t half = change.Bytes.size() / 2;
    written = files.Write(file, change.Offset, change.Bytes.data(), half);
    StopForTest("image");
    written = written && files.Write(file, change.Offset + half, change.Bytes.data() + half,
                                     change.Bytes.size() - half);
  } else {
    const Pieces pieces = Pieces::Of(image.Bytes.Get(), image.Length, change);
    written = (newSize <= size || files.Reserve(file, newSize)) &&
              WritePieces(files, file, change.Offset, pieces, 1, 1);
    StopForTest("image");
    written = written && WritePieces(files, file, change.Offset + change.Bytes.size(), pieces, 2) &&
              (newSize == size || files.SetEnd(file, newSize));
  }
  written = written && (!files.Syncing() || files.Flush(file));
  if (written) {
    StopForTest("written");
    // The new bytes are on the disk: a journal that stays (the removal
    // failed) is found complete by the next open and removed.
    RemoveJournal(files, journal);
    return true;
  }
  failure = LastFailure(files);
  if (files.Write(file, change.Offset, old, static_cast<std::size_t>(entry.OldLength)) &&
      files.SetEnd(file, size) && (!files.Syncing() || files.Flush(file)))
    RemoveJournal(files, journal);
  return false;
}

// Puts a worked-out change (at offsets of the file) into the open, locked
// image at path, so that the file is the old one or the new one whatever
// stops the save: a change within one page in place; anything larger
// through a complete new file that replaces this one, where that loses
// nothing (no other name, our own file, a folder that takes new files) and
// the lock can be kept until it is in place, so that no other save reads
// the old file meanwhile; else in place after a journal. *replaced tells
// whether a new file took its place.
bool ApplyChange(FileSystem& files, const char* path, const ImageFile& image,
                 const ImageChange& change, const FileTimes& newTimes, bool* replaced,
                 Failure& failure) {
  *replaced = false;
  File* file = image.Handle.Get();
  // A program that takes no lock may have cut the file or put another file
  // in its place since it was read: the change no longer fits it.
  std::uint64_t now = 0;
  if (!files.Size(file, &now)) return failure = LastFailure(files), false;
  if (now != image.Size || !files.Names(file, path))
    return failure = {Reason::ChangedWhileSaved}, false;
  if (change.KeepsLength() && WithinOnePage(change.Offset, change.Bytes.size())) {
    if (change.Bytes.empty()) return true;
    if (files.Write(file, change.Offset, change.Bytes.data(), change.Bytes.size()) &&
        (!files.Syncing() || files.Flush(file)))
      return true;
    failure = LastFailure(files);
    files.Write(file, change.Offset, image.Bytes.Get() + (change.Offset - image.Base),
                change.Bytes.size());
    return false;
  }
  if (files.ReplacesWhileLocked() && files.CanReplace(file, path)) {
    *replaced = ReplaceWith(files, path, PiecesOf(image, change), file, &newTimes, failure);
    return *replaced;
  }
  // (Only a rebuilt image changes length.)
  if (!change.KeepsLength() && !image.Whole()) return failure = {Reason::OutOfMemory}, false;
  return JournaledChange(files, path, image, change, failure);
}

// Loads the record of the block in the image read into ctx (LoadHalBlock),
// keeping what was found in *found (may be nullptr). False with the failure
// set when the image holds no usable block.
bool LoadBlock(ConfigContext& ctx, const ImageFile& image, FoundBlock* found,
               const ImageFormat* format, Failure& failure) {
  Reason why = Reason::NoConfigData;
  if (image.Streamed.Format) {
    HAL_STRUCT record;
    std::memcpy(&record, image.Streamed.Stored, HalStructSize);
    if (found) {
      found->Format = image.Streamed.Format;
      std::memcpy(found->Stored, image.Streamed.Stored, HalStructSize);
    }
    if (IsBigEndianRecord(record)) SwapRecordOrder(record);
    std::memcpy(&ctx.Record, &record, HalStructSize);
    return true;
  }
  if (LoadHalBlock(ctx, image.Bytes.Get(), image.Length, &why, found, format)) return true;
  return failure = {why}, false;
}

// The change of storing ctx's record into the image, at offsets of the file.
bool PlanStore(ConfigContext& ctx, const ImageFile& image, bool preserve, const FoundBlock* found,
               const ImageFormat* format, ImageChange* change, Failure& failure) {
  Reason why = Reason::NoConfigData;
  if (image.Streamed.Format) found = &image.Streamed;
  if (!PlanHalStore(ctx, image.Bytes.Get(), image.Length, preserve, change, &why, found, format))
    return failure = {why}, false;
  change->Offset += image.Base;
  return true;
}

// Puts the file's times back as they were before this save, where they
// changed (written back unchanged, a time finer than the system's form
// would lose its last digits).
void RestoreTimes(FileSystem& files, const ImageFile& image) {
  FileTimes now;
  if (!image.HaveTimes || !image.Handle) return;
  if (files.GetTimes(image.Handle.Get(), &now) && now.Creation == image.Times.Creation &&
      now.Access == image.Times.Access && now.AccessFraction == image.Times.AccessFraction &&
      now.Write == image.Times.Write && now.WriteFraction == image.Times.WriteFraction)
    return;
  files.SetTimes(image.Handle.Get(), image.Times);
}

// Reads path for saving in place (writable, locked exclusively until the
// image goes) or for reading (locked shared). On a failure the times are
// put back as they were.
bool ReadImage(FileSystem& files, const char* path, bool forSaving, ImageFile& image,
               const FileOptions& options, Reporter& reporter, Failure& failure) {
  if (OpenAndRead(files, path, forSaving, image, options, reporter, failure)) return true;
  if (forSaving) RestoreTimes(files, image);
  return false;
}

// Stores ctx's record into the image read for saving in place at path.
bool StoreInPlace(ConfigContext& ctx, FileSystem& files, const char* path, ImageFile& image,
                  bool preserve, const FoundBlock* found, const ImageFormat* format,
                  Failure& failure) {
  ImageChange change;
  bool stored = PlanStore(ctx, image, preserve, found, format, &change, failure);
  bool replaced = false;
  if (stored)
    stored = ApplyChange(files, path, image, change, files.Now(image.Times), &replaced, failure);
  // A failed save leaves all three times as they were; a save changes the
  // last access and last write to now.
  if (!replaced && !stored) RestoreTimes(files, image);
  if (!replaced && stored && image.HaveTimes)
    files.SetTimes(image.Handle.Get(), files.Now(image.Times));
  return stored;
}

// Stores ctx's record into a copy of the source image at target: the copy
// is made complete beside the target and then takes its name.
bool StoreCopy(ConfigContext& ctx, FileSystem& files, const char* target, ImageFile& source,
               bool preserve, const FoundBlock* found, const ImageFormat* format,
               Failure& failure) {
  ImageChange change;
  if (!PlanStore(ctx, source, preserve, found, format, &change, failure)) return false;
  if (std::strcmp(target, StandardOutputName) == 0) {
    // Written as it is made, in order: nothing to replace.
    bool regular = false;
    OpenFile out(files, files.OpenOther(target, &regular));
    if (!out || !WritePieces(files, out.Get(), 0, PiecesOf(source, change)))
      return failure = LastFailure(files), false;
    return true;
  }
  OpenFile existing(files, nullptr);
  if (files.Exists(target)) {
    existing.Reset(files.Open(target, true));
    if (!existing || !files.Lock(existing.Get(), true, LockWaitMilliseconds))
      return failure = LastFailure(files), false;
  }
  // The copy is a new file: its times are those of its writing.
  return ReplaceWith(files, target, PiecesOf(source, change), existing.Get(), nullptr, failure);
}

// A dry run of a save: the change of storing ctx's record into the image
// read, described in *preview; nothing is written.
bool PreviewStore(ConfigContext& ctx, const ImageFile& image, bool preserve,
                  const FoundBlock* found, const ImageFormat* format, SavePreview* preview,
                  Failure& failure) {
  ImageChange change;
  if (!PlanStore(ctx, image, preserve, found, format, &change, failure)) return false;
  preview->OldSize = image.Size;
  preview->NewSize = image.Size - change.Removed + change.Bytes.size();
  preview->Differing = change.Bytes.size();
  if (change.KeepsLength()) {
    // The change lies in the bytes held (the whole file, or the block).
    const std::uint8_t* old = image.Bytes.Get() + (change.Offset - image.Base);
    preview->Differing = 0;
    for (std::size_t i = 0; i < change.Bytes.size(); ++i)
      if (change.Bytes[i] != old[i]) ++preview->Differing;
  }
  return true;
}

// Whether path opens for writing, as a save in place needs; else the
// failure says why.
bool OpensForWriting(FileSystem& files, const char* path, Failure& failure) {
  File* writable = files.Open(path, true);
  if (!writable) return failure = LastFailure(files), false;
  files.Close(writable);
  return true;
}

}  // namespace

std::string FillMessage(const char* form, const char* first, const char* second) {
  std::string text(std::strlen(form) + std::strlen(first) + std::strlen(second) + 1, '\0');
  const int n = std::snprintf(text.data(), text.size(), form, first, second);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

std::string OneLineMessage(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\r') continue;
    if (c != '\n') line += c;
    else if (!line.empty() && line.back() != ' ') line += ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

bool HasExtension(const char* name, const char* extension) {
  const std::size_t n = std::strlen(name);
  const std::size_t e = std::strlen(extension);
  return n >= e && EqualIgnoringCase(name + n - e, extension);
}

bool OpenConfigFile(ConfigContext& ctx, const char* path, Reporter& reporter, FileSystem& files,
                    const FileOptions& options) {
  Failure failure;
  bool loaded = false;
  if (!IsAccepted(path, options)) {
    failure = {Reason::TypeNotSupported};
  } else {
    ImageFile image(files);
    FoundBlock found;
    loaded = OpenAndRead(files, path, false, image, options, reporter, failure) &&
             LoadBlock(ctx, image, options.BigEndian ? &found : nullptr, options.Format, failure);
    if (loaded && options.BigEndian) {
      HAL_STRUCT stored;
      std::memcpy(&stored, found.Stored, HalStructSize);
      *options.BigEndian = IsBigEndianRecord(stored);
    }
  }
  if (!loaded) Report(reporter, files, Reporter::Action::Open, path, failure);
  return loaded;
}

bool SaveConfigFile(ConfigContext& ctx, const char* source, const char* target, bool preserve,
                    Reporter& reporter, FileSystem& files, const FileOptions& options) {
  // The same file under any name, as the file system decides, is saved in
  // place; a name that only looks alike is another file.
  const bool inPlace = !target || files.SameFile(source, target);
  const char* path = inPlace ? source : target;
  const ImageFormat* format = options.Format;
  Failure failure;
  bool stored = false;
  ImageFile image(files);
  if (!IsAccepted(path, options)) {
    failure = {Reason::TypeNotSupported};
  } else if (options.DryRun) {
    stored = (!inPlace || OpensForWriting(files, source, failure)) &&
             ReadImage(files, source, false, image, options, reporter, failure) &&
             PreviewStore(ctx, image, preserve, nullptr, format, options.DryRun, failure);
  } else if (!ReadImage(files, source, inPlace, image, options, reporter, failure)) {
    stored = false;
  } else if (inPlace) {
    stored = StoreInPlace(ctx, files, path, image, preserve, nullptr, format, failure);
  } else {
    stored = StoreCopy(ctx, files, target, image, preserve, nullptr, format, failure);
  }
  if (!stored) Report(reporter, files, Reporter::Action::Save, path, failure);
  return stored;
}

bool EditConfigFile(ConfigContext& ctx, const char* source, const char* target, bool preserve,
                    const std::function<bool(ConfigContext&)>& edit, Reporter& reporter,
                    FileSystem& files, const FileOptions& options) {
  const bool inPlace = !target || files.SameFile(source, target);
  const char* path = inPlace ? source : target;
  // A dry run reads as a reader does and holds no save lock.
  const bool forSaving = inPlace && !options.DryRun;
  const ImageFormat* format = options.Format;
  Failure failure;
  if (inPlace && IsAccepted(source, options)) {
    // A file that cannot be opened for writing is opened as for reading,
    // so that the user learns what opening it says, and then fails to save
    // as a save of it would.
    if (!OpensForWriting(files, source, failure)) {
      if (!OpenConfigFile(ctx, source, reporter, files, options)) return false;
      if (!edit(ctx)) return false;
      Report(reporter, files, Reporter::Action::Save, path, failure);
      return false;
    }
  }
  ImageFile image(files);
  FoundBlock found;
  if (!IsAccepted(source, options)) {
    failure = {Reason::TypeNotSupported};
  } else if (ReadImage(files, source, forSaving, image, options, reporter, failure) &&
             LoadBlock(ctx, image, &found, format, failure)) {
    if (!edit(ctx)) {
      if (forSaving) RestoreTimes(files, image);
      return false;
    }
    bool stored = false;
    failure = Failure();
    if (!IsAccepted(path, options)) failure = {Reason::TypeNotSupported};
    else if (options.DryRun)
      stored = PreviewStore(ctx, image, preserve, &found, format, options.DryRun, failure);
    else if (inPlace)
      stored = StoreInPlace(ctx, files, path, image, preserve, &found, format, failure);
    else stored = StoreCopy(ctx, files, target, image, preserve, &found, format, failure);
    if (!stored) Report(reporter, files, Reporter::Action::Save, path, failure);
    return stored;
  }
  if (forSaving && image.Bytes) RestoreTimes(files, image);
  // Waiting for another save, or finding the file changed by one, is a
  // step of this save, not of the open.
  const bool waited =
      inPlace && (failure.Why == Reason::FileLocked || failure.Why == Reason::ChangedWhileSaved);
  Report(reporter, files, waited ? Reporter::Action::Save : Reporter::Action::Open,
         waited ? path : source, failure);
  return false;
}

}  // namespace qvd
