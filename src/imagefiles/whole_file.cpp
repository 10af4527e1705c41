#include "imagefiles/whole_file.h"

#include <cstdint>
#include <memory>
#include <new>

#include "imagefiles/file_steps.h"

namespace qvd {

namespace {

using File = FileSystem::File;

// The whole contents of a file of `size` bytes, read with ordinary reads.
std::unique_ptr<std::uint8_t[]> ReadWhole(FileSystem& files, File* file, std::uint64_t size,
                                          Failure& failure) {
  if (size > SIZE_MAX) {
    failure = {Reason::OutOfMemory};  // more than this process can hold
    return nullptr;
  }
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow)
                                            std::uint8_t[static_cast<std::size_t>(size)]);
  if (!bytes) {
    failure = {Reason::OutOfMemory};
    return nullptr;
  }
  std::size_t got = 0;
  if (!files.Read(file, 0, bytes.get(), static_cast<std::size_t>(size), &got)) {
    failure = LastFailure(files);
    return nullptr;
  }
  if (got != size) {
    failure = {Reason::ChangedWhileRead};  // cut by a program that takes no lock
    return nullptr;
  }
  return bytes;
}

// Writes the change into the file itself: room for a longer file first, so
// that a full disk stops the save before a byte changes; on a failure the
// old bytes and length are put back.
bool RewriteInPlace(FileSystem& files, File* file, const std::uint8_t* old, std::size_t size,
                    const ImageChange& change, Failure& failure) {
  const Pieces pieces = Pieces::Of(old, size, change);
  const std::uint64_t newSize = change.NewSize(size);
  if (newSize > size && !files.Reserve(file, newSize)) {
    failure = LastFailure(files);
    files.SetEnd(file, size);
    return false;
  }
  if (WritePieces(files, file, change.Offset, pieces, 1) &&
      (newSize == size || files.SetEnd(file, newSize)) && (!files.Syncing() || files.Flush(file)))
    return true;
  failure = LastFailure(files);
  files.Write(file, change.Offset, old + change.Offset, size - change.Offset);
  files.SetEnd(file, size);
  return false;
}

}  // namespace

bool WriteWholeFile(const char* path, const void* bytes, std::size_t length, Failure* failure,
                    FileSystem& files) {
  bool regular = false;
  if (File* other = files.OpenOther(path, &regular)) {
    const bool written = files.Write(other, 0, bytes, length);
    if (!written) *failure = LastFailure(files);
    files.Close(other);
    return written;
  }
  if (!regular) return *failure = LastFailure(files), false;
  OpenFile existing(files, nullptr);
  bool written = false;
  if (files.Exists(path)) {
    existing.Reset(files.Open(path, true));
    if (!existing || !files.Lock(existing.Get(), true, LockWaitMilliseconds))
      return *failure = LastFailure(files), false;
  }
  const Pieces pieces = Pieces::Whole(bytes, length);
  if (!existing || files.CanReplace(existing.Get(), path)) {
    written = ReplaceWith(files, path, pieces, existing.Get(), nullptr, *failure);
  } else {
    // A file that cannot be replaced (another name shares it) is rewritten
    // in place, its old contents kept to be put back.
    std::uint64_t size = 0;
    std::unique_ptr<std::uint8_t[]> old;
    if (!files.Size(existing.Get(), &size)) *failure = LastFailure(files);
    else if (size == 0 || (old = ReadWhole(files, existing.Get(), size, *failure))) {
      ImageChange change;
      change.Removed = static_cast<std::size_t>(size);
      change.Bytes.assign(static_cast<const std::uint8_t*>(bytes),
                          static_cast<const std::uint8_t*>(bytes) + length);
      written = RewriteInPlace(files, existing.Get(), old.get(), static_cast<std::size_t>(size),
                               change, *failure);
    }
  }
  return written;
}

}  // namespace qvd
