// The X clipboard read on a connection of its own. SDL reads the clipboard in one piece only; an
// owner hands a large text over in pieces (the incremental transfer, INCR), which SDL gives up
// on and reports as an empty clipboard, leaving the owner waiting for it to take the next piece.
// This reader takes the pieces.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pevrold::platform::sdl {

class XClipboardReader {
  public:
    XClipboardReader() = default;
    ~XClipboardReader();
    XClipboardReader(const XClipboardReader&) = delete;
    XClipboardReader& operator=(const XClipboardReader&) = delete;

    // The clipboard's text as UTF-8, its first `limit` bytes at most; the empty text when the
    // clipboard has no owner, or the owner refuses the text or stops answering; nothing when the
    // display cannot be opened. The connection (to DISPLAY) is made at the first read.
    // whileWaiting runs every few milliseconds while the owner is awaited: when the owner is a
    // window of this program, on another connection, it answers only while that connection's
    // events are handled.
    std::optional<std::string> Read(std::size_t limit, const std::function<void()>& whileWaiting);

  private:
    bool Open();

    void* display_ = nullptr;   // the Display of Xlib, kept out of this header
    unsigned long window_ = 0;  // the window the owner writes to
    bool failed_ = false;
};

}  // namespace pevrold::platform::sdl
