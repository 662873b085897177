// The Wayland clipboard (wl_data_device): text copied is offered to other clients from memory and
// written to each that asks through a pipe, without blocking, in the display's one poll(); text
// pasted is read from the offer's pipe with a deadline. Copying needs the serial of a recent key
// or button press, as the compositor checks.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_data_device_manager;
struct wl_data_device;
struct wl_data_offer;
struct wl_data_source;
struct wl_seat;
struct wl_callback;

namespace pevrold::platform::wayland {

class Clipboard {
  public:
    using Clock = std::chrono::steady_clock;
    // How long a paste waits for the next piece from its peer, and a copy for its reader.
    static constexpr std::chrono::milliseconds kPatience{2000};
    // The most a paste takes; the rest is not read.
    static constexpr std::size_t kMostRead = 64u << 20;

    Clipboard(wl_display* display, wl_data_device_manager* manager, wl_seat* seat);
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // Offers the text as the clipboard's, with the serial of the input that asked for it.
    void Own(const std::string& text, std::uint32_t serial);
    // The clipboard's text: the program's own from memory, another client's read through a pipe
    // ("" when none offers text; nullopt when the peer did not answer in time).
    std::optional<std::string> Read();

    // The pipes of copies being written, for the display's poll, and their service after it.
    void AddPollFds(std::vector<pollfd>& fds);
    void Serve(const std::vector<pollfd>& fds, std::size_t from, Clock::time_point now);
    std::optional<Clock::time_point> NextDeadline() const;

    // The listeners' way in.
    void Offered(wl_data_offer* offer);
    void OfferType(wl_data_offer* offer, const char* type);
    void Selection(wl_data_offer* offer);
    void DragLeft();
    void Send(wl_data_source* source, const char* type, int fd);
    void Cancelled(wl_data_source* source);

  private:
    struct Offer {
        wl_data_offer* offer = nullptr;
        std::vector<std::string> types;
    };
    struct Transfer {
        int fd = -1;
        std::string text;
        std::size_t written = 0;
        Clock::time_point deadline;
    };
    Offer* FindOffer(wl_data_offer* offer);
    bool IsOwn(wl_data_offer* offer);
    bool Owning();
    void DropOffer(wl_data_offer* offer);

    wl_display* display_;
    wl_data_device_manager* manager_;
    wl_data_device* device_ = nullptr;
    std::vector<Offer> offers_;
    wl_data_offer* selection_ = nullptr;
    wl_data_source* source_ = nullptr;
    wl_callback* awaiting_ = nullptr;  // the compositor's answer to the last copy, until it comes
    std::string own_;
    std::vector<Transfer> transfers_;
};

}  // namespace pevrold::platform::wayland
