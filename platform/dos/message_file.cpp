/*
 * Looks up a numbered message in a text file and returns it with its insertions filled in.
 * DosGetMessage checks its arguments, reads the whole file into memory and lets FindMessage scan
 * it line by line. It then replaces the placeholders, puts the identifier in front for classes E
 * and W, and cuts the result to the caller's buffer. Nothing is kept between calls, so the file is
 * read again each time.
 */
#include "platform/dos/message_file.h"

#include <cctype>
#include <cstring>
#include <fstream>

#include "platform/dos/dos.h"

namespace pevrold::platform {
namespace {

constexpr std::size_t kHeaderLength = 10;  // "PEV0001E: "

// Accepts three capitals, four digits, a class character, a colon and a blank. The blank is
// required even if no text follows, so "PEV0001E:" alone is an ordinary line.
bool IsHeader(std::string_view line) {
    if (line.size() < kHeaderLength) {
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (!std::isupper(static_cast<unsigned char>(line[i]))) {
            return false;
        }
    }
    for (std::size_t i = 3; i < 7; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) {
            return false;
        }
    }
    // strchr also finds the terminating NUL of its string, so a NUL in the line needs its own
    // test.
    return std::strchr("EWIHP?", line[7]) != nullptr && line[7] != '\0' && line[8] == ':' &&
           line[9] == ' ';
}

// Needs a line that passed IsHeader; "PEV0042E: " gives 42.
unsigned NumberOf(std::string_view header) {
    unsigned number = 0;
    for (std::size_t i = 3; i < 7; ++i) {
        number = number * 10 + static_cast<unsigned>(header[i] - '0');
    }
    return number;
}

}  // namespace

MessageLookup FindMessage(std::string_view contents, unsigned number, MessageFileEntry& entry) {
    bool inWantedMessage = false;
    bool seenMessage = false;
    std::size_t position = 0;
    while (position < contents.size()) {
        std::size_t end = contents.find('\n', position);
        const std::size_t next = end == std::string_view::npos ? contents.size() : end + 1;
        std::string_view line = contents.substr(position, next - position);
        position = next;

        std::string_view bare = line;
        // Line ends are removed only for the tests; the entry's text is taken from line and keeps
        // them.
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) {
            bare.remove_suffix(1);
        }
        if (IsHeader(bare)) {
            // Any further header ends the message, so the first of two entries with the same
            // number wins.
            if (inWantedMessage) {
                return MessageLookup::kFound;
            }
            seenMessage = true;
            if (NumberOf(bare) == number) {
                inWantedMessage = true;
                entry.identifier = std::string(bare.substr(0, 7));
                entry.messageClass = bare[7];
                entry.text = std::string(line.substr(kHeaderLength));
            }
            continue;
        }
        // Lines after the wanted header belong to its text, even blank ones or ones starting with
        // ';'. Before the first header only those two kinds are allowed.
        if (inWantedMessage) {
            entry.text += line;
        } else if (!seenMessage && !bare.empty() && bare.front() != ';') {
            return MessageLookup::kBadFormat;
        }
    }
    return inWantedMessage ? MessageLookup::kFound : MessageLookup::kNotFound;
}

}  // namespace pevrold::platform

namespace {

// Message files are small; a larger file is not one of ours.
constexpr std::streamoff kMaxMessageFileSize = 1 << 24;

bool ReadWholeFile(const char* path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure; the limit is 16777216 bytes.
    if (size < 0 || size > kMaxMessageFileSize) {
        return false;
    }
    contents.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(contents.data(), size);
    return static_cast<bool>(in);
}

// Replaces %1..%9 by the insertion texts; a number without a text stays as written.
std::string Insert(const std::string& text, PCHAR* table, ULONG count) {
    // The loop walks the original text, so a %1 inside an insertion text is not replaced again.
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '%' && next >= '1' && next <= '9') {
            const ULONG index = static_cast<ULONG>(next - '1');
            if (index < count && table[index] != nullptr) {
                result += table[index];
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

}  // namespace

APIRET DosGetMessage(PCHAR* pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf, ULONG msgnumber,
                     PCSZ pszFile, PULONG pcbMsg) {
    using pevrold::platform::FindMessage;
    using pevrold::platform::MessageFileEntry;
    using pevrold::platform::MessageLookup;
    if (cTable > 9) {
        return ERROR_MR_INV_IVCOUNT;
    }
    if (pBuf == nullptr || pcbMsg == nullptr || (cTable > 0 && pTable == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    *pcbMsg = 0;
    std::string contents;
    if (pszFile == nullptr || !ReadWholeFile(pszFile, contents)) {
        return ERROR_MR_UN_ACC_MSGF;
    }
    MessageFileEntry entry;
    switch (FindMessage(contents, msgnumber, entry)) {
        case MessageLookup::kBadFormat:
            return ERROR_MR_INV_MSGF_FORMAT;
        case MessageLookup::kNotFound:
            return ERROR_MR_MID_NOT_FOUND;
        case MessageLookup::kFound:
            break;
    }
    std::string text = Insert(entry.text, pTable, cTable);
    // The stored text lacks its header, so the identifier is put back without the class letter:
    // "PEV0001E: " becomes "PEV0001: ".
    if (entry.messageClass == 'E' || entry.messageClass == 'W') {
        text = entry.identifier + ": " + text;
    }
    // With room for 5 bytes, a text of 12 is copied as 5 and reported as too long.
    const ULONG length = text.size() > cbBuf ? cbBuf : static_cast<ULONG>(text.size());
    std::memcpy(pBuf, text.data(), length);
    *pcbMsg = length;
    return length < text.size() ? ERROR_MR_MSG_TOO_LONG : NO_ERROR;
}
