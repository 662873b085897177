/*
 * Serves a text to other X clients and fetches theirs, as a state machine stepped by events.
 * Handle sends each event on: requests to Answer and Serve, replies to Received, property changes
 * to ReceivedPiece or SendPiece. A read lives in reading_ until ReadFinished moves its outcome to
 * result_, while every outgoing transfer in pieces is an entry in outgoing_ with its own copy of
 * the text. The caller has to keep feeding events to Handle and call Expire at NextDeadline, since
 * a transfer whose other side goes silent ends only there.
 */
#include "platform/display/x11/selection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace pevrold::platform::x11 {
namespace {

// UTF-8 as Latin-1 (STRING): characters beyond it become '?'.
std::string Latin1Of(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length, and the mask below keeps its payload bits. For u-umlaut,
        // C3 BC: C3 >> 5 is 6, so two bytes; C3 & 1F is 3, and (3 << 6) | 3C is FC, the Latin-1
        // byte. The minus sign U+2212 takes three bytes and becomes one '?'.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        // A sequence cut short by the end of the text is read only as far as the text goes.
        length = std::min(length, utf8.size() - i);
        char32_t u = length == 1 ? c : c & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) {
            u = (u << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out += u < 0x100 ? static_cast<char>(u) : '?';
        i += length;
    }
    return out;
}

// The inverse for a paste received as STRING. Each byte from 0x80 up becomes two: FC gives C0 | 3
// = C3, then 80 | 3C = BC.
std::string Utf8OfLatin1(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// The property's value as the owner left it, deleted as it is read (which tells an owner sending
// pieces to send the next).
PropertyReply TakeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    // The protocol counts a property's length in 32-bit units, so the byte limit is rounded up to
    // whole units: 16 MiB is 4194304 of them.
    constexpr std::uint32_t kLongs = (Selection::kLongestPaste + 3) / 4;
    return PropertyReply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kLongs),
            nullptr),
        &std::free);
}

}  // namespace

Selection::~Selection() {
    // The window exists only after a first copy or paste. Destroying it also makes the server drop
    // any selection it still owns. The connection is held by reference and must outlive this
    // object.
    if (window_ != XCB_WINDOW_NONE) {
        xcb_destroy_window(x_.get(), window_);
    }
}

// A window of its own, never shown: it owns the selections and receives the texts asked for, and
// so outlives every window the program shows.
xcb_window_t Selection::Window() {
    if (window_ == XCB_WINDOW_NONE) {
        window_ = xcb_generate_id(x_.get());
        // Pieces of a paste are announced only by property changes on this window; without this
        // mask ReceivedPiece would never run. Selection events need no mask.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(x_.get(), XCB_COPY_FROM_PARENT, window_, x_.Root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
    }
    return window_;
}

// Replacing the text does not disturb transfers under way, which hold their own copies. The time
// is kept because TIMESTAMP requests and the hand-over to the clipboard manager use it.
void Selection::Own(const std::string& utf8, xcb_timestamp_t time) {
    text_ = utf8;
    const xcb_window_t window = Window();
    xcb_set_selection_owner(x_.get(), window, x_.atom(kClipboard), time);
    xcb_set_selection_owner(x_.get(), window, XCB_ATOM_PRIMARY, time);
    clipboard_ = Owned{true, time};
    primary_ = Owned{true, time};
}

void Selection::StartRead(xcb_timestamp_t time) {
    // Dropped first, so that TakeResult cannot return an earlier paste's text as this one's.
    result_.reset();
    if (clipboard_.owned) {
        result_ = text_;  // the program's own: no need to ask the server
        return;
    }
    reading_ = Incoming{x_.atom(kUtf8String), false, {}, Clock::now() + kPatience, time};
    const xcb_window_t window = Window();
    // Clears what an earlier, abandoned read may have left in the property, before the owner is
    // asked to write there.
    xcb_delete_property(x_.get(), window, x_.atom(kPevroldSelection));
    xcb_convert_selection(x_.get(), window, x_.atom(kClipboard), reading_->target,
                          x_.atom(kPevroldSelection), time);
}

void Selection::AbandonRead() {
    if (reading_) {
        ReadFinished(std::nullopt);
    }
}

// The one way a read ends, with a text or with nothing. The target has to be looked at before
// reading_ is reset, since it alone tells whether the bytes are Latin-1.
void Selection::ReadFinished(std::optional<std::string> text) {
    if (text && reading_ && reading_->target == XCB_ATOM_STRING) {
        text = Utf8OfLatin1(*text);
    }
    reading_.reset();
    result_ = std::move(text);
}

// Needs a read in progress that is not yet in pieces, which Handle checks before calling.
void Selection::Received(const xcb_selection_notify_event_t& notify) {
    if (notify.property == XCB_ATOM_NONE) {
        // Refused: an owner that knows no UTF-8 is asked for Latin-1; one that refuses both has
        // no text.
        if (reading_->target == x_.atom(kUtf8String)) {
            // Recording the new target is what limits this to one retry: a second refusal finds
            // STRING here and ends the read. The retry gets a full wait of its own.
            reading_->target = XCB_ATOM_STRING;
            reading_->deadline = Clock::now() + kPatience;
            xcb_convert_selection(x_.get(), Window(), x_.atom(kClipboard), XCB_ATOM_STRING,
                                  x_.atom(kPevroldSelection), reading_->time);
            return;
        }
        ReadFinished(std::nullopt);
        return;
    }
    PropertyReply reply = TakeProperty(x_.get(), Window(), notify.property);
    if (reply == nullptr) {
        ReadFinished(std::nullopt);
        return;
    }
    if (reply->type == x_.atom(kIncr)) {
        // Deleting the property, done as it was read, asks for the first piece.
        reading_->pieces = true;
        // From now on Handle passes new property values to ReceivedPiece and no longer calls
        // Received for this read.
        reading_->deadline = Clock::now() + kPatience;
        return;
    }
    // The value points into the reply, so it is copied into a string before the reply is freed.
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    ReadFinished(
        std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))));
}

void Selection::ReceivedPiece() {
    PropertyReply reply = TakeProperty(x_.get(), Window(), x_.atom(kPevroldSelection));
    if (reply == nullptr) {
        ReadFinished(std::nullopt);
        return;
    }
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    if (length == 0) {
        ReadFinished(std::move(reading_->data));  // the empty piece ends the text
        return;
    }
    // Beyond the longest paste the pieces are still taken, so that the owner can finish, but
    // not kept.
    std::string& data = reading_->data;
    // The inner min keeps the unsigned subtraction from wrapping. With 16000000 bytes held, room
    // is 777216: a piece of 1048576 adds that many and the rest is dropped.
    const std::size_t room = kLongestPaste - std::min(data.size(), kLongestPaste);
    data.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                std::min(length, room));
    // Each piece renews the wait, so the limit is on the owner's silence and not on the length of
    // the whole transfer.
    reading_->deadline = Clock::now() + kPatience;
}

// The caller must go on passing events to Handle afterwards: the manager fetches the text through
// ordinary requests before it answers. NextDeadline does not count this wait, which ends with the
// answer or with AbandonHandOver.
bool Selection::StartHandOver() {
    if (!clipboard_.owned) {
        return false;
    }
    xcb_connection_t* c = x_.get();
    auto owner = std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)>(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x_.atom(kClipboardManager)),
                                      nullptr),
        &std::free);
    if (owner == nullptr || owner->owner == XCB_WINDOW_NONE) {
        return false;
    }
    xcb_convert_selection(c, Window(), x_.atom(kClipboardManager), x_.atom(kSaveTargets),
                          XCB_ATOM_NONE, clipboard_.since);
    handingOver_ = true;
    return true;
}

// Repeats the request's selection, target and time so that the requestor can match the answer; a
// property of NONE means refusal. With an empty event mask the server delivers the event to the
// client that created the window.
void Selection::Notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(x_.get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
}

void Selection::Answer(const xcb_selection_request_event_t& request) {
    const bool owned = (request.selection == x_.atom(kClipboard) && clipboard_.owned) ||
                       (request.selection == XCB_ATOM_PRIMARY && primary_.owned);
    // A requestor of the old kind names no property: the target names it.
    const xcb_atom_t property =
        request.property != XCB_ATOM_NONE ? request.property : request.target;
    // Serve runs before Notify is entered, so the property is already filled when the requestor
    // hears of it.
    Notify(request, owned && Serve(request, property) ? property : xcb_atom_t{XCB_ATOM_NONE});
}

bool Selection::Serve(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_connection_t* c = x_.get();
    const xcb_atom_t target = request.target;
    if (target == x_.atom(kTargets)) {
        const std::vector<xcb_atom_t> targets = {
            x_.atom(kTargets), x_.atom(kTimestamp), x_.atom(kUtf8String), x_.atom(kTextPlainUtf8),
            XCB_ATOM_STRING,   x_.atom(kTextPlain), x_.atom(kText),
        };
        x_.SetAtoms(request.requestor, property, targets);
        return true;
    }
    if (target == x_.atom(kTimestamp)) {
        // Answer lets through only CLIPBOARD and PRIMARY, so whatever is not PRIMARY is the
        // clipboard here.
        const Owned& owned = request.selection == XCB_ATOM_PRIMARY ? primary_ : clipboard_;
        x_.SetProperty(request.requestor, property, XCB_ATOM_INTEGER, 32, &owned.since, 1);
        return true;
    }
    xcb_atom_t type = XCB_ATOM_NONE;
    if (target == x_.atom(kUtf8String) || target == x_.atom(kText)) {
        // TEXT leaves the encoding to the owner, so the property's type has to tell the requestor
        // that it got UTF-8.
        type = x_.atom(kUtf8String);
    } else if (target == x_.atom(kTextPlainUtf8) || target == x_.atom(kTextPlain) ||
               target == XCB_ATOM_STRING) {
        type = target;
    } else {
        return false;
    }
    std::string data = Converted(text_, type);
    // More than a request holds goes in pieces: the requestor learns the size, and takes each
    // piece by deleting the property it was put in.
    const std::size_t piece = std::min<std::size_t>(x_.MaximumRequestBytes() - 64, 1 << 20);
    if (data.size() <= piece) {
        x_.SetProperty(request.requestor, property, type, 8, data.data(),
                       static_cast<std::uint32_t>(data.size()));
        return true;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Asks for property changes on the requestor's window, before the property is set, so that its
    // first deletion cannot be missed. The mask is this client's own and leaves the requestor's
    // selection of events alone.
    xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &mask);
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), UINT32_MAX));
    x_.SetProperty(request.requestor, property, x_.atom(kIncr), 32, &size, 1);
    // No text is sent yet: the requestor's deletion of the size makes Handle call SendPiece for
    // the first time.
    outgoing_.push_back(Outgoing{request.requestor, property, type, std::move(data), 0, false,
                                 Clock::now() + kPatience});
    return true;
}

std::string Selection::Converted(const std::string& data, xcb_atom_t type) const {
    return type == XCB_ATOM_STRING || type == x_.atom(kTextPlain) ? Latin1Of(data) : data;
}

// Sends the next part, or an empty one once all is sent. With 1 MiB pieces a text of 2.5 MiB goes
// as 1, 1, 0.5 and 0 MiB; the empty one sets ended, and its deletion removes the transfer.
void Selection::SendPiece(Outgoing& transfer) {
    const std::size_t piece = std::min<std::size_t>(x_.MaximumRequestBytes() - 64, 1 << 20);
    const std::size_t length = std::min(piece, transfer.data.size() - transfer.sent);
    x_.SetProperty(transfer.requestor, transfer.property, transfer.type, 8,
                   transfer.data.data() + transfer.sent, static_cast<std::uint32_t>(length));
    transfer.sent += length;
    transfer.ended = length == 0;
    transfer.deadline = Clock::now() + kPatience;
}

bool Selection::Handle(const xcb_generic_event_t* event) {
    // The top bit marks events sent by another client with SendEvent. Selection owners answer that
    // way, so their notices would match no case with the bit left in.
    switch (event->response_type & 0x7F) {
        case XCB_SELECTION_REQUEST: {
            const auto* e = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            if (e->owner != window_ || window_ == XCB_WINDOW_NONE) {
                return false;
            }
            Answer(*e);
            return true;
        }
        case XCB_SELECTION_CLEAR: {
            const auto* e = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
            if (e->owner != window_ || window_ == XCB_WINDOW_NONE) {
                return false;
            }
            // Losing one selection leaves the other served, so text_ is kept.
            if (e->selection == x_.atom(kClipboard)) {
                clipboard_.owned = false;
            } else if (e->selection == XCB_ATOM_PRIMARY) {
                primary_.owned = false;
            }
            return true;
        }
        case XCB_SELECTION_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            if (e->requestor != window_ || window_ == XCB_WINDOW_NONE) {
                return false;
            }
            if (e->selection == x_.atom(kClipboardManager)) {
                // Any answer ends the hand-over, a refusal included.
                handingOver_ = false;
            } else if (e->selection == x_.atom(kClipboard) && reading_ && !reading_->pieces) {
                Received(*e);
            }
            return true;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (e->window == window_ && window_ != XCB_WINDOW_NONE) {
                // Reading a piece deletes the property, which raises an event here too; only a new
                // value means another piece.
                if (e->atom == x_.atom(kPevroldSelection) && e->state == XCB_PROPERTY_NEW_VALUE &&
                    reading_ && reading_->pieces) {
                    ReceivedPiece();
                }
                return true;
            }
            for (auto it = outgoing_.begin(); it != outgoing_.end(); ++it) {
                if (it->requestor == e->window && it->property == e->atom) {
                    if (e->state == XCB_PROPERTY_DELETE) {
                        if (it->ended) {
                            // Erasing invalidates the iterator, which is not used again because
                            // the function returns just below.
                            outgoing_.erase(it);
                        } else {
                            SendPiece(*it);
                        }
                    }
                    return true;
                }
            }
            return false;
        }
        default:
            return false;
    }
}

// The earliest deadline among the outgoing transfers and the read, so one wait covers them all.
std::optional<Clock::time_point> Selection::NextDeadline() const {
    std::optional<Clock::time_point> next;
    auto consider = [&](Clock::time_point t) { next = next ? std::min(*next, t) : t; };
    for (const Outgoing& transfer : outgoing_) {
        consider(transfer.deadline);
    }
    if (reading_) {
        consider(reading_->deadline);
    }
    return next;
}

void Selection::Expire(Clock::time_point now) {
    // A deadline equal to now counts as passed, so a caller that wakes exactly at NextDeadline
    // makes progress instead of getting the same time again.
    outgoing_.remove_if([&](const Outgoing& transfer) { return transfer.deadline <= now; });
    if (reading_ && reading_->deadline <= now) {
        ReadFinished(std::nullopt);
    }
}

}  // namespace pevrold::platform::x11
