// The connection to the X server, on XCB alone: the screen, the visual the windows are drawn in,
// the atoms the display uses and the extensions it found. What the start needs from the server
// is asked in one batch, every request sent before the first reply is read, so that the start
// waits for the server once rather than once per question.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pevrold::platform::x11 {

// The atoms the display uses, interned all at once when the connection opens.
enum Atom : int {
    kAtSpiBus,
    kClipboard,
    kClipboardManager,
    kIncr,
    kManager,
    kMotifWmHints,
    kMultiple,
    kNetActiveWindow,
    kNetSupported,
    kNetSupportingWmCheck,
    kNetWmIcon,
    kNetWmMoveResize,
    kNetWmName,
    kNetWmPid,
    kNetWmPing,
    kNetWmState,
    kNetWmStateHidden,
    kNetWmStateModal,
    kNetWmStateSkipTaskbar,
    kNetWmWindowType,
    kNetWmWindowTypeDialog,
    kNetWmWindowTypeNormal,
    kNetWmWindowTypePopupMenu,
    kNetWorkarea,
    kPevroldSelection,
    kSaveTargets,
    kTargets,
    kText,
    kTextPlain,
    kTextPlainUtf8,
    kTimestamp,
    kUtf8String,
    kWmChangeState,
    kWmClientMachine,
    kWmDeleteWindow,
    kWmProtocols,
    kWmState,
    kXsettingsScreen,  // _XSETTINGS_S<screen>
    kXsettingsSettings,
    kAtomCount
};

struct Extensions {
    bool shm = false;           // MIT-SHM offered (whether in a usable version is learnt later)
    std::uint8_t shmEvent = 0;  // its completion event
};

class Connection {
  public:
    // Connects to the display named (null: DISPLAY) and asks what the start needs. Null, with a
    // one-line reason, when there is no usable X server there.
    static std::optional<Connection> Open(const char* name, std::string* error);
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    ~Connection();

    xcb_connection_t* get() const { return c_; }
    int Fd() const { return xcb_get_file_descriptor(c_); }
    bool Broken() const { return xcb_connection_has_error(c_) != 0; }
    const std::string& Name() const { return name_; }
    int ScreenNumber() const { return screenNumber_; }
    xcb_screen_t* Screen() const { return screen_; }
    xcb_window_t Root() const { return screen_->root; }
    xcb_atom_t atom(Atom a) const { return atoms_[a]; }
    const Extensions& extensions() const { return extensions_; }
    // The largest request the server takes, in bytes.
    std::size_t MaximumRequestBytes() const;

    // A property's value in one read (up to `longest` bytes), or nothing when it is not set or
    // has another type (type 0: any) or format. Waits for the reply.
    std::optional<std::vector<std::uint8_t>> Property(xcb_window_t window, xcb_atom_t property,
                                                      xcb_atom_t type, std::uint8_t format,
                                                      std::uint32_t longest = 1 << 20) const;
    // Sets a property (replacing it) from 8-, 16- or 32-bit items.
    void SetProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
                     const void* data, std::uint32_t count) const;
    void SetAtoms(xcb_window_t window, xcb_atom_t property,
                  const std::vector<xcb_atom_t>& atoms) const;
    void SetText(xcb_window_t window, xcb_atom_t property, const std::string& utf8) const;

    // A client message of 32-bit items to the root window, as the window manager takes them.
    void SendToRoot(xcb_window_t window, xcb_atom_t type, const std::uint32_t (&data)[5]) const;

  private:
    Connection() = default;
    xcb_connection_t* c_ = nullptr;
    std::string name_;
    int screenNumber_ = 0;
    xcb_screen_t* screen_ = nullptr;
    xcb_atom_t atoms_[kAtomCount] = {};
    Extensions extensions_;
};

}  // namespace pevrold::platform::x11
