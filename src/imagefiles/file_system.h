// The few file operations that opening and saving need, with one side per
// platform (file_system_posix.cpp, file_system_win32.cpp). Every operation
// that can fail returns false (or nullptr); the error code of that failure
// is then available from LastError() until the next operation of the same
// object. So an object serves one thread at a time: work done in parallel
// takes one object per thread (NewSystemFileSystem); the objects share no
// state that changes.
//
// Files are worked on with ordinary reads and writes at given offsets; no
// mapping is ever made, so nothing another process or a full disk does to a
// file can end this process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/reason.h"

namespace qvd {

// The three times of a file (creation, last access, last write), in the
// platform's own form; only the side that read them interprets them.
struct FileTimes {
  std::int64_t Creation = 0;
  std::int64_t Access = 0;
  std::int64_t Write = 0;
  std::int64_t AccessFraction = 0;  // sub-second parts where the form needs them
  std::int64_t WriteFraction = 0;
};

// What tells one file from every other: the same two numbers for every name
// of one file (its links, a name through a symbolic link), as the system
// keeps them (device and inode, or volume serial and file index).
struct FileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;

  bool operator==(const FileIdentity& other) const {
    return Volume == other.Volume && Index == other.Index;
  }
  bool operator<(const FileIdentity& other) const {
    return Volume != other.Volume ? Volume < other.Volume : Index < other.Index;
  }
};

// Error codes of our own beside the system's (LastError, ErrorText), each
// standing for a reason (LastFailure).
constexpr unsigned long ErrorNotRegularFile = 0xE0620001ul;  // Reason::NotRegularFile
constexpr unsigned long ErrorLockTimeout = 0xE0620002ul;     // Reason::FileLocked
// CopyRange: the system makes no copy between these files (the caller
// copies the bytes through memory instead); never a failure of its own.
constexpr unsigned long ErrorCopyUnsupported = 0xE0620003ul;

// How long a save or a read waits for another program's save to end.
constexpr unsigned LockWaitMilliseconds = 10000;

// The save lock is one byte far beyond the end of any file, so that locking
// it keeps no program from reading or writing the file's contents, and the
// lock of the Windows program (run natively or under Wine) and the lock of
// the POSIX command-line companion meet on the same byte.
constexpr std::uint64_t SaveLockOffset = 0x4000000000000000ull;

class FileSystem {
 public:
  struct File;  // an open file

  virtual ~FileSystem() = default;

  // Opens an existing regular file for reading (or reading and writing),
  // sharing reading and writing with others; anything that is not a regular
  // file fails with ErrorNotRegularFile, without waiting for a peer (a FIFO
  // with no writer is refused at once).
  virtual File* Open(const char* path, bool writable) = 0;
  // Closes the file; its lock goes with it.
  virtual void Close(File* file) = 0;
  virtual bool Size(File* file, std::uint64_t* size) = 0;
  // Whether path names this very file now (not a copy, not a file that has
  // since replaced it); false also when path names nothing.
  virtual bool Names(File* file, const char* path) = 0;
  // Whether the two names stand for one file (false when either names none).
  virtual bool SameFile(const char* a, const char* b) = 0;
  // The identity of the file path names now; false when it names none.
  // SameFile(a, b) is Identify of both and a comparison.
  virtual bool Identify(const char* path, FileIdentity* identity) = 0;

  // Takes the save lock of the file, shared (readers) or exclusive (a save),
  // waiting up to waitMilliseconds for another program's lock to go;
  // ErrorLockTimeout when it does not.
  virtual bool Lock(File* file, bool exclusive, unsigned waitMilliseconds) = 0;

  // Reads up to length bytes at offset; *got is less than length only at
  // the end of the file.
  virtual bool Read(File* file, std::uint64_t offset, void* bytes, std::size_t length,
                    std::size_t* got) = 0;
  // Writes all length bytes at offset, or fails (a full disk, a size limit).
  virtual bool Write(File* file, std::uint64_t offset, const void* bytes, std::size_t length) = 0;
  // Copies length bytes of `from` at fromOffset into `to` at toOffset
  // within the file system, without passing them through this program
  // (Linux: copy_file_range); *copied: how many were copied, all of them on
  // success. A failure is a failed Write's; ErrorCopyUnsupported where the
  // system makes no such copy between these files, or it found fewer bytes
  // than asked for (the caller then copies the rest through memory, as it
  // would anywhere else).
  virtual bool CopyRange(File* from, std::uint64_t fromOffset, File* to, std::uint64_t toOffset,
                         std::uint64_t length, std::uint64_t* copied) = 0;
  // Makes sure the file can grow to length bytes without running out of
  // room, before a byte of it changes. May already set the length.
  virtual bool Reserve(File* file, std::uint64_t length) = 0;
  virtual bool SetEnd(File* file, std::uint64_t length) = 0;
  // Puts what was written on the disk (the bytes and what reading them
  // back needs, such as the length).
  virtual bool Flush(File* file) = 0;

  virtual bool GetTimes(File* file, FileTimes* times) = 0;
  virtual bool SetTimes(File* file, const FileTimes& times) = 0;
  // The current system time as last-access and last-write times; the
  // creation time is taken from `creation`.
  virtual FileTimes Now(const FileTimes& creation) = 0;

  // Whether the file at path may be replaced by a new file made beside it
  // without losing anything the system keeps for it (it has no other name,
  // and its folder takes new files).
  virtual bool CanReplace(File* file, const char* path) = 0;
  // Whether Commit can put a new file in place of one that this program
  // keeps open and locked. Where it cannot (Windows), a save that needs its
  // lock until the new bytes are in place rewrites the file itself.
  virtual bool ReplacesWhileLocked() = 0;
  // A new, empty, writable file in the folder of the file that `beside`
  // names (through symbolic links), where no other program sees it until
  // Commit. Temporaries that an ended program left there are cleared away
  // here: only names of exactly the shape this side gives its temporaries,
  // and only those no live save holds.
  virtual File* CreateTemporary(const char* beside) = 0;
  // Gives the temporary the attributes of `from` that outlive its contents
  // (mode and owner where the system allows, or the file attributes).
  virtual bool KeepAttributes(File* from, File* temporary) = 0;
  // Puts the temporary in place under path in one step: replacing the file
  // there (`replaced`, that file opened by this save, or nullptr), or only
  // where no file has the name yet when `replace` is false. A file the user
  // may not write is not replaced. `replaced` may be closed here where the
  // system cannot replace an open file; it is closed by the caller as usual.
  // On success the temporary is the file under path; Close it as usual.
  virtual bool Commit(File* temporary, const char* path, bool replace, File* replaced) = 0;
  // Closes a temporary that was not committed and removes it.
  virtual void Discard(File* temporary) = 0;

  // Memory to read a whole image of `size` bytes into, laid out so that the
  // system fills it as cheaply as it can (large pages where it has them);
  // nullptr when there is not that much. Given back with ReleaseImageMemory.
  virtual std::uint8_t* ImageMemory(std::size_t size) = 0;
  virtual void ReleaseImageMemory(std::uint8_t* bytes, std::size_t size) = 0;

  // Whether a file (or folder) of that name exists; also true when the
  // system cannot tell, so that a caller never takes a file for absent.
  virtual bool Exists(const char* path) = 0;
  // Opens what path names for writing when it is not a regular file (a
  // device, a pipe that has a reader), without waiting for a peer. nullptr
  // with *regular true when path is a regular file or names nothing (those
  // are written through a temporary), with *regular false when it cannot be
  // opened.
  virtual File* OpenOther(const char* path, bool* regular) = 0;

  // The identity of an open file as it outlives a restart of the system: the
  // volume's own serial where the system keeps one (not the number it gave
  // the volume's device when it was mounted) and the file's index. Journals
  // are named and checked by it. *birth: when the file was made, where the
  // system keeps that (else 0), which tells the file from a later one that
  // was given the same index.
  virtual bool Key(File* file, FileIdentity* key, std::uint64_t* birth) = 0;
  // Whether `other` belongs to the owner of `file` or to this user (true
  // where the system keeps no owners this way).
  virtual bool OwnedAlike(File* file, File* other) = 0;
  // The folder of the file path names (through symbolic links), as the
  // beginning of a name beside it: with its separator, "" for the current
  // folder.
  virtual std::string FolderOf(const char* path) = 0;
  // This user's folder for the program's own state, as FolderOf gives a
  // folder; made first when `create` (false, or "" when there is none).
  virtual std::string StateFolder(bool create) = 0;
  // Puts the names of the folder that holds path on the disk (after a file
  // was made, renamed or removed there). Where the system does that with
  // every such change itself, nothing is done.
  virtual bool SyncFolder(const char* path) = 0;
  // Puts everything written to the file system that holds path on the disk.
  virtual bool SyncVolume(const char* path) = 0;
  // Removes the file at path. While Syncing, a system that does not put a
  // removal on the disk at once has the file emptied on the disk first, so
  // that a power cut can bring it back only empty.
  virtual bool Remove(const char* path) = 0;
  // Gives the file at `from` the name `to`, replacing a file there.
  virtual bool Rename(const char* from, const char* to) = 0;
  // A new, empty, writable file at path, replacing a file of that name, for
  // names the caller owns (under a lock of its own); not through a symbolic
  // link. The clean-up of CreateTemporary never takes it.
  virtual File* Create(const char* path) = 0;

  // Whether saves put every file they write on the disk (Flush, SyncFolder)
  // before they report success; true unless a caller that syncs the disk
  // itself turned it off. The order of a save's steps, which keeps a killed
  // save from damaging a file, is the same either way.
  bool Syncing() const { return Syncs; }
  void SetSyncing(bool syncing) { Syncs = syncing; }

  virtual unsigned long LastError() = 0;
  // The system's text for an error code, cut to fit `size` bytes.
  virtual void ErrorText(unsigned long code, char* text, std::size_t size) = 0;

 private:
  bool Syncs = true;
};

// The file system of the platform the program runs on: the program's one
// object, for the thread that does the program's file work.
FileSystem& SystemFileSystem();
// A new object for the same file system, for one more thread.
std::unique_ptr<FileSystem> NewSystemFileSystem();

// Why the last operation of files failed: the reason that one of our own
// codes stands for, else Reason::System with the code.
Failure LastFailure(FileSystem& files);
// The text of the failure as the program shows it after "because:": the
// reason's text, or the system's text of its code (as files gives it).
std::string FailureText(const Failure& failure, FileSystem& files = SystemFileSystem());

}  // namespace qvd
