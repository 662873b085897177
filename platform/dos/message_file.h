// The message-file format read by DosGetMessage: a text file, one message after another.
//
//   ; a comment line
//   PEV0001E: Window not created.
//   PEV0002I: A message may run over
//   several lines.
//
// A message starts at a line that begins with a three-letter component, a four-digit number, a
// class letter (E error, W warning, I information, H help, P prompt, ? none) and ": ". Its text is
// everything up to the next such line or the end of the file; comment lines (';' first) and blank
// lines before the first message are skipped. Error and warning texts are returned behind their
// identifier ("PEV0001: Window not created."), the others bare. "%1" to "%9" in a text take the
// insertion texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pevrold::platform {

struct MessageFileEntry {
    std::string identifier;  // "PEV0001"
    char messageClass;       // 'E', 'W', 'I', 'H', 'P' or '?'
    std::string text;
};

enum class MessageLookup { kFound, kNotFound, kBadFormat };

// Finds message number in the contents of a message file.
MessageLookup FindMessage(std::string_view contents, unsigned number, MessageFileEntry& entry);

}  // namespace pevrold::platform
