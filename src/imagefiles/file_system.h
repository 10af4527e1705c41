// The few file operations that opening and saving need, with one side per
// platform (file_system_posix.cpp, file_system_win32.cpp). Every operation
// that can fail returns false (or nullptr); the error code of that failure
// is then available from LastError() until the next operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

class FileSystem {
 public:
  struct File;  // an open file, with at most one mapping and one view

  virtual ~FileSystem() = default;

  // Opens an existing file for reading (or reading and writing), sharing
  // reading and writing with others.
  virtual File* Open(const char* path, bool writable) = 0;
  virtual void Close(File* file) = 0;
  virtual bool Size(File* file, std::uint64_t* size) = 0;
  virtual bool GetTimes(File* file, FileTimes* times) = 0;
  virtual bool SetTimes(File* file, const FileTimes& times) = 0;
  // The current system time as last-access and last-write times; the
  // creation time is taken from `creation`.
  virtual FileTimes Now(const FileTimes& creation) = 0;
  // A mapping of `length` bytes (a writable one enlarges the file to that
  // length while it exists) and a view of all of it.
  virtual bool CreateMapping(File* file, std::uint64_t length, bool writable) = 0;
  virtual std::uint8_t* MapView(File* file) = 0;
  virtual void UnmapView(File* file) = 0;
  virtual void CloseMapping(File* file) = 0;
  virtual bool SetEnd(File* file, std::uint64_t length) = 0;
  // Copies source over target (replacing a file of that name), then makes
  // the target a normal, writable file.
  virtual bool Copy(const char* source, const char* target) = 0;
  virtual bool Delete(const char* path) = 0;
  // Whether a file (or folder) of that name exists; also true when the
  // system cannot tell, so that a caller never takes a file for absent.
  virtual bool Exists(const char* path) = 0;
  // Creates a new, empty file of a name no other file has, in the folder of
  // `beside` (so that Replace can later move it there), and gives its name.
  virtual bool CreateTemporary(const char* beside, std::string* name) = 0;
  // Moves `from` onto `to` in one step, replacing the file of that name;
  // as with Copy, a file the user may not write is not replaced.
  virtual bool Replace(const char* from, const char* to) = 0;

  virtual unsigned long LastError() = 0;
  // The system's text for an error code, cut to fit `size` bytes.
  virtual void ErrorText(unsigned long code, char* text, std::size_t size) = 0;
};

// The file system of the platform the program runs on.
FileSystem& SystemFileSystem();

}  // namespace qvd
