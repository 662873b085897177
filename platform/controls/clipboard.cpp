#include "platform/controls/clipboard.h"

#include <cstddef>
#include <mutex>

#include "platform/base/display_host.h"
#include "platform/gpi/codepage850.h"

namespace pevrold::platform {
namespace {

std::mutex gLock;
std::string gText;  // UTF-8, while no display offers the host's clipboard

// A number copied from a document or a web page carries these for its minus sign.
bool IsDash(char32_t u) {
    return u == 0x2212 || (u >= 0x2012 && u <= 0x2015) || u == 0xFE63 || u == 0xFF0D;
}

// Unicode's space separators, the no-break space among them although the code page has it: each
// looks like a space, but only ' ' is a blank to what reads a field (a degree of freedom's trim).
bool IsSpace(char32_t u) {
    return u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x202F || u == 0x205F ||
           u == 0x3000;
}

bool IsLineEnd(char32_t u) {
    return u == '\r' || u == '\n';
}

// The code page holds the control characters, but a field would draw each as a box.
bool IsUnpastableControl(char32_t u) {
    return (u < 0x20 && u != '\t' && !IsLineEnd(u)) || u == 0x7F;
}

std::string HostText() {
    if (DisplayHost* host = TheDisplayHost()) {
        if (std::optional<std::string> text = host->ClipboardText()) {
            return *std::move(text);
        }
    }
    std::lock_guard<std::mutex> lock(gLock);
    return gText;
}

}  // namespace

void SetClipboardText(const std::string& text) {
    const std::string utf8 = gpi::Cp850ToUtf8(text);
    DisplayHost* host = TheDisplayHost();
    if (host != nullptr && host->SetClipboardText(utf8)) {
        return;
    }
    std::lock_guard<std::mutex> lock(gLock);
    gText = utf8;
}

std::optional<std::string> PastedText(std::string_view utf8, PasteShape shape) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t u = 0;
        if (!gpi::NextUtf8(utf8, pos, u)) {
            return std::nullopt;
        }
        if (shape == PasteShape::OneLine && (IsLineEnd(u) || u == '\t')) {
            break;
        }
        if (IsDash(u)) {
            u = '-';
        } else if (IsSpace(u)) {
            u = ' ';
        }
        const int code = gpi::UnicodeToCp850(u);
        if (code < 0 || IsUnpastableControl(u)) {
            return std::nullopt;
        }
        out += static_cast<char>(static_cast<unsigned char>(code));
    }
    return out;
}

std::optional<std::string> ClipboardPaste(PasteShape shape) {
    return PastedText(HostText(), shape);
}

std::string ClipboardText() {
    return ClipboardPaste(PasteShape::Lines).value_or("");
}

}  // namespace pevrold::platform
