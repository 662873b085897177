// The X clipboard, both ways, driven by the display's events and never waiting on its own.
//
// Copy: the program owns CLIPBOARD and PRIMARY with the text and answers each request for it
// (TARGETS, TIMESTAMP, UTF8_STRING and text/plain;charset=utf-8, STRING and text/plain in
// Latin-1, TEXT), a text larger than a request in pieces (INCR), each requestor's transfer on its
// own and given up when the requestor stops taking pieces. At exit a clipboard manager, if one
// runs, is asked to keep the text (SAVE_TARGETS).
//
// Paste: the text the program itself owns comes from memory; another owner's is asked for as
// UTF8_STRING, then STRING, and taken whole or in pieces. The display serves its other events
// while it waits, and gives up on an owner that stops answering.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <utility>

#include "platform/display/x11/connection.h"

namespace pevrold::platform::x11 {

using Clock = std::chrono::steady_clock;

class Selection {
  public:
    explicit Selection(const Connection& x) : x_(x) {}
    ~Selection();
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    // Takes CLIPBOARD and PRIMARY for the text (UTF-8), at the time of the user's action.
    void Own(const std::string& utf8, xcb_timestamp_t time);
    bool OwnsClipboard() const { return clipboard_.owned; }
    const std::string& Text() const { return text_; }

    // A paste: asks CLIPBOARD's owner for its text. The answer comes through Handle; Reading()
    // is true until it has, and Result() then holds it (nothing: no owner, or no text).
    void StartRead(xcb_timestamp_t time);
    bool Reading() const { return reading_.has_value(); }
    // Ends a read that has waited too long (the owner stopped answering).
    void AbandonRead();
    std::optional<std::string> TakeResult() { return std::exchange(result_, std::nullopt); }

    // At exit: asks the clipboard manager to keep the text, when this program owns the clipboard
    // and a manager runs. False when there is nothing to hand over; then HandingOver() is true
    // until the manager has answered.
    bool StartHandOver();
    bool HandingOver() const { return handingOver_; }
    void AbandonHandOver() { handingOver_ = false; }

    // Follows an event; true when it was the clipboard's (a request, a notice of its own, a
    // property of a transfer in pieces).
    bool Handle(const xcb_generic_event_t* event);

    // The time until the next transfer must have moved on; transfers past it are dropped by
    // Expire. Nothing: no transfer runs.
    std::optional<Clock::time_point> NextDeadline() const;
    void Expire(Clock::time_point now);

    // The most a paste takes; the rest of a larger text is left.
    static constexpr std::size_t kLongestPaste = 16 << 20;
    // How long an owner or requestor may leave a transfer standing before it is given up.
    static constexpr std::chrono::milliseconds kPatience{2000};

  private:
    struct Owned {
        bool owned = false;
        xcb_timestamp_t since = XCB_CURRENT_TIME;
    };
    // A text going to a requestor in pieces.
    struct Outgoing {
        xcb_window_t requestor = XCB_WINDOW_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        xcb_atom_t type = XCB_ATOM_NONE;
        std::string data;
        std::size_t sent = 0;
        bool ended = false;  // the empty piece that ends it has gone
        Clock::time_point deadline;
    };
    struct Incoming {
        xcb_atom_t target = XCB_ATOM_NONE;
        bool pieces = false;
        std::string data;
        Clock::time_point deadline;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
    };

    xcb_window_t Window();
    void Answer(const xcb_selection_request_event_t& request);
    bool Serve(const xcb_selection_request_event_t& request, xcb_atom_t property);
    void Notify(const xcb_selection_request_event_t& request, xcb_atom_t property);
    void SendPiece(Outgoing& transfer);
    void Received(const xcb_selection_notify_event_t& notify);
    void ReceivedPiece();
    void ReadFinished(std::optional<std::string> text);
    std::string Converted(const std::string& data, xcb_atom_t type) const;

    const Connection& x_;
    xcb_window_t window_ = XCB_WINDOW_NONE;  // the requestor and owner, never mapped
    std::string text_;
    Owned clipboard_;
    Owned primary_;
    std::list<Outgoing> outgoing_;
    std::optional<Incoming> reading_;
    std::optional<std::string> result_;
    bool handingOver_ = false;
};

}  // namespace pevrold::platform::x11
