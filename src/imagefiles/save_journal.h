// The journal of a save that changes a file in place where the file
// cannot be replaced by a new one (it has other names, another owner, a
// folder that takes no new file; on Windows, any save that changes the
// length). Before the file's first byte changes, the journal holds the old
// bytes of everything the save rewrites, with the file's identity, its
// sizes before and after and checksums; it is on the disk before the file
// is touched, and removed once the new bytes are on the disk. A journal
// that is found when the file is next opened belongs to a save that was cut
// off (a kill, a power cut): its old bytes are put back.
//
// A journal is named after the file's identity (FileSystem::Key), so that
// every name of the file finds it: ".62811cfg-" and 32 hexadecimal digits
// (the volume's 16, the index's 16) and ".journal", in the file's folder or,
// where that folder takes no new file, in the user's state folder
// (FileSystem::StateFolder). Beside the file, the volume is the folder's own
// and its digits are 0: the programs of both systems (the Windows program
// under Wine and the POSIX one) name a volume differently, the file's index
// alike, and each finds the other's journal there.
//
// Layout: 16 bytes "62811CFG journal", then nine numbers of 8 bytes,
// little-endian (the identity's volume and index, the file's birth, the
// sizes before and after, the offset of the first changed byte, the length
// of the old bytes kept and of the new bytes written from there, the
// checksum of the new bytes), then the old bytes, then the checksum of
// everything before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imagefiles/file_system.h"
#include "imagefiles/image_format.h"

namespace qvd {

// A 64-bit checksum of bytes given in any pieces (the same value for the
// same bytes however they are cut).
class JournalChecksum {
 public:
  void Add(const void* bytes, std::size_t length);
  std::uint64_t Value() const;

 private:
  std::uint64_t State = 0x62811CF6A5A5A5A5ull;
  std::uint64_t Pending = 0;  // the bytes of a word not yet complete
  unsigned PendingCount = 0;
  std::uint64_t Total = 0;
};

// What a journal records of its save.
struct JournalEntry {
  FileIdentity Key;         // of the file (FileSystem::Key)
  std::uint64_t Birth = 0;  // of the file, where the system keeps it
  std::uint64_t SizeBefore = 0;
  std::uint64_t SizeAfter = 0;
  std::uint64_t Offset = 0;     // of the first byte the save changes
  std::uint64_t OldLength = 0;  // old bytes kept from Offset on
  std::uint64_t NewLength = 0;  // new bytes written from Offset on
  std::uint64_t NewChecksum = 0;
};

constexpr std::uint64_t JournalHeaderSize = 88;  // the old bytes begin here

// The journal's name for a file of that identity (without a folder):
// besideFile for the file's own folder, else for the state folder.
std::string JournalName(const FileIdentity& key, bool besideFile);

// Writes the journal of entry, with the old bytes, into folder (as
// FileSystem::FolderOf gives one): made complete under its name with
// ".tmp" added (written only under the file's exclusive lock), put on the
// disk while the file system is Syncing, then given its name and the folder
// synced. *path receives its whole name. False with the file system's error
// when a step fails; nothing is left then, and *made tells whether the
// folder took the new file at all.
bool WriteJournal(FileSystem& files, const std::string& folder, bool besideFile,
                  const JournalEntry& entry, const std::uint8_t* oldBytes, std::string* path,
                  bool* made);

// The same with the old bytes read from old (at their offsets in the file)
// a piece at a time, for a change too large to hold.
bool WriteJournalFrom(FileSystem& files, const std::string& folder, bool besideFile,
                      const JournalEntry& entry, const PieceSource& old, std::string* path,
                      bool* made);

// Removes a journal whose save is over (its file holds the new bytes on the
// disk, or the old ones again), the removal put on the disk while Syncing.
bool RemoveJournal(FileSystem& files, const std::string& path);

// A journal found for an open file, and what it means for that file.
struct FoundJournal {
  enum Fit {
    Empty,      // nothing in it (a removal that a power cut undid): removed
    Unnamed,    // one that never got its name (its save never touched the file): removed
    Foreign,    // belongs to neither the file's owner nor this user: left alone
    Stale,      // incomplete, or made for a file that has been rebuilt since
    Completed,  // its save had put all its new bytes in: nothing to undo
    Undo,       // its save was cut off: the old bytes go back
  } What = Empty;
  std::string Path;
  JournalEntry Entry;
};

// The journals of the open, locked file (named path) in path's folder and in
// the state folder, each judged against the file as it is now. Looking at
// a file's journals needs the file's lock: a live save holds its file's
// exclusive lock while its journal exists. False when the file cannot be
// looked at (a failure of the file system, whose error is kept).
bool FindJournals(FileSystem& files, const char* path, FileSystem::File* file,
                  std::vector<FoundJournal>* found);

// Puts the journal's old bytes back into the file (open for writing, locked
// exclusively), restores its length, puts it on the disk while Syncing and
// removes the journal. On a failure the journal stays, to be applied by the
// next open.
bool UndoFromJournal(FileSystem& files, FileSystem::File* file, const FoundJournal& journal);

// Reads length bytes of the journal's old bytes from `at` (an offset of the
// file the journal belongs to, at or after Entry.Offset).
bool ReadJournalBytes(FileSystem& files, FileSystem::File* journal, const JournalEntry& entry,
                      std::uint64_t at, void* bytes, std::size_t length, std::size_t* got);

}  // namespace qvd
