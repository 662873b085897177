#!/usr/bin/python3
"""The calculator as a screen reader sees it, over AT-SPI on a virtual X display, or with
--wayland on a weston compositor nested in it (the program then a Wayland client).

Run inside a session bus of its own (dbus-run-session), with the program as the argument. It
starts Xvfb and the accessibility bus launcher, listens to the events a screen reader listens to,
then starts the program. With no screen reader on the bus the program must not load its bridge;
once the launcher is told a screen reader runs (ScreenReaderEnabled, as Orca sets it), it must
load it and register. Then it checks what the bus says of it: the tree's roles, names, states and
relations, the value field's text, a focus event when Tab moves the focus, text events when a
digit is typed, the result announced while the focus is in the value field, a key a listener
consumes kept from the window, and the About box opened and closed through actions. Then, with
no session bus, the program asked for its bridge explicitly must find the accessibility bus the
root window names, and not asked it must still start, loading nothing and starting nothing (on X
only: the root window's name of the bus is X's).

On Wayland the keys still come from xdotool on the X display, with the pointer over weston's
window: weston gives the keyboard to the window it maps last.

Exits 0 when every check passes, 1 on a failure and 77 (skipped) when a tool is missing.
Python's own (Debian's python3-pyatspi) is needed, not another interpreter's.
"""
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
# Every wait ends on its event; these only bound a wait that would otherwise never end.
TIMEOUT = 20.0

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib, Gio
    import pyatspi
except (ImportError, ValueError) as error:
    print(f"SKIP: pyatspi is not available to {sys.executable}: {error}")
    sys.exit(SKIP)

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def pump_until(predicate, timeout=TIMEOUT):
    """Runs the main context (where pyatspi's events arrive) until predicate() gives a value."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        woke = []
        tag = GLib.timeout_add(100, lambda: woke.append(True) or False)
        context.iteration(True)
        if not woke:
            GLib.source_remove(tag)


def find_launcher():
    for folder in ("/usr/libexec", "/usr/lib/at-spi2-core", "/usr/lib/at-spi2"):
        path = os.path.join(folder, "at-spi-bus-launcher")
        if os.access(path, os.X_OK):
            return path
    return None


def start_xvfb():
    """An Xvfb on a display number of its own choosing; returns (process, ":n"). It keeps the
    root window's properties when its last client goes (-noreset)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    ready, _, _ = select.select([read_end], [], [], TIMEOUT)
    while ready:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
        if number.endswith(b"\n"):
            break
    os.close(read_end)
    if not number.strip():
        server.kill()
        return None, None
    return server, ":" + number.decode().strip()


# The desktop's colour under the nested weston's windows (its configuration below).
WESTON_BACKGROUND = 0x204060


def start_weston(display):
    """weston nested in the X display, its output the whole X screen, with a runtime folder and
    a configuration of its own (no panel, a plain desktop, no animations); returns (process,
    runtime folder, socket name), or (None, None, None) when it does not open its socket."""
    runtime = tempfile.TemporaryDirectory(prefix="pevrold-a11y-weston-")
    config = os.path.join(runtime.name, "weston.ini")
    with open(config, "w", encoding="utf-8") as out:
        out.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n"
                  f"background-color=0xff{WESTON_BACKGROUND:06x}\nanimation=none\n"
                  "close-animation=none\nstartup-animation=none\nfocus-animation=none\n")
    socket = "wayland-pevrold-a11y"
    server = subprocess.Popen(
        ["weston", "--backend=x11-backend.so", "--use-pixman", f"--config={config}",
         f"--socket={socket}", "--width=1024", "--height=768", "--idle-time=0"],
        env=dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime.name),
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + TIMEOUT
    while not os.path.exists(os.path.join(runtime.name, socket)):
        if time.monotonic() > deadline or server.poll() is not None:
            server.kill()
            return None, None, None
        time.sleep(0.05)
    # The keys go to the X window under the pointer: weston's, which covers the screen. weston
    # moves its own pointer by the motions it sees and keeps it on its output: pushed against both
    # corners twice, it ends where the X pointer is, in the bottom-right corner, where it is drawn
    # over nothing the screen's check reads.
    tool(display, "xdotool", "search", "--sync", "--onlyvisible", "--class", "^weston")
    for _ in range(2):
        for x, y in (("0", "0"), ("1023", "767")):
            tool(display, "xdotool", "mousemove", x, y)
    # Ready once its desktop is drawn, and nothing on it.
    while weston_shows_a_window(display):
        if time.monotonic() > deadline:
            server.kill()
            return None, None, None
        time.sleep(0.05)
    return server, runtime, socket


def weston_shows_a_window(display):
    """Whether the X screen shows anything but weston's desktop above its last rows (where
    weston draws its pointer, put in the corner)."""
    dump = subprocess.run(["xwd", "-silent", "-root"], env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT,
                          check=False).stdout
    if len(dump) < 100:
        return False
    header = struct.unpack(">25I", dump[:100])
    size, width, height, byte_order = header[0], header[4], header[5], header[7]
    bytes_per_line, colours = header[12], header[19]
    if header[11] != 32:
        return False
    start = size + colours * 12
    rows = height - 16
    if bytes_per_line != width * 4 or len(dump) < start + rows * bytes_per_line:
        return False
    pels = dump[start:start + rows * bytes_per_line]
    # Blue, green and red, each a byte of its own at its place in the pel; the fourth is unused.
    places = (0, 1, 2) if byte_order == 0 else (3, 2, 1)
    channels = (WESTON_BACKGROUND & 0xFF, (WESTON_BACKGROUND >> 8) & 0xFF,
                (WESTON_BACKGROUND >> 16) & 0xFF)
    return any(pels[place::4] != bytes([value]) * (width * rows)
               for place, value in zip(places, channels))


def tool(display, *argv):
    env = dict(os.environ, DISPLAY=display)
    return subprocess.run(list(argv), env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=TIMEOUT, check=False, text=True)


def accessibility_bus_address():
    """The accessibility bus's address from the launcher this script started, once it has taken
    its name on the session bus (the bus would otherwise start a second one for the call)."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    owned = []
    watch = Gio.bus_watch_name_on_connection(session, "org.a11y.Bus",
                                             Gio.BusNameWatcherFlags.NONE,
                                             lambda *_: owned.append(True), None)
    pump_until(lambda: owned)
    Gio.bus_unwatch_name(watch)
    reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NO_AUTO_START,
                              int(TIMEOUT * 1000), None)
    return reply.unpack()[0]


def bridge_libraries(pid):
    """The libraries of the accessibility bridge a process has mapped."""
    with open(f"/proc/{pid}/maps", encoding="utf-8") as maps:
        return sorted({line.split()[-1].rsplit("/", 1)[-1] for line in maps
                       if "atk" in line or "glib" in line or "gio-2" in line})


def set_screen_reader(enabled):
    """Tells the launcher whether a screen reader runs, as Orca does when it starts."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled",
                                             GLib.Variant("b", enabled))),
                      None, Gio.DBusCallFlags.NO_AUTO_START, int(TIMEOUT * 1000), None)


def children_of(pid):
    """The commands of a process's children, from /proc."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
        except OSError:
            continue
        # pid (comm) state ppid ...: comm may hold spaces and parentheses.
        comm = stat[stat.find("(") + 1:stat.rfind(")")]
        if int(stat[stat.rfind(")") + 2:].split()[1]) == pid:
            found.append(comm)
    return found


def safe(function, default=None):
    try:
        return function()
    except Exception:  # a node that went away in the meantime
        return default


def descendants(node):
    for child in safe(lambda: list(node), []):
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(root, role, name=None):
    for node in descendants(root):
        if safe(node.getRole) == role and (name is None or safe(lambda: node.name) == name):
            return node
    return None


def the_app(pid):
    """The program's application on the desktop, once it has registered."""
    for app in safe(lambda: list(pyatspi.Registry.getDesktop(0)), []):
        if (app is not None and safe(lambda: app.name) == "pevrold" and
                safe(app.get_process_id) == pid):
            return app
    return None


def text_of(node):
    text = node.queryText()
    return text.getText(0, -1)


def has_state(node, state):
    return safe(lambda: node.getState().contains(state), False)


def do_action(node, name):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            return action.doAction(i)
    return False


class Events:
    """The events a screen reader listens to, kept as (type, role, name, detail1, data)."""

    TYPES = ["object:state-changed:focused", "object:text-changed:insert",
             "object:text-changed:delete", "object:state-changed:showing",
             "object:text-caret-moved", "object:text-selection-changed", "window:activate"]

    def __init__(self):
        self.seen = []
        for event_type in self.TYPES:
            pyatspi.Registry.registerEventListener(self.heard, event_type)

    def heard(self, event):
        source = event.source
        self.seen.append((event.type, safe(source.getRole), safe(lambda: source.name),
                          event.detail1, event.any_data))

    def index(self, event_type, role, name=None, data=None, since=0):
        """Where the first such event since the mark is in what was heard, or None."""
        for at in range(since, len(self.seen)):
            seen = self.seen[at]
            if (seen[0] == event_type and seen[1] == role and
                    (name is None or seen[2] == name) and (data is None or seen[4] == data) and
                    (not event_type.startswith("object:state-changed") or seen[3] == 1)):
                return at
        return None

    def match(self, event_type, role, name=None, data=None, since=0):
        at = self.index(event_type, role, name, data, since)
        return None if at is None else self.seen[at]


def check_where_readers_were_silent(app, events, display, wayland):
    """What a screen reader must hear where Orca once said nothing or too little: a field's
    focus before the caret it sets, the system menu's items, the distribution window's parts and
    the help window by their names, and the caret moving in a multi-line field. The keyboard is
    in the value field of the main window when this begins, Normal (Z) marked. On Wayland the
    compositor places the windows, so the system menu's Move and Size are grey there and its
    first item that applies is Minimize."""
    student = find(app, pyatspi.ROLE_RADIO_BUTTON, "Student's t")
    check(student is not None and do_action(student, "click"), "\"Student's t\" is marked")
    mark = len(events.seen)
    tool(display, "xdotool", "key", "Tab")
    numerator = "d.o.f. (Numerator)"
    focused = pump_until(lambda: events.index("object:state-changed:focused", pyatspi.ROLE_ENTRY,
                                              numerator, since=mark))
    caret = events.index("object:text-caret-moved", pyatspi.ROLE_ENTRY, numerator, since=mark)
    check(focused is not None and (caret is None or focused < caret),
          f"Tab into \"{numerator}\" tells the focus before the caret (focus at {focused}, "
          f"caret at {caret})")

    mark = len(events.seen)
    tool(display, "xdotool", "key", "alt+space")
    first = "Minimize" if wayland else "Move"
    item = pump_until(lambda: events.match("object:state-changed:focused",
                                           pyatspi.ROLE_MENU_ITEM, first, since=mark))
    check(item is not None,
          f"Alt+Space gives the focus to the system menu's first item that applies, {first}")
    tool(display, "xdotool", "key", "Escape")
    tool(display, "xdotool", "key", "Escape")

    mark = len(events.seen)
    tool(display, "xdotool", "key", "F2")
    text = pump_until(lambda: find(app, pyatspi.ROLE_TEXT, "Exact p and critical values"))
    check(text is not None, "the distribution window's text is named")
    picture = find(app, pyatspi.ROLE_IMAGE, "Density")
    described = safe(lambda: picture.description, "") if picture is not None else ""
    check(described.startswith("density of Student's t"),
          f"its picture is named and says what it shows ({described!r})")
    if text is not None:
        pump_until(lambda: has_state(text, pyatspi.STATE_FOCUSED))
        mark = len(events.seen)
        tool(display, "xdotool", "key", "Down")
        check(pump_until(lambda: events.match("object:text-caret-moved", pyatspi.ROLE_TEXT,
                                              since=mark)),
              "Down in the multi-line text moves its caret, with an event")
    tool(display, "xdotool", "key", "alt+F4")
    check(pump_until(lambda: find(app, pyatspi.ROLE_TEXT, "Exact p and critical values") is None),
          "Alt+F4 closes the distribution window")

    mark = len(events.seen)
    tool(display, "xdotool", "key", "F1")

    def help_activated():
        for seen in events.seen[mark:]:
            if seen[0] == "window:activate" and (seen[2] or "").startswith("Pevrold Help"):
                return seen[2]
        return None

    named = pump_until(help_activated)
    check(named is not None, f"F1 shows the help window by its own name ({named!r})")
    tool(display, "xdotool", "key", "Escape")
    check(pump_until(lambda: find(app, pyatspi.ROLE_FRAME, named) is None),
          "Escape closes the help window")


def main(program, wayland):
    for name in ("Xvfb", "xdotool", "xprop") + (("weston", "xwd") if wayland else ()):
        if shutil.which(name) is None:
            print(f"SKIP: {name} is not installed (scripts/install-deps)")
            return SKIP
    launcher = find_launcher()
    if launcher is None:
        print("SKIP: at-spi-bus-launcher is not installed (at-spi2-core)")
        return SKIP
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("FAIL: run inside a session bus (dbus-run-session)")
        return 1
    processes = []
    try:
        server, display = start_xvfb()
        if server is None:
            print("FAIL: Xvfb did not start")
            return 1
        processes.append(server)
        # The launcher without DISPLAY: it then puts no address on the root window, and the
        # program must ask the session bus, the path that must never block it. Its bus lives in
        # a runtime folder of the run's own, and it starts with no screen reader whatever the
        # desktop settings of the user running the test say.
        runtime = tempfile.TemporaryDirectory(prefix="pevrold-a11y-runtime-")
        processes.append(subprocess.Popen(
            [launcher, "--launch-immediately"],
            env=dict({k: v for k, v in os.environ.items() if k != "DISPLAY"},
                     XDG_RUNTIME_DIR=runtime.name, GSETTINGS_BACKEND="memory"),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        bus = accessibility_bus_address()
        check(bus.startswith("unix:"), f"the launcher gives the accessibility bus ({bus})")
        os.environ["AT_SPI_BUS_ADDRESS"] = bus  # this script's own pyatspi
        events = Events()  # before the program starts: its bridge learns of them as it registers

        cache = tempfile.TemporaryDirectory(prefix="pevrold-a11y-")
        env = dict(os.environ, DISPLAY=display, PEVROLD_SCALE="1", XDG_CACHE_HOME=cache.name)
        env.pop("AT_SPI_BUS_ADDRESS")
        for name in ("WAYLAND_DISPLAY", "PEVROLD_DISPLAY"):
            env.pop(name, None)
        if wayland:
            weston, weston_runtime, socket = start_weston(display)
            if weston is None:
                print("FAIL: weston did not start")
                return 1
            processes.append(weston)
            env.pop("DISPLAY")
            env.update(WAYLAND_DISPLAY=socket, XDG_RUNTIME_DIR=weston_runtime.name)
        calculator = subprocess.Popen([program], env=env)
        processes.append(calculator)
        if wayland:
            check(pump_until(lambda: weston_shows_a_window(display)),
                  "the program's window is shown on weston")
        else:
            shown = tool(display, "xdotool", "search", "--sync", "--onlyvisible", "--name",
                         "^Pevrold$")
            check(shown.returncode == 0, "the program's window is shown")
        # Its probe asks the desktop after the first frame; an absence cannot be waited for, so
        # the program is watched for a moment.
        watched_until = time.monotonic() + 1.5
        while time.monotonic() < watched_until and not bridge_libraries(calculator.pid):
            time.sleep(0.1)
        mapped = bridge_libraries(calculator.pid)
        check(mapped == [], f"with no screen reader it maps none of the bridge's libraries ({mapped})")
        check(the_app(calculator.pid) is None, "and is not on the accessibility bus")
        set_screen_reader(True)
        told = time.monotonic()
        app = pump_until(lambda: the_app(calculator.pid))
        if not check(app is not None, "once a screen reader runs, the application \"pevrold\" "
                     f"is on the desktop (after {time.monotonic() - told:.2f} s)"):
            return 1
        frame = pump_until(lambda: find(app, pyatspi.ROLE_FRAME, "Pevrold"))
        check(frame is not None, "its frame is named \"Pevrold\"")
        normal = find(app, pyatspi.ROLE_RADIO_BUTTON, "Normal (Z)")
        check(normal is not None and has_state(normal, pyatspi.STATE_CHECKED),
              "radio button \"Normal (Z)\" is checked")
        for name in ("About", "Exit"):
            check(find(app, pyatspi.ROLE_PUSH_BUTTON, name) is not None,
                  f"push button \"{name}\"")
        value = None
        for entry in (n for n in descendants(app) if safe(n.getRole) == pyatspi.ROLE_ENTRY):
            for relation in safe(entry.getRelationSet, []):
                if relation.getRelationType() != pyatspi.RELATION_LABELLED_BY:
                    continue
                label = relation.getTarget(0)
                if safe(label.getRole) == pyatspi.ROLE_LABEL and label.name == "Value":
                    value = entry
        if not check(value is not None, "an entry is labelled by the label \"Value\""):
            return 1
        check(text_of(value) == "", "the value field's text is read (empty at start)")

        # Keys go to the program's window; on X without a window manager it is given the
        # keyboard, on Wayland weston gave it the keyboard when it mapped it.
        if not wayland:
            window = tool(display, "xdotool", "search", "--sync", "--onlyvisible", "--name",
                          "^Pevrold$").stdout.split("\n")[0]
            tool(display, "xdotool", "windowfocus", "--sync", window)
        mark = len(events.seen)
        tool(display, "xdotool", "key", "Tab")
        check(pump_until(lambda: events.match("object:state-changed:focused", pyatspi.ROLE_ENTRY,
                                              since=mark)
                         and has_state(value, pyatspi.STATE_FOCUSED)),
              "Tab moves the focus into the value field, with a focus event")
        mark = len(events.seen)
        tool(display, "xdotool", "type", "2")
        check(pump_until(lambda: events.match("object:text-changed:insert", pyatspi.ROLE_ENTRY,
                                              data="2", since=mark)),
              "typing 2 sends a text insertion of \"2\"")
        check(pump_until(lambda: text_of(value) == "2"), "the value field reads \"2\"")
        expected = "0.02275013"  # P(Z > 2)
        announced = pump_until(lambda: events.match("object:state-changed:showing",
                                                    pyatspi.ROLE_NOTIFICATION, since=mark))
        check(announced is not None and announced[2].endswith(expected),
              f"the new result is announced while the focus is elsewhere ({announced})")
        check(pump_until(lambda: events.match("object:text-changed:insert", pyatspi.ROLE_ENTRY,
                                              data=expected, since=mark)),
              "the result field sends its new text")

        # A key a screen reader's listener consumes never reaches the window; the next one does.
        # The keys are typed while this script serves its listener: the program waits for it.
        offered = []

        def consume_seven(event):
            offered.append(event.event_string)
            return event.event_string == "7"

        pyatspi.Registry.registerKeystrokeListener(
            consume_seven, mask=pyatspi.allModifiers(), kind=(pyatspi.KEY_PRESSED_EVENT,),
            synchronous=True, preemptive=True)
        typing = subprocess.Popen(["xdotool", "type", "--delay", "50", "73"],
                                  env=dict(os.environ, DISPLAY=display))
        check(pump_until(lambda: typing.poll() is not None and text_of(value) == "23"),
              f"a key a listener consumes never reaches the field ({text_of(value)!r})")
        check("7" in offered and "3" in offered, f"both keys were offered first ({offered})")
        pyatspi.Registry.deregisterKeystrokeListener(
            consume_seven, mask=pyatspi.allModifiers(), kind=(pyatspi.KEY_PRESSED_EVENT,))

        about = find(app, pyatspi.ROLE_PUSH_BUTTON, "About")
        check(about is not None and do_action(about, "click"), "\"About\" is clicked by action")
        ok = pump_until(lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        if check(ok is not None, "the About box shows its \"OK\""):
            check(do_action(ok, "click"), "\"OK\" is clicked by action")
            check(pump_until(lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "OK") is None),
                  "\"OK\" closes the About box")

        check_where_readers_were_silent(app, events, display, wayland)

        exit_button = find(app, pyatspi.ROLE_PUSH_BUTTON, "Exit")
        check(exit_button is not None and do_action(exit_button, "click"),
              "\"Exit\" is clicked by action")
        try:
            check(calculator.wait(TIMEOUT) == 0, "the program ends through \"Exit\"")
        except subprocess.TimeoutExpired:
            check(False, "the program ends through \"Exit\"")

        if wayland:
            return summary()  # what follows finds the bus through the X root window

        # No session bus at all: the program starts, and starts nothing to find one.
        bare = {k: v for k, v in env.items()
                if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR")}

        # Asked for explicitly, the bridge finds the bus named on the root window, as the launcher
        # names it on a desktop, without the session bus.
        tool(display, "xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", bus)
        named = subprocess.Popen([program], env=dict(bare, PEVROLD_ACCESSIBILITY="1"))
        processes.append(named)
        app = pump_until(lambda: the_app(named.pid))
        check(app is not None, "asked for without a session bus, the bridge finds the bus the "
              "root window names")
        exit_button = app and find(app, pyatspi.ROLE_PUSH_BUTTON, "Exit")
        check(exit_button is not None and do_action(exit_button, "click"),
              "and is used through it")
        try:
            check(named.wait(TIMEOUT) == 0, "and ends through \"Exit\"")
        except subprocess.TimeoutExpired:
            check(False, "and ends through \"Exit\"")
        alone = subprocess.Popen([program], env=bare)
        processes.append(alone)
        shown = tool(display, "xdotool", "search", "--sync", "--onlyvisible", "--name",
                     "^Pevrold$")
        check(shown.returncode == 0 and alone.poll() is None,
              "without a session bus the program starts")
        children = children_of(alone.pid)
        check(children == [], f"and starts no process of its own to find one ({children})")
        # The bridge would have started with the first frame; nothing tells that it did not, so
        # the program is given a moment to have done so before its memory is read.
        time.sleep(0.5)
        mapped = bridge_libraries(alone.pid)
        check(mapped == [], f"and maps none of the bridge's libraries ({mapped})")
        tool(display, "xdotool", "windowfocus", "--sync", shown.stdout.split("\n")[0])
        tool(display, "xdotool", "key", "alt+F4")
        try:
            check(alone.wait(TIMEOUT) == 0, "and ends with Alt+F4")
        except subprocess.TimeoutExpired:
            check(False, "and ends with Alt+F4")
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
    return summary()


def summary():
    if failures:
        print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    arguments = [a for a in sys.argv[1:] if a != "--wayland"]
    if len(arguments) != 1:
        print("usage: accessibility_e2e.py [--wayland] PROGRAM", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(arguments[0], "--wayland" in sys.argv[1:]))
