// The X display in this process, on a virtual X server of its own: the clipboard both ways with
// texts that go in pieces, an owner that never answers, the clipboard manager at exit, keys held
// down, dead keys, the desktop's scale changed while windows are shown, a title bar dragged with
// no window manager, and popups shown past it that grab as they ask. Each test drives the control
// demo with the X tools, as a user would, while the window system's queue runs here.
#include "platform/display/x11/x11_display.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/clipboard.h"
#include "platform/display/demo/demo_dialog.h"
#include "platform/pm.h"
#include "platform/wm/popup.h"
#include "tests/e2e/x_session.h"
#include "tests/support/queue_runner.h"

namespace {

using namespace pevrold::e2e;
using namespace pevrold::platform;

constexpr milliseconds kLimit(10000);
constexpr milliseconds kToolLimit(20000);
constexpr ULONG kTick = 1;

// An X client of the test's own, on the same server: an owner of a selection, a clipboard
// manager, an observer of the root window.
class Client {
  public:
    explicit Client(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        xcb_flush(c_);
    }
    ~Client() { xcb_disconnect(c_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    xcb_connection_t* c() const { return c_; }
    xcb_window_t window() const { return window_; }
    xcb_window_t root() const { return screen_->root; }

    xcb_atom_t Intern(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    void Own(const char* selection) {
        xcb_set_selection_owner(c_, window_, Intern(selection), XCB_CURRENT_TIME);
        xcb_flush(c_);
    }

    // The next event within the limit, or null.
    xcb_generic_event_t* Next(milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                return event;
            }
            if (Clock::now() >= deadline) {
                return nullptr;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
    }

  private:
    xcb_connection_t* c_;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = 0;
};

class X11DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xclip", "xrdb"}) {
            if (FindProgram(tool).empty()) {
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps)";
            }
        }
        std::string error;
        x_ = VirtualDisplay::Start(1024, 768, &error);
        ASSERT_TRUE(x_) << error;
        for (const auto& [name, value] : x_->ClientEnvironment()) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        unsetenv("PEVROLD_SCALE");
        setenv("PEVROLD_COMPOSE_LOCALE", "en_US.UTF-8", 1);
        // Keys the tools send are not repeated by the server behind their back, but for the test
        // of a key held down.
        Tool({"xset", "r", "off"});
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        display_ = X11Display::Open(&error);
        ASSERT_NE(display_, nullptr) << error;
    }

    void TearDown() override {
        if (dialog_ != 0) {
            WinDestroyWindow(dialog_);
        }
        display_.reset();
        if (hmq_ != 0) {
            WinDestroyMsgQueue(hmq_);
            WinTerminate(hab_);
        }
    }

    ToolResult Tool(const std::vector<std::string>& argv) {
        return RunTool(argv, x_->ClientEnvironment(), kToolLimit);
    }

    // The demo dialog on the screen, its name field given the keyboard.
    void ShowDemo() {
        dialog_ = demo::LoadDemoDialog();
        ASSERT_NE(dialog_, 0u);
        WinShowWindow(dialog_, TRUE);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog_, demo::kName));
        WinStartTimer(hab_, dialog_, kTick, 20);
        ASSERT_TRUE(RunUntil([&] { return !HostWindow().empty(); })) << "no X window appeared";
        ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", HostWindow()}).Succeeded());
    }

    // The demo's X window, as the X tools name it; empty while it is not shown. Asked of the
    // server directly: a check while the queue runs must be quick, or the queue never idles and
    // the display never catches up.
    std::string HostWindow() { return HostWindowNamed(demo::kDemoTitle); }

    // The shown X window of that title, or "".
    std::string HostWindowNamed(const std::string& wanted) {
        xcb_connection_t* c = Observer().c();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, Observer().root()), nullptr);
        std::string found;
        const xcb_atom_t name = Observer().Intern("WM_NAME");
        for (int i = 0; tree != nullptr && i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t child = xcb_query_tree_children(tree)[i];
            auto* attributes =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, child), nullptr);
            auto* title = xcb_get_property_reply(
                c, xcb_get_property(c, 0, child, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
            if (attributes != nullptr && title != nullptr &&
                attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                std::string(static_cast<const char*>(xcb_get_property_value(title)),
                            static_cast<std::size_t>(xcb_get_property_value_length(title))) ==
                    wanted) {
                found = std::to_string(child);
            }
            std::free(attributes);
            std::free(title);
        }
        std::free(tree);
        return found;
    }

    xcb_window_t SelectionOwner(const char* selection) {
        xcb_connection_t* c = Observer().c();
        auto* reply = xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, Observer().Intern(selection)), nullptr);
        const xcb_window_t owner = reply != nullptr ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
        std::free(reply);
        return owner;
    }

    Client& Observer() {
        if (observer_ == nullptr) {
            observer_ = std::make_unique<Client>(x_->name());
        }
        return *observer_;
    }

    // An X window's place on the screen and size, as the server has them.
    struct XGeometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    XGeometry GeometryOf(const std::string& window) {
        xcb_connection_t* c = Observer().c();
        const auto id = static_cast<xcb_window_t>(std::stoul(window));
        XGeometry g;
        if (auto* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr)) {
            g.width = size->width;
            g.height = size->height;
            std::free(size);
        }
        if (auto* at = xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, id, Observer().root(), 0, 0), nullptr)) {
            g.x = at->dst_x;
            g.y = at->dst_y;
            std::free(at);
        }
        return g;
    }

    std::string NameField() {
        char text[256] = {};
        WinQueryWindowText(WinWindowFromID(dialog_, demo::kName), sizeof text, text);
        return text;
    }

    // Runs the window system's queue (and so the display's wait) until done() holds or the limit
    // passes; false then.
    bool RunUntil(const std::function<bool()>& done, milliseconds limit = kLimit) {
        return pevrold::platform::testing::RunQueueUntil(hab_, done, limit);
    }

    // Runs the queue while the tool runs on another thread; its result.
    ToolResult RunWhile(const std::vector<std::string>& argv) {
        ToolResult result;
        pevrold::platform::testing::RunQueueWhile(
            hab_, [&] { result = Tool(argv); }, kToolLimit + milliseconds(1000));
        return result;
    }

    std::optional<VirtualDisplay> x_;
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    std::unique_ptr<X11Display> display_;
    HWND dialog_ = 0;
    std::unique_ptr<Client> observer_;
};

// A megabyte copied by another program comes in pieces (INCR) and arrives whole; 20 megabytes the
// program copies go to another program in pieces, whole, from CLIPBOARD and from PRIMARY; and the
// program's own copy pastes from memory.
TEST_F(X11DisplayTest, TheClipboardTakesAndGivesTextsInPieces) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    std::string megabyte;
    for (int i = 0; megabyte.size() < (1u << 20); ++i) {
        megabyte += "line " + std::to_string(i) + " of the text\n";
    }
    const std::string file = ::testing::TempDir() + "/pevrold-x11-paste.txt";
    {
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(megabyte.data(), 1, megabyte.size(), out);
        std::fclose(out);
    }
    ASSERT_TRUE(Tool({"xclip", "-selection", "clipboard", "-i", file}).Succeeded());
    // xclip serves the text from a process of its own, which may take the clipboard only after
    // the command has returned.
    ASSERT_TRUE(RunUntil([&] { return SelectionOwner("CLIPBOARD") != XCB_WINDOW_NONE; }));
    const std::string pasted = ClipboardText();
    EXPECT_EQ(pasted.size(), megabyte.size());
    EXPECT_TRUE(pasted == megabyte) << "the text pasted differs from the one copied";
    std::remove(file.c_str());

    std::string large(20u << 20, 'x');
    for (std::size_t i = 0; i < large.size(); i += 4099) {
        large[i] = static_cast<char>('a' + i % 26);
    }
    SetClipboardText(large);
    const ToolResult clipboard = RunWhile({"xclip", "-selection", "clipboard", "-o"});
    ASSERT_TRUE(clipboard.Succeeded()) << clipboard.error;
    EXPECT_EQ(clipboard.output.size(), large.size());
    EXPECT_TRUE(clipboard.output == large) << "the text read differs from the one copied";
    const ToolResult primary = RunWhile({"xclip", "-selection", "primary", "-o"});
    EXPECT_EQ(primary.output.size(), large.size());
    EXPECT_EQ(ClipboardText().size(), large.size());
}

// The X clipboard holds UTF-8, which the display hands on as it is: another program's minus sign
// and umlaut paste as the field's '-' and u-umlaut, and the program's copy reaches the other
// program in UTF-8.
TEST_F(X11DisplayTest, TheClipboardHoldsUtf8) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    const std::string file = ::testing::TempDir() + "/pevrold-x11-utf8.txt";
    {
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("\u22122.5 \u00FC", out);
        std::fclose(out);
    }
    ASSERT_TRUE(Tool({"xclip", "-selection", "clipboard", "-i", file}).Succeeded());
    ASSERT_TRUE(RunUntil([&] { return SelectionOwner("CLIPBOARD") != XCB_WINDOW_NONE; }));
    EXPECT_EQ(ClipboardText(), "-2.5 \x81");
    std::remove(file.c_str());

    SetClipboardText("\x82t\x81");
    const ToolResult copied = RunWhile({"xclip", "-selection", "clipboard", "-o"});
    ASSERT_TRUE(copied.Succeeded()) << copied.error;
    EXPECT_EQ(copied.output, "\u00E9t\u00FC");
}

// An owner that never answers is given up, and while the paste waits for it the program's
// windows still answer the window manager's pings.
TEST_F(X11DisplayTest, AnOwnerThatNeverAnswersIsGivenUpWhileTheWindowsAnswer) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    Client silent(x_->name());
    silent.Own("CLIPBOARD");
    Client manager(x_->name());
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(manager.c(), manager.root(), XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t protocols = manager.Intern("WM_PROTOCOLS");
    const xcb_atom_t ping = manager.Intern("_NET_WM_PING");
    const auto window = static_cast<xcb_window_t>(std::stoul(HostWindow()));
    std::atomic<bool> answered = false;
    std::thread pinger([&] {
        std::this_thread::sleep_for(milliseconds(300));  // into the paste's wait
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = 4242;
        message.data.data32[2] = window;
        xcb_send_event(manager.c(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(manager.c());
        while (xcb_generic_event_t* event = manager.Next(milliseconds(1500))) {
            const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && reply->type == protocols &&
                reply->data.data32[1] == 4242) {
                answered = true;
            }
            std::free(event);
            if (answered) {
                break;
            }
        }
    });
    EXPECT_EQ(ClipboardText(), "");
    pinger.join();
    EXPECT_TRUE(answered) << "the ping went unanswered during the paste";
}

// At exit the text the program copied goes to the clipboard manager, which keeps it.
TEST_F(X11DisplayTest, TheClipboardManagerKeepsTheTextAtExit) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    SetClipboardText("kept after exit");
    Client manager(x_->name());
    manager.Own("CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = manager.Intern("SAVE_TARGETS");
    const xcb_atom_t clipboard = manager.Intern("CLIPBOARD");
    const xcb_atom_t utf8 = manager.Intern("UTF8_STRING");
    const xcb_atom_t property = manager.Intern("KEPT");
    std::string kept;
    std::thread keeper([&] {
        // The request to save, then the text asked of the clipboard's owner, then the answer.
        std::optional<xcb_selection_request_event_t> request;
        while (xcb_generic_event_t* event = manager.Next(milliseconds(5000))) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == XCB_SELECTION_REQUEST && !request) {
                request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                if (request->target == saveTargets) {
                    xcb_convert_selection(manager.c(), manager.window(), clipboard, utf8, property,
                                          XCB_CURRENT_TIME);
                    xcb_flush(manager.c());
                }
            } else if (type == XCB_SELECTION_NOTIFY && request) {
                auto* reply = xcb_get_property_reply(
                    manager.c(),
                    xcb_get_property(manager.c(), 1, manager.window(), property,
                                     XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                    nullptr);
                if (reply != nullptr) {
                    kept.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
                }
                std::free(reply);
                xcb_selection_notify_event_t done{};
                done.response_type = XCB_SELECTION_NOTIFY;
                done.requestor = request->requestor;
                done.selection = request->selection;
                done.target = request->target;
                done.property = request->property;
                xcb_send_event(manager.c(), 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&done));
                xcb_flush(manager.c());
                std::free(event);
                return;
            }
            std::free(event);
        }
    });
    WinDestroyWindow(std::exchange(dialog_, 0));
    display_.reset();  // the program ends
    keeper.join();
    EXPECT_EQ(kept, "kept after exit");
}

// A key held down repeats at the server's rate, each repeat a press without a release between,
// and stops when it is released.
TEST_F(X11DisplayTest, AKeyHeldDownRepeatsAtTheServersRateAndStopsAtRelease) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    ASSERT_TRUE(Tool({"xset", "r", "on"}).Succeeded());
    ASSERT_TRUE(Tool({"xset", "r", "rate", "200", "50"}).Succeeded());  // 200 ms, then 50 a second
    WinSetWindowText(WinWindowFromID(dialog_, demo::kName), "");
    ASSERT_TRUE(RunWhile({"xdotool", "keydown", "a"}).Succeeded());
    const auto down = Clock::now();
    // Repeats come while the key is held: the field fills.
    ASSERT_TRUE(RunUntil([&] { return NameField().size() >= 10; }))
        << "the held key did not repeat: " << NameField();
    ASSERT_TRUE(RunWhile({"xdotool", "keyup", "a"}).Succeeded());
    const double heldMs = std::chrono::duration<double, std::milli>(Clock::now() - down).count();
    const std::size_t typed = NameField().size();
    // Nothing more once released, however long the queue runs.
    RunUntil([] { return false; }, milliseconds(500));
    EXPECT_EQ(NameField().size(), typed) << "the key went on repeating after its release";
    // The first, and one for every 20 ms after the delay; the tools' own time around the
    // release is within the allowance.
    const double expected = 1 + (heldMs - 200) / 20;
    EXPECT_GT(typed, 0.5 * expected) << "held " << heldMs << " ms";
    EXPECT_LT(typed, 1.5 * expected + 3) << "held " << heldMs << " ms";
    EXPECT_EQ(NameField().find_first_not_of('a'), std::string::npos) << NameField();
}

// Keys typed before the program has read the first keep the modifiers they were typed with: the
// keymap and the keyboard's state are read from the server at the first key, after the later
// keys have changed that state.
TEST_F(X11DisplayTest, TheFirstKeysKeepTheirModifiers) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    WinSetWindowText(WinWindowFromID(dialog_, demo::kName), "");
    // Sent while the queue does not run: all of them wait for the program together.
    ASSERT_TRUE(Tool({"xdotool", "key", "--delay", "0", "shift+a", "b", "shift+c"}).Succeeded());
    EXPECT_TRUE(RunUntil([&] { return NameField().size() >= 3; })) << NameField();
    EXPECT_EQ(NameField(), "AbC");
}

// With no window manager, a click into the program's window gives it the keyboard back from
// another program that took it (a second calculator, say).
TEST_F(X11DisplayTest, AClickTakesTheKeyboardBackWithoutAWindowManager) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    WinSetWindowText(WinWindowFromID(dialog_, demo::kName), "");
    xcb_connection_t* c = Observer().c();
    const xcb_window_t other = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, Observer().root(), 600, 500, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, other);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, other, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // done by now
    ASSERT_TRUE(RunWhile({"xdotool", "type", "a"}).Succeeded());
    RunUntil([] { return false; }, milliseconds(200));
    EXPECT_EQ(NameField(), "") << "the keys went to the program without the keyboard";
    // Into the name field, which has the dialog's focus.
    SWP field{};
    WinQueryWindowPos(WinWindowFromID(dialog_, demo::kName), &field);
    SWP frame{};
    WinQueryWindowPos(dialog_, &frame);
    const std::string x = std::to_string(field.x + 5);
    const std::string y = std::to_string(frame.cy - field.y - field.cy / 2);
    ASSERT_TRUE(RunWhile({"xdotool", "mousemove", "--window", HostWindow(), x, y, "click", "1"})
                    .Succeeded());
    // The program takes the keyboard when it has handled the click: the keys wait for that.
    const auto demo = static_cast<xcb_window_t>(std::stoul(HostWindow()));
    ASSERT_TRUE(RunUntil([&] {
        auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const bool ours = focus != nullptr && focus->focus == demo;
        std::free(focus);
        return ours;
    })) << "the click did not give the program the keyboard";
    ASSERT_TRUE(RunWhile({"xdotool", "type", "b"}).Succeeded());
    EXPECT_TRUE(RunUntil([&] { return NameField() == "b"; })) << NameField();
}

// An owned frame with its own minimize button is a window of its own on the desktop, which a
// window manager minimizes alone; an owned dialog belongs to its owner's window and stays out of
// the task bar.
TEST_F(X11DisplayTest, OnlyDialogsBelongToTheirOwnersWindow) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    struct {
        const char* title;
        ULONG flags;
        bool transient;
    } const cases[] = {{"Own window", FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX, false},
                       {"Dialog window", FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, true}};
    const xcb_atom_t transientFor = XCB_ATOM_WM_TRANSIENT_FOR;
    xcb_connection_t* c = Observer().c();
    for (const auto& test : cases) {
        const FRAMECDATA data{sizeof(FRAMECDATA), test.flags, 0, 0};
        const HWND frame =
            WinCreateWindow(HWND_DESKTOP, WC_FRAME, test.title, 0, 10, 10, 200, 100, dialog_,
                            HWND_TOP, 0, const_cast<FRAMECDATA*>(&data), nullptr);
        ASSERT_NE(frame, 0u);
        WinShowWindow(frame, TRUE);
        std::string shown;
        ASSERT_TRUE(RunUntil([&] { return !(shown = HostWindowNamed(test.title)).empty(); }))
            << test.title << " did not appear";
        auto* reply = xcb_get_property_reply(
            c,
            xcb_get_property(c, 0, static_cast<xcb_window_t>(std::stoul(shown)), transientFor,
                             XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        const bool transient = reply != nullptr && xcb_get_property_value_length(reply) == 4 &&
                               *static_cast<const xcb_window_t*>(xcb_get_property_value(reply)) ==
                                   static_cast<xcb_window_t>(std::stoul(HostWindow()));
        std::free(reply);
        EXPECT_EQ(transient, test.transient) << test.title;
        WinDestroyWindow(frame);
    }
}

// Dead keys compose in an entry field: dead diaeresis then a gives the code page's a umlaut, and a
// keymap changed while the program runs is taken up at once.
TEST_F(X11DisplayTest, DeadKeysComposeInAnEntryField) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    WinSetWindowText(WinWindowFromID(dialog_, demo::kName), "");
    ASSERT_TRUE(RunWhile({"xdotool", "key", "x"}).Succeeded());  // the keymap is read now
    ASSERT_TRUE(RunUntil([&] { return NameField() == "x"; })) << NameField();
    ASSERT_TRUE(RunWhile({"setxkbmap", "-layout", "us", "-variant", "intl"}).Succeeded());
    ASSERT_TRUE(RunWhile({"xdotool", "key", "dead_diaeresis", "a", "dead_acute", "e"}).Succeeded());
    EXPECT_TRUE(RunUntil([&] { return NameField() == "x\x84\x82"; })) << NameField();
}

// The desktop's resolution changed while the window is shown (Xft.dpi from 96 to 192): the
// window grows to twice its size, and back.
TEST_F(X11DisplayTest, TheDesktopsScaleChangedWhileShownRescalesTheWindows) {
    ASSERT_TRUE(Tool({"sh", "-c", "echo 'Xft.dpi: 96' | xrdb -merge"}).Succeeded());
    display_.reset();
    std::string error;
    display_ = X11Display::Open(&error);
    ASSERT_NE(display_, nullptr) << error;
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    SWP before{};
    WinQueryWindowPos(dialog_, &before);
    ASSERT_TRUE(RunWhile({"sh", "-c", "echo 'Xft.dpi: 192' | xrdb -merge"}).Succeeded());
    SWP after{};
    EXPECT_TRUE(RunUntil([&] {
        WinQueryWindowPos(dialog_, &after);
        return after.cx > before.cx * 19 / 10;
    })) << before.cx
        << " wide before, " << after.cx << " after";
    EXPECT_LT(after.cx, before.cx * 21 / 10);
    EXPECT_GT(after.cy, before.cy * 19 / 10);
    // The X window follows.
    const std::string window = HostWindow();
    EXPECT_TRUE(RunUntil([&] { return GeometryOf(window).width == after.cx; }))
        << GeometryOf(window).width << " wide";
    ASSERT_TRUE(RunWhile({"sh", "-c", "echo 'Xft.dpi: 96' | xrdb -merge"}).Succeeded());
    EXPECT_TRUE(RunUntil([&] {
        WinQueryWindowPos(dialog_, &after);
        return after.cx < before.cx * 11 / 10;
    })) << before.cx
        << " wide before, " << after.cx << " after";
}

// The wheel turned over the multi-line field scrolls it three lines a notch, while the keyboard
// stays in the name field.
TEST_F(X11DisplayTest, TheWheelScrollsTheFieldUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    const HWND notes = WinWindowFromID(dialog_, demo::kNotes);
    std::string text;
    for (int i = 0; i < 20; ++i) {
        text += std::to_string(i) + "\n";
    }
    WinSendMsg(notes, MLM_SETTEXTLIMIT, MPFROMLONG(1000), nullptr);
    WinSetWindowText(notes, text.c_str());
    SWP swp{};
    WinQueryWindowPos(notes, &swp);
    POINTL centre{swp.cx / 2, swp.cy / 2};
    WinMapWindowPoints(notes, HWND_DESKTOP, &centre, 1);
    ASSERT_TRUE(RunWhile({"xdotool", "mousemove", "--sync", std::to_string(centre.x),
                          std::to_string(768 - centre.y), "click", "5", "click", "5"})
                    .Succeeded());
    auto top = [notes] {
        const MRESULT first = WinSendMsg(notes, MLM_QUERYFIRSTCHAR, nullptr, nullptr);
        return LONGFROMMR(WinSendMsg(notes, MLM_LINEFROMCHAR, first, nullptr));
    };
    EXPECT_TRUE(RunUntil([&] { return top() == 6; })) << "the top line is " << top();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dialog_, demo::kName));
}

// With no window manager the title bar dragged moves the window (the program moves it), and the
// minimise button, which nothing could undo, leaves it shown.
TEST_F(X11DisplayTest, WithoutAWindowManagerTheTitleBarMovesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    SWP frame{};
    WinQueryWindowPos(dialog_, &frame);
    const HWND title = WinWindowFromID(dialog_, FID_TITLEBAR);
    SWP bar{};
    WinQueryWindowPos(title, &bar);
    // The middle of the title bar on the screen, which counts rows from the top.
    const LONG x = frame.x + bar.x + bar.cx / 2;
    const LONG y = 768 - (frame.y + bar.y + bar.cy / 2);
    ASSERT_TRUE(RunWhile({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y),
                          "mousedown", "1", "mousemove", "--sync", std::to_string(x + 100),
                          std::to_string(y + 60), "mouseup", "1"})
                    .Succeeded());
    SWP moved{};
    EXPECT_TRUE(RunUntil([&] {
        WinQueryWindowPos(dialog_, &moved);
        return moved.x == frame.x + 100 && moved.y == frame.y - 60;
    })) << "at "
        << moved.x << "," << moved.y << " from " << frame.x << "," << frame.y;
    const std::string window = HostWindow();
    EXPECT_TRUE(RunUntil([&] { return GeometryOf(window).x == moved.x; }))
        << "the X window is at " << GeometryOf(window).x;

    WinSetWindowPos(dialog_, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    SWP after{};
    EXPECT_TRUE(RunUntil([&] {
        WinQueryWindowPos(dialog_, &after);
        return (after.fl & SWP_MINIMIZE) == 0;
    })) << "minimised with nothing to bring it back";
    EXPECT_FALSE(HostWindow().empty());
}

MRESULT WhitePopupProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL rect{};
        const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        WinQueryWindowRect(hwnd, &rect);
        WinFillRect(hps, &rect, CLR_WHITE);
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A window opened as a popup, of no menu's class, is shown past the window manager where the
// window system put it, and takes the pointer only when its request asks for it.
TEST_F(X11DisplayTest, APopupIsPlacedByTheProgramAndGrabsOnlyWhenAsked) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    ASSERT_TRUE(WinRegisterClass(hab_, "WhitePopup", WhitePopupProc, 0, 0));
    xcb_connection_t* c = Observer().c();
    // The viewable window that the window manager leaves alone, or 0.
    const auto shownPopup = [&] {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, Observer().root()), nullptr);
        xcb_window_t found = 0;
        for (int i = 0; tree != nullptr && i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t child = xcb_query_tree_children(tree)[i];
            auto* attributes =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, child), nullptr);
            if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                attributes->override_redirect) {
                found = child;
            }
            std::free(attributes);
        }
        std::free(tree);
        return found;
    };
    // Whether another client is refused the pointer. Asked only once the program's requests are
    // known to be handled: a grab of the test's own, however short, would refuse the program's.
    const auto pointerGrabbed = [&] {
        auto* reply = xcb_grab_pointer_reply(
            c,
            xcb_grab_pointer(c, 0, Observer().root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                             XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
            nullptr);
        const bool refused = reply == nullptr || reply->status != XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        return refused;
    };
    // A window shown after everything before it: once the server has it, it has handled what
    // the display sent before.
    int fences = 0;
    const auto fence = [&] {
        const std::string title = "Fence " + std::to_string(++fences);
        const FRAMECDATA data{sizeof(FRAMECDATA), FCF_TITLEBAR, 0, 0};
        const HWND frame =
            WinCreateWindow(HWND_DESKTOP, WC_FRAME, title.c_str(), 0, 600, 10, 100, 50, 0, HWND_TOP,
                            0, const_cast<FRAMECDATA*>(&data), nullptr);
        WinShowWindow(frame, TRUE);
        const bool shown = RunUntil([&] { return !HostWindowNamed(title).empty(); });
        WinDestroyWindow(frame);
        return shown;
    };
    for (const bool grab : {true, false}) {
        const HWND popup = WinCreateWindow(HWND_DESKTOP, "WhitePopup", "", 0, 0, 0, 0, 0, dialog_,
                                           HWND_TOP, 0, nullptr, nullptr);
        ASSERT_NE(popup, 0u);
        wm::PopupRequest request{.owner = dialog_, .anchor = RECTL{10, 10, 60, 30}};
        request.grab = grab;
        ASSERT_TRUE(wm::OpenPopup(popup, request, 80, 60));
        xcb_window_t shown = 0;
        ASSERT_TRUE(RunUntil([&] { return (shown = shownPopup()) != 0; }))
            << "the popup was not shown past the window manager";
        ASSERT_TRUE(fence());
        EXPECT_EQ(pointerGrabbed(), grab) << (grab ? "asked to grab" : "asked not to grab");
        SWP swp{};
        WinQueryWindowPos(popup, &swp);
        const XGeometry at = GeometryOf(std::to_string(shown));
        EXPECT_EQ(at.x, swp.x);
        EXPECT_EQ(at.y, 768 - (swp.y + swp.cy));
        EXPECT_EQ(at.width, 80);
        EXPECT_EQ(at.height, 60);

        WinDestroyWindow(popup);
        ASSERT_TRUE(RunUntil([&] { return shownPopup() == 0; }));
        ASSERT_TRUE(fence());
        EXPECT_FALSE(pointerGrabbed()) << "the pointer was kept after the popup closed";
    }
}

}  // namespace
