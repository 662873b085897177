// The text clipboard the entry fields cut to, copy to and paste from. The host's clipboard holds
// UTF-8 and the fields code page 850: this is the one place that converts between them, so that
// every display and every field pastes by the same rules. It holds its text in memory while the
// installed display offers no host clipboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pevrold::platform {

// Copies a text of the program's (code page 850).
void SetClipboardText(const std::string& text);

// What a field takes of a paste: an entry field its first line, a multi-line field all of it.
enum class PasteShape { OneLine, Lines };

// The clipboard's text as a field of that shape pastes it, in code page 850; nothing when the
// paste must be refused whole (see PastedText).
std::optional<std::string> ClipboardPaste(PasteShape shape);

// The clipboard's text as a multi-line field pastes it; empty when it would be refused.
std::string ClipboardText();

// The rules of a paste, for a host's UTF-8 text. Typographic minus signs and dashes become '-',
// so that a number copied from a document keeps its sign; Unicode's spaces (no-break, thin, em,
// ideographic...) become ' '. One line ends at the first line end or Tab, as a spreadsheet row
// pastes its first cell; Lines keeps both. Any other character the code page lacks, a control
// character other than Tab and the line ends, or malformed UTF-8 refuses the paste (nothing):
// a character is never left out unseen.
std::optional<std::string> PastedText(std::string_view utf8, PasteShape shape);

}  // namespace pevrold::platform
