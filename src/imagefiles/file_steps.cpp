#include "imagefiles/file_steps.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "imagefiles/config_file.h"

namespace qvd {

using File = FileSystem::File;

Failure LastFailure(FileSystem& files) {
  const unsigned long error = files.LastError();
  if (error == ErrorNotRegularFile) return {Reason::NotRegularFile};
  if (error == ErrorLockTimeout) return {Reason::FileLocked};
  return {Reason::System, error};
}

std::string FailureText(const Failure& failure, FileSystem& files) {
  if (failure.Why != Reason::System) return ReasonText(failure.Why);
  char text[ErrorTextSize];
  files.ErrorText(failure.Error, text, sizeof text);
  return text;
}

namespace {

// How many of the next bytes of source from offset on (at most `most`)
// lie in a row as an open file's own bytes (*file, from *at there),
// followed through the sources they are copied from; with *file nullptr,
// how many (at least one) do not.
std::uint64_t NextRun(const PieceSource& source, std::uint64_t offset, std::uint64_t most,
                      File** file, std::uint64_t* at) {
  *file = nullptr;
  const PieceSource* from = &source;
  // (A copy of a copy at most: a rewrite of an image read from its file.)
  for (int depth = 0; depth < 4; ++depth) {
    std::uint64_t length = 0;
    if (const auto* bytes = dynamic_cast<const FileBytes*>(from)) {
      *file = bytes->FileAt(offset, &length);
      *at = offset;
      return std::max<std::uint64_t>(std::min(most, length), 1);
    }
    const PieceSource* next = nullptr;
    std::uint64_t nextAt = 0;
    const bool copied = from->CopiedFrom(offset, &next, &nextAt, &length);
    most = std::max<std::uint64_t>(std::min(most, length), 1);
    if (!copied || !next) break;
    from = next;
    offset = nextAt;
  }
  return most;
}

}  // namespace

bool WritePieces(FileSystem& files, File* file, std::uint64_t offset, const Pieces& pieces,
                 int first, int last) {
  std::unique_ptr<std::uint8_t[]> buffer;
  bool copies = true;  // the system copies between these files (until it says it does not)
  for (int i = first; i <= last; ++i) {
    const Pieces::Piece& piece = pieces.Part[i];
    if (piece.Bytes) {
      if (piece.Length &&
          !files.Write(file, offset, piece.Bytes, static_cast<std::size_t>(piece.Length)))
        return false;
      offset += piece.Length;
      continue;
    }
    for (std::uint64_t done = 0; done < piece.Length;) {
      std::uint64_t run = piece.Length - done;
      File* from = nullptr;
      std::uint64_t at = 0;
      if (copies) run = NextRun(*piece.From, piece.Offset + done, run, &from, &at);
      if (from) {
        // Within the file system.
        std::uint64_t copied = 0;
        const bool whole = files.CopyRange(from, at, file, offset + done, run, &copied);
        done += copied;
        if (whole) continue;
        if (files.LastError() != ErrorCopyUnsupported) return false;
        copies = false;  // the rest through memory
        continue;
      }
      // Through one buffer.
      if (!buffer) buffer.reset(new (std::nothrow) std::uint8_t[PieceCopySize]);
      if (!buffer) return false;
      const std::size_t length =
          static_cast<std::size_t>(std::min<std::uint64_t>(PieceCopySize, run));
      std::size_t got = 0;
      if (!piece.From->ReadAt(piece.Offset + done, buffer.get(), length, &got)) return false;
      if (got != length || !files.Write(file, offset + done, buffer.get(), length)) return false;
      done += length;
    }
    offset += piece.Length;
  }
  return true;
}

bool ReplaceWith(FileSystem& files, const char* path, const Pieces& pieces, File* replaced,
                 const FileTimes* times, Failure& failure) {
  File* temporary = files.CreateTemporary(path);
  if (!temporary) return failure = LastFailure(files), false;
  const bool done = WritePieces(files, temporary, 0, pieces) &&
                    (!replaced || files.KeepAttributes(replaced, temporary)) &&
                    (!times || files.SetTimes(temporary, *times)) &&
                    (!files.Syncing() || files.Flush(temporary)) &&
                    files.Commit(temporary, path, replaced != nullptr, replaced);
  if (!done) {
    failure = LastFailure(files);
    files.Discard(temporary);
    return false;
  }
  files.Close(temporary);
  // The file has its name; a failure to put the name on the disk is still
  // told, as the save cannot be known to last.
  if (files.Syncing() && !files.SyncFolder(path)) return failure = LastFailure(files), false;
  return true;
}

}  // namespace qvd
