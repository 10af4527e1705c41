// Why an operation of the program failed: one of the program's own reasons,
// or the system's error code (Failure). Each reason has one row in
// ReasonTable: the text the program shows for it and a lower-case key that
// stays the same from version to version, for the faces of the program that
// report reasons as codes (the enumerators' values may change). Callers
// decide by the reason, never by its text.
#pragma once

#include <cstddef>

namespace qvd {

enum class Reason : unsigned char {
  System,  // the system's error code says why (Failure::Error)
  // The search of an image and the rewrite of its block.
  NoConfigData,
  WrongStructSize,
  MultipleStructs,
  PrcNoData,
  PrcUndecodable,
  SRecordCorrupted,
  SRecordCount,
  IHexCorrupted,
  RewriteTooLarge,  // the rewrite would not fit the room of the save
  OutOfMemory,      // the image, or what is parsed of it, does not fit in memory
  // An image read as one format alone (the format forced) that it does not
  // find a block in.
  NotInRawFormat,
  NotInPrcFormat,
  NotInSRecordFormat,
  NotInIHexFormat,
  // Opening and saving a file.
  TypeNotSupported,   // a name the program's rule does not take
  ZeroLength,         // an empty file
  NotRegularFile,     // a folder, device or pipe where a file belongs
  ChangedWhileRead,   // the file was cut or replaced while it was read
  ChangedWhileSaved,  // the file was cut or replaced during the save
  FileLocked,         // another program kept the save lock
  // Reading a text configuration (62811cli -c FILE, diff).
  TextConfigTooLarge,  // more than the largest text configuration read
};

// Why an operation failed: a reason of our own, or Reason::System with the
// system's error code taken right when the failing step returned.
struct Failure {
  Reason Why = Reason::System;
  unsigned long Error = 0;  // the system's code (Reason::System only)
};

// One row of ReasonTable.
struct ReasonRow {
  Reason What;
  const char* Key;   // lower case, digits and '_'; never changed once given
  const char* Text;  // as the program shows it; nullptr for Reason::System
};

// Every reason, in the order of the enumeration.
extern const ReasonRow ReasonTable[];
extern const std::size_t ReasonCount;

// The program's text of the reason (a static text), as it shows it after
// "because:" or, on the command line, after a colon; nullptr for
// Reason::System, whose text is the system's (FailureText of the file layer).
const char* ReasonText(Reason reason);
// The reason's stable key ("no_config_data"; "system" for Reason::System).
const char* ReasonKey(Reason reason);

}  // namespace qvd
