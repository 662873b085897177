// The main window's procedure and handlers.
#include "calc/main_window.h"

#include "calc/about_box.h"
#include "calc/distribution_window.h"
#include "decimal/decimal.h"
#include "gui/app/application.h"
#include "gui/app/framework.h"
#include "gui/app/window_descriptor.h"
#include "gui/controls/keyboard.h"
#include "platform/accessibility/accessible_tree.h"
#include "text/gui_string.h"

namespace {

// A handle bound to a child of the main window for the length of one handler.
class Child {
  public:
    Child(ULONG id, const char* type) { Bind(id, type); }
    ~Child() { DestroyRecord(&control_, 0); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Can be called again on a live Child: OnDofChanged does so before each further use of its
    // field. The destructor releases the record once, whichever binding was the last.
    void Bind(ULONG id, const char* type) {
        BindChild(&MainWindow(), &control_, static_cast<LONG>(id), type);
    }
    GuiControl* operator->() { return &control_; }

  private:
    GuiControl control_;
};

GuiString TextOf(short value) {
    return GuiString(value);
}

}  // namespace

// The one state that the handlers below share. It is built on the first call, and the reference
// stays valid until the program ends, so handlers may keep references to its members.
CalculatorState& TheCalculatorState() {
    static CalculatorState state;
    return state;
}

// Gathers what a calculation needs. Kind, value and degrees of freedom come from the shared state,
// but the two-tailed choice is not stored there: it is read from the checkbox on each call. A
// handler must therefore store its change in the state before it calls this or UpdateResult.
DistributionQuestion CurrentQuestion() {
    const CalculatorState& state = TheCalculatorState();
    const DistributionRules rules = RulesOf(state.sKind);
    GuiControl checkbox;
    // A negative value under a kind that counts it as an error leaves the checkbox unbound. Its
    // hwnd is then 0 and the question goes out as one-tailed, whatever the box shows.
    if (!(state.dValue < 0.0 && rules.negativeIsError)) {
        BindChild(&MainWindow(), &checkbox, kIdTwoTailed, "Checkbox");
    }
    bool twoTailed = false;
    if (rules.twoTailable && checkbox.hwnd != 0) {
        // Only the low 16 bits of the property count as the checkbox's value.
        twoTailed = (checkbox.GetProperty(GUIP_VALUE) & 0xFFFF) != 0;
    }
    DestroyRecord(&checkbox, 0);
    return DistributionQuestion{state.sKind, state.dValue, state.sDofNumerator,
                                state.sDofDenominator, twoTailed};
}

// Every handler that changes an input ends here. The question is taken once and used for both the
// result field and the distribution window, so the two can't show different inputs.
void UpdateResult() {
    const DistributionQuestion question = CurrentQuestion();
    // At most kResultTextLength characters: the model cuts the text to the field.
    const std::string text = ComputeTypeIError(question.kind, question.value, question.dofNumerator,
                                               question.dofDenominator, question.twoTailed);
    GuiControl result;
    BindChild(&MainWindow(), &result, kIdResult, "Entry Field");
    result.SetText(GUIP_TEXT, GuiString(text.c_str()));
    DestroyRecord(&result, 0);
    // The distribution window follows in the same keystroke.
    FollowQuestion(question);
}

void OnDistributionClicked(short kind) {
    // A kind that is none of the four shows the normal distribution's controls.
    const bool known = kind >= KindNormal && kind <= KindFisherF;
    const DistributionRules rules = RulesOf(known ? kind : short{KindNormal});
    const struct {
        ULONG id;
        const char* type;
        bool enabled;
    } controls[] = {
        {kIdTwoTailed, "Checkbox", rules.twoTailable},
        {kIdNumerator, "Entry Field", rules.usesNumerator},
        {kIdNumeratorUp, "Push Button", rules.usesNumerator},
        {kIdNumeratorDown, "Push Button", rules.usesNumerator},
        {kIdDenominator, "Entry Field", rules.usesDenominator},
        {kIdDenominatorUp, "Push Button", rules.usesDenominator},
        {kIdDenominatorDown, "Push Button", rules.usesDenominator},
    };
    // The size and both loops repeat the number of rows in controls[]; a row added there needs all
    // three 7s changed.
    GuiControl handles[7];
    for (std::size_t i = 0; i < 7; ++i) {
        BindChild(&MainWindow(), &handles[i], static_cast<LONG>(controls[i].id), controls[i].type);
        handles[i].SetProperty(GUIP_ENABLED, controls[i].enabled ? 1 : 0);
    }
    // Stored before UpdateResult, which reads the kind back through CurrentQuestion; in the other
    // order the result would be for the previous distribution. The kind is stored as it came: the
    // fallback to normal above applies only to the enabling of controls.
    TheCalculatorState().sKind = kind;
    UpdateResult();
    // Counts from 6 down to 0. The test comes before the decrement, so the unsigned index ends the
    // loop at 0 instead of wrapping round into another pass.
    for (std::size_t i = 7; i-- > 0;) {
        DestroyRecord(&handles[i], 0);
    }
}

// Steps one of the two degrees of freedom and wraps at the ends of 1 to 999: up from 999 gives 1,
// down from 1 gives 999. A command that isn't one of the numerator's counts as the denominator's,
// so OnCommand passes only the four arrow commands.
void OnDofSpin(USHORT command) {
    CalculatorState& state = TheCalculatorState();
    const bool numerator = command == kIdNumeratorUp || command == kIdNumeratorDown;
    const bool up = command == kIdNumeratorUp || command == kIdDenominatorUp;
    // A reference into the state, so the step is already stored when the field is written. Should
    // that write come back as EN_CHANGE, OnDofChanged finds the number it already holds.
    short& value = numerator ? state.sDofNumerator : state.sDofDenominator;
    if (up) {
        value = value >= 999 ? 1 : static_cast<short>(value + 1);
    } else {
        value = value <= 1 ? 999 : static_cast<short>(value - 1);
    }
    Child field(numerator ? kIdNumerator : kIdDenominator, "Entry Field");
    field->SetText(GUIP_TEXT, TextOf(value));
    UpdateResult();
}

// Only the exact decimal text of a whole number from 1 to 999 is taken over; anything else
// puts the last accepted value back into the field.
void OnDofChanged(ULONG id) {
    CalculatorState& state = TheCalculatorState();
    short& stored = id == kIdNumerator ? state.sDofNumerator : state.sDofDenominator;
    short candidate = 0;
    Child field(id, "Entry Field");
    {
        const GuiString text = field->GetText(GUIP_TEXT);
        const Decimal number(text.IsNull() ? "" : text.Text());
        candidate = number.AsShort();
    }
    field.Bind(id, "Entry Field");
    // Turning the number back into text shows whether the conversion lost anything: "07" gives 7,
    // whose text is "7", so it is refused, as is "12.5". Blanks around the number are allowed. The
    // range needs its own test, since "0" and "1000" survive the round trip.
    const bool same = TextOf(candidate) == field->GetText(GUIP_TEXT).Trim();
    if (same && candidate >= 1 && candidate <= 999) {
        stored = candidate;
    } else {
        field.Bind(id, "Entry Field");
        const GuiString restored = TextOf(stored);
        field->SetText(GUIP_TEXT, restored);
        // The number put back is selected whole, so that the next keystroke replaces it rather
        // than growing it ("1" restored after a Backspace, then "25" typed, gives 25).
        field.Bind(id, "Entry Field");
        field->SetProperty(GUIP_VALUE3, static_cast<SHORT>(restored.Length()));
    }
    UpdateResult();
}

// Unlike the degrees of freedom, the value is never put back into the field: whatever number
// Decimal makes of the text is used, so half-typed input stays as typed. A null text is read as an
// empty one.
void OnValueChanged() {
    Child field(kIdValue, "Entry Field");
    {
        const GuiString text = field->GetText(GUIP_TEXT);
        const Decimal number(text.IsNull() ? "" : text.Text());
        TheCalculatorState().dValue = number.AsDouble();
    }
    UpdateResult();
}

namespace {

// The spin arrows show bitmaps; a screen reader names them after the field they step.
void NameTheSpinButtons() {
    const HWND client = MainWindow().hwndClient;
    const struct {
        ULONG button;
        const char* verb;
        ULONG label;
    } arrows[] = {{kIdNumeratorUp, "Increase ", kIdNumeratorLabel},
                  {kIdNumeratorDown, "Decrease ", kIdNumeratorLabel},
                  {kIdDenominatorUp, "Increase ", kIdDenominatorLabel},
                  {kIdDenominatorDown, "Decrease ", kIdDenominatorLabel}};
    for (const auto& arrow : arrows) {
        // Zeroed first, so that a label which can't be read leaves just the verb as the name. A
        // label longer than 63 characters is cut.
        char label[64] = {};
        WinQueryWindowText(WinWindowFromID(client, arrow.label), sizeof label, label);
        pevrold::platform::accessibility::SetAccessibleName(WinWindowFromID(client, arrow.button),
                                                            arrow.verb + std::string(label));
    }
}

}  // namespace

void OnMainWindowLoaded() {
    Child normal(kIdNormal, "Radio Button");
    normal->SetProperty(GUIP_VALUE, 1);
    NameTheSpinButtons();
}

namespace {

// The low half of mp1 is the control's id, the high half its notification code. Pairs not listed
// are ignored.
void DispatchControl(MPARAM mp1) {
    const USHORT id = SHORT1FROMMP(mp1);
    const USHORT code = SHORT2FROMMP(mp1);
    if (code == BN_CLICKED) {
        switch (id) {
            case kIdNormal:
                OnDistributionClicked(KindNormal);
                return;
            case kIdStudentT:
                OnDistributionClicked(KindStudentT);
                return;
            // Nothing to store: UpdateResult reads the checkbox itself.
            case kIdTwoTailed:
                UpdateResult();
                return;
            case kIdChiSquare:
                OnDistributionClicked(KindChiSquare);
                return;
            case kIdFisherF:
                OnDistributionClicked(KindFisherF);
                return;
            default:
                return;
        }
    }
    if (code == EN_CHANGE) {
        switch (id) {
            case kIdValue:
                OnValueChanged();
                return;
            case kIdNumerator:
            case kIdDenominator:
                OnDofChanged(id);
                return;
            // The result field's own changes end here, so the text UpdateResult writes doesn't set
            // off another calculation.
            default:
                return;
        }
    }
}

}  // namespace

namespace {

MRESULT Pass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return GuiDefWindowProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

MRESULT OnGetWindow(MPARAM mp2) {
    if (auto* record = static_cast<GuiWindow*>(PVOIDFROMMP(mp2))) {
        *record = MainWindow();
    }
    return nullptr;
}

MRESULT OnCommand(MPARAM mp1) {
    switch (SHORT1FROMMP(mp1)) {
        case kIdNumeratorUp:
        case kIdNumeratorDown:
        case kIdDenominatorUp:
        case kIdDenominatorDown:
            OnDofSpin(SHORT1FROMMP(mp1));
            break;
        case kIdAbout:
            ShowAboutBox();
            break;
        case kIdDistributionWindow:
            // A window that is already open gets the current question before it comes to the
            // front.
            FollowQuestion(CurrentQuestion());
            ShowDistributionWindow();
            break;
        case kIdExit:
            Quit(0);
            break;
        default:
            break;
    }
    return nullptr;
}

MRESULT OnControl(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!CheckEventNesting(LONGFROMMP(mp1))) {
        return Pass(hwnd, msg, mp1, mp2);
    }
    DispatchControl(mp1);
    // Pairs with the accepted check above and is not reached when that check refuses the event. It
    // sits here because DispatchControl returns from many places.
    CheckEventNesting(0);
    return nullptr;
}

// The begin and end calls are made even when nothing is drawn: they validate the update region,
// and without them WM_PAINT would keep coming.
MRESULT OnPaint(HWND hwnd) {
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    if (WinIsWindowShowing(hwnd)) {
        PaintBackground(hwnd, hps);
    }
    WinEndPaint(hps);
    return nullptr;
}

MRESULT OnChar(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (HandleDialogKeys(hwnd, mp1, mp2)) {
        // Tells the system that the key has been used.
        return MRFROMSHORT(1);
    }
    return Pass(hwnd, msg, mp1, mp2);
}

MRESULT OnWindowPosChanged(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const auto* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
    // A move without a change of size isn't broadcast to the children.
    if (swp != nullptr && (swp->fl & SWP_SIZE)) {
        GuiBroadcast(hwnd, WM_GUIPARENTRESIZED, nullptr, nullptr);
    }
    return Pass(hwnd, msg, mp1, mp2);
}

}  // namespace

MRESULT MainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_GUIGETWINDOW) {
        return OnGetWindow(mp2);
    }
    // Until the main window's record has its handle, the handlers below have no window to find
    // their controls in, so messages get default handling. WM_GUIGETWINDOW is answered even then.
    if (MainWindow().hwnd == 0) {
        return Pass(hwnd, msg, mp1, mp2);
    }
    switch (msg) {
        case WM_COMMAND:
            return OnCommand(mp1);
        case WM_CONTROL:
            return OnControl(hwnd, msg, mp1, mp2);
        case WM_PAINT:
            return OnPaint(hwnd);
        case WM_PRESPARAMCHANGED:
            // A changed colour or font can affect the whole window, so all of it is repainted,
            // children included.
            WinInvalidateRect(hwnd, nullptr, TRUE);
            return nullptr;
        case WM_CLOSE:
            // Not passed on, because the default handling of WM_CLOSE posts WM_QUIT.
            Dismiss(&MainWindow(), 0);
            return nullptr;
        case WM_CHAR:
            return OnChar(hwnd, msg, mp1, mp2);
        case WM_WINDOWPOSCHANGED:
            return OnWindowPosChanged(hwnd, msg, mp1, mp2);
        case WM_GUIGETPROPERTY:
        case WM_GUISETPROPERTY:
            // The main window's properties are its frame's.
            return Pass(MainWindow().hwnd, msg, mp1, mp2);
        case WM_GUIWINDOWLOADED:
            OnMainWindowLoaded();
            return nullptr;
        default:
            return Pass(hwnd, msg, mp1, mp2);
    }
}
