// The steps that the saves of program images and the writer of whole files
// share: an open file closed when it goes, a file's new
// contents as pieces, and a new file that replaces the old one complete.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagefiles/file_system.h"
#include "imagefiles/image_format.h"
#include "model/reason.h"

namespace qvd {

// Closes a file when it goes out of scope.
class OpenFile {
 public:
  OpenFile(FileSystem& files, FileSystem::File* file) : Files(files), Opened(file) {}
  ~OpenFile() { Reset(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  FileSystem::File* Get() const { return Opened; }
  explicit operator bool() const { return Opened != nullptr; }
  void Reset(FileSystem::File* file = nullptr) {
    if (Opened) Files.Close(Opened);
    Opened = file;
  }

 private:
  FileSystem& Files;
  FileSystem::File* Opened;
};

// A source whose bytes are (in part) an open file's own at the same
// offsets: WritePieces copies those within the file system
// (FileSystem::CopyRange), not through memory.
class FileBytes : public PieceSource {
 public:
  // The open file whose own bytes these are from offset on, for *length
  // bytes; nullptr where they are not (read through something else), with
  // *length how many (at least one) are not.
  virtual FileSystem::File* FileAt(std::uint64_t offset, std::uint64_t* length) const = 0;
};

// A file's new contents as the pieces it is written from: the old bytes
// before the change, the changed bytes, the old bytes after them. Old bytes
// come from memory, or from the old file itself (as it is read) where it
// is not held whole.
struct Pieces {
  struct Piece {
    const std::uint8_t* Bytes;  // nullptr: From's bytes at Offset
    const PieceSource* From;
    std::uint64_t Offset;
    std::uint64_t Length;
  } Part[3];

  static Pieces Of(const std::uint8_t* old, std::size_t size, const ImageChange& change) {
    const std::size_t after = static_cast<std::size_t>(change.Offset) + change.Removed;
    return {{{old, nullptr, 0, change.Offset},
             {change.Bytes.data(), nullptr, 0, change.Bytes.size()},
             {old + after, nullptr, 0, size - after}}};
  }
  static Pieces Whole(const void* bytes, std::size_t length) {
    return {{{static_cast<const std::uint8_t*>(bytes), nullptr, 0, length},
             {nullptr, nullptr, 0, 0},
             {nullptr, nullptr, 0, 0}}};
  }
  // All of length bytes from source, in order from offset 0.
  static Pieces From(const PieceSource& source, std::uint64_t length) {
    return {{{nullptr, &source, 0, length}, {nullptr, nullptr, 0, 0}, {nullptr, nullptr, 0, 0}}};
  }
};

// Writes the pieces first..last into file from offset on. Old bytes from
// their source that are an open file's own (FileBytes, also as the bytes a
// source copies from another: PieceSource::CopiedFrom) are copied within
// the file system where it can (FileSystem::CopyRange); the others through
// one buffer of PieceCopySize bytes.
bool WritePieces(FileSystem& files, FileSystem::File* file, std::uint64_t offset,
                 const Pieces& pieces, int first = 0, int last = 2);
constexpr std::size_t PieceCopySize = std::size_t{1} << 20;

// Writes the pieces into a new file beside path, puts it on the disk and
// lets it take path's place: replacing `replaced` (path's file, opened and
// locked by this save, whose attributes the new file keeps) or, when that
// is nullptr, only where no file has the name yet; then puts the new name
// on the disk. (Not Syncing, neither goes to the disk here.) `times`, when
// given, are the new file's times. Nothing is left of the new file when a
// step before the new name fails.
bool ReplaceWith(FileSystem& files, const char* path, const Pieces& pieces,
                 FileSystem::File* replaced, const FileTimes* times, Failure& failure);

}  // namespace qvd
