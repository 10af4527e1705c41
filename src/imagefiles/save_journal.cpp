/*
 * Writes, finds, judges and applies the on-disk records that let an interrupted in-place save be
 * undone. WriteJournalFrom builds a record of header, old bytes and checksum, and WriteJournal
 * feeds it from memory. FindJournals rebuilds the same names from the open file's identity and
 * passes each named record to Judge, which relies on ReadEntry, Fits and HoldsNewBytes in that
 * order. UndoFromJournal then trusts the entry that Judge filled in, so it takes only a result
 * marked Undo. Apart from JournalChecksum's running state, everything is kept in the files and in
 * FoundJournal.
 */
#include "imagefiles/save_journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace qvd {

namespace {

using File = FileSystem::File;

constexpr char JournalMagic[16] = {'6', '2', '8', '1', '1', 'C', 'F', 'G',
                                   ' ', 'j', 'o', 'u', 'r', 'n', 'a', 'l'};
// With the 16 magic characters, nine numbers of 8 bytes make 16 + 72 = 88, which must stay equal
// to JournalHeaderSize, the size of the header buffers.
constexpr std::size_t JournalNumbers = 9;
constexpr std::size_t Piece = std::size_t{1} << 20;

// The shift count must be 1 to 63, since shifting a 64-bit value by 64 is undefined.
std::uint64_t Rotated(std::uint64_t value, unsigned by) {
  return (value << by) | (value >> (64 - by));
}

// Both multipliers are odd, so no step loses bits: from one state, two different words always lead
// to different states. The result also depends on the order of the words.
std::uint64_t Mixed(std::uint64_t state, std::uint64_t word) {
  return Rotated(state ^ (word * 0x87C37B91114253D5ull), 31) * 0x4CF5AD432745937Full;
}

// Shifting instead of copying memory keeps the layout independent of the host's byte order: 0x0102
// becomes 02 01 and six zero bytes.
void PutNumber(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetNumber(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

void PutHeader(std::uint8_t* header, const JournalEntry& entry) {
  std::memcpy(header, JournalMagic, sizeof JournalMagic);
  // ReadEntry takes the numbers back by position, so a change of order here needs the same change
  // there.
  const std::uint64_t numbers[JournalNumbers] = {
      entry.Key.Volume, entry.Key.Index, entry.Birth,     entry.SizeBefore, entry.SizeAfter,
      entry.Offset,     entry.OldLength, entry.NewLength, entry.NewChecksum};
  for (std::size_t i = 0; i < JournalNumbers; ++i)
    PutNumber(header + sizeof JournalMagic + 8 * i, numbers[i]);
}

// Reads the journal's entry and checks that it is whole: its length and
// its checksum. False when it is not (or cannot be read).
bool ReadEntry(FileSystem& files, File* journal, std::uint64_t size, JournalEntry* entry) {
  std::uint8_t header[JournalHeaderSize];
  std::size_t got = 0;
  // The smallest whole journal is 88 + 8 = 96 bytes. Testing the size first also keeps the later
  // subtractions from wrapping.
  if (size < JournalHeaderSize + 8 || !files.Read(journal, 0, header, sizeof header, &got) ||
      got != sizeof header || std::memcmp(header, JournalMagic, sizeof JournalMagic) != 0)
    return false;
  std::uint64_t numbers[JournalNumbers];
  for (std::size_t i = 0; i < JournalNumbers; ++i)
    numbers[i] = GetNumber(header + sizeof JournalMagic + 8 * i);
  *entry = {{numbers[0], numbers[1]},
            numbers[2],
            numbers[3],
            numbers[4],
            numbers[5],
            numbers[6],
            numbers[7],
            numbers[8]};
  // The length must match exactly, so a cut or extended journal fails before its bytes are read:
  // one of 196 bytes must announce 196 - 88 - 8 = 100 old bytes.
  if (entry->OldLength != size - JournalHeaderSize - 8) return false;
  // The checksum of everything before the last eight bytes.
  JournalChecksum sum;
  sum.Add(header, sizeof header);
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[Piece]);
  if (!buffer) return false;
  for (std::uint64_t at = JournalHeaderSize; at < size - 8;) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(Piece, size - 8 - at));
    if (!files.Read(journal, at, buffer.get(), length, &got) || got != length) return false;
    sum.Add(buffer.get(), length);
    at += length;
  }
  std::uint8_t trailer[8];
  if (!files.Read(journal, size - 8, trailer, sizeof trailer, &got) || got != sizeof trailer)
    return false;
  return GetNumber(trailer) == sum.Value();
}

// Whether the numbers of a whole journal describe a change that the file,
// as it is now (`size` bytes, made at `birth`), can be in the middle of.
// Beside the file the volume is the folder's (each system names it its own
// way); in the state folder it must be the file's.
bool Fits(const JournalEntry& entry, const FileIdentity& key, std::uint64_t birth,
          std::uint64_t size, bool besideFile) {
  if (entry.Key.Index != key.Index || (!besideFile && entry.Key.Volume != key.Volume)) return false;
  // A birth of 0 means it is not known, and then only the other numbers decide.
  if (entry.Birth != 0 && birth != 0 && entry.Birth != birth) return false;  // a later file
  // Each offset is compared with the size before it is subtracted, so damaged or huge numbers
  // cannot wrap around and pass.
  if (entry.Offset > entry.SizeBefore || entry.OldLength > entry.SizeBefore - entry.Offset ||
      entry.Offset > entry.SizeAfter || entry.NewLength > entry.SizeAfter - entry.Offset)
    return false;
  // A save that changes the length rewrites everything from the offset on.
  if (entry.SizeBefore != entry.SizeAfter && (entry.Offset + entry.OldLength != entry.SizeBefore ||
                                              entry.Offset + entry.NewLength != entry.SizeAfter))
    return false;
  // A save cut off midway leaves a length between the two sizes. With sizes 1000 and 1200 and
  // offset 400, the old length must be 600 and the new one 800, and the file may now have 1000 to
  // 1200 bytes.
  return size >= std::min(entry.SizeBefore, entry.SizeAfter) &&
         size <= std::max(entry.SizeBefore, entry.SizeAfter);
}

// Whether the file holds all of the journal's new bytes at its new size.
bool HoldsNewBytes(FileSystem& files, File* file, const JournalEntry& entry, std::uint64_t size) {
  if (size != entry.SizeAfter) return false;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[Piece]);
  if (!buffer) return false;
  JournalChecksum sum;
  // When the save only cut the file, NewLength is 0, nothing is read, and the checksum of no bytes
  // is compared.
  for (std::uint64_t done = 0; done < entry.NewLength;) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(Piece, entry.NewLength - done));
    std::size_t got = 0;
    if (!files.Read(file, entry.Offset + done, buffer.get(), length, &got) || got != length)
      return false;
    sum.Add(buffer.get(), length);
    done += length;
  }
  return sum.Value() == entry.NewChecksum;
}

// Judges the journal at path for the file of identity key.
bool Judge(FileSystem& files, File* file, const FileIdentity& key, std::uint64_t birth,
           bool besideFile, const std::string& path, FoundJournal* found) {
  found->Path = path;
  File* journal = files.Open(path.c_str(), false);
  if (!journal) return false;  // gone meanwhile, or not ours to read
  std::uint64_t journalSize = 0, size = 0;
  bool judged = files.Size(journal, &journalSize) && files.Size(file, &size);
  if (judged) {
    // The order matters: ownership is checked before the contents are believed, and Fits needs the
    // entry that ReadEntry has just filled. Undo is what remains, and it also covers a file whose
    // save had not yet written anything; putting equal bytes back does no harm there.
    if (journalSize == 0) found->What = FoundJournal::Empty;
    else if (!files.OwnedAlike(file, journal)) found->What = FoundJournal::Foreign;
    else if (!ReadEntry(files, journal, journalSize, &found->Entry) ||
             !Fits(found->Entry, key, birth, size, besideFile))
      found->What = FoundJournal::Stale;
    else if (HoldsNewBytes(files, file, found->Entry, size)) found->What = FoundJournal::Completed;
    else found->What = FoundJournal::Undo;
  }
  files.Close(journal);
  return judged;
}

}  // namespace

void JournalChecksum::Add(const void* bytes, std::size_t length) {
  const std::uint8_t* at = static_cast<const std::uint8_t*>(bytes);
  Total += length;
  // First completes the word an earlier call left open. After 5 bytes, a call with 7 more uses 3
  // to fill the word and leaves 4 pending.
  while (length > 0 && PendingCount > 0) {
    Pending |= static_cast<std::uint64_t>(*at++) << (8 * PendingCount);
    --length;
    if (++PendingCount == 8) {
      State = Mixed(State, Pending);
      Pending = 0;
      PendingCount = 0;
    }
  }
  for (; length >= 8; at += 8, length -= 8) {
    std::uint64_t word;
    // The copy allows at to be unaligned. On a little-endian host it gives the same word that
    // Pending would build byte by byte, which is why the cuts between calls do not show.
    std::memcpy(&word, at, sizeof word);
    State = Mixed(State, word);
  }
  // At most 7 bytes are left here, and if there are any, PendingCount is 0, so they start a new
  // word.
  for (; length > 0; --length) Pending |= static_cast<std::uint64_t>(*at++) << (8 * PendingCount++);
}

std::uint64_t JournalChecksum::Value() const {
  // Pending fills at most 56 bits, so the count, 0 to 7, sits above it in bits 59 to 61 and
  // trailing zero bytes still count. State is not changed, so more bytes may be added afterwards.
  std::uint64_t value = Mixed(State, Pending ^ (static_cast<std::uint64_t>(PendingCount) << 59));
  value ^= Total;
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDull;
  value ^= value >> 33;
  value *= 0xC4CEB9FE1A85EC53ull;
  return value ^ (value >> 33);
}

std::string JournalName(const FileIdentity& key, bool besideFile) {
  char name[64];
  // The name takes 10 + 32 + 8 = 50 characters, so it fits with its terminator. The digits are
  // zero-padded because FindJournals looks for the exact name and does not list the folder.
  std::snprintf(name, sizeof name, ".62811cfg-%016llx%016llx.journal",
                static_cast<unsigned long long>(besideFile ? 0 : key.Volume),
                static_cast<unsigned long long>(key.Index));
  return name;
}

bool WriteJournal(FileSystem& files, const std::string& folder, bool besideFile,
                  const JournalEntry& entry, const std::uint8_t* oldBytes, std::string* path,
                  bool* made) {
  // The old bytes from memory.
  struct Held final : PieceSource {
    // Only borrowed, so the caller's bytes must outlive the call. ReadAt takes offsets in the
    // file, which must lie from From to From + Length; the loop in WriteJournalFrom keeps to that.
    const std::uint8_t* Bytes;
    std::uint64_t From, Length;
    Held(const std::uint8_t* bytes, std::uint64_t from, std::uint64_t length)
        : Bytes(bytes), From(from), Length(length) {}
    bool ReadAt(std::uint64_t offset, void* bytes, std::size_t length,
                std::size_t* got) const override {
      *got = static_cast<std::size_t>(std::min<std::uint64_t>(length, From + Length - offset));
      std::memcpy(bytes, Bytes + (offset - From), *got);
      return true;
    }
  } held(oldBytes, entry.Offset, entry.OldLength);
  return WriteJournalFrom(files, folder, besideFile, entry, held, path, made);
}

bool WriteJournalFrom(FileSystem& files, const std::string& folder, bool besideFile,
                      const JournalEntry& entry, const PieceSource& old, std::string* path,
                      bool* made) {
  *path = folder + JournalName(entry.Key, besideFile);
  // The final name appears only after the contents are complete, so a save killed during the
  // writing leaves a file that FindJournals reports as Unnamed and never reads.
  const std::string unnamed = *path + ".tmp";
  File* journal = files.Create(unnamed.c_str());
  *made = journal != nullptr;
  if (!journal) return false;
  std::uint8_t header[JournalHeaderSize];
  PutHeader(header, entry);
  JournalChecksum sum;
  sum.Add(header, sizeof header);
  bool written = files.Write(journal, 0, header, sizeof header);
  // The old bytes, a piece at a time (one write where they are few).
  const std::size_t piece = static_cast<std::size_t>(
      std::min<std::uint64_t>(Piece, std::max<std::uint64_t>(entry.OldLength, 1)));
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[piece]);
  written = written && buffer != nullptr;
  // (No old bytes: one write of none, as every journal has three writes at least.)
  if (written && entry.OldLength == 0)
    written = files.Write(journal, JournalHeaderSize, buffer.get(), 0);
  for (std::uint64_t done = 0; written && done < entry.OldLength;) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece, entry.OldLength - done));
    std::size_t got = 0;
    // A short read counts as a failure, because the header already promises OldLength bytes.
    written = old.ReadAt(entry.Offset + done, buffer.get(), length, &got) && got == length &&
              files.Write(journal, JournalHeaderSize + done, buffer.get(), length);
    sum.Add(buffer.get(), length);
    done += length;
  }
  std::uint8_t trailer[8];
  PutNumber(trailer, sum.Value());
  const std::uint64_t end = JournalHeaderSize + entry.OldLength;
  // The flush comes before the rename; otherwise a power cut could leave the final name on a
  // journal whose bytes never reached the disk.
  written = written && files.Write(journal, end, trailer, sizeof trailer) &&
            (!files.Syncing() || files.Flush(journal));
  files.Close(journal);
  written = written && files.Rename(unnamed.c_str(), path->c_str());
  // (A removal that works leaves the error of the step that failed.)
  if (!written) {
    files.Remove(unnamed.c_str());
    return false;
  }
  if (files.Syncing() && !files.SyncFolder(path->c_str())) {
    // The rename has already happened, so the file is removed under its final name.
    files.Remove(path->c_str());
    return false;
  }
  return true;
}

// False can also mean that the file is gone but the folder could not be synced, so the removal may
// not last through a power cut.
bool RemoveJournal(FileSystem& files, const std::string& path) {
  return files.Remove(path.c_str()) && (!files.Syncing() || files.SyncFolder(path.c_str()));
}

bool FindJournals(FileSystem& files, const char* path, File* file,
                  std::vector<FoundJournal>* found) {
  found->clear();
  FileIdentity key;
  std::uint64_t birth = 0;
  if (!files.Key(file, &key, &birth)) return false;
  const std::string folders[2] = {files.FolderOf(path), files.StateFolder(false)};
  for (int i = 0; i < 2; ++i) {
    // Without a state folder, or where it is the file's own folder, there is no second place to
    // look.
    if (i == 1 && (folders[1].empty() || folders[1] == folders[0])) continue;
    const std::string candidate = folders[i] + JournalName(key, i == 0);
    // One that a killed save left before it got its name.
    const std::string unnamed = candidate + ".tmp";
    if (files.Exists(unnamed.c_str())) {
      FoundJournal leftover;
      leftover.What = FoundJournal::Unnamed;
      leftover.Path = unnamed;
      found->push_back(leftover);
    }
    if (!files.Exists(candidate.c_str())) continue;
    FoundJournal journal;
    // A journal that cannot be opened or measured is left out of the list, and the search still
    // succeeds.
    if (Judge(files, file, key, birth, i == 0, candidate, &journal)) found->push_back(journal);
  }
  return true;
}

bool ReadJournalBytes(FileSystem& files, File* journal, const JournalEntry& entry, std::uint64_t at,
                      void* bytes, std::size_t length, std::size_t* got) {
  *got = 0;
  // Outside the kept range this is a success with *got at 0, so callers must check the count. With
  // Offset 400 and OldLength 100, asking for 80 bytes at 450 gives the 50 from journal position 88
  // + 50 = 138.
  if (at < entry.Offset || at - entry.Offset >= entry.OldLength) return true;
  const std::uint64_t from = at - entry.Offset;
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, entry.OldLength - from));
  return files.Read(journal, JournalHeaderSize + from, bytes, length, got);
}

// Every step can be repeated: the journal is only read until the file is restored and flushed, so
// an undo that is itself cut off can start again from the beginning.
bool UndoFromJournal(FileSystem& files, File* file, const FoundJournal& journal) {
  const JournalEntry& entry = journal.Entry;
  File* from = files.Open(journal.Path.c_str(), false);
  if (!from) return false;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[Piece]);
  bool undone = buffer != nullptr;
  for (std::uint64_t done = 0; undone && done < entry.OldLength;) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(Piece, entry.OldLength - done));
    std::size_t got = 0;
    undone =
        ReadJournalBytes(files, from, entry, entry.Offset + done, buffer.get(), length, &got) &&
        got == length && files.Write(file, entry.Offset + done, buffer.get(), length);
    done += length;
  }
  files.Close(from);
  std::uint64_t size = 0;
  // The length is set after the bytes. A file grown from 1000 to 1200 is cut back here, while one
  // that had shrunk has already been extended by the writes, since its old bytes run to the old
  // end.
  undone = undone && files.Size(file, &size) &&
           (size == entry.SizeBefore || files.SetEnd(file, entry.SizeBefore)) &&
           (!files.Syncing() || files.Flush(file));
  return undone && RemoveJournal(files, journal.Path);
}

}  // namespace qvd
