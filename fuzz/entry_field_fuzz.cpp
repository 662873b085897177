// Fuzz target for typing and pasting into entry fields through the real input path, with an
// owner that does what the calculator does on every change: reads the field's text into a
// Decimal, computes the result text and writes it into a read-only result field.
//
// The input chooses the distribution and degrees of freedom, the fields' limits, texts and
// read-only styles, then a script for the headless display: characters typed and keys pressed
// with any modifiers (so Ctrl+V, Shift+Insert, Ctrl+X and Shift+Delete too), clipboard texts as
// another program leaves them (any bytes, taken as UTF-8), focus changes, clicks and drags,
// WM_CHAR posted straight to a field, the cut, copy, clear and paste messages, selections,
// limits and read-only changes. All of it goes through the queue.
// Checked: a field's text never exceeds its limit, a read-only field changes only by the program,
// and the result text is always eight decimals of a probability or " *ERROR* ".
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calc/calculator_model.h"
#include "decimal/decimal.h"
#include "platform/controls/clipboard.h"
#include "platform/display/headless.h"
#include "platform/pm.h"

namespace {

using namespace pevrold::platform;

constexpr int kInputFields = 3;
constexpr ULONG kResultId = 9;

struct Run {
    HWND owner = 0;
    HWND fields[kInputFields] = {};
    HWND result = 0;
    std::size_t limits[kResultId + 1] = {};
    short kind = KindNormal;
    short dofNumerator = 1;
    short dofDenominator = 1;
    bool twoTailed = false;
    bool programWriting = false;  // the owner's own WinSetWindowText
    std::string resultText;       // what the owner last wrote
};

HAB hab = 0;
HeadlessDisplay* display = nullptr;
Run run;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool IsReadOnly(HWND field) {
    return WinSendMsg(field, EM_QUERYREADONLY, nullptr, nullptr) != nullptr;
}

// Eight decimals of a number from 0 to 1, right-aligned in ten places, or the error text.
bool IsResultText(const std::string& text) {
    if (text == kTypeIErrorText) {
        return true;
    }
    if (text.size() != 10 || text[1] != '.' || (text[0] != '0' && text[0] != '1')) {
        return false;
    }
    for (std::size_t i = 2; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return text[0] == '0' || text == "1.00000000";
}

std::string TextOf(HWND field) {
    const LONG length = WinQueryWindowTextLength(field);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LONG copied = WinQueryWindowText(field, length + 1, text.data());
    Check(copied >= 0 && copied <= length);
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

void OnChange(HWND field, ULONG id) {
    Check(!IsReadOnly(field) || run.programWriting);
    Check(static_cast<std::size_t>(WinQueryWindowTextLength(field)) <= run.limits[id]);
    if (id == kResultId) {
        return;
    }
    const Decimal value(TextOf(field).c_str());
    run.resultText = ComputeTypeIError(run.kind, value.AsDouble(), run.dofNumerator,
                                       run.dofDenominator, run.twoTailed);
    Check(IsResultText(run.resultText));
    run.programWriting = true;
    Check(WinSetWindowText(run.result, run.resultText.c_str()));
    run.programWriting = false;
    Check(TextOf(run.result) == run.resultText.substr(0, run.limits[kResultId]));
}

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL) {
        const ULONG id = LONGFROMMP(mp1) & 0xFFFF;
        if ((LONGFROMMP(mp1) >> 16) == EN_CHANGE && id <= kResultId && run.limits[id] > 0) {
            OnChange(WinWindowFromID(hwnd, id), id);
        }
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HWND Field(ULONG id, USHORT limit, ULONG style, const std::string& text) {
    ENTRYFDATA data{sizeof(ENTRYFDATA), limit, 0, 0};
    run.limits[id] = limit;
    const HWND hwnd = WinCreateWindow(run.owner, WC_ENTRYFIELD, text.c_str(), style | WS_VISIBLE,
                                      10, static_cast<LONG>(10 + 30 * id), 100, 20, run.owner,
                                      HWND_TOP, id, &data, nullptr);
    Check(hwnd != 0);
    return hwnd;
}

constexpr USHORT kKeys[] = {VK_LEFT,   VK_RIGHT, VK_HOME,  VK_END,   VK_BACKSPACE, VK_DELETE,
                            VK_INSERT, VK_TAB,   VK_ENTER, VK_SPACE, VK_UP,        VK_ESC};
constexpr USHORT kModifiers[] = {0, KC_SHIFT, KC_CTRL, KC_ALT, KC_SHIFT | KC_CTRL};
constexpr ULONG kEditMessages[] = {EM_CUT, EM_COPY, EM_CLEAR, EM_PASTE};

// Adds one event of the script, drawn from the input.
void AddEvent(FuzzedDataProvider& input) {
    const HWND field = input.ConsumeIntegralInRange(0, kInputFields) == kInputFields
                           ? run.result
                           : run.fields[input.ConsumeIntegralInRange(0, kInputFields - 1)];
    switch (input.ConsumeIntegralInRange(0, 10)) {
        case 0:
            display->Type(input.ConsumeRandomLengthString(8), input.PickValueInArray(kModifiers));
            break;
        case 1:
            display->Key(input.PickValueInArray(kKeys), input.PickValueInArray(kModifiers));
            break;
        case 2:
            display->Do(
                [text = input.ConsumeRandomLengthString(300)] { display->SetHostClipboard(text); });
            break;
        case 3:
            display->Do([field] { WinSetFocus(HWND_DESKTOP, field); });
            break;
        case 4: {
            const USHORT flags = input.ConsumeIntegral<USHORT>();
            const USHORT ch = input.ConsumeIntegral<USHORT>();
            const USHORT vk = input.ConsumeIntegral<USHORT>();
            display->Do([=] {
                Check(WinPostMsg(field, WM_CHAR, MPFROM2SHORT(flags, 0), MPFROM2SHORT(ch, vk)));
            });
            break;
        }
        case 5: {
            const ULONG msg = input.PickValueInArray(kEditMessages);
            const bool post = input.ConsumeBool();
            display->Do([=] {
                if (post) {
                    Check(WinPostMsg(field, msg, nullptr, nullptr));
                } else {
                    WinSendMsg(field, msg, nullptr, nullptr);
                }
            });
            break;
        }
        case 6: {
            const USHORT from = input.ConsumeIntegralInRange<USHORT>(0, 350);
            const USHORT to = input.ConsumeIntegralInRange<USHORT>(0, 350);
            display->Do([=] { WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(from, to), nullptr); });
            break;
        }
        case 7:
            if (field != run.result) {
                const bool readOnly = input.ConsumeBool();
                display->Do([=] {
                    WinSendMsg(field, EM_SETREADONLY, MPFROMSHORT(readOnly ? TRUE : FALSE),
                               nullptr);
                });
            }
            break;
        case 8:
            if (field != run.result) {
                const USHORT limit = input.ConsumeIntegralInRange<USHORT>(1, 300);
                const ULONG id = WinQueryWindowUShort(field, QWS_ID);
                display->Do([=] {
                    // The field cuts its text to the new limit and reports that as a change,
                    // one the program makes, read-only or not.
                    run.limits[id] = std::max<std::size_t>(run.limits[id], limit);
                    run.programWriting = true;
                    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(limit), nullptr);
                    run.programWriting = false;
                    run.limits[id] = limit;
                });
            }
            break;
        case 9:
            if (field == run.result) {
                break;
            }
            display->Do([=] {
                run.programWriting = true;  // the program may write what it likes
                WinSetWindowText(field, "-1.5e1");
                run.programWriting = false;
            });
            break;
        case 10: {  // button 1 pressed over the fields, dragged and released
            const LONG x = input.ConsumeIntegralInRange<LONG>(0, 130);
            const LONG y = input.ConsumeIntegralInRange<LONG>(0, 320);
            const LONG toX = input.ConsumeIntegralInRange<LONG>(-20, 150);
            display->Press(x, y);
            display->MoveTo(toX, y);
            display->Release(toX, y);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    display = new HeadlessDisplay(400, 300);
    hab = WinInitialize(0);
    Check(WinCreateMsgQueue(hab, 0) != 0);
    Check(WinRegisterClass(hab, "FuzzOwner", OwnerProc, 0, 0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    run = Run{};
    run.kind = input.ConsumeIntegralInRange<short>(KindNormal, KindFisherF);
    run.dofNumerator = input.ConsumeIntegralInRange<short>(1, 999);
    run.dofDenominator = input.ConsumeIntegralInRange<short>(1, 999);
    run.twoTailed = input.ConsumeBool();
    SetClipboardText("");
    run.owner = WinCreateWindow(HWND_DESKTOP, "FuzzOwner", "", WS_VISIBLE, 0, 0, 300, 200, 0,
                                HWND_TOP, 0, nullptr, nullptr);
    Check(run.owner != 0);
    run.result = Field(kResultId, kResultTextLength, ES_READONLY, "");
    for (ULONG id = 0; id < kInputFields; ++id) {
        const USHORT limit = input.ConsumeIntegralInRange<USHORT>(1, 40);
        const ULONG style = input.ConsumeBool() ? ES_READONLY : 0;
        run.fields[id] = Field(id + 1, limit, style, input.ConsumeRandomLengthString(50));
    }
    WinSetFocus(HWND_DESKTOP, run.fields[0]);
    for (int event = 0; event < 100 && input.remaining_bytes() > 0; ++event) {
        AddEvent(input);
    }
    // An action of its own, so that a script with no events starts the display's count of
    // WM_QUIT messages again too.
    display->Do([] {});
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(hab, &qmsg);
    }
    for (ULONG id = 1; id <= kInputFields; ++id) {
        Check(static_cast<std::size_t>(WinQueryWindowTextLength(run.fields[id - 1])) <=
              run.limits[id]);
    }
    Check(TextOf(run.result) == run.resultText);
    WinSetFocus(HWND_DESKTOP, 0);
    Check(WinDestroyWindow(run.owner));
    // Whatever the script left in the queue belongs to windows now gone.
    while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) {
    }
    return 0;
}
