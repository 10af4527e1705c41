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
// The most of an image read in pieces that is held for a store; a format
// that rewrites a larger image whole makes the new one as it reads the old.
constexpr std::size_t HoldAtMost = std::size_t{4} << 20;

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

// An image read under its lock: the whole file (a small PRC file), or just
// the part of it that a store of its block needs: a raw block's 66 bytes,
// the records of a text's block, a PRC file's DATA resource.
struct ImageFile final : FileBytes {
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
  // The block a format that reads pieces, or parts, found while the image
  // was read (Format nullptr otherwise): Bytes then hold what its store
  // needs (the location keeps the rest of what it read), or
  // with Streamed (a store that rewrites an image too large to hold whole)
  // nothing: a save makes the new image as it reads the old one.
  FoundBlock Found;
  bool Streamed = false;

  bool Whole() const { return Base == 0 && Length == Size; }
  bool ReadAt(std::uint64_t offset, void* bytes, std::size_t length,
              std::size_t* got) const override;
  // The file itself, but where the bytes come from the journal.
  File* FileAt(std::uint64_t offset, std::uint64_t* length) const override {
    *length = UINT64_MAX;
    if (!Journal) return Handle.Get();
    if (offset >= Undone.Offset) return nullptr;
    *length = Undone.Offset - offset;
    return Handle.Get();
  }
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

// Which of the formats that need the whole image (ImageFormat::WholeImage),
// or with `scanned` of those that read it in pieces (NewScanner), an image
// may still be, judged by its pieces as they are read.
class WholeImageFormats {
 public:
  explicit WholeImageFormats(bool scanned = false) {
    for (std::size_t i = 0; i < ImageFormatCount; ++i)
      Set(i, scanned ? ImageFormats[i].NewScanner != nullptr : ImageFormats[i].WholeImage);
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

// The searches of the formats that read an image in pieces
// (ImageFormat::NewScanner), each fed the pieces as they are read for as
// long as the image may be of its format.
class PieceScanners {
 public:
  // Those of every format, or of `format` alone when it is given.
  PieceScanners(const ImageFormat* format, std::uint64_t size) {
    for (std::size_t i = 0; i < ImageFormatCount && Count < MaxScanners; ++i) {
      const ImageFormat& f = ImageFormats[i];
      if (!f.NewScanner || (format && format != &f)) continue;
      Scanner& s = Scanners[Count++];
      s.Format = &f;
      s.Search = f.NewScanner(size);
    }
  }
  // False when the memory for one is not there.
  bool Made() const {
    for (std::size_t i = 0; i < Count; ++i)
      if (!Scanners[i].Search) return false;
    return true;
  }
  // The next bytes of the image: bytes[0, length) follow the Rest() bytes
  // before them, which the scanners still have to read.
  void Feed(const std::uint8_t* bytes, std::size_t length, bool last) {
    for (std::size_t i = 0; i < Count; ++i) {
      Scanner& s = Scanners[i];
      // (A scanner tells itself when the image is not of its format.)
      if (s.Out) continue;
      const std::size_t total = s.Rest + length;
      s.Rest = total - s.Search->Feed(bytes - s.Rest, total, last);
      s.Out = s.Search->RuledOut();
    }
  }
  // The most bytes any scanner has left to read again.
  std::size_t Rest() const {
    std::size_t rest = 0;
    for (std::size_t i = 0; i < Count; ++i)
      if (!Scanners[i].Out) rest = std::max(rest, Scanners[i].Rest);
    return rest;
  }
  // The first scanner, in the formats' order, whose result is not 0 (its
  // format in *format), else 0; a format ruled out gives 0.
  int Finish(std::uint8_t* record, Reason* why, std::unique_ptr<BlockLocation>* location,
             const ImageFormat** format) {
    for (std::size_t i = 0; i < Count; ++i) {
      Scanner& s = Scanners[i];
      if (s.Out) continue;
      Reason decided = Reason::NoConfigData;
      const int result = s.Search->Finish(record, &decided, location);
      if (result == BLOCK_NONE) continue;
      *why = decided;
      *format = s.Format;
      return result;
    }
    return BLOCK_NONE;
  }

 private:
  struct Scanner {
    const ImageFormat* Format = nullptr;
    std::unique_ptr<BlockScanner> Search;
    std::size_t Rest = 0;  // bytes before the next piece it has not read
    bool Out = false;      // the image is not of its format
  };
  static constexpr std::size_t MaxScanners = 8;
  Scanner Scanners[MaxScanners];
  std::size_t Count = 0;
};

// Reads the held part of an image whose block a scanner found: the part the
// format's store needs (BlockLocation::Held) into image.Bytes.
bool HoldFoundPart(FileSystem& files, ImageFile& image, Failure& failure) {
  std::uint64_t offset = 0, length = 0;
  image.Found.Location->Held(image.Size, &offset, &length);
  if (length > HoldAtMost && image.Found.Format->NewRewrite) return image.Streamed = true;
  if (length > SIZE_MAX || offset > image.Size || image.Size - offset < length)
    return failure = {Reason::OutOfMemory}, false;
  image.Bytes = Memory(files, static_cast<std::size_t>(length));
  if (!image.Bytes) return failure = {Reason::OutOfMemory}, false;
  std::size_t got = 0;
  if (!image.ReadAt(offset, image.Bytes.Get(), static_cast<std::size_t>(length), &got))
    return failure = LastFailure(files), false;
  if (got != length) return failure = {Reason::ChangedWhileRead}, false;
  image.Base = offset;
  image.Length = static_cast<std::size_t>(length);
  return true;
}

// The format searched in parts (ImageFormat::NewPartSearch) that an image
// whose first piece is bytes[0, length) may be (the first such in the
// formats' order), else nullptr.
const ImageFormat* PartFormatOf(const std::uint8_t* bytes, std::size_t length) {
  for (std::size_t i = 0; i < ImageFormatCount; ++i) {
    const ImageFormat& f = ImageFormats[i];
    if (f.NewPartSearch && (!f.MayBe || f.MayBe(bytes, length, true))) return &f;
  }
  return nullptr;
}

// Finishes the search of a format searched in parts: the part its head
// asked for (wanted: length bytes from offset) read into *part, which keeps
// it for a store; its result in *result, with the reason, record and
// location in *why and *found. False with the failure set when the part
// cannot be held or read.
bool FinishPartSearch(FileSystem& files, const ImageFile& image, PartSearch& search, bool wanted,
                      std::uint64_t offset, std::uint64_t length, Memory* part, FoundBlock* found,
                      Reason* why, int* result, Failure& failure) {
  if (wanted) {
    // (A part larger than this system's addresses cannot be held either.)
    if (length > SIZE_MAX) return failure = {Reason::OutOfMemory}, false;
    *part = Memory(files, static_cast<std::size_t>(length));
    if (!*part) return failure = {Reason::OutOfMemory}, false;
    std::size_t got = 0;
    if (!image.ReadAt(offset, part->Get(), static_cast<std::size_t>(length), &got))
      return failure = LastFailure(files), false;
    if (got != length) return failure = {Reason::ChangedWhileRead}, false;
  }
  *result = search.Finish(wanted ? part->Get() : nullptr, static_cast<std::size_t>(length),
                          found->Stored, why, &found->Location);
  return true;
}

// Holds the 66 bytes of the raw block found at offset in image.Bytes.
bool HoldRawBlock(FileSystem& files, ImageFile& image, std::uint64_t offset, Failure& failure) {
  image.Bytes = Memory(files, HalStructSize);
  if (!image.Bytes) return failure = {Reason::OutOfMemory}, false;
  std::size_t got = 0;
  if (!image.ReadAt(offset, image.Bytes.Get(), HalStructSize, &got))
    return failure = LastFailure(files), false;
  if (got != HalStructSize) return failure = {Reason::ChangedWhileRead}, false;
  image.Base = offset;
  image.Length = HalStructSize;
  return true;
}

// Reads the image's contents in pieces, searching them for a raw block and
// with the formats that read pieces (S-record text) as they come. The
// pieces go into one buffer for the whole file only while the file may be
// of a format that needs all of it, or (told by its first piece) of one
// searched in parts (PRC) and is no larger than what is held anyway; once
// the pieces rule all of those out, the searches go on in one reused buffer
// and only the part of the image that a store of the block found needs is
// kept (the raw block's 66 bytes; the records of a text's block; a PRC's
// DATA resource, beside its header and table). A larger image of a format
// searched in parts is searched in pieces by the other formats, and by its
// own from the first piece and the part that names (that format forced: no
// more of the image is read). False with the failure set when the file
// cannot be read, or holds no usable block and could not be held whole, or
// is not of the format that `format` (when given) forces.
bool ReadContents(FileSystem& files, ImageFile& image, const ImageFormat* format,
                  Failure& failure) {
  const std::uint64_t size = image.Size;
  // The buffer of the pieces: what the searches need again of the bytes
  // before a piece (a raw block's Overlap, a scanner's rest), then the piece.
  constexpr std::size_t Carry = std::max(Overlap, BlockScanner::MaxRest);
  static_assert(ReadPiece >= PartSearch::HeadMost, "the first piece holds a part search's head");
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[Carry + ReadPiece]);
  PieceScanners scanners(format && format->WholeImage ? nullptr : format, size);
  // (A raw format forced leaves no scanner: NewScanner is nullptr.)
  if (!buffer || !scanners.Made()) return failure = {Reason::OutOfMemory}, false;
  std::uint8_t* const piece = buffer.get() + Carry;
  Memory whole;
  RawBlockScan raw;
  WholeImageFormats may;
  // With the raw format forced, one that finds nothing in a text is
  // refused as not in that format (a text once read whole was).
  const bool rawForced =
      format && !format->WholeImage && !format->NewScanner && !format->NewPartSearch;
  WholeImageFormats text(true);
  // The format searched in parts that the first piece may be; held whole
  // for it (partWhole), or its search, the part of the image it wants.
  const ImageFormat* parted = nullptr;
  bool partWhole = false;
  std::unique_ptr<PartSearch> partSearch;
  bool wantsPart = false;
  std::uint64_t partOffset = 0, partLength = 0;

  for (std::uint64_t at = 0; at < size;) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(ReadPiece, size - at));
    std::uint8_t* into = whole ? whole.Get() + at : piece;
    std::size_t got = 0;
    if (!image.ReadAt(at, into, length, &got)) return failure = LastFailure(files), false;
    if (got != length)
      return failure = {Reason::ChangedWhileRead}, false;  // cut by a program that takes no lock
    // A file held whole is judged by its first piece (the formats check all
    // of it themselves), one read in pieces by every piece.
    if (at == 0 || !whole) may.Judge(into, length, at == 0);
    if (rawForced && (at == 0 || !whole)) text.Judge(into, length, at == 0);
    if (at == 0) {
      parted = PartFormatOf(into, length);
      if (format && format->NewPartSearch && format != parted)
        return failure = {format->NotInFormat}, false;
      partWhole = parted && size <= HoldAtMost;
      if ((may.Any() || partWhole) && size <= SIZE_MAX) {
        // It may be of a format that needs all of it, or is small enough
        // to hold: held whole from here.
        whole = Memory(files, static_cast<std::size_t>(size));
        if (whole) into = static_cast<std::uint8_t*>(std::memcpy(whole.Get(), piece, length));
      }
      if (!whole && parted && (!format || format == parted)) {
        partSearch = parted->NewPartSearch(size);
        if (!partSearch) return failure = {Reason::OutOfMemory}, false;
        wantsPart = partSearch->Head(into, length, &partOffset, &partLength);
        if (format) break;  // the rest is that format's search alone
      }
    }
    if (!whole) {
      // Each window reaches back over the end of the piece before.
      const std::size_t back = static_cast<std::size_t>(std::min<std::uint64_t>(at, Overlap));
      raw.Scan(into - back, back + length, at - back);
      scanners.Feed(into, length, at + length == size);
    }
    at += length;
    if (at == size) break;
    if (whole && !partWhole && !may.Any()) {
      // Not of those formats after all: the searches go on in pieces.
      raw.Scan(whole.Get(), static_cast<std::size_t>(at), 0);
      scanners.Feed(whole.Get(), static_cast<std::size_t>(at), false);
      const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(at), Carry);
      std::memcpy(piece - keep, whole.Get() + at - keep, keep);
      whole.Reset();
    } else if (!whole) {
      // What the searches need again goes before the next piece.
      const std::size_t keep =
          static_cast<std::size_t>(std::min<std::uint64_t>(at, std::max(Overlap, scanners.Rest())));
      std::memmove(piece - keep, piece + length - keep, keep);
    }
  }
  if (whole) {
    image.Bytes = std::move(whole);
    image.Base = 0;
    image.Length = static_cast<std::size_t>(size);
    return true;
  }
  // Read piece by piece: the raw search decides, unless the file could
  // still have been of a format that needs it whole, or a format that reads
  // text (in which no raw block stands) finds something.
  if (format && format->WholeImage)
    return failure = {may.Is(format) ? Reason::OutOfMemory : format->NotInFormat}, false;
  Reason why = Reason::NoConfigData;
  if (partSearch) {
    // Searched in parts, the image is not offered to the text formats
    // first: the raw search answers first, then the format's own search
    // (whose block, where it decodes one that differs, is the image's over
    // a raw one: DecodesOverRaw), then the text formats.
    const int rawResult = format ? BLOCK_NONE : raw.Result();
    if (rawResult == BLOCK_INVALID) return failure = {raw.Why()}, false;
    int decided = BLOCK_NONE;
    Memory part;
    FoundBlock decoded;
    if ((rawResult == BLOCK_NONE || parted->DecodesOverRaw) &&
        !FinishPartSearch(files, image, *partSearch, wantsPart, partOffset, partLength, &part,
                          &decoded, &why, &decided, failure))
      return false;
    if (rawResult == BLOCK_FOUND) {
      if (!HoldRawBlock(files, image, raw.Offset(), failure)) return false;
      if (decided != BLOCK_FOUND ||
          std::memcmp(image.Bytes.Get(), decoded.Stored, HalStructSize) == 0)
        return true;
      image.Bytes.Reset();
    } else if (decided == BLOCK_NONE) {
      if (format) return failure = {format->NotInFormat}, false;
    } else if (decided != BLOCK_FOUND) {
      return failure = {why}, false;
    }
    if (decided == BLOCK_FOUND) {
      decoded.Format = parted;
      image.Found = std::move(decoded);
      image.Bytes = std::move(part);
      image.Base = partOffset;
      image.Length = static_cast<std::size_t>(partLength);
      return true;
    }
  }
  const ImageFormat* scanned = nullptr;
  const int result = scanners.Finish(image.Found.Stored, &why, &image.Found.Location, &scanned);
  if (format && format->NewScanner && result == BLOCK_NONE)
    return failure = {format->NotInFormat}, false;
  if (result != BLOCK_NONE) {
    if (may.Any()) return failure = {Reason::OutOfMemory}, false;
    if (result != BLOCK_FOUND) return failure = {why}, false;
    image.Found.Format = scanned;
    return HoldFoundPart(files, image, failure);
  }
  if ((raw.Result() == BLOCK_FOUND && may.Any(true)) || (raw.Result() == BLOCK_NONE && may.Any()))
    return failure = {Reason::OutOfMemory}, false;
  // (An image that may be of a format searched in parts was held whole once.)
  if (rawForced && raw.Result() == BLOCK_NONE && (text.Any() || parted))
    return failure = {format->NotInFormat}, false;
  if (raw.Result() != BLOCK_FOUND) return failure = {raw.Why()}, false;
  return HoldRawBlock(files, image, raw.Offset(), failure);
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
  if (image.Found.Format) {
    // Found as the image was read; the image keeps where it lies.
    HAL_STRUCT local;
    std::memcpy(&local, image.Found.Stored, HalStructSize);
    if (found) {
      found->Format = image.Found.Format;
      std::memcpy(found->Stored, image.Found.Stored, HalStructSize);
    }
    if (IsBigEndianRecord(local)) SwapRecordOrder(local);
    std::memcpy(&ctx.Record, &local, HalStructSize);
    return true;
  }
  Reason why = Reason::NoConfigData;
  if (LoadHalBlock(ctx, image.Bytes.Get(), image.Length, &why, found, format)) return true;
  return failure = {why}, false;
}

// The change of storing ctx's record into the image, at offsets of the file.
bool PlanStore(ConfigContext& ctx, const ImageFile& image, bool preserve, const FoundBlock* found,
               const ImageFormat* format, ImageChange* change, Failure& failure) {
  Reason why = Reason::NoConfigData;
  // A block found as the image was read is stored with what the image holds of it.
  if (image.Found.Format) found = &image.Found;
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

// The failure of a read of a new image made as it is read: the rewrite's
// own reason, or the file system's.
Failure RewriteFailure(FileSystem& files, const ImageRewrite& rewrite) {
  if (rewrite.Why() != Reason::System) return {rewrite.Why()};
  return LastFailure(files);
}

// The new image of storing ctx's record into an image held in no part
// (ImageFile::Streamed), made as it is read; nullptr with the failure set.
std::unique_ptr<ImageRewrite> NewImage(const ConfigContext& ctx, const ImageFile& image,
                                       bool preserve, Failure& failure) {
  Reason why = Reason::NoConfigData;
  std::unique_ptr<ImageRewrite> rewrite =
      RewriteHalStore(ctx, image, image.Size, preserve, image.Found, &why);
  if (!rewrite) failure = {why};
  return rewrite;
}

// How a new image made as it is read differs from the image, as a change
// (ImageChange) would describe it: the first byte that differs, how many
// agree at the end (the images aligned at their ends), and how many differ
// at the same offsets. onePage: stop as soon as the bytes that differ lie
// in more than one page of 4 KiB (Spread set then). fromFirst, when given,
// gets the new bytes from the first that differs on.
struct Difference {
  std::uint64_t Offset = 0;    // the first byte that differs
  std::uint64_t Agreeing = 0;  // bytes at the end that agree
  std::uint64_t Differing = 0;
  bool Spread = false;

  std::uint64_t Removed(std::uint64_t size) const { return size - Offset - Agreeing; }
  std::uint64_t Added(std::uint64_t newSize) const { return newSize - Offset - Agreeing; }
};

bool Differences(FileSystem& files, const ImageFile& image, const ImageRewrite& rewrite,
                 bool onePage, Difference* difference, Failure& failure,
                 JournalChecksum* fromFirst = nullptr) {
  const std::uint64_t size = image.Size, newSize = rewrite.Length();
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[3 * ReadPiece]);
  if (!buffer) return failure = {Reason::OutOfMemory}, false;
  std::uint8_t* const fresh = buffer.get();
  std::uint8_t* const same = fresh + ReadPiece;    // the old bytes at the same offsets
  std::uint8_t* const aligned = same + ReadPiece;  // the old bytes aligned at the end
  std::uint64_t first = newSize;                   // the first that differs
  std::uint64_t lastAligned = 0;                   // one past the last that differs, aligned
  std::uint64_t differing = 0;
  auto readOld = [&](std::uint64_t at, std::uint8_t* into, std::size_t length) {
    std::size_t got = 0;
    if (!image.ReadAt(at, into, length, &got)) return failure = LastFailure(files), false;
    if (got != length) return failure = {Reason::ChangedWhileSaved}, false;
    return true;
  };
  for (std::uint64_t at = 0; at < newSize;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(ReadPiece, newSize - at));
    std::size_t got = 0;
    if (!rewrite.ReadAt(at, fresh, n, &got) || got != n)
      return failure = RewriteFailure(files, rewrite), false;
    // At the same offsets (an old image that ends first differs there on).
    const std::size_t m =
        at < size ? static_cast<std::size_t>(std::min<std::uint64_t>(n, size - at)) : 0;
    if (!readOld(at, same, m)) return false;
    std::size_t lastSame = 0;  // one past the last that differs in this piece
    for (std::size_t i = 0; i < m; ++i) {
      if (fresh[i] == same[i]) continue;
      ++differing;
      lastSame = i + 1;
      if (first == newSize) first = at + i;
    }
    if (m < n) {
      lastSame = n;
      if (first == newSize) first = at + m;
    }
    // Aligned at the end: old byte at - (newSize - size) + i.
    if (newSize == size) {
      if (lastSame) lastAligned = at + lastSame;
    } else {
      const std::int64_t shift =
          static_cast<std::int64_t>(size) - static_cast<std::int64_t>(newSize);
      const std::int64_t from = static_cast<std::int64_t>(at) + shift;  // old offset of fresh[0]
      const std::size_t skip = from < 0 ? static_cast<std::size_t>(std::min<std::int64_t>(
                                              -from, static_cast<std::int64_t>(n)))
                                        : 0;
      if (!readOld(static_cast<std::uint64_t>(from + static_cast<std::int64_t>(skip)),
                   aligned + skip, n - skip))
        return false;
      std::size_t i = n;
      while (i > skip && fresh[i - 1] == aligned[i - 1]) --i;
      if (i > 0) lastAligned = at + i;  // (the bytes before old's start differ)
    }
    // The checksum of the new bytes from the first that differs on.
    if (fromFirst && first < at + n) {
      const std::size_t from = first > at ? static_cast<std::size_t>(first - at) : 0;
      fromFirst->Add(fresh + from, n - from);
    }
    if (onePage && first < newSize && (at + lastSame - 1) / 4096 != first / 4096 && lastSame) {
      difference->Spread = true;
      return true;
    }
    at += n;
  }
  difference->Offset = first;
  // The bytes that agree at the end, never reaching back past the first
  // that differs (nor past either image's start).
  const std::uint64_t limit = std::min(size, newSize) - std::min(first, std::min(size, newSize));
  difference->Agreeing = std::min<std::uint64_t>(limit, newSize - std::max(lastAligned, first));
  difference->Differing = differing;
  return true;
}

// The bytes of the new image from `from` to `to` (made again from its start).
bool NewBytes(FileSystem& files, const ConfigContext& ctx, const ImageFile& image, bool preserve,
              std::uint64_t from, std::uint64_t to, std::vector<std::uint8_t>* bytes,
              Failure& failure) {
  std::unique_ptr<ImageRewrite> rewrite = NewImage(ctx, image, preserve, failure);
  if (!rewrite) return false;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[ReadPiece]);
  if (!buffer) return failure = {Reason::OutOfMemory}, false;
  bytes->clear();
  for (std::uint64_t at = 0; at < to;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(ReadPiece, to - at));
    std::size_t got = 0;
    if (!rewrite->ReadAt(at, buffer.get(), n, &got) || got != n)
      return failure = RewriteFailure(files, *rewrite), false;
    const std::uint64_t keep = at + n > from ? std::max(at, from) : at + n;
    bytes->insert(bytes->end(), buffer.get() + (keep - at), buffer.get() + n);
    at += n;
  }
  return true;
}

// The old image while a save rewrites it in place after its journal: up to
// the journal's offset the file itself, from there the journal's old bytes.
class JournaledImage final : public PieceSource {
 public:
  JournaledImage(FileSystem& files, FileSystem::File* file, FileSystem::File* journal,
                 const JournalEntry& entry)
      : Files(files), Image(file), Journal(journal), Entry(entry) {}
  bool ReadAt(std::uint64_t offset, void* bytes, std::size_t length,
              std::size_t* got) const override {
    if (offset >= Entry.Offset)
      return ReadJournalBytes(Files, Journal, Entry, offset, bytes, length, got);
    const std::size_t before =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, Entry.Offset - offset));
    if (!Files.Read(Image, offset, bytes, before, got)) return false;
    if (*got < before) return true;
    std::size_t more = 0;
    if (before < length &&
        !ReadJournalBytes(Files, Journal, Entry, offset + before,
                          static_cast<std::uint8_t*>(bytes) + before, length - before, &more))
      return false;
    *got = before + more;
    return true;
  }

 private:
  FileSystem& Files;
  FileSystem::File* Image;
  FileSystem::File* Journal;
  const JournalEntry& Entry;
};

// A store into an image held in no part that cannot be replaced: in place
// after a journal of its old bytes from the first byte that changes on
// (written from the file a piece at a time), the new bytes made as the old
// ones are read back from the journal; a failure puts the old bytes back
// from the journal, as JournaledChange does from memory.
bool JournaledRewrite(ConfigContext& ctx, FileSystem& files, const char* path,
                      const ImageFile& image, bool preserve, Failure& failure) {
  File* file = image.Handle.Get();
  std::unique_ptr<ImageRewrite> rewrite = NewImage(ctx, image, preserve, failure);
  Difference difference;
  JournalChecksum sum;
  if (!rewrite || !Differences(files, image, *rewrite, false, &difference, failure, &sum))
    return false;
  const std::uint64_t size = image.Size, newSize = rewrite->Length();
  JournalEntry entry;
  if (!files.Key(file, &entry.Key, &entry.Birth)) return failure = LastFailure(files), false;
  entry.SizeBefore = size;
  entry.SizeAfter = newSize;
  entry.Offset = difference.Offset;
  entry.OldLength = size - entry.Offset;
  entry.NewLength = newSize - entry.Offset;
  entry.NewChecksum = sum.Value();
  std::string journal;
  bool made = false;
  if (!WriteJournalFrom(files, files.FolderOf(path), true, entry, image, &journal, &made)) {
    failure = LastFailure(files);
    if (made) return false;
    // The folder takes no new file: the journal goes into the state folder.
    const std::string state = files.StateFolder(true);
    if (state.empty() || !WriteJournalFrom(files, state, false, entry, image, &journal, &made))
      return false;
    failure = Failure();
  }
  StopForTest("journal");
  OpenFile old(files, files.Open(journal.c_str(), false));
  const JournaledImage before(files, file, old.Get(), entry);
  Reason why = Reason::NoConfigData;
  if (old) rewrite = RewriteHalStore(ctx, before, size, preserve, image.Found, &why);
  const std::uint64_t half = entry.NewLength / 2;
  const Pieces pieces = {{{nullptr, rewrite.get(), entry.Offset, half},
                          {nullptr, rewrite.get(), entry.Offset + half, entry.NewLength - half},
                          {nullptr, nullptr, 0, 0}}};
  bool written = old && rewrite && (newSize <= size || files.Reserve(file, newSize)) &&
                 WritePieces(files, file, entry.Offset, pieces, 0, 0);
  StopForTest("image");
  written = written && WritePieces(files, file, entry.Offset + half, pieces, 1, 1) &&
            (newSize == size || files.SetEnd(file, newSize)) &&
            (!files.Syncing() || files.Flush(file));
  if (written) {
    StopForTest("written");
    RemoveJournal(files, journal);
    return true;
  }
  failure = !old || !rewrite                   ? (old ? Failure{why} : LastFailure(files))
            : rewrite->Why() != Reason::System ? Failure{rewrite->Why()}
                                               : LastFailure(files);
  old.Reset();
  FoundJournal undo;
  undo.What = FoundJournal::Undo;
  undo.Path = journal;
  undo.Entry = entry;
  UndoFromJournal(files, file, undo);
  return false;
}

// A store into an image held in no part (ImageFile::Streamed), in place,
// the way ApplyChange decides: a change within one page in place (its new
// bytes made, its old bytes held); else the new image, made as the old one
// is read, into a new file that replaces it; where it cannot be replaced,
// in place after a journal (JournaledRewrite).
bool StoreStreamed(ConfigContext& ctx, FileSystem& files, const char* path, ImageFile& image,
                   bool preserve, const FileTimes& newTimes, bool* replaced, Failure& failure) {
  *replaced = false;
  File* file = image.Handle.Get();
  std::uint64_t now = 0;
  if (!files.Size(file, &now)) return failure = LastFailure(files), false;
  if (now != image.Size || !files.Names(file, path))
    return failure = {Reason::ChangedWhileSaved}, false;
  std::unique_ptr<ImageRewrite> rewrite = NewImage(ctx, image, preserve, failure);
  if (!rewrite) return false;
  // (A rewrite known to differ in more than one page is made once.)
  if (rewrite->Length() == image.Size && !rewrite->SpreadsOverPages()) {
    Difference difference;
    if (!Differences(files, image, *rewrite, true, &difference, failure)) return false;
    if (!difference.Spread) {
      // Within one page: the change itself, and the old bytes it replaces.
      ImageChange change;
      change.Offset = difference.Offset;
      const std::uint64_t length = difference.Removed(image.Size);
      if (!NewBytes(files, ctx, image, preserve, change.Offset, change.Offset + length,
                    &change.Bytes, failure))
        return false;
      change.Removed = change.Bytes.size();
      image.Bytes = Memory(files, change.Removed ? change.Removed : 1);
      std::size_t got = 0;
      if (!image.Bytes) return failure = {Reason::OutOfMemory}, false;
      if (!image.ReadAt(change.Offset, image.Bytes.Get(), change.Removed, &got))
        return failure = LastFailure(files), false;
      if (got != change.Removed) return failure = {Reason::ChangedWhileSaved}, false;
      image.Base = change.Offset;
      image.Length = change.Removed;
      return ApplyChange(files, path, image, change, newTimes, replaced, failure);
    }
    rewrite = NewImage(ctx, image, preserve, failure);
    if (!rewrite) return false;
  }
  if (files.ReplacesWhileLocked() && files.CanReplace(file, path)) {
    *replaced = ReplaceWith(files, path, Pieces::From(*rewrite, rewrite->Length()), file, &newTimes,
                            failure);
    if (!*replaced && rewrite->Why() != Reason::System) failure = {rewrite->Why()};
    return *replaced;
  }
  return JournaledRewrite(ctx, files, path, image, preserve, failure);
}

// A large image held whole, or held in parts for a format searched in parts
// (ImageFormat::NewPartSearch), whose store would rewrite it to another
// length (a PRC file whose DATA resource changes length) is saved as one
// held in no part (ImageFile::Streamed): the new image made as the old one
// is read, rather than built as a copy (or, from the parts, not at all);
// the memory of the image goes before. False with the failure set when the
// search fails.
bool StreamLargeRewrite(const ConfigContext& ctx, ImageFile& image, bool preserve,
                        const FoundBlock* found, const ImageFormat* format, Failure& failure) {
  if (image.Streamed || image.Size <= HoldAtMost) return true;
  Reason why = Reason::NoConfigData;
  if (image.Found.Format) {
    // Found as it was read: a part a scanner found plans its store itself,
    // whatever its length.
    if (!image.Found.Format->NewPartSearch || !image.Found.Format->NewRewrite || image.Whole())
      return true;
  } else {
    if (!image.Whole()) return true;
    FoundBlock searched;
    if (!found || !found->Format || !found->Location) {
      if (!FindHalBlock(image.Bytes.Get(), image.Length, &searched, &why, format))
        return failure = {why}, false;
      found = &searched;
    }
    if (!found->Format->NewRewrite) return true;
    image.Found.Format = found->Format;
    std::memcpy(image.Found.Stored, found->Stored, HalStructSize);
    image.Found.Location = std::move(searched.Location);
    if (!image.Found.Location) {
      // (The location of the caller's search stays the caller's: search again.)
      FoundBlock again;
      if (!FindHalBlock(image.Bytes.Get(), image.Length, &again, &why, found->Format))
        return failure = {why}, false;
      image.Found.Location = std::move(again.Location);
    }
  }
  std::unique_ptr<ImageRewrite> rewrite =
      RewriteHalStore(ctx, image, image.Size, preserve, image.Found, &why);
  // (Else the store is planned from the image held, where it was found.)
  if (rewrite && rewrite->Length() != image.Size) {
    image.Streamed = true;
    image.Bytes.Reset();
  }
  return true;
}

// Stores ctx's record into the image read for saving in place at path.
bool StoreInPlace(ConfigContext& ctx, FileSystem& files, const char* path, ImageFile& image,
                  bool preserve, const FoundBlock* found, const ImageFormat* format,
                  Failure& failure) {
  ImageChange change;
  bool replaced = false;
  bool stored;
  if (!StreamLargeRewrite(ctx, image, preserve, found, format, failure)) {
    stored = false;
  } else if (image.Streamed) {
    stored = StoreStreamed(ctx, files, path, image, preserve, files.Now(image.Times), &replaced,
                           failure);
  } else {
    stored = PlanStore(ctx, image, preserve, found, format, &change, failure) &&
             ApplyChange(files, path, image, change, files.Now(image.Times), &replaced, failure);
  }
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
  std::unique_ptr<ImageRewrite> rewrite;
  if (!StreamLargeRewrite(ctx, source, preserve, found, format, failure)) return false;
  if (source.Streamed) {
    // The new image made as the old one is read.
    rewrite = NewImage(ctx, source, preserve, failure);
    if (!rewrite) return false;
  } else if (!PlanStore(ctx, source, preserve, found, format, &change, failure)) {
    return false;
  }
  const Pieces pieces =
      rewrite ? Pieces::From(*rewrite, rewrite->Length()) : PiecesOf(source, change);
  if (std::strcmp(target, StandardOutputName) == 0) {
    // Written as it is made, in order: nothing to replace.
    bool regular = false;
    OpenFile out(files, files.OpenOther(target, &regular));
    if (!out || !WritePieces(files, out.Get(), 0, pieces))
      return failure = rewrite ? RewriteFailure(files, *rewrite) : LastFailure(files), false;
    return true;
  }
  OpenFile existing(files, nullptr);
  if (files.Exists(target)) {
    existing.Reset(files.Open(target, true));
    if (!existing || !files.Lock(existing.Get(), true, LockWaitMilliseconds))
      return failure = LastFailure(files), false;
  }
  // The copy is a new file: its times are those of its writing.
  if (ReplaceWith(files, target, pieces, existing.Get(), nullptr, failure)) return true;
  if (rewrite && rewrite->Why() != Reason::System) failure = {rewrite->Why()};
  return false;
}

// A dry run of a save: the change of storing ctx's record into the image
// read, described in *preview; nothing is written.
bool PreviewStore(ConfigContext& ctx, ImageFile& image, bool preserve, const FoundBlock* found,
                  const ImageFormat* format, SavePreview* preview, Failure& failure) {
  // A rewrite of another length is described as it is made, as it would be
  // saved, not planned on a copy.
  if (!StreamLargeRewrite(ctx, image, preserve, found, format, failure)) return false;
  if (image.Streamed) {
    std::unique_ptr<ImageRewrite> rewrite = NewImage(ctx, image, preserve, failure);
    Difference difference;
    if (!rewrite || !Differences(image.Files, image, *rewrite, false, &difference, failure))
      return false;
    preview->OldSize = image.Size;
    preview->NewSize = rewrite->Length();
    preview->Differing = rewrite->Length() == image.Size ? difference.Differing
                                                         : difference.Added(rewrite->Length());
    return true;
  }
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

namespace {

// Tells options.BigEndian, where given, the order the block found stores
// its record in.
void TellByteOrder(const FileOptions& options, const FoundBlock& found) {
  if (!options.BigEndian) return;
  HAL_STRUCT stored;
  std::memcpy(&stored, found.Stored, HalStructSize);
  *options.BigEndian = IsBigEndianRecord(stored);
}

}  // namespace

bool OpenConfigFile(ConfigContext& ctx, const char* path, Reporter& reporter, FileSystem& files,
                    const FileOptions& options) {
  Failure failure;
  bool loaded = false;
  if (!IsAccepted(path, options)) {
    failure = {Reason::TypeNotSupported};
  } else {
    ImageFile image(files);
    FoundBlock found;
    const bool tell = options.BigEndian || options.FoundFormat;
    loaded = OpenAndRead(files, path, false, image, options, reporter, failure) &&
             LoadBlock(ctx, image, tell ? &found : nullptr, options.Format, failure);
    if (loaded) TellByteOrder(options, found);
    if (loaded && options.FoundFormat) *options.FoundFormat = found.Format;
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
    TellByteOrder(options, found);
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
  if (forSaving && (image.Bytes || image.Streamed)) RestoreTimes(files, image);
  // Waiting for another save, or finding the file changed by one, is a
  // step of this save, not of the open.
  const bool waited =
      inPlace && (failure.Why == Reason::FileLocked || failure.Why == Reason::ChangedWhileSaved);
  Report(reporter, files, waited ? Reporter::Action::Save : Reporter::Action::Open,
         waited ? path : source, failure);
  return false;
}

}  // namespace qvd
