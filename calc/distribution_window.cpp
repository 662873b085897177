// The distribution window: its frame, its client (the picture over the text) and the picture's
// drawing.
#include "calc/distribution_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "calc/window_records.h"
#include "platform/accessibility/accessible_tree.h"

namespace {

constexpr char kClientClass[] = "PevroldDistribution";
constexpr char kPictureClass[] = "PevroldDensity";
constexpr char kTextFont[] = "8.Courier";

// RGB colours of the picture.
constexpr LONG kCurve = 0x1F3F9F;
constexpr LONG kTail = 0xE0463C;
constexpr LONG kStatistic = 0x7F0000;
constexpr LONG kCritical = 0x707070;
constexpr LONG kAxis = 0x000000;
constexpr LONG kPaper = 0xFFFFFF;

struct WindowState {
    HWND frame = 0;
    std::vector<RECTL> labels;  // where the picture's last paint put its texts
    DistributionQuestion question;
    DistributionView view;
    bool hasQuestion = false;
};

WindowState& State() {
    static WindowState state;
    return state;
}

// ---- The picture -----------------------------------------------------------------------------

struct TextSize {
    LONG width = 0;
    LONG height = 0;   // ascent and descent
    LONG descent = 0;  // below the baseline
};

TextSize MeasureText(HPS hps, const std::string& text) {
    POINTL box[TXTBOX_COUNT] = {};
    GpiQueryTextBox(hps, static_cast<LONG>(text.size()), text.c_str(), TXTBOX_COUNT, box);
    return TextSize{box[TXTBOX_CONCAT].x, box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y,
                    -box[TXTBOX_BOTTOMLEFT].y};
}

// Draws a text its caller has measured, and keeps where it went.
void Text(HPS hps, LONG x, LONG baseline, const std::string& text, const TextSize& size, LONG rgb) {
    GpiSetColor(hps, rgb);
    POINTL at{x, baseline};
    GpiCharStringAt(hps, &at, static_cast<LONG>(text.size()), text.c_str());
    State().labels.push_back(
        RECTL{x, baseline - size.descent, x + size.width, baseline - size.descent + size.height});
}

void Line(HPS hps, POINTL from, POINTL to, LONG rgb, LONG type = LINETYPE_SOLID) {
    GpiSetColor(hps, rgb);
    GpiSetLineType(hps, type);
    GpiMove(hps, &from);
    GpiLine(hps, &to);
    GpiSetLineType(hps, LINETYPE_SOLID);
}

// The plot's frame in the window and the mapping of statistic and density to pels.
struct Plot {
    LONG left = 0, bottom = 0, right = 0, top = 0;
    Interval range;
    double densityTop = 1.0;
    LONG X(double x) const {
        const double at = left + (x - range.from) / (range.to - range.from) * (right - left);
        return static_cast<LONG>(std::lround(std::clamp(at, -1e6, 1e6)));
    }
    LONG Y(double density) const {
        const double at = bottom + density / densityTop * (top - bottom);
        return static_cast<LONG>(
            std::lround(std::clamp(at, static_cast<double>(bottom), static_cast<double>(top))));
    }
    double StatisticAt(LONG x) const {
        return range.from + (range.to - range.from) * (x - left) / std::max<LONG>(right - left, 1);
    }
};

// The step of ticks whose labels, as wide as measured, keep a gap between them.
double TickStep(HPS hps, Interval range, double pelsPerUnit, bool alongX, LONG gap) {
    double step = NiceStep((range.to - range.from) / 12.0);
    for (int tries = 0; tries < 40; ++tries) {
        LONG widest = 0;
        for (const Tick& tick : TicksEvery(range, step)) {
            const TextSize size = MeasureText(hps, tick.label);
            widest = std::max(widest, alongX ? size.width : size.height);
        }
        if (step * pelsPerUnit >= widest + gap) {
            return step;
        }
        step = NiceStep(step * 1.5);
    }
    return step;
}

// The statistic: a line with its label above it, or its label at the end it lies beyond, and
// there the mirror of a two-tailed one at the other end.
void DrawStatistic(HPS hps, const Plot& plot, const RECTL& all, const DistributionView& view) {
    const TextSize digit = MeasureText(hps, "0");
    const LONG pad = std::max<LONG>(digit.height / 3, 2);
    const LONG baseline = plot.top + pad + digit.descent;
    LONG x = plot.X(view.statistic);
    if (view.outsideRange || view.statisticBeyond < 0) {
        x = plot.left;
    } else if (view.statisticBeyond > 0) {
        x = plot.right;
    } else if (!std::isnan(view.statistic)) {
        Line(hps, POINTL{x, plot.bottom}, POINTL{x, plot.top}, kStatistic);
    }
    // Kept right of the density's labels, whose top one may reach up beside it.
    const TextSize size = MeasureText(hps, view.statisticLabel);
    const LONG left = std::clamp(x - size.width / 2, plot.left,
                                 std::max(plot.left, all.xRight - pad - size.width));
    Text(hps, left, baseline, view.statisticLabel, size, kStatistic);
    if (view.mirrorLabel.empty()) {
        return;
    }
    // The mirror's label where it does not meet the statistic's; its arrow alone where the whole
    // does not fit, and nothing where neither does.
    const std::string arrow = view.mirrorBeyond < 0 ? "<" : ">";
    for (const std::string& mirror : {view.mirrorLabel, arrow}) {
        const TextSize mirrorSize = MeasureText(hps, mirror);
        const LONG at = view.mirrorBeyond < 0 ? plot.left : all.xRight - pad - mirrorSize.width;
        const bool inside = at >= all.xLeft && at + mirrorSize.width <= all.xRight;
        const bool apart =
            at + mirrorSize.width + digit.width <= left || at >= left + size.width + digit.width;
        if (inside && apart) {
            Text(hps, at, baseline, mirror, mirrorSize, kStatistic);
            return;
        }
    }
}

void DrawPicture(HWND hwnd, HPS hps) {
    RECTL all{};
    WinQueryWindowRect(hwnd, &all);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    WinFillRect(hps, &all, kPaper);
    State().labels.clear();
    const WindowState& state = State();
    if (!state.hasQuestion) {
        return;
    }
    const DistributionView& view = state.view;
    const TextSize digit = MeasureText(hps, "0");
    const LONG pad = std::max<LONG>(digit.height / 3, 2);

    // The density's ticks decide the left margin; the statistic's label the top one.
    Plot plot;
    plot.range = view.range;
    plot.densityTop = view.densityTop;
    plot.bottom = all.yBottom + digit.height + 3 * pad;
    plot.top = all.yTop - digit.height - 3 * pad;
    if (plot.top - plot.bottom < 2 * digit.height) {
        return;  // too small to show anything readable
    }
    const Interval densities{0.0, view.densityTop};
    const double yStep =
        TickStep(hps, densities, (plot.top - plot.bottom) / view.densityTop, false, digit.height);
    const std::vector<Tick> yTicks = TicksEvery(densities, yStep);
    LONG labelWidth = 0;
    for (const Tick& tick : yTicks) {
        labelWidth = std::max(labelWidth, MeasureText(hps, tick.label).width);
    }
    plot.left = all.xLeft + labelWidth + 3 * pad;
    plot.right = all.xRight - 3 * pad;
    if (plot.right - plot.left < 4 * digit.height) {
        return;
    }

    // The tails counted, under the curve.
    GpiSetColor(hps, kTail);
    for (const Interval& tail : view.shaded) {
        const LONG from = plot.X(tail.from);
        const LONG to = plot.X(tail.to);
        std::vector<POINTL> outline;
        for (LONG x = from; x <= to; ++x) {
            const double at = x == from ? tail.from : x == to ? tail.to : plot.StatisticAt(x);
            outline.push_back(POINTL{x, plot.Y(DensityOf(state.question, at))});
        }
        outline.push_back(POINTL{to, plot.bottom});
        POINTL start{from, plot.bottom};
        GpiMove(hps, &start);
        GpiBeginArea(hps, BA_BOUNDARY | BA_ALTERNATE);
        GpiPolyLine(hps, static_cast<LONG>(outline.size()), outline.data());
        GpiEndArea(hps);
    }

    // The critical values at 0.05, dotted.
    std::vector<double> criticals{view.criticalAt5};
    if (view.criticalBothSides) {
        criticals.push_back(-view.criticalAt5);
    }
    for (const double c : criticals) {
        if (c > view.range.from && c < view.range.to) {
            Line(hps, POINTL{plot.X(c), plot.bottom}, POINTL{plot.X(c), plot.top}, kCritical,
                 LINETYPE_DOT);
        }
    }

    // The density, one point a column.
    std::vector<POINTL> curve;
    for (LONG x = plot.left; x <= plot.right; ++x) {
        curve.push_back(POINTL{x, plot.Y(DensityOf(state.question, plot.StatisticAt(x)))});
    }
    GpiSetColor(hps, kCurve);
    GpiMove(hps, &curve.front());
    GpiPolyLine(hps, static_cast<LONG>(curve.size() - 1), curve.data() + 1);

    // The axes, their ticks and labels. A label that would leave the window is left out.
    Line(hps, POINTL{plot.left, plot.bottom}, POINTL{plot.right, plot.bottom}, kAxis);
    Line(hps, POINTL{plot.left, plot.bottom}, POINTL{plot.left, plot.top}, kAxis);
    const double xStep =
        TickStep(hps, view.range, (plot.right - plot.left) / (view.range.to - view.range.from),
                 true, 2 * digit.width);
    for (const Tick& tick : TicksEvery(view.range, xStep)) {
        const LONG x = plot.X(tick.at);
        Line(hps, POINTL{x, plot.bottom - pad}, POINTL{x, plot.bottom}, kAxis);
        const TextSize size = MeasureText(hps, tick.label);
        const LONG left = x - size.width / 2;
        if (left >= all.xLeft && left + size.width <= all.xRight) {
            Text(hps, left, plot.bottom - 2 * pad - digit.height + digit.descent, tick.label, size,
                 kAxis);
        }
    }
    for (const Tick& tick : yTicks) {
        const LONG y = plot.Y(tick.at);
        Line(hps, POINTL{plot.left - pad, y}, POINTL{plot.left, y}, kAxis);
        const TextSize size = MeasureText(hps, tick.label);
        Text(hps, plot.left - 2 * pad - size.width, y - digit.height / 2 + digit.descent,
             tick.label, size, kAxis);
    }

    DrawStatistic(hps, plot, all, view);
}

MRESULT OnPaintPicture(HWND hwnd) {
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    DrawPicture(hwnd, hps);
    WinEndPaint(hps);
    return nullptr;
}

// To a screen reader the picture is an image, as a static control showing a bitmap is.
MRESULT OnQueryAccessible(MPARAM mp1) {
    if (auto* facts = static_cast<pevrold::platform::AccessibleFacts*>(PVOIDFROMMP(mp1))) {
        facts->kind = pevrold::platform::AccessibleKind::Picture;
    }
    return nullptr;
}

MRESULT PictureProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_PAINT:
            return OnPaintPicture(hwnd);
        case WM_QUERYACCESSIBLE:
            return OnQueryAccessible(mp1);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// ---- The client: the picture over the text ---------------------------------------------------

std::string TextOf(const DistributionView& view) {
    std::string text;
    for (const std::string& line : view.lines) {
        text += line;
        text += '\n';
    }
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

// The picture over the text, named for a screen reader: neither has words of its own to be
// named by (a field's name is the label before it, and here none is).
void CreateChildren(HWND client) {
    const HWND picture = WinCreateWindow(client, kPictureClass, "", WS_VISIBLE, 0, 0, 0, 0, client,
                                         HWND_TOP, kIdDistributionPicture, nullptr, nullptr);
    const HWND text =
        WinCreateWindow(client, WC_MLE, "", WS_VISIBLE | MLS_READONLY | MLS_BORDER | MLS_VSCROLL, 0,
                        0, 0, 0, client, HWND_TOP, kIdDistributionText, nullptr, nullptr);
    WinSetPresParam(text, PP_FONTNAMESIZE, sizeof kTextFont, const_cast<char*>(kTextFont));
    pevrold::platform::accessibility::SetAccessibleName(picture, "Density");
    pevrold::platform::accessibility::SetAccessibleName(text, "Exact p and critical values");
}

void Layout(HWND client) {
    RECTL rect{};
    WinQueryWindowRect(client, &rect);
    const HWND text = WinWindowFromID(client, kIdDistributionText);
    const HWND picture = WinWindowFromID(client, kIdDistributionPicture);
    LONG lineHeight = 12;
    if (const HPS hps = WinGetPS(text)) {
        lineHeight = std::max<LONG>(MeasureText(hps, "Xg").height, 1);
        WinReleasePS(hps);
    }
    const LONG lines = std::max<LONG>(static_cast<LONG>(State().view.lines.size()), 9);
    const LONG textHeight = std::min(lineHeight * (lines + 1), (rect.yTop - rect.yBottom) / 2);
    WinSetWindowPos(text, 0, 0, 0, rect.xRight, textHeight, SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(picture, 0, 0, textHeight, rect.xRight, rect.yTop - textHeight,
                    SWP_MOVE | SWP_SIZE);
}

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            CreateChildren(hwnd);
            return nullptr;
        case WM_SIZE:
            Layout(hwnd);
            return nullptr;
        case WM_PAINT: {
            RECTL rect{};
            const HPS hps = WinBeginPaint(hwnd, 0, &rect);
            WinFillRect(hps, &rect, SYSCLR_WINDOW);
            WinEndPaint(hps);
            return nullptr;
        }
        case WM_CLOSE: {
            // Closed, the window is gone; the calculator is as it was, and the main window has
            // the keyboard again when this one had it.
            WindowState& state = State();
            const bool active = WinQueryActiveWindow(HWND_DESKTOP) == state.frame;
            const HWND frame = state.frame;
            state.frame = 0;
            WinDestroyWindow(frame);
            if (active && MainWindow().hwnd != 0) {
                WinSetActiveWindow(HWND_DESKTOP, MainWindow().hwnd);
            }
            return nullptr;
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void Show(const WindowState& state) {
    const HWND client = WinWindowFromID(state.frame, FID_CLIENT);
    const std::string text = TextOf(state.view);
    WinSetWindowText(WinWindowFromID(client, kIdDistributionText), text.c_str());
    const HWND picture = WinWindowFromID(client, kIdDistributionPicture);
    WinInvalidateRect(picture, nullptr, FALSE);
    pevrold::platform::accessibility::SetAccessibleDescription(picture,
                                                               state.view.pictureDescription);
}

}  // namespace

void RegisterDistributionClasses(HAB hab) {
    WinRegisterClass(hab, kClientClass, ClientProc, CS_SIZEREDRAW, 0);
    WinRegisterClass(hab, kPictureClass, PictureProc, CS_SIZEREDRAW, 0);
}

void AddDistributionCommands(HWND mainFrame) {
    // The system menu's submenu gets the item, as programs add theirs; the command comes to the
    // client as WM_COMMAND.
    const HWND sysMenu = WinWindowFromID(mainFrame, FID_SYSMENU);
    MENUITEM item{};
    if (sysMenu != 0 &&
        WinSendMsg(sysMenu, MM_QUERYITEM, MPFROM2SHORT(SC_SYSMENU, FALSE), MPFROMP(&item)) !=
            nullptr &&
        item.hwndSubMenu != 0) {
        MENUITEM separator{MIT_END, MIS_SEPARATOR, 0, 0, 0, 0};
        WinSendMsg(item.hwndSubMenu, MM_INSERTITEM, MPFROMP(&separator), nullptr);
        MENUITEM distribution{MIT_END, MIS_TEXT, 0, kIdDistributionWindow, 0, 0};
        static char text[] = "~Distribution...";
        WinSendMsg(item.hwndSubMenu, MM_INSERTITEM, MPFROMP(&distribution), MPFROMP(text));
    }
    // F2 in any of the main window's fields: nothing there answers it.
    ACCELTABLE table{};
    table.cAccel = 1;
    table.codepage = 850;
    table.aaccel[0] = ACCEL{AF_VIRTUALKEY, VK_F2, kIdDistributionWindow};
    if (const HACCEL accel = WinCreateAccelTable(WinQueryAnchorBlock(mainFrame), &table)) {
        WinSetAccelTable(WinQueryAnchorBlock(mainFrame), accel, mainFrame);
    }
}

void CloseDistributionWindow() {
    if (const HWND frame = State().frame) {
        WinSendMsg(WinWindowFromID(frame, FID_CLIENT), WM_CLOSE, nullptr, nullptr);
    }
}

std::vector<RECTL> DistributionLabels() {
    return State().labels;
}

HWND DistributionFrame() {
    return State().frame;
}

void ShowDistributionWindow() {
    WindowState& state = State();
    const HWND owner = MainWindow().hwnd;
    if (state.frame != 0) {
        WinSetWindowPos(
            state.frame, HWND_TOP, 0, 0, 0, 0,
            SWP_ZORDER | SWP_ACTIVATE | SWP_SHOW |
                ((WinQueryWindowULong(state.frame, QWL_STYLE) & WS_MINIMIZED) ? SWP_RESTORE : 0));
        return;
    }
    // Beside the main window, as tall as two of it, on the side with room; narrower when neither
    // side has room for its full width, and over the main window only when neither has room for
    // three quarters of the main window's.
    SWP main{};
    WinQueryWindowPos(owner, &main);
    const LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    const LONG want = std::min(main.cx * 3 / 2, screenCx);
    const LONG cy = std::min(main.cy * 2, screenCy);
    const LONG roomRight = screenCx - (main.x + main.cx);
    const LONG roomLeft = main.x;
    LONG cx = want;
    LONG x = 0;
    if (roomRight >= want || (roomRight >= roomLeft && roomRight >= main.cx * 3 / 4)) {
        cx = std::min(want, roomRight);
        x = main.x + main.cx;
    } else if (roomLeft >= main.cx * 3 / 4) {
        cx = std::min(want, roomLeft);
        x = main.x - cx;
    } else {
        x = std::clamp<LONG>(main.x + main.cx, 0, std::max<LONG>(screenCx - cx, 0));
    }
    const LONG y = std::clamp<LONG>(main.y + main.cy - cy, 0, std::max<LONG>(screenCy - cy, 0));
    FRAMECDATA data{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX, 0,
                    0};
    state.frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Distribution", 0, x, y, cx, cy, owner,
                                  HWND_TOP, kIdDistributionWindow, &data, nullptr);
    if (state.frame == 0) {
        return;
    }
    WinCreateWindow(state.frame, kClientClass, "", WS_VISIBLE, 0, 0, 0, 0, state.frame, HWND_TOP,
                    FID_CLIENT, nullptr, nullptr);
    WinSendMsg(state.frame, WM_UPDATEFRAME, nullptr, nullptr);
    if (state.hasQuestion) {
        state.view = DescribeDistribution(state.question);
        Show(state);
    }
    const HWND client = WinWindowFromID(state.frame, FID_CLIENT);
    Layout(client);
    WinSetWindowPos(state.frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    // The keyboard goes to the texts, where they can be selected and copied.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(client, kIdDistributionText));
}

// Every keystroke in the main window comes here: the picture and texts are worked out only while
// the window is open to show them.
void FollowQuestion(const DistributionQuestion& question) {
    WindowState& state = State();
    state.question = question;
    state.hasQuestion = true;
    if (state.frame != 0) {
        state.view = DescribeDistribution(question);
        Show(state);
    }
}
