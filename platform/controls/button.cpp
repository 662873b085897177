// The button: push buttons (default or not), check boxes, radio buttons and 3-state boxes, each
// plain or automatic, and user buttons; with an image (BS_BITMAP, BS_ICON) from their control data.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/rect.h"
#include "platform/controls/control_procs.h"
#include "platform/controls/control_state.h"
#include "platform/controls/paint.h"
#include "platform/gpi/objects.h"
#include "platform/gpi/raster.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

// A bitmap push button that sends a command (a spin arrow) repeats while it is held down, at
// the keyboard's typematic rate: its command goes at the press, again after the first delay
// and then at every repeat, while the pointer stays on it.
constexpr ULONG kRepeatTimer = 0x8101;
// With these values a button held for half a second sends its command at about 0, 400, 450 and 500
// ms.
constexpr ULONG kFirstRepeatMs = 400;
constexpr ULONG kRepeatMs = 50;

// What a button remembers between messages. OnCreate allocates it and stores it in the window's
// control data pointer; OnDestroy deletes it and clears the pointer. Handlers therefore fetch it
// anew and check for null.
struct ButtonState {
    USHORT check = 0;  // 0 unchecked, 1 checked, 2 indeterminate
    // Drawn pressed. Kept apart from tracking, because dragging off the button clears the
    // highlight while the press is still being followed.
    bool hilite = false;
    bool tracking = false;  // button 1 went down on it
    // A pointer handle with BS_ICON, otherwise a bitmap handle; 0 while there is none.
    LHANDLE image = 0;
    bool ownsImage = false;  // loaded from the "#id" text, deleted with the button
    ULONG paintedState = 0;  // a user button's BDS_* state at its last BN_PAINT
};

ULONG Kind(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE) & BS_PRIMARYSTYLES;
}

bool IsPush(ULONG kind) {
    return kind == BS_PUSHBUTTON;
}
bool IsRadio(ULONG kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}
// A range test, which relies on the BS_ values from BS_CHECKBOX to BS_AUTO3STATE being
// consecutive. The radio kinds lie inside the range, so this is true for them as well.
bool IsCheckable(ULONG kind) {
    return kind >= BS_CHECKBOX && kind <= BS_AUTO3STATE;
}

// Radio buttons must be asked about first: IsCheckable is true for them too and would report them
// as check boxes.
AccessibleKind AccessibleKindOf(ULONG kind) {
    if (IsRadio(kind)) {
        return AccessibleKind::RadioButton;
    }
    if (IsCheckable(kind)) {
        return AccessibleKind::CheckBox;
    }
    return kind == BS_USERBUTTON ? AccessibleKind::UserButton : AccessibleKind::PushButton;
}

// The one place where the check changes after creation. Setting the value it already has does
// nothing, so neither a repaint nor an accessibility event follows from it.
void SetCheck(HWND hwnd, USHORT check) {
    if (ButtonState* state = ControlStateOf<ButtonState>(hwnd)) {
        if (state->check != check) {
            state->check = check;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            NotifyAccess(AccessEvent::CheckChanged, hwnd, check);
        }
    }
}

// An automatic radio button checked unchecks the automatic radio buttons of its group: the
// siblings from the nearest WS_GROUP at or before it to before the next WS_GROUP.
void UncheckGroup(HWND hwnd) {
    // The dialog code is asked before the style is trusted to name a button kind: the group may
    // hold controls of other classes, whose low style bits mean something else.
    for (HWND member : GroupOf(hwnd)) {
        const bool autoRadio =
            (LONGFROMMR(WinSendMsg(member, WM_QUERYDLGCODE, nullptr, nullptr)) &
             DLGC_RADIOBUTTON) != 0 &&
            (WinQueryWindowULong(member, QWL_STYLE) & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON;
        // BM_SETCHECK only sets the check and does not click, so the members get no BN_CLICKED and
        // do not start unchecking the group in turn.
        if (member != hwnd && autoRadio) {
            WinSendMsg(member, BM_SETCHECK, MPFROMSHORT(0), nullptr);
        }
    }
}

// A click: automatic kinds change their check first, then the owner is told — a push button with
// WM_COMMAND (WM_HELP, WM_SYSCOMMAND for those styles), the others with BN_CLICKED.
void Click(HWND hwnd, bool byPointer) {
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const ULONG kind = style & BS_PRIMARYSTYLES;
    // Shared by the mouse, the space key, the repeat timer and BM_CLICK; byPointer ends up in the
    // second half of the command's mp2, telling the owner which it was.
    ButtonState* state = ControlStateOf<ButtonState>(hwnd);
    if (state == nullptr) {
        return;
    }
    switch (kind) {
        case BS_AUTOCHECKBOX:
            SetCheck(hwnd, state->check == 0 ? 1 : 0);
            break;
        case BS_AUTO3STATE:
            // Cycles 0, 1, 2 and back: from 2, (2 + 1) % 3 is 0.
            SetCheck(hwnd, static_cast<USHORT>((state->check + 1) % 3));
            break;
        case BS_AUTORADIOBUTTON:
            // Clicking a radio button that is already checked leaves it checked; the owner is
            // still notified below.
            SetCheck(hwnd, 1);
            UncheckGroup(hwnd);
            break;
        default:
            break;
    }
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    const USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    // Without an owner the check has changed all the same; there is just nobody to tell.
    if (owner == 0) {
        return;
    }
    if (IsPush(kind)) {
        // BS_HELP takes precedence when both style bits are set.
        const ULONG msg = (style & BS_HELP)         ? WM_HELP
                          : (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND
                                                    : WM_COMMAND;
        // Posted, not sent: Click returns before the owner acts on the command, so callers can go
        // on using the button afterwards.
        WinPostMsg(owner, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, byPointer));
    } else {
        NotifyOwner(hwnd, BN_CLICKED);
    }
}

// Repaints only on a real change, so calling it for each mouse move or repeated key costs nothing.
void SetHilite(HWND hwnd, bool on) {
    if (ButtonState* state = ControlStateOf<ButtonState>(hwnd)) {
        if (state->hilite != on) {
            state->hilite = on;
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
    }
}

// The buffer holds 255 characters and a terminator; longer text is cut.
std::string TextOf(HWND hwnd) {
    char text[256] = {};
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

// A bitmap button without an image in its control data shows the bitmap its text names: "#" and
// a resource number of the program file.
LHANDLE ImageOf(HWND hwnd, ButtonState& state, ULONG style) {
    // Runs while painting, so the image is loaded when it is first needed. A load that fails
    // leaves the handle 0 and is tried again at the next paint.
    if (state.image == 0 && (style & (BS_BITMAP | BS_ICON)) != 0) {
        const std::string text = TextOf(hwnd);
        // A lone "#" does not count. For "#12" the number is 12; strtoul stops at the first
        // character that is not a digit.
        if (text.size() > 1 && text[0] == '#') {
            const auto id = static_cast<ULONG>(std::strtoul(text.c_str() + 1, nullptr, 10));
            if (style & BS_ICON) {
                state.image = WinLoadPointer(HWND_DESKTOP, 0, id);
            } else {
                const HPS hps = WinGetPS(HWND_DESKTOP);
                state.image = GpiLoadBitmap(hps, 0, id, 0, 0);
                WinReleasePS(hps);
            }
            // Only an image loaded here belongs to the button. One that came in the control data
            // stays its creator's and is not deleted in OnDestroy.
            state.ownsImage = state.image != 0;
        }
    }
    return state.image;
}

// A filled disc of radius r (in pels, may be fractional) centred at (cx, cy).
void Disc(HPS hps, double cx, double cy, double r, ULONG rgb) {
    // Fills one strip a pel high for each row the disc touches. With r = 2 around (5, 5), row 3
    // gets pels 4 and 5, rows 4 and 5 get pels 3 to 6, and row 6 is like row 3.
    for (LONG y = static_cast<LONG>(std::floor(cy - r)); y <= static_cast<LONG>(std::ceil(cy + r));
         ++y) {
        // The row is measured at its middle, hence the half pel. Rows whose middle lies outside
        // the disc are skipped, which also keeps the square root below from getting a negative
        // number.
        const double dy = y + 0.5 - cy;
        if (std::abs(dy) > r) {
            continue;
        }
        const double half = std::sqrt(r * r - dy * dy);
        const auto from = static_cast<LONG>(std::lround(cx - half));
        const auto to = static_cast<LONG>(std::lround(cx + half));
        if (from < to) {
            Fill(hps, RECTL{from, y, to, y + 1}, rgb);
        }
    }
}

// The size that shows a button's text: a check or radio glyph and the text beside it with room
// for the focus frame, or a push button's text inside its bevel.
SIZEL FittingSize(HWND hwnd, ULONG style) {
    // For text 40 wide and 14 high a push button gets 56 by 24, and a check box 14 + 7 + 40 + 4 =
    // 65 by 18.
    const std::string text = TextOf(hwnd);
    const SIZEL extent = TextExtent(hwnd, text.c_str(), true);
    const ULONG kind = style & BS_PRIMARYSTYLES;
    if (IsPush(kind) || kind == BS_USERBUTTON) {
        return SIZEL{extent.cx + 16, extent.cy + 10};
    }
    // Glyph size and gap follow the same formula as in PaintButton; change both together, or an
    // autosized button no longer fits its text.
    const LONG glyph = std::max<LONG>(extent.cy, 10);
    return SIZEL{glyph + glyph / 2 + extent.cx + 4, extent.cy + 4};
}

void PaintCheckGlyph(HPS hps, const RECTL& box, ULONG kind, USHORT check, bool pressed,
                     bool enabled) {
    const ULONG ink = enabled ? SysColor(SYSCLR_WINDOWTEXT) : SysColor(SYSCLR_BUTTONDARK);
    const ULONG face = pressed ? SysColor(SYSCLR_BUTTONMIDDLE) : SysColor(SYSCLR_ENTRYFIELD);
    const LONG size = box.xRight - box.xLeft;
    if (IsRadio(kind)) {
        const double c = size / 2.0;
        // Three discs, each covering most of the one before: a dark one, a light one moved half a
        // pel right and down, and the face. What stays visible is a ring, dark at the upper left
        // and light at the lower right, which looks sunken. The order must stay.
        Disc(hps, box.xLeft + c, box.yBottom + c, c, SysColor(SYSCLR_BUTTONDARK));
        Disc(hps, box.xLeft + c + 0.5, box.yBottom + c - 0.5, c - 1, SysColor(SYSCLR_BUTTONLIGHT));
        Disc(hps, box.xLeft + c, box.yBottom + c, c - 1.5, face);
        if (check != 0) {
            // The dot's radius is a fifth of the glyph's size, but at least 1.5 pels so that it
            // stays visible in a small one.
            Disc(hps, box.xLeft + c, box.yBottom + c, std::max(size / 5.0, 1.5), ink);
        }
        return;
    }
    Fill(hps, box, face);
    Bevel(hps, box, false);
    if (check == 2) {
        // Indeterminate shows as a dark block 3 pels inside the box, the same whether enabled or
        // not.
        Fill(hps, Inset(box, 3), SysColor(SYSCLR_BUTTONDARK));
    } else if (check == 1) {
        // A tick: down from the left third to the bottom, then up to the top right.
        GpiSetColor(hps, static_cast<LONG>(ink));
        // In a box of 12 pels at the origin the tick runs from (3, 6) down to (5, 3) and up to (9,
        // 9). The divisions are integer ones.
        const LONG x0 = box.xLeft + size / 4;
        const LONG y0 = box.yBottom + size / 2;
        const LONG x1 = box.xLeft + size * 5 / 12;
        const LONG y1 = box.yBottom + size / 4;
        const LONG x2 = box.xRight - size / 4;
        const LONG y2 = box.yTop - size / 4;
        const LONG thickness = std::max<LONG>(2, size / 7);
        // Thickness comes from drawing the same one-pel line again, each time a pel higher.
        for (LONG t = 0; t < thickness; ++t) {
            POINTL a{x0, y0 + t};
            POINTL b{x1, y1 + t};
            POINTL c{x2, y2 + t};
            GpiMove(hps, &a);
            GpiLine(hps, &b);
            GpiLine(hps, &c);
        }
    }
}

void PaintButton(HWND hwnd) {
    PaintScope paint(hwnd);
    const HPS hps = paint.hps();
    const RECTL& rect = paint.rect();
    ButtonState* state = ControlStateOf<ButtonState>(hwnd);
    if (state == nullptr) {
        return;
    }
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const ULONG kind = style & BS_PRIMARYSTYLES;
    const bool enabled = WinIsWindowEnabled(hwnd) != FALSE;
    // A user button draws nothing itself. Its owner paints it on BN_PAINT and gets the present
    // state along with the one at the last paint, so that it can tell what changed.
    if (kind == BS_USERBUTTON) {
        USERBUTTON user{hwnd, hps, 0, state->paintedState};
        user.fsState = (state->hilite ? BDS_HILITED : 0) | (enabled ? 0 : BDS_DISABLED) |
                       ((style & BS_DEFAULT) ? BDS_DEFAULT : 0);
        state->paintedState = user.fsState;
        // Must be sent, not posted: the structure is on this stack, and the presentation space it
        // names is the one of this paint.
        WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_CONTROL,
                   MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), BN_PAINT), MPFROMP(&user));
        return;
    }
    const bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    const std::string text = TextOf(hwnd);
    const ULONG textColor = PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX,
                                      IsPush(kind) ? SYSCLR_MENUTEXT : SYSCLR_WINDOWTEXT);
    if (IsPush(kind)) {
        RECTL face = rect;
        // The default button's outline takes one pel on each side. The face shrinks by it, so that
        // bevel, contents and focus frame all stay inside.
        if ((style & BS_DEFAULT) && !(style & BS_NOBORDER)) {
            Outline(hps, face, SysColor(SYSCLR_BUTTONDEFAULT));
            face = Inset(face, 1);
        }
        Fill(hps, face,
             PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_BUTTONMIDDLE));
        if (!(style & BS_NOBORDER)) {
            Bevel(hps, face, !state->hilite, 2);
        }
        // While pressed, the contents move one pel right and one down; y grows upwards, hence the
        // minus sign.
        const LONG shift = state->hilite ? 1 : 0;
        const RECTL inside = Offset(Inset(face, 3), shift, -shift);
        const LHANDLE image = ImageOf(hwnd, *state, style);
        if ((style & BS_BITMAP) && image != 0) {
            // Bitmaps are drawn in whole multiples of their pels on high-density screens, so
            // that they keep their size beside the text.
            BITMAPINFOHEADER header{};
            GpiQueryBitmapParameters(image, &header);
            // Rounded to a whole factor of at least 1: a display scale of 1.25 gives 1, one of 1.5
            // gives 2.
            const LONG scale = std::max<LONG>(1, std::lround(gpi::DisplayScale()));
            const LONG cx = header.cx * scale;
            const LONG cy = header.cy * scale;
            RECTL to{(inside.xLeft + inside.xRight - cx) / 2,
                     (inside.yBottom + inside.yTop - cy) / 2, 0, 0};
            to.xRight = to.xLeft + cx;
            to.yTop = to.yBottom + cy;
            // With DBM_STRETCH the point argument is read as a whole rectangle, the target to
            // stretch to, which is why a RECTL is passed through a point pointer.
            WinDrawBitmap(hps, image, nullptr, reinterpret_cast<PPOINTL>(&to), 0, 0,
                          DBM_STRETCH | (enabled ? DBM_NORMAL : DBM_HALFTONE));
        } else if ((style & BS_ICON) && image != 0) {
            const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXICON);
            const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYICON);
            WinDrawPointer(hps, (inside.xLeft + inside.xRight - cx) / 2,
                           (inside.yBottom + inside.yTop - cy) / 2, image,
                           enabled ? DP_NORMAL : DP_HALFTONED);
        } else {
            // Also reached by an image button whose image is missing: it shows its text instead.
            Text(hps, text.c_str(), inside, textColor, DT_CENTER | DT_VCENTER | DT_MNEMONIC,
                 !enabled);
        }
        if (focused) {
            // Taken from the face and not from the shifted contents, so the frame stays still
            // while the button is pressed.
            FocusFrame(hps, Inset(face, 3), SysColor(SYSCLR_WINDOWTEXT));
        }
        return;
    }
    Fill(hps, rect,
         PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND));
    const SIZEL extent = TextExtent(hwnd, text.c_str(), true);
    // As high as the text, at least 10 pels, but never higher than the button: text of 14 in a
    // button 20 high gives a glyph of 14, placed 3 pels above the bottom.
    const LONG size = std::min<LONG>(std::max<LONG>(extent.cy, 10), rect.yTop - rect.yBottom);
    const LONG bottom = (rect.yTop + rect.yBottom - size) / 2;
    PaintCheckGlyph(hps, RECTL{rect.xLeft, bottom, rect.xLeft + size, bottom + size}, kind,
                    state->check, state->hilite, enabled);
    const LONG textLeft = rect.xLeft + size + size / 2;
    Text(hps, text.c_str(), RECTL{textLeft, rect.yBottom, rect.xRight, rect.yTop}, textColor,
         DT_LEFT | DT_VCENTER | DT_MNEMONIC, !enabled);
    if (focused) {
        const LONG middle = (rect.yTop + rect.yBottom) / 2;
        // The frame goes round the text alone, cut off at the button's right edge. An odd text
        // height puts its extra pel above the middle: height 15 reaches 8 down and 9 up.
        FocusFrame(hps,
                   RECTL{textLeft - 2, middle - extent.cy / 2 - 1,
                         std::min(rect.xRight, textLeft + extent.cx + 2),
                         middle + (extent.cy + 1) / 2 + 1},
                   SysColor(SYSCLR_WINDOWTEXT));
    }
}

bool MatchesMnemonic(HWND hwnd, USHORT ch) {
    char text[256];
    WinQueryWindowText(hwnd, sizeof text, text);
    return TextHasMnemonic(text, ch);
}

// UncheckGroup depends on the radio bit in this answer to recognise the members of its group.
ULONG DialogCode(HWND hwnd) {
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const ULONG kind = style & BS_PRIMARYSTYLES;
    if (IsPush(kind)) {
        return DLGC_BUTTON | DLGC_PUSHBUTTON | ((style & BS_DEFAULT) ? DLGC_DEFAULT : 0);
    }
    if (IsRadio(kind)) {
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    }
    if (IsCheckable(kind)) {
        return DLGC_BUTTON | DLGC_CHECKBOX;
    }
    return DLGC_BUTTON;
}

bool PointerInside(HWND hwnd, MPARAM mp1) {
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    // The halves arrive unsigned and must be cast back: while the mouse is captured the pointer
    // may be left of or below the button, and -5, arriving as 65531, would otherwise become a
    // large positive coordinate.
    POINTL point{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
    return WinPtInRect(0, &rect, &point) != FALSE;
}

// Only bitmap push buttons that send WM_COMMAND repeat; help and system commands go once, at the
// release.
bool Repeats(ULONG style) {
    return (style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON && (style & BS_BITMAP) != 0 &&
           (style & (BS_HELP | BS_SYSCOMMAND)) == 0;
}

void StartRepeat(HWND hwnd, ULONG ms) {
    WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer, ms);
}

void StopRepeat(HWND hwnd) {
    WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
}

// A repeat is due: the command again, if the pointer is still on the button.
void Repeat(HWND hwnd) {
    ButtonState* state = ControlStateOf<ButtonState>(hwnd);
    // Ends the repetition when the button was released or has been disabled while held down.
    if (state == nullptr || !state->tracking || !WinIsWindowEnabled(hwnd)) {
        StopRepeat(hwnd);
        return;
    }
    POINTL pointer{};
    // A timer message brings no pointer position, so it is asked for, mapped from the desktop to
    // the button and packed the way a mouse message has it, for PointerInside.
    WinQueryPointerPos(HWND_DESKTOP, &pointer);
    WinMapWindowPoints(HWND_DESKTOP, hwnd, &pointer, 1);
    if (PointerInside(
            hwnd, MPFROM2SHORT(static_cast<USHORT>(pointer.x), static_cast<USHORT>(pointer.y)))) {
        Click(hwnd, true);
    }
    // Goes on even when the pointer is off the button, so that moving back onto it resumes the
    // commands.
    StartRepeat(hwnd, kRepeatMs);
}

MRESULT OnButton1Down(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    WinDefWindowProc(hwnd, WM_BUTTON1DOWN, mp1, mp2);  // activates the window around it
    ButtonState* state = ControlStateOf<ButtonState>(hwnd);
    // A disabled button swallows the press: nothing is tracked, and the release is then ignored
    // too.
    if (state == nullptr || !WinIsWindowEnabled(hwnd)) {
        return reinterpret_cast<MRESULT>(TRUE);
    }
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    // With BS_NOPOINTERFOCUS the focus stays where it was, and the button still works.
    if ((style & BS_NOPOINTERFOCUS) == 0) {
        WinSetFocus(HWND_DESKTOP, hwnd);
    }
    // With the capture, moves and the release reach this button even when the pointer has left it.
    WinSetCapture(HWND_DESKTOP, hwnd);
    state->tracking = true;
    SetHilite(hwnd, true);
    // A repeating button acts at the press; the others wait for the release in OnButton1Up.
    if (Repeats(style)) {
        Click(hwnd, true);
        StartRepeat(hwnd, kFirstRepeatMs);
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnButton1Up(HWND hwnd, MPARAM mp1) {
    ButtonState* state = ControlStateOf<ButtonState>(hwnd);
    // A release without a press that began here, as after dragging in from elsewhere, does
    // nothing.
    if (state == nullptr || !state->tracking) {
        return reinterpret_cast<MRESULT>(TRUE);
    }
    // Cleared before the capture is given up, so that a mouse move arriving from then on no longer
    // changes the highlight.
    state->tracking = false;
    WinSetCapture(HWND_DESKTOP, 0);
    SetHilite(hwnd, false);
    if (Repeats(WinQueryWindowULong(hwnd, QWL_STYLE))) {
        StopRepeat(hwnd);  // its command went at the press
    } else if (PointerInside(hwnd, mp1)) {
        Click(hwnd, true);
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

// mp1 is the optional control data, mp2 the creation parameters. Without control data the button
// starts unchecked, not highlighted and without an image.
MRESULT OnCreate(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto state = std::make_unique<ButtonState>();
    if (const auto* data = static_cast<const BTNCDATA*>(PVOIDFROMMP(mp1))) {
        state->check = data->fsCheckState;
        state->hilite = data->fsHiliteState != 0;
        state->image = data->hImage;
    }
    // From here on the window owns the state, until OnDestroy deletes it. It is stored before the
    // sizing below, so that messages caused by that already find it.
    WinSetWindowPtr(hwnd, kControlDataIndex, state.release());
    const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    // One missing dimension is enough for both to be replaced: 100 by 0 takes the fitting width as
    // well as the fitting height.
    if (create != nullptr && (create->flStyle & BS_AUTOSIZE) &&
        (create->cx <= 0 || create->cy <= 0)) {
        const SIZEL size = FittingSize(hwnd, create->flStyle);
        WinSetWindowPos(hwnd, 0, 0, 0, size.cx, size.cy, SWP_SIZE | SWP_NOADJUST);
    }
    return nullptr;
}

MRESULT OnDestroy(HWND hwnd) {
    StopRepeat(hwnd);
    ButtonState* state = ControlStateOf<ButtonState>(hwnd);
    if (state != nullptr && state->ownsImage) {
        // The same style test as in ImageOf, because it decides which kind of handle was loaded
        // and so how to free it.
        if (WinQueryWindowULong(hwnd, QWL_STYLE) & BS_ICON) {
            WinDestroyPointer(state->image);
        } else {
            GpiDeleteBitmap(state->image);
        }
    }
    delete state;
    // Cleared so that messages still arriving find no state instead of a deleted one.
    WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
    return nullptr;
}

MRESULT OnClick(HWND hwnd, MPARAM mp1) {
    Click(hwnd, SHORT1FROMMP(mp1) != 0);
    return nullptr;
}

MRESULT OnQueryCheck(HWND hwnd) {
    const ButtonState* state = ControlStateOf<ButtonState>(hwnd);
    return MRFROMSHORT(state != nullptr ? state->check : 0);
}

// Answers the check state before.
MRESULT OnSetCheck(HWND hwnd, MPARAM mp1) {
    const ButtonState* state = ControlStateOf<ButtonState>(hwnd);
    const USHORT previous = state != nullptr ? state->check : 0;
    // Push and user buttons have no check: the message leaves them alone and answers 0. For an
    // automatic radio button this does not uncheck its group; only a click does.
    if (IsCheckable(Kind(hwnd))) {
        // Values above 2 count as checked, so 5 becomes 1.
        SetCheck(hwnd, static_cast<USHORT>(SHORT1FROMMP(mp1) > 2 ? 1 : SHORT1FROMMP(mp1)));
    }
    return MRFROMSHORT(previous);
}

bool IsHilited(HWND hwnd) {
    const ButtonState* state = ControlStateOf<ButtonState>(hwnd);
    return state != nullptr && state->hilite;
}

MRESULT OnQueryHilite(HWND hwnd) {
    return reinterpret_cast<MRESULT>(IsHilited(hwnd) ? TRUE : FALSE);
}

// Answers whether the button was highlighted before.
MRESULT OnSetHilite(HWND hwnd, MPARAM mp1) {
    const bool before = IsHilited(hwnd);
    SetHilite(hwnd, SHORT1FROMMP(mp1) != 0);
    return reinterpret_cast<MRESULT>(before ? TRUE : FALSE);
}

// Answers 0 for other kinds. The default state lives in the window's style alone, where
// PaintButton and DialogCode read it.
MRESULT OnSetDefault(HWND hwnd, MPARAM mp1) {
    if (!IsPush(Kind(hwnd))) {
        return nullptr;
    }
    SetStyleBits(hwnd, BS_DEFAULT, SHORT1FROMMP(mp1) != 0);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnMatchMnemonic(HWND hwnd, MPARAM mp1) {
    return reinterpret_cast<MRESULT>(MatchesMnemonic(hwnd, SHORT1FROMMP(mp1)) ? TRUE : FALSE);
}

// The control data is the button's state as BTNCDATA.
MRESULT OnQueryWindowParams(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto* params = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
    // The default goes first; the button then adds its own control data to the parameters and
    // returns the default's result unchanged.
    MRESULT result = WinDefWindowProc(hwnd, WM_QUERYWINDOWPARAMS, mp1, mp2);
    ButtonState* state = ControlStateOf<ButtonState>(hwnd);
    if (params != nullptr && state != nullptr) {
        if (params->fsStatus & WPM_CBCTLDATA) {
            params->cbCtlData = sizeof(BTNCDATA);
        }
        if ((params->fsStatus & WPM_CTLDATA) && params->pCtlData != nullptr &&
            params->cbCtlData >= sizeof(BTNCDATA)) {
            const BTNCDATA data{sizeof(BTNCDATA), state->check, static_cast<USHORT>(state->hilite),
                                state->image};
            std::memcpy(params->pCtlData, &data, sizeof data);
        }
    }
    return result;
}

// Space presses the button: down highlights, up clicks.
MRESULT OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    // The space may come as a virtual key or as a character; either is enough.
    const bool space = ((flags & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE) ||
                       ((flags & KC_CHAR) && SHORT1FROMMP(mp2) == ' ');
    // With Ctrl or Alt held, the space is not the button's and goes on to the default handling.
    if (!space || (flags & (KC_CTRL | KC_ALT)) != 0) {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    if (flags & KC_KEYUP) {
        // Clicks only if the button is highlighted: a space pressed while another window had the
        // focus and released here does nothing.
        if (IsHilited(hwnd)) {
            SetHilite(hwnd, false);
            Click(hwnd, false);
        }
    } else {
        // A held key sends this repeatedly, but the highlight is set already, so there is one
        // click, at the release.
        SetHilite(hwnd, true);
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnMouseMove(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (ButtonState* state = ControlStateOf<ButtonState>(hwnd);
        state != nullptr && state->tracking) {
        // Dragging off the button shows it released, dragging back shows it pressed again.
        SetHilite(hwnd, PointerInside(hwnd, mp1));
    }
    return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);  // the pointer, through the owner
}

MRESULT OnTimer(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    // The comparison works because SHORT1FROMMP is unsigned: as a signed SHORT, 0x8101 would be
    // negative and never match.
    if (SHORT1FROMMP(mp1) == kRepeatTimer) {
        Repeat(hwnd);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, WM_TIMER, mp1, mp2);
}

// Enabled or disabled, focused or not: the button looks different.
MRESULT Repaint(HWND hwnd) {
    // Only marks the window for painting; PaintButton asks for the enabled state and the focus
    // itself.
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return nullptr;
}

MRESULT OnPaint(HWND hwnd) {
    PaintButton(hwnd);
    return nullptr;
}

}  // namespace

// Routes each message to its handler, and whatever a button does not treat specially to the
// default procedure. Some handlers also call that procedure themselves, so their messages must not
// be passed on a second time here.
MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            return OnCreate(hwnd, mp1, mp2);
        case WM_DESTROY:
            return OnDestroy(hwnd);
        case BM_CLICK:
            return OnClick(hwnd, mp1);
        case BM_QUERYCHECK:
            return OnQueryCheck(hwnd);
        case BM_SETCHECK:
            return OnSetCheck(hwnd, mp1);
        case BM_QUERYCHECKINDEX:
            return MRFROMSHORT(0);
        case BM_QUERYHILITE:
            return OnQueryHilite(hwnd);
        case BM_SETHILITE:
            return OnSetHilite(hwnd, mp1);
        case BM_SETDEFAULT:
            return OnSetDefault(hwnd, mp1);
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DialogCode(hwnd));
        case WM_QUERYACCESSIBLE:
            return AnswerAccessible(mp1, AccessibleKindOf(Kind(hwnd)));
        case WM_MATCHMNEMONIC:
            return OnMatchMnemonic(hwnd, mp1);
        case WM_QUERYWINDOWPARAMS:
            return OnQueryWindowParams(hwnd, mp1, mp2);
        case WM_CHAR:
            return OnChar(hwnd, mp1, mp2);
        case WM_BUTTON1DOWN:
            return OnButton1Down(hwnd, mp1, mp2);
        case WM_MOUSEMOVE:
            return OnMouseMove(hwnd, mp1, mp2);
        case WM_BUTTON1UP:
            return OnButton1Up(hwnd, mp1);
        case WM_TIMER:
            return OnTimer(hwnd, mp1, mp2);
        case WM_ENABLE:
        case WM_SETFOCUS:
            return Repaint(hwnd);
        case WM_PAINT:
            return OnPaint(hwnd);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls
