/*
 * Opens the connection, builds the host on it and passes calls on to that host.
 */
#include "platform/display/x11/x11_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/x11/connection.h"
#include "platform/display/x11/host.h"

namespace pevrold::platform {

X11Display::X11Display(std::unique_ptr<x11::Host> host) : host_(std::move(host)) {}

// Defined here, where Host is a complete type, as unique_ptr needs to delete it.
X11Display::~X11Display() = default;

void X11Display::OfferAccessibility() {
    host_->OfferAccessibility();
}

std::unique_ptr<X11Display> X11Display::Open(std::string* error) {
    std::optional<x11::Connection> x = x11::Connection::Open(nullptr, error);
    if (!x) {
        if (error != nullptr) {
            // Keeps the reason on one line, as callers are promised.
            std::replace(error->begin(), error->end(), '\n', ' ');
        }
        return nullptr;
    }
    const char* exitAfterFirstFrame = std::getenv(kExitAfterFirstFrame);
    // Only the exact value "1" turns this on; unset or "0" does not.
    auto host =
        std::make_unique<x11::Host>(std::move(*x), exitAfterFirstFrame != nullptr &&
                                                       std::strcmp(exitAfterFirstFrame, "1") == 0);
    // The constructor is private, out of make_unique's reach.
    return std::unique_ptr<X11Display>(new X11Display(std::move(host)));
}

}  // namespace pevrold::platform
