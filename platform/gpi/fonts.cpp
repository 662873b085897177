// Fonts: faces chosen by fontconfig, sized and rendered by FreeType.
//
// One lock guards FreeType, fontconfig and every cache here: FreeType faces are not safe to use
// from two threads at once. Fonts and their glyphs are never freed, so callers may keep pointers
// to them and draw from them without the lock.
#include "platform/gpi/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/gpi/codepage850.h"
#include "platform/gpi/face_memory.h"
#include "platform/gpi/fontconfig_library.h"
#include "platform/gpi/objects.h"

namespace pevrold::platform::gpi {

namespace {

constexpr int kDefaultPoints = 8;
constexpr int kDefaultDpi = 96;
constexpr int kMaxDpi = 2400;
constexpr int kMaxPels = 1024;  // the largest em a font is made at
constexpr int kListedPoints = 12;
constexpr char kDefaultFace[] = "Helv";

struct Glyph {
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> coverage;  // width x height, top row first
};

// One face of a font file at one size, with the glyphs rendered from it so far.
struct SizedFace {
    FT_Face face = nullptr;
    std::string family;
    std::string style;
    FontMetricsPels metrics{};
    FontLinesPels lines{};
    std::array<std::unique_ptr<Glyph>, 256> glyphs;
};

struct FaceFile {
    std::string path;
    int index = 0;
};

struct FaceKey {
    std::string path;
    int index;
    int points;
    int dpi;
    auto operator<=>(const FaceKey&) const = default;
};

struct FontKey {
    std::string face;  // lower case
    int points;
    int dpi;
    bool bold;
    bool italic;
    bool underscore;
    bool strikeout;
    auto operator<=>(const FontKey&) const = default;
};

}  // namespace

class Font {
  public:
    Font(SizedFace* sized, bool underscore, bool strikeout)
        : sized_(sized), underscore_(underscore), strikeout_(strikeout) {}
    SizedFace& Sized() const { return *sized_; }
    bool Underscore() const { return underscore_; }
    bool Strikeout() const { return strikeout_; }

  private:
    SizedFace* sized_;
    bool underscore_;
    bool strikeout_;
};

namespace {

struct Cache {
    std::mutex mutex;
    FT_Library library = nullptr;
    bool fontconfigReady = false;
    std::unique_ptr<FaceMemory> memory;  // fontconfig's answers kept from earlier runs, if any
    std::map<FaceKey, std::unique_ptr<SizedFace>> faces;
    std::map<FontKey, std::unique_ptr<Font>> fonts;
    std::map<LONG, std::vector<FONTMETRICS>> lists;
};

// Never destroyed: fonts live until the process ends, and another thread may still be drawing
// while static objects are destroyed.
Cache& TheCache() {
    static Cache* cache = new Cache;
    return *cache;
}

// FreeType, started on first use. Under the lock.
bool StartFreeType(Cache& cache) {
    if (cache.library == nullptr && FT_Init_FreeType(&cache.library) != 0) {
        cache.library = nullptr;
        return false;
    }
    return true;
}

// fontconfig's functions, once StartFontconfig has succeeded.
const FontconfigLibrary& Fc() {
    return *LoadFontconfig();
}

// fontconfig, loaded and started on first use: only when a question comes that the memory cannot
// answer, since its start is the costliest part of the program's. Under the lock.
bool StartFontconfig(Cache& cache) {
    // fontconfig is not shut down at exit (FcFini): libraries the host loads beside ours (the
    // accessibility bridge's) may still hold its caches then, and FcFini aborts the process over
    // them. What it keeps is left to the end of the process.
    if (!cache.fontconfigReady && LoadFontconfig() != nullptr && Fc().FcInit() == FcTrue) {
        cache.fontconfigReady = true;
    }
    return cache.fontconfigReady;
}

bool StartLibraries(Cache& cache) {
    return StartFreeType(cache) && StartFontconfig(cache);
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Removes a last word (after a blank) equal to word; the face name alone is never taken.
bool TakeLastWord(std::string_view& face, std::string_view word) {
    if (face.size() <= word.size()) {
        return false;
    }
    const std::size_t start = face.size() - word.size();
    if ((face[start - 1] != ' ' && face[start - 1] != '\t') ||
        !EqualNoCase(face.substr(start), word)) {
        return false;
    }
    face = Trim(face.substr(0, start));
    return true;
}

// The family that stands in for a classic face name, or the name itself.
std::string FamilyFor(std::string_view face) {
    static constexpr std::pair<std::string_view, std::string_view> kMap[] = {
        {"helv", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"warpsans", "Liberation Sans"},
        {"system proportional", "Liberation Sans"},
        {"swiss", "Liberation Sans"},
        {"tms rmn", "Liberation Serif"},
        {"times new roman", "Liberation Serif"},
        {"courier", "Liberation Mono"},
        {"system monospaced", "Liberation Mono"},
        {"system vio", "Liberation Mono"},
    };
    const std::string lower = Lower(face);
    for (const auto& [name, family] : kMap) {
        if (lower == name) {
            return std::string(family);
        }
    }
    return std::string(face);
}

struct Match {
    FaceFile file;
    bool familyFound = false;  // a face of the family asked for, not fontconfig's fallback
};

// fontconfig's best outline face for a family; for an unknown family its fallback.
std::optional<Match> MatchFace(const std::string& family, bool bold, bool italic) {
    FcPattern* pattern = Fc().FcPatternCreate();
    if (pattern == nullptr) {
        return std::nullopt;
    }
    Fc().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    Fc().FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    Fc().FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    Fc().FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    Fc().FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    Fc().FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = Fc().FcFontMatch(nullptr, pattern, &result);
    Fc().FcPatternDestroy(pattern);
    if (match == nullptr) {
        return std::nullopt;
    }
    std::optional<Match> found;
    FcChar8* path = nullptr;
    if (Fc().FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        int index = 0;
        Fc().FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = Match{FaceFile{reinterpret_cast<const char*>(path), index}, false};
        FcChar8* name = nullptr;
        for (int i = 0; Fc().FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            found->familyFound =
                found->familyFound || EqualNoCase(reinterpret_cast<const char*>(name), family);
        }
    }
    Fc().FcPatternDestroy(match);
    return found;
}

// The face file for a family: remembered from an earlier run, else fontconfig's answer (which is
// then remembered when it is a face of that family). Under the lock.
std::optional<FaceFile> FindFace(Cache& cache, const std::string& family, bool bold, bool italic,
                                 bool useMemory = true) {
    if (useMemory && cache.memory != nullptr) {
        if (const std::optional<RememberedFace> face = cache.memory->Find(family, bold, italic)) {
            return FaceFile{face->path, face->index};
        }
    }
    if (!StartFontconfig(cache)) {
        return std::nullopt;
    }
    const std::optional<Match> match = MatchFace(family, bold, italic);
    if (!match) {
        return std::nullopt;
    }
    if (match->familyFound && cache.memory != nullptr) {
        cache.memory->Remember(family, bold, italic,
                               RememberedFace{match->file.path, match->file.index});
    }
    return match->file;
}

struct ListedFace {
    std::string family;
    std::string style;
    FaceFile file;
};

// A name of a listed font in English when it has one (names come in several languages), else
// its first; empty when it has none.
std::string EnglishName(FcPattern* font, const char* object, const char* langObject) {
    FcChar8* value = nullptr;
    FcChar8* lang = nullptr;
    for (int i = 0; Fc().FcPatternGetString(font, object, i, &value) == FcResultMatch; ++i) {
        if (Fc().FcPatternGetString(font, langObject, i, &lang) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0) {
            return reinterpret_cast<const char*>(value);
        }
    }
    return Fc().FcPatternGetString(font, object, 0, &value) == FcResultMatch
               ? reinterpret_cast<const char*>(value)
               : "";
}

// The outline faces fontconfig knows. Under the lock.
std::vector<ListedFace> ListOutlineFaces(Cache& cache) {
    std::vector<ListedFace> faces;
    if (!StartFontconfig(cache)) {
        return faces;
    }
    FcPattern* pattern = Fc().FcPatternCreate();
    FcObjectSet* objects = Fc().FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG,
                                                 FC_FILE, FC_INDEX, nullptr);
    if (pattern != nullptr && objects != nullptr) {
        Fc().FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        if (FcFontSet* set = Fc().FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcPattern* font = set->fonts[i];
                FcChar8* path = nullptr;
                int index = 0;
                if (Fc().FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) {
                    continue;
                }
                Fc().FcPatternGetInteger(font, FC_INDEX, 0, &index);
                ListedFace listed{EnglishName(font, FC_FAMILY, FC_FAMILYLANG),
                                  EnglishName(font, FC_STYLE, FC_STYLELANG),
                                  {reinterpret_cast<const char*>(path), index}};
                if (!listed.family.empty()) {
                    faces.push_back(std::move(listed));
                }
            }
            Fc().FcFontSetDestroy(set);
        }
    }
    if (objects != nullptr) {
        Fc().FcObjectSetDestroy(objects);
    }
    if (pattern != nullptr) {
        Fc().FcPatternDestroy(pattern);
    }
    return faces;
}

int RoundPels(FT_Pos value26_6) {
    return static_cast<int>(std::lround(static_cast<double>(value26_6) / 64.0));
}

int CeilPels(FT_Pos value26_6) {
    return static_cast<int>(std::ceil(static_cast<double>(value26_6) / 64.0));
}

// A face of the file at points and dpi, or nullptr. The caller owns it.
FT_Face LoadFace(FT_Library library, const FaceFile& file, int points, int dpi) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
        return nullptr;
    }
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(points) * 64, static_cast<FT_UInt>(dpi),
                         static_cast<FT_UInt>(dpi)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

const TT_OS2* Os2Table(FT_Face face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    return (os2 != nullptr && os2->version != 0xFFFF) ? os2 : nullptr;
}

FT_Pos ScaleY(FT_Face face, FT_Long units) {
    return FT_MulFix(units, face->size->metrics.y_scale);
}

FT_Pos ScaleX(FT_Face face, FT_Long units) {
    return FT_MulFix(units, face->size->metrics.x_scale);
}

// The unrounded advance of a character (26.6), 0 when the face lacks it.
FT_Pos AdvanceOf(FT_Face face, char32_t c) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
        return 0;
    }
    return face->glyph->advance.x;
}

// The top and bottom of a character's ink above the baseline, in whole pels.
std::pair<int, int> InkOf(FT_Face face, char32_t c) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
        return {0, 0};
    }
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    return {CeilPels(m.horiBearingY), -CeilPels(m.height - m.horiBearingY)};
}

FontMetricsPels MeasureFace(FT_Face face) {
    const FT_Size_Metrics& size = face->size->metrics;
    FontMetricsPels m{};
    m.ascent = CeilPels(size.ascender);
    m.descent = CeilPels(-size.descender);
    m.height = m.ascent + m.descent;
    const FT_Long lineGap = face->height - (face->ascender - face->descender);
    m.externalLeading = std::max(0, RoundPels(ScaleY(face, lineGap)));
    const TT_OS2* os2 = Os2Table(face);
    m.averageCharWidth = (os2 != nullptr && os2->xAvgCharWidth > 0)
                             ? RoundPels(ScaleX(face, os2->xAvgCharWidth))
                             : RoundPels(AdvanceOf(face, U'x'));
    m.maxCharWidth = RoundPels(size.max_advance);
    if (m.averageCharWidth <= 0) {
        // A face of symbols has neither an average width nor an "x": half its widest glyph
        // stands in, so that nothing measured by it is empty.
        m.averageCharWidth = std::max(1, m.maxCharWidth / 2);
    }
    m.emHeight = size.y_ppem;
    return m;
}

FontLinesPels MeasureLines(FT_Face face, const FontMetricsPels& metrics) {
    FontLinesPels lines{};
    // FreeType gives the underline's centre.
    const FT_Pos thickness = ScaleY(face, face->underline_thickness);
    const FT_Pos centre = ScaleY(face, face->underline_position);
    lines.underscoreSize = std::max(1, RoundPels(thickness));
    lines.underscoreTop = face->underline_thickness > 0 ? RoundPels(centre + thickness / 2) : -1;
    const TT_OS2* os2 = Os2Table(face);
    if (os2 != nullptr && os2->yStrikeoutSize > 0) {
        lines.strikeoutSize = std::max(1, RoundPels(ScaleY(face, os2->yStrikeoutSize)));
        lines.strikeoutTop = RoundPels(ScaleY(face, os2->yStrikeoutPosition));
    } else {
        // Through the middle of the small letters, roughly.
        lines.strikeoutSize = lines.underscoreSize;
        lines.strikeoutTop = (metrics.emHeight * 3 + 5) / 10;
    }
    return lines;
}

// The face of a file at a size, loaded on first use. Under the lock.
SizedFace* SizedFaceFor(Cache& cache, const FaceFile& file, int points, int dpi) {
    const FaceKey key{file.path, file.index, points, dpi};
    if (const auto it = cache.faces.find(key); it != cache.faces.end()) {
        return it->second.get();
    }
    FT_Face face = LoadFace(cache.library, file, points, dpi);
    if (face == nullptr) {
        return nullptr;
    }
    auto sized = std::make_unique<SizedFace>();
    sized->face = face;
    sized->family = face->family_name != nullptr ? face->family_name : "";
    sized->style = face->style_name != nullptr ? face->style_name : "";
    sized->metrics = MeasureFace(face);
    sized->lines = MeasureLines(face, sized->metrics);
    return cache.faces.emplace(key, std::move(sized)).first->second.get();
}

// Copies a rendered bitmap as 8-bit coverage, converting other pixel modes.
void CopyCoverage(FT_Library library, const FT_Bitmap& rendered, Glyph& glyph) {
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    const FT_Bitmap* source = &rendered;
    if (rendered.pixel_mode != FT_PIXEL_MODE_GRAY) {
        if (FT_Bitmap_Convert(library, &rendered, &converted, 1) != 0) {
            FT_Bitmap_Done(library, &converted);
            return;
        }
        source = &converted;
    }
    const int width = static_cast<int>(source->width);
    const int height = static_cast<int>(source->rows);
    const int levels = std::max(2, static_cast<int>(source->num_grays));
    glyph.width = width;
    glyph.height = height;
    glyph.coverage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const int pitch = source->pitch;
    for (int row = 0; row < height; ++row) {
        // A negative pitch stores the bottom row first.
        const unsigned char* in =
            source->buffer +
            static_cast<std::ptrdiff_t>(pitch >= 0 ? row : height - 1 - row) * std::abs(pitch);
        unsigned char* out = glyph.coverage.data() + static_cast<std::size_t>(row) * width;
        for (int x = 0; x < width; ++x) {
            out[x] = static_cast<unsigned char>(in[x] * 255 / (levels - 1));
        }
    }
    FT_Bitmap_Done(library, &converted);
}

// A character's glyph, rendered on first use. Under the lock.
const Glyph& GlyphOf(Cache& cache, SizedFace& sized, unsigned char c) {
    std::unique_ptr<Glyph>& slot = sized.glyphs[c];
    if (slot != nullptr) {
        return *slot;
    }
    slot = std::make_unique<Glyph>();
    // A character the face lacks gets its missing-glyph box.
    const FT_UInt index = FT_Get_Char_Index(sized.face, Cp850ToUnicode(c));
    if (FT_Load_Glyph(sized.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
        const FT_GlyphSlot rendered = sized.face->glyph;
        slot->advance = RoundPels(rendered->advance.x);
        slot->left = rendered->bitmap_left;
        slot->top = rendered->bitmap_top;
        CopyCoverage(cache.library, rendered->bitmap, *slot);
    }
    return *slot;
}

const Font* OpenFontLocked(Cache& cache, const FontRequest& request, int dpi) {
    dpi = dpi > 0 ? std::min(dpi, kMaxDpi) : kDefaultDpi;
    int points = request.points > 0 ? request.points : kDefaultPoints;
    points = std::clamp(points, 1, std::max(1, kMaxPels * 72 / dpi));
    std::string_view faceName = Trim(request.face);
    if (faceName.empty()) {
        faceName = kDefaultFace;
    }
    const FontKey key{Lower(faceName),    points,           dpi, request.bold, request.italic,
                      request.underscore, request.strikeout};
    if (const auto it = cache.fonts.find(key); it != cache.fonts.end()) {
        return it->second.get();
    }
    if (!StartFreeType(cache)) {
        return nullptr;
    }
    SizedFace* sized = nullptr;
    // Face names are program text, in the code page; fontconfig reads UTF-8.
    for (const std::string& family :
         {Cp850ToUtf8(FamilyFor(faceName)), std::string("sans-serif")}) {
        if (const auto file = FindFace(cache, family, request.bold, request.italic)) {
            sized = SizedFaceFor(cache, *file, points, dpi);
            if (sized == nullptr && cache.memory != nullptr) {
                // A remembered file that no longer loads: fontconfig is asked again.
                if (const auto asked =
                        FindFace(cache, family, request.bold, request.italic, false)) {
                    sized = SizedFaceFor(cache, *asked, points, dpi);
                }
            }
        }
        if (sized != nullptr) {
            break;
        }
    }
    if (sized == nullptr && StartFontconfig(cache)) {
        // fontconfig's choices did not load: any face that does.
        for (const ListedFace& listed : ListOutlineFaces(cache)) {
            if ((sized = SizedFaceFor(cache, listed.file, points, dpi)) != nullptr) {
                break;
            }
        }
    }
    if (sized == nullptr) {
        return nullptr;
    }
    auto font = std::make_unique<Font>(sized, request.underscore, request.strikeout);
    return cache.fonts.emplace(key, std::move(font)).first->second.get();
}

// Copies text into a name field of FACESIZE characters, in the code page.
void CopyName(CHAR (&field)[FACESIZE], std::string_view utf8) {
    const std::string text = Utf8ToCp850(utf8, nullptr);
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(FACESIZE - 1));
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, text.data(), length);
}

LONG PelsOf(FT_Pos value26_6) {
    return static_cast<LONG>(RoundPels(value26_6));
}

SHORT ClampShort(long value) {
    return static_cast<SHORT>(std::clamp<long>(value, -32768, 32767));
}

// The metrics of a face loaded at points and the resolution, as an outline font made at that size;
// the caller fills in names and, for a bitmap font, its definition and sizes.
FONTMETRICS DescribeFace(FT_Face face, int points, LONG resolution) {
    const FontMetricsPels pels = MeasureFace(face);
    const FontLinesPels lines = MeasureLines(face, pels);
    const TT_OS2* os2 = Os2Table(face);
    FONTMETRICS fm{};
    fm.usCodePage = 850;
    fm.lEmHeight = pels.emHeight;
    fm.lXHeight = InkOf(face, U'x').first;
    fm.lMaxAscender = pels.ascent;
    fm.lMaxDescender = pels.descent;
    fm.lLowerCaseAscent = InkOf(face, U'd').first;
    fm.lLowerCaseDescent = -InkOf(face, U'p').second;
    fm.lInternalLeading = std::max(0, pels.height - pels.emHeight);
    fm.lExternalLeading = pels.externalLeading;
    fm.lAveCharWidth = pels.averageCharWidth;
    fm.lMaxCharInc = pels.maxCharWidth;
    fm.lEmInc = pels.emHeight;
    fm.lMaxBaselineExt = pels.height;
    const bool bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    const bool italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    fm.usWeightClass = os2 != nullptr ? os2->usWeightClass : (bold ? 700 : 400);
    fm.usWidthClass = os2 != nullptr ? os2->usWidthClass : 5;
    fm.sXDeviceRes = ClampShort(resolution);
    fm.sYDeviceRes = ClampShort(resolution);
    fm.sFirstChar = 1;
    fm.sLastChar = 254;
    fm.sDefaultChar = ' ' - 1;
    fm.sBreakChar = ' ' - 1;
    fm.sNominalPointSize = ClampShort(10L * points);
    fm.sMinimumPointSize = 10;
    fm.sMaximumPointSize = ClampShort(10L * kMaxPels * 72 / std::max<LONG>(1, resolution));
    fm.fsType = FT_IS_FIXED_WIDTH(face) ? FM_TYPE_FIXED : 0;
    fm.fsDefn = FM_DEFN_OUTLINE;
    fm.fsSelection = static_cast<USHORT>((italic ? FM_SEL_ITALIC : 0) | (bold ? FM_SEL_BOLD : 0));
    if (os2 != nullptr) {
        fm.lSubscriptXSize = PelsOf(ScaleX(face, os2->ySubscriptXSize));
        fm.lSubscriptYSize = PelsOf(ScaleY(face, os2->ySubscriptYSize));
        fm.lSubscriptXOffset = PelsOf(ScaleX(face, os2->ySubscriptXOffset));
        fm.lSubscriptYOffset = PelsOf(ScaleY(face, os2->ySubscriptYOffset));
        fm.lSuperscriptXSize = PelsOf(ScaleX(face, os2->ySuperscriptXSize));
        fm.lSuperscriptYSize = PelsOf(ScaleY(face, os2->ySuperscriptYSize));
        fm.lSuperscriptXOffset = PelsOf(ScaleX(face, os2->ySuperscriptXOffset));
        fm.lSuperscriptYOffset = PelsOf(ScaleY(face, os2->ySuperscriptYOffset));
        fm.sFamilyClass = os2->sFamilyClass;
    } else {
        fm.lSubscriptXSize = fm.lSubscriptYSize = fm.lSuperscriptXSize = fm.lSuperscriptYSize =
            (pels.emHeight * 2 + 1) / 3;
        fm.lSubscriptYOffset = pels.emHeight / 7;
        fm.lSuperscriptYOffset = pels.emHeight * 2 / 5;
    }
    fm.lUnderscoreSize = lines.underscoreSize;
    fm.lUnderscorePosition = -lines.underscoreTop;  // below the baseline
    fm.lStrikeoutSize = lines.strikeoutSize;
    fm.lStrikeoutPosition = lines.strikeoutTop;
    return fm;
}

// The classic names listed first, each with the request that opens it.
struct ClassicName {
    const char* face;
    const char* family;
    bool bold;
    bool italic;
};
constexpr ClassicName kClassicNames[] = {
    {"Helv", "Helv", false, false},
    {"Helv Bold", "Helv", true, false},
    {"Helv Italic", "Helv", false, true},
    {"Helv Bold Italic", "Helv", true, true},
    {"WarpSans", "WarpSans", false, false},
    {"WarpSans Bold", "WarpSans", true, false},
    {"Courier", "Courier", false, false},
    {"Tms Rmn", "Tms Rmn", false, false},
    {"System Proportional", "System Proportional", false, false},
};

bool IsRegularStyle(std::string_view style) {
    return style.empty() || EqualNoCase(style, "Regular") || EqualNoCase(style, "Book") ||
           EqualNoCase(style, "Normal");
}

// The old system's bitmap fonts, each at its fixed sizes. A bitmap font here is drawn from the
// outline face its name maps to, at its size and resolution, so that a presentation parameter
// naming one (say "10.Courier") gets exactly the font listed.
struct BitmapFace {
    const char* face;
    std::initializer_list<int> points;
};
const BitmapFace kBitmapFaces[] = {
    {"Helv", {8, 10, 12, 14, 18, 24}}, {"Tms Rmn", {8, 10, 12, 14, 18, 24}},
    {"Courier", {8, 10, 12}},          {"System Proportional", {10}},
    {"System Monospaced", {10}},
};

// The bitmap fonts were made for two screens, of 96 and 120 dots per inch. Both sets are listed,
// and a screen at another resolution (a scaled display) gets a set of its own besides.
constexpr LONG kBitmapResolutions[] = {96, 120};

// Under the lock.
std::vector<FONTMETRICS> BuildFontList(Cache& cache, LONG resolution) {
    std::vector<FONTMETRICS> list;
    if (!StartLibraries(cache)) {
        return list;
    }
    const int dpi = static_cast<int>(std::clamp<LONG>(resolution, 1, kMaxDpi));
    const auto describe = [&](const FaceFile& file, std::string_view family,
                              std::string_view face) {
        FT_Face loaded = LoadFace(cache.library, file, kListedPoints, dpi);
        if (loaded == nullptr) {
            return;
        }
        FONTMETRICS fm = DescribeFace(loaded, kListedPoints, resolution);
        FT_Done_Face(loaded);
        CopyName(fm.szFamilyname, family);
        CopyName(fm.szFacename, face);
        list.push_back(fm);
    };
    // One face file serves all sizes of a bitmap face at every resolution.
    const auto describeBitmaps = [&](const BitmapFace& bitmap, LONG at) {
        const std::optional<FaceFile> file = FindFace(cache, FamilyFor(bitmap.face), false, false);
        FT_Face loaded =
            file ? LoadFace(cache.library, *file, kListedPoints, kDefaultDpi) : nullptr;
        if (loaded == nullptr) {
            return;
        }
        const auto atDpi = static_cast<FT_UInt>(std::clamp<LONG>(at, 1, kMaxDpi));
        for (const int points : bitmap.points) {
            if (FT_Set_Char_Size(loaded, 0, static_cast<FT_F26Dot6>(points) * 64, atDpi, atDpi) !=
                0) {
                continue;
            }
            FONTMETRICS fm = DescribeFace(loaded, points, at);
            fm.fsDefn = 0;
            fm.sMinimumPointSize = fm.sNominalPointSize;
            fm.sMaximumPointSize = fm.sNominalPointSize;
            CopyName(fm.szFamilyname, bitmap.face);
            CopyName(fm.szFacename, bitmap.face);
            list.push_back(fm);
        }
        FT_Done_Face(loaded);
    };
    for (const ClassicName& name : kClassicNames) {
        if (const auto file = FindFace(cache, FamilyFor(name.family), name.bold, name.italic)) {
            describe(*file, name.family, name.face);
        }
    }
    // The set for the screen's resolution first, then the sets made for other screens.
    std::vector<LONG> sets{resolution};
    for (const LONG at : kBitmapResolutions) {
        if (at != resolution) {
            sets.push_back(at);
        }
    }
    for (const LONG at : sets) {
        for (const BitmapFace& bitmap : kBitmapFaces) {
            describeBitmaps(bitmap, at);
        }
    }
    std::vector<std::pair<std::string, ListedFace>> installed;
    for (ListedFace& listed : ListOutlineFaces(cache)) {
        std::string face = listed.family;
        if (!IsRegularStyle(listed.style)) {
            face += ' ';
            face += listed.style;
        }
        installed.emplace_back(std::move(face), std::move(listed));
    }
    std::sort(installed.begin(), installed.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.file.path, a.second.file.index) <
               std::tie(b.first, b.second.file.path, b.second.file.index);
    });
    // The same face may be installed twice (in two formats, say); it is listed once.
    installed.erase(std::unique(installed.begin(), installed.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    installed.end());
    for (const auto& [face, listed] : installed) {
        // A name with no character of the code page could not be asked for.
        if (!Utf8ToCp850(face, nullptr).empty()) {
            describe(listed.file, listed.family, face);
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].lMatch = static_cast<LONG>(i + 1);
    }
    return list;
}

}  // namespace

FontRequest ParseFontRequest(std::string_view name) {
    FontRequest request;
    std::size_t pos = 0;
    long points = 0;
    while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9') {
        points = std::min(points * 10 + (name[pos] - '0'), 100000L);
        ++pos;
    }
    request.points = static_cast<int>(points);
    if (pos < name.size() && name[pos] == '.') {
        ++pos;
    }
    std::size_t end = name.find('.', pos);
    std::string_view face = Trim(name.substr(pos, end == std::string_view::npos ? end : end - pos));
    while (end != std::string_view::npos) {
        const std::size_t next = name.find('.', end + 1);
        const std::string_view part =
            Trim(name.substr(end + 1, next == std::string_view::npos ? next : next - end - 1));
        if (EqualNoCase(part, "Underscore")) {
            request.underscore = true;
        } else if (EqualNoCase(part, "Strikeout")) {
            request.strikeout = true;
        }
        // "Outline" asks for an outline font, which every font here is.
        end = next;
    }
    for (;;) {
        if (TakeLastWord(face, "Bold")) {
            request.bold = true;
        } else if (TakeLastWord(face, "Italic")) {
            request.italic = true;
        } else {
            break;
        }
    }
    request.face = std::string(face);
    return request;
}

const Font* OpenFont(const FontRequest& request, int dpi) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return OpenFontLocked(cache, request, dpi);
}

const Font* DefaultFont(int dpi) {
    FontRequest request;
    request.face = kDefaultFace;
    request.points = kDefaultPoints;
    return OpenFont(request, dpi);
}

void RememberFaceMatchesIn(const std::string& file) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.memory = file.empty() ? nullptr : std::make_unique<FaceMemory>(file, FontconfigStamp());
}

std::optional<std::string> MissingFontMessage() {
    if (DefaultFont(kDefaultDpi) != nullptr) {
        return std::nullopt;
    }
    return "no font to draw text with: fontconfig finds neither \"" + FamilyFor(kDefaultFace) +
           "\" (which stands in for \"" + kDefaultFace +
           "\") nor any other outline font; install one, e.g. with \"sudo apt-get install "
           "fonts-liberation\"";
}

FontMetricsPels MetricsOf(const Font& font) {
    return font.Sized().metrics;
}

FontLinesPels LinesOf(const Font& font) {
    return font.Sized().lines;
}

bool Underscore(const Font& font) {
    return font.Underscore();
}

bool Strikeout(const Font& font) {
    return font.Strikeout();
}

std::string FamilyOf(const Font& font) {
    return font.Sized().family;
}

std::string StyleOf(const Font& font) {
    return font.Sized().style;
}

int TextWidth(const Font& font, std::string_view cp850) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    int width = 0;
    for (const char c : cp850) {
        width += GlyphOf(cache, font.Sized(), static_cast<unsigned char>(c)).advance;
    }
    return width;
}

void ForEachGlyph(const Font& font, std::string_view cp850,
                  const std::function<void(const GlyphImage&)>& draw) {
    std::vector<const Glyph*> glyphs;
    glyphs.reserve(cp850.size());
    {
        Cache& cache = TheCache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        for (const char c : cp850) {
            glyphs.push_back(&GlyphOf(cache, font.Sized(), static_cast<unsigned char>(c)));
        }
    }
    // Glyphs never change once rendered, so they are drawn without the lock.
    int penX = 0;
    for (const Glyph* glyph : glyphs) {
        if (glyph->width > 0 && glyph->height > 0) {
            draw(GlyphImage{penX, glyph->left, glyph->top, glyph->width, glyph->height,
                            glyph->width, glyph->coverage.data()});
        }
        penX += glyph->advance;
    }
}

LONG FontResolution() {
    return std::max<LONG>(1, static_cast<LONG>(std::lround(96.0 * DisplayScale())));
}

const std::vector<FONTMETRICS>& InstalledFonts(LONG resolution) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto it = cache.lists.find(resolution);
    if (it == cache.lists.end()) {
        it = cache.lists.emplace(resolution, BuildFontList(cache, resolution)).first;
    }
    return it->second;
}

}  // namespace pevrold::platform::gpi

using namespace pevrold::platform;
using namespace pevrold::platform::gpi;

LONG GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG pcFonts, LONG lMetricsLength,
                   PFONTMETRICS afmMetrics) {
    if (pcFonts == nullptr) {
        return GPI_ALTERROR;
    }
    {
        Objects& objects = TheObjects();
        std::lock_guard<std::mutex> lock(objects.mutex);
        if (objects.spaces.Find(hps) == nullptr) {
            return GPI_ALTERROR;
        }
    }
    const LONG wanted = *pcFonts;
    if (wanted < 0 || (flOptions & ~(QF_PUBLIC | QF_PRIVATE)) != 0 ||
        (wanted > 0 && (afmMetrics == nullptr || lMetricsLength <= 0))) {
        return GPI_ALTERROR;
    }
    std::vector<const FONTMETRICS*> matching;
    if (flOptions & QF_PUBLIC) {
        const std::string_view face = pszFacename != nullptr ? pszFacename : "";
        for (const FONTMETRICS& fm : InstalledFonts(FontResolution())) {
            if (face.empty() || EqualNoCase(face, fm.szFacename)) {
                matching.push_back(&fm);
            }
        }
    }
    const LONG total = static_cast<LONG>(matching.size());
    const LONG copied = std::min(wanted, total);
    const std::size_t bytes =
        std::min(static_cast<std::size_t>(lMetricsLength), sizeof(FONTMETRICS));
    auto* out = reinterpret_cast<BYTE*>(afmMetrics);
    for (LONG i = 0; i < copied; ++i) {
        std::memcpy(out + static_cast<std::size_t>(i) * static_cast<std::size_t>(lMetricsLength),
                    matching[static_cast<std::size_t>(i)], bytes);
    }
    *pcFonts = copied;
    return total - copied;
}
