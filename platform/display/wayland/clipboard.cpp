#include "platform/display/wayland/clipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace pevrold::platform::wayland {
namespace {

// The text types offered, and asked for in this order of preference.
constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                      "STRING", "TEXT"};
// Offered beside them, so that the program knows its own copy when the compositor announces it:
// a compositor may refuse a copy without a word, and the clipboard is then another's.
constexpr char kOwnType[] = "application/x-pevrold-own-copy";

void OnOffer(void* data, wl_data_offer* offer, const char* type) {
    static_cast<Clipboard*>(data)->OfferType(offer, type);
}
void OnSourceActions(void*, wl_data_offer*, std::uint32_t) {}
void OnAction(void*, wl_data_offer*, std::uint32_t) {}
const wl_data_offer_listener kOfferListener = {OnOffer, OnSourceActions, OnAction};

void OnDataOffer(void* data, wl_data_device*, wl_data_offer* offer) {
    static_cast<Clipboard*>(data)->Offered(offer);
}
void OnEnter(void* data, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t,
             wl_data_offer* offer) {
    // A drag's offer: the program takes no drops.
    if (offer != nullptr) {
        static_cast<Clipboard*>(data)->OfferType(offer, nullptr);
    }
}
void OnLeave(void* data, wl_data_device*) {
    static_cast<Clipboard*>(data)->DragLeft();
}
void OnMotion(void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void OnDrop(void*, wl_data_device*) {}
void OnSelection(void* data, wl_data_device*, wl_data_offer* offer) {
    static_cast<Clipboard*>(data)->Selection(offer);
}
const wl_data_device_listener kDeviceListener = {OnDataOffer, OnEnter, OnLeave,
                                                 OnMotion,    OnDrop,  OnSelection};

void OnTarget(void*, wl_data_source*, const char*) {}
void OnSend(void* data, wl_data_source* source, const char* type, int fd) {
    static_cast<Clipboard*>(data)->Send(source, type, fd);
}
void OnCancelled(void* data, wl_data_source* source) {
    static_cast<Clipboard*>(data)->Cancelled(source);
}
void OnDndDropPerformed(void*, wl_data_source*) {}
void OnDndFinished(void*, wl_data_source*) {}
void OnSourceAction(void*, wl_data_source*, std::uint32_t) {}
const wl_data_source_listener kSourceListener = {OnTarget,           OnSend,        OnCancelled,
                                                 OnDndDropPerformed, OnDndFinished, OnSourceAction};

int MillisecondsUntil(Clipboard::Clock::time_point deadline) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clipboard::Clock::now());
    return static_cast<int>(std::clamp<long long>(ms.count() + 1, 0, INT_MAX));
}

}  // namespace

Clipboard::Clipboard(wl_display* display, wl_data_device_manager* manager, wl_seat* seat)
    : display_(display), manager_(manager) {
    device_ = wl_data_device_manager_get_data_device(manager, seat);
    wl_data_device_add_listener(device_, &kDeviceListener, this);
    // A reader that goes away while a copy is written to it must not end the program.
    signal(SIGPIPE, SIG_IGN);
}

Clipboard::~Clipboard() {
    if (awaiting_ != nullptr) {
        wl_callback_destroy(awaiting_);
    }
    for (Transfer& t : transfers_) {
        close(t.fd);
    }
    for (Offer& o : offers_) {
        wl_data_offer_destroy(o.offer);
    }
    if (source_ != nullptr) {
        wl_data_source_destroy(source_);
    }
    if (device_ != nullptr) {
        if (wl_data_device_get_version(device_) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION) {
            wl_data_device_release(device_);
        } else {
            wl_data_device_destroy(device_);
        }
    }
}

Clipboard::Offer* Clipboard::FindOffer(wl_data_offer* offer) {
    for (Offer& o : offers_) {
        if (o.offer == offer) {
            return &o;
        }
    }
    return nullptr;
}

void Clipboard::DropOffer(wl_data_offer* offer) {
    std::erase_if(offers_, [&](const Offer& o) {
        if (o.offer == offer) {
            wl_data_offer_destroy(o.offer);
            return true;
        }
        return false;
    });
}

void Clipboard::Offered(wl_data_offer* offer) {
    offers_.push_back(Offer{offer, {}});
    wl_data_offer_add_listener(offer, &kOfferListener, this);
}

// A drag that passed over the program's windows leaves its offer behind: it goes.
void Clipboard::DragLeft() {
    std::erase_if(offers_, [&](const Offer& o) {
        if (o.offer != selection_) {
            wl_data_offer_destroy(o.offer);
            return true;
        }
        return false;
    });
}

void Clipboard::OfferType(wl_data_offer* offer, const char* type) {
    if (Offer* o = FindOffer(offer); o != nullptr && type != nullptr) {
        o->types.emplace_back(type);
    }
}

void Clipboard::Selection(wl_data_offer* offer) {
    if (selection_ != nullptr && selection_ != offer) {
        DropOffer(selection_);
    }
    selection_ = offer;
    if (!IsOwn(offer) && source_ != nullptr && awaiting_ == nullptr) {
        // Another client's copy, after the program's: the program's is no longer the clipboard's.
        // (One announced before the compositor had the program's copy does not count.)
        wl_data_source_destroy(source_);
        source_ = nullptr;
        own_.clear();
    }
    // Offers of drags that were never the selection go as well.
    std::erase_if(offers_, [&](const Offer& o) {
        if (o.offer != selection_) {
            wl_data_offer_destroy(o.offer);
            return true;
        }
        return false;
    });
}

bool Clipboard::IsOwn(wl_data_offer* offer) {
    const Offer* o = offer != nullptr ? FindOffer(offer) : nullptr;
    return o != nullptr && std::find(o->types.begin(), o->types.end(), kOwnType) != o->types.end();
}

// Whether the clipboard holds the program's copy: while the compositor has not yet answered the
// copy, or once it announced it, or when nothing else is announced.
bool Clipboard::Owning() {
    return source_ != nullptr &&
           (awaiting_ != nullptr || selection_ == nullptr || IsOwn(selection_));
}

void Clipboard::Own(const std::string& text, std::uint32_t serial) {
    if (source_ != nullptr) {
        wl_data_source_destroy(source_);
    }
    if (awaiting_ != nullptr) {
        wl_callback_destroy(awaiting_);
    }
    own_ = text;
    source_ = wl_data_device_manager_create_data_source(manager_);
    wl_data_source_add_listener(source_, &kSourceListener, this);
    for (const char* type : kTextTypes) {
        wl_data_source_offer(source_, type);
    }
    wl_data_source_offer(source_, kOwnType);
    wl_data_device_set_selection(device_, source_, serial);
    // What the compositor announces before this answer was sent before it had the copy.
    static const wl_callback_listener answered = {
        [](void* data, wl_callback* callback, std::uint32_t) {
            auto* clipboard = static_cast<Clipboard*>(data);
            if (clipboard->awaiting_ == callback) {
                clipboard->awaiting_ = nullptr;
            }
            wl_callback_destroy(callback);
        }};
    awaiting_ = wl_display_sync(display_);
    wl_callback_add_listener(awaiting_, &answered, this);
    wl_display_flush(display_);
}

void Clipboard::Cancelled(wl_data_source* source) {
    // Another client copied: the program's text is no longer the clipboard's.
    if (source == source_) {
        source_ = nullptr;
        own_.clear();
    }
    wl_data_source_destroy(source);
}

void Clipboard::Send(wl_data_source* source, const char*, int fd) {
    if (source != source_) {
        close(fd);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    transfers_.push_back(Transfer{fd, own_, 0, Clock::now() + kPatience});
    // As much as goes at once; the rest when the reader is ready, in the display's wait.
    std::vector<pollfd> ready = {pollfd{fd, POLLOUT, POLLOUT}};
    Serve(ready, 0, Clock::now());
}

void Clipboard::AddPollFds(std::vector<pollfd>& fds) {
    for (const Transfer& t : transfers_) {
        fds.push_back(pollfd{t.fd, POLLOUT, 0});
    }
}

void Clipboard::Serve(const std::vector<pollfd>& fds, std::size_t from, Clock::time_point now) {
    for (std::size_t i = from; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLOUT | POLLERR | POLLHUP)) == 0) {
            continue;
        }
        for (Transfer& t : transfers_) {
            if (t.fd != fds[i].fd) {
                continue;
            }
            while (t.written < t.text.size()) {
                const ssize_t n = write(t.fd, t.text.data() + t.written, t.text.size() - t.written);
                if (n > 0) {
                    t.written += static_cast<std::size_t>(n);
                    t.deadline = now + kPatience;
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    if (n < 0 && errno != EAGAIN) {
                        t.written = t.text.size();  // the reader went away
                    }
                    break;
                }
            }
        }
    }
    std::erase_if(transfers_, [&](const Transfer& t) {
        if (t.written >= t.text.size() || now >= t.deadline) {
            close(t.fd);
            return true;
        }
        return false;
    });
}

std::optional<Clipboard::Clock::time_point> Clipboard::NextDeadline() const {
    std::optional<Clock::time_point> next;
    for (const Transfer& t : transfers_) {
        next = next ? std::min(*next, t.deadline) : t.deadline;
    }
    return next;
}

std::optional<std::string> Clipboard::Read() {
    if (Owning()) {
        return own_;  // the program's own copy: asking the compositor would wait on itself
    }
    const Offer* offer = selection_ != nullptr ? FindOffer(selection_) : nullptr;
    if (offer == nullptr) {
        return std::string();
    }
    const char* type = nullptr;
    for (const char* wanted : kTextTypes) {
        if (std::find(offer->types.begin(), offer->types.end(), wanted) != offer->types.end()) {
            type = wanted;
            break;
        }
    }
    if (type == nullptr) {
        return std::string();
    }
    int pipes[2];
    if (pipe2(pipes, O_CLOEXEC | O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    wl_data_offer_receive(offer->offer, type, pipes[1]);
    close(pipes[1]);
    wl_display_flush(display_);
    std::string text;
    Clock::time_point deadline = Clock::now() + kPatience;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(pipes[0], buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                      kMostRead - text.size()));
            deadline = Clock::now() + kPatience;
            if (text.size() >= kMostRead) {
                break;
            }
            continue;
        }
        if (n == 0) {
            break;  // the peer wrote all
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN || Clock::now() >= deadline) {
            close(pipes[0]);
            return std::nullopt;
        }
        pollfd fd{pipes[0], POLLIN, 0};
        poll(&fd, 1, MillisecondsUntil(deadline));
    }
    close(pipes[0]);
    return text;
}

}  // namespace pevrold::platform::wayland
