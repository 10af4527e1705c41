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

bool WritePieces(FileSystem& files, File* file, std::uint64_t offset, const Pieces& pieces,
                 int first, int last) {
  std::unique_ptr<std::uint8_t[]> buffer;
  for (int i = first; i <= last; ++i) {
    const Pieces::Piece& piece = pieces.Part[i];
    if (piece.Bytes) {
      if (piece.Length &&
          !files.Write(file, offset, piece.Bytes, static_cast<std::size_t>(piece.Length)))
        return false;
    } else {
      // Copied from the old file through one buffer.
      if (piece.Length && !buffer) buffer.reset(new (std::nothrow) std::uint8_t[PieceCopySize]);
      for (std::uint64_t done = 0; done < piece.Length;) {
        if (!buffer) return false;
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(PieceCopySize, piece.Length - done));
        std::size_t got = 0;
        if (!piece.From->ReadAt(piece.Offset + done, buffer.get(), length, &got)) return false;
        if (got != length || !files.Write(file, offset + done, buffer.get(), length)) return false;
        done += length;
      }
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
