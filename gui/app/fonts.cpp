// Fonts, colours and presentation parameters: the usable fonts of the screen by name, a font name
// read into logical-font attributes, and a window's font and colours through its control handle.
#include "gui/app/fonts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "gui/app/memory.h"
#include "gui/app/window_record.h"

// ParseFontName stores this size in the record, so a change of packing or field types must stop
// the build.
static_assert(sizeof(FATTRS) == 56, "FATTRS is the 56-byte record its usRecordLength says");

namespace {

// Works both ways: GetColor answers with it when there is no colour to tell, and SetColor takes it
// as the request to go back to the default.
constexpr LONG kUnknownColor = -1;
constexpr std::size_t kFontNameRoom = 100;  // the longest font parameter GetFont reads, with NUL
constexpr std::size_t kAfterPointRoom = 103;
constexpr char kMleType[] = "Multi-Line Entry";

struct FontResolutions {
    LONG horizontal = 0;
    LONG vertical = 0;
};

FontResolutions ReadResolutions(HPS hps) {
    LONG caps[2] = {0, 0};
    // The two capabilities are neighbours, so one query fills both, horizontal first; the zeros
    // above remain if it writes nothing.
    DevQueryCaps(GpiQueryDevice(hps), CAPS_HORIZONTAL_FONT_RES, 2, caps);
    return {caps[0], caps[1]};
}

FontResolutions ScreenResolutions() {
    const HPS hps = WinGetScreenPS(HWND_DESKTOP);
    const FontResolutions resolutions = ReadResolutions(hps);
    WinReleasePS(hps);
    return resolutions;
}

// Outline fonts scale to any size; a bitmap font serves only the screen it was made for.
bool Usable(const FONTMETRICS& font, const FontResolutions& screen) {
    // Both directions must match exactly: a bitmap font made for 96 by 96 is left out on a screen
    // of 120 by 120.
    return (font.fsDefn & FM_DEFN_OUTLINE) != 0 ||
           (font.sXDeviceRes == screen.horizontal && font.sYDeviceRes == screen.vertical);
}

// The screen's whole font list and its resolutions, fetched once per question.
class FontList {
  public:
    FontList() {
        const HPS hps = WinGetScreenPS(HWND_DESKTOP);
        screen_ = ReadResolutions(hps);
        LONG count = 0;
        // Asking for 0 fonts returns how many there are, which sizes the block for the second
        // query.
        const LONG total = GpiQueryFonts(hps, QF_PUBLIC | QF_PRIVATE, nullptr, &count,
                                         sizeof(FONTMETRICS), nullptr);
        if (total > 0) {
            const std::size_t size = static_cast<std::size_t>(total) * sizeof(FONTMETRICS);
            fonts_ = static_cast<FONTMETRICS*>(pevrold::gui::AllocateMemory(size));
            if (fonts_ != nullptr) {
                std::memset(fonts_, 0, size);
            }
        }
        if (fonts_ != nullptr) {
            count = total;
            GpiQueryFonts(hps, QF_PUBLIC | QF_PRIVATE, nullptr, &count, sizeof(FONTMETRICS),
                          fonts_);
            // The query rewrites count with the number it filled in; the clamp keeps later loops
            // inside the block. Without a block count_ stays 0 and the list reads as empty.
            count_ = std::clamp<LONG>(count, 0, total);
        }
        WinReleasePS(hps);
    }
    ~FontList() { pevrold::gui::ReleaseMemory(fonts_); }
    // The destructor releases fonts_, so a copy would release the same block twice.
    FontList(const FontList&) = delete;
    FontList& operator=(const FontList&) = delete;

    // The usable font at index, or null.
    const FONTMETRICS* Usable(LONG index) const {
        for (LONG i = 0; i < count_; ++i) {
            // The index goes down only at usable fonts, because && skips the right side for the
            // others. For index 1 in a list of usable, unusable, usable, the first font lowers it
            // to 0, the second leaves it alone and the third is returned.
            if (::Usable(fonts_[i], screen_) && index-- == 0) {
                return &fonts_[i];
            }
        }
        return nullptr;
    }

    LONG CountUsable() const {
        return static_cast<LONG>(std::count_if(
            fonts_, fonts_ + count_, [&](const FONTMETRICS& f) { return ::Usable(f, screen_); }));
    }

  private:
    FontResolutions screen_;
    FONTMETRICS* fonts_ = nullptr;
    LONG count_ = 0;
};

LONG ClampToLong(std::int64_t value) {
    return static_cast<LONG>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The size at the start of a font name, as the standard conversion reads it; a size that does not
// fit is held at the largest one that does.
LONG LeadingSize(const char* name) {
    // The conversion stops at the first character that is no digit, so "12.Tms Rmn" gives 12 and
    // "Helv" gives 0. Beyond 64 bits it returns its own limit, which the clamp lowers to
    // 2147483647.
    return ClampToLong(std::strtoll(name, nullptr, 10));
}

bool IsMle(const GuiWindow& control) {
    return std::strcmp(control.szType, kMleType) == 0;
}

}  // namespace

LONG CountFonts() {
    return FontList().CountUsable();
}

GuiString QueryFontName(LONG index) {
    const FontList list;
    // The result points into the list's block, so the list must live until the name is built. A
    // negative index is turned away here, since Usable counts down towards 0.
    const FONTMETRICS* font = index >= 0 ? list.Usable(index) : nullptr;
    if (font == nullptr) {
        return GuiString();
    }
    // A face of full length has no terminator in the metrics; the extra zero byte supplies one.
    char face[FACESIZE + 1] = {};
    std::memcpy(face, font->szFacename, FACESIZE);
    char name[16 + FACESIZE];
    // The nominal size is in tenths of a point: 80 gives "8" and 105 gives "10".
    std::snprintf(name, sizeof name, "%d.%s", font->sNominalPointSize / 10, face);
    return GuiString(name);
}

LONG ParseFontName(const char* name, FATTRS& attributes) {
    const FontResolutions screen = ScreenResolutions();
    // A string_view must not be built from a null pointer.
    const std::string_view text = name != nullptr ? name : "";
    const std::size_t firstPoint = text.find('.');

    // Clears the caller's old contents first; the face copied below relies on these zeros for its
    // padding.
    std::memset(&attributes, 0, sizeof attributes);
    attributes.usRecordLength = sizeof(FATTRS);
    attributes.fsFontUse = FATTR_FONTUSE_OUTLINE | FATTR_FONTUSE_TRANSFORMABLE;

    std::string_view face =
        firstPoint == std::string_view::npos ? text : text.substr(firstPoint + 1);
    face = face.substr(0, kAfterPointRoom);
    // "10.Courier.Underscore" has become "Courier.Underscore" by now and is cut to "Courier";
    // without a second point the whole rest stays.
    face = face.substr(0, face.find('.'));
    std::memcpy(attributes.szFacename, face.data(),
                std::min(face.size(), static_cast<std::size_t>(FACESIZE)));

    const LONG size = name != nullptr ? LeadingSize(name) : 0;
    // There are 72 points to the inch, so 8 points at 96 dots give 768 / 72 = 10, truncated. The
    // product is taken in 64 bits because a size held at the limit would overflow 32.
    attributes.lMaxBaselineExt = ClampToLong(std::int64_t{size} * screen.vertical / 72);
    attributes.lAveCharWidth = ClampToLong(std::int64_t{size} * screen.horizontal / 72);

    static constexpr struct {
        std::string_view word;
        USHORT bit;
    } kWords[] = {
        {".Outline", FATTR_SEL_OUTLINE},
        {".Underscore", FATTR_SEL_UNDERSCORE},
        {".Strikeout", FATTR_SEL_STRIKEOUT},
    };
    for (std::size_t point = firstPoint; point != std::string_view::npos;
         point = text.find('.', point + 1)) {
        for (const auto& [word, bit] : kWords) {
            // Only the start is compared, so ".Underscored" sets the bit as well.
            if (text.substr(point).starts_with(word)) {
                attributes.fsSelection |= bit;
            }
        }
    }
    return 1;
}

GuiString GuiWindow::GetFont() {
    char font[kFontNameRoom] = {};
    // One byte less than the buffer is offered, so a name that is cut still ends in a zero.
    // Without inheritance only the window's own font is found.
    if (WinQueryPresParam(hwndClient, PP_FONTNAMESIZE, 0, nullptr, sizeof font - 1, font,
                          QPF_NOINHERIT) == 0) {
        return GuiString();
    }
    return GuiString(font);
}

ULONG GuiWindow::SetFont(const GuiString& font) {
    // The null string and the empty one both have length 0, and both remove the font.
    if (font.Length() == 0) {
        return WinRemovePresParam(hwndClient, PP_FONTNAMESIZE);
    }
    // The length passed includes the terminator.
    return WinSetPresParam(hwndClient, PP_FONTNAMESIZE, static_cast<ULONG>(font.Length()) + 1,
                           const_cast<char*>(font.Text()));
}

LONG GuiWindow::GetColor(ULONG attribute) {
    if (IsMle(*this)) {
        // The entry field keeps its colours as indexes; its system colours mean the default.
        ULONG message = 0;
        if (attribute == PP_FOREGROUNDCOLOR) {
            message = MLM_QUERYTEXTCOLOR;
        } else if (attribute == PP_BACKGROUNDCOLOR) {
            message = MLM_QUERYBACKCOLOR;
        } else {
            return kUnknownColor;
        }
        const auto index =
            static_cast<LONG>(LONGFROMMR(WinSendMsg(hwnd, message, nullptr, nullptr)));
        // Either system colour counts as the default, whichever attribute was asked for.
        if (index == kUnknownColor || index == SYSCLR_WINDOWTEXT || index == SYSCLR_ENTRYFIELD) {
            return kUnknownColor;
        }
        const HPS hps = WinGetPS(hwnd);
        const LONG rgb = GpiQueryRGBColor(hps, LCOLOPT_REALIZED, index);
        WinReleasePS(hps);
        return rgb;
    }
    ULONG found = 0;
    LONG color = 0;
    // Inheritance is left on here, unlike in GetFont, so a control can answer with its dialog's
    // colour.
    if (WinQueryPresParam(hwndClient, attribute, 0, &found, sizeof color, &color, 0) == 0 ||
        found != attribute) {
        return kUnknownColor;
    }
    return color;
}

ULONG GuiWindow::SetColor(ULONG attribute, LONG color) {
    if (IsMle(*this)) {
        if (attribute != PP_FOREGROUNDCOLOR && attribute != PP_BACKGROUNDCOLOR) {
            return attribute;
        }
        LONG index = color;
        if (color != kUnknownColor) {
            const HPS hps = WinGetPS(hwnd);
            // The field keeps the nearest table entry, so 0xFE0102 goes in as red and GetColor
            // gives 0xFF0000.
            index = GpiQueryColorIndex(hps, 0, color);
            WinReleasePS(hps);
        }
        // An index of -1, whether asked for or returned by the query, selects the field's system
        // colour.
        if (attribute == PP_FOREGROUNDCOLOR) {
            return LONGFROMMR(WinSendMsg(
                hwnd, MLM_SETTEXTCOLOR,
                MPFROMLONG(index == kUnknownColor ? SYSCLR_WINDOWTEXT : index), nullptr));
        }
        return LONGFROMMR(WinSendMsg(hwnd, MLM_SETBACKCOLOR,
                                     MPFROMLONG(index == kUnknownColor ? SYSCLR_ENTRYFIELD : index),
                                     nullptr));
    }
    if (color == kUnknownColor) {
        return WinRemovePresParam(hwndClient, attribute);
    }
    if (attribute == PP_BACKGROUNDCOLOR) {
        const HPS hps = WinGetPS(hwndClient);
        // Only a background is swapped for the nearest colour of the device; other attributes are
        // stored as given.
        color = GpiQueryNearestColor(hps, 0, color);
        WinReleasePS(hps);
    }
    return WinSetPresParam(hwndClient, attribute, sizeof color, &color);
}
