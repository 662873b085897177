// Fonts as the program sees them: font attributes, font metrics and the list of installed fonts.
//
// GpiQueryFonts lists, in this order:
// - the classic face names ("Helv", "Tms Rmn", "Courier", ...) as outline fonts, standing for the
//   installed faces that replace them;
// - the old system's bitmap fonts ("Helv" and "Tms Rmn" at 8, 10, 12, 14, 18 and 24 points,
//   "Courier" at 8, 10 and 12, "System Proportional" and "System Monospaced" at 10), first the set
//   for the screen's font resolution (DevQueryCaps CAPS_HORIZONTAL_FONT_RES), then the sets made
//   for screens of 96 and 120 dots per inch that the screen is not. A bitmap font has no
//   FM_DEFN_OUTLINE, its one size as nominal, minimum and maximum size, and the resolution it was
//   made for as its device resolutions; it is drawn from the face its name maps to at that size;
// - every installed outline face by name.
// Outline fonts are described at their nominal size of 12 points at the screen's font resolution.
#pragma once

#include "platform/base/types.h"
#include "platform/gpi/gpi.h"

// GpiQueryFonts.
inline constexpr ULONG QF_PUBLIC = 0x0001;
inline constexpr ULONG QF_PRIVATE = 0x0002;

// FONTMETRICS fsDefn.
inline constexpr USHORT FM_DEFN_OUTLINE = 0x0001;
inline constexpr USHORT FM_DEFN_IFI = 0x0002;
inline constexpr USHORT FM_DEFN_WIN = 0x0004;
inline constexpr USHORT FM_DEFN_GENERIC = 0x8000;

// FONTMETRICS fsType and fsSelection.
inline constexpr USHORT FM_TYPE_FIXED = 0x0001;
inline constexpr USHORT FM_SEL_ITALIC = 0x0001;
inline constexpr USHORT FM_SEL_BOLD = 0x0020;

// FATTRS fsSelection and fsFontUse.
inline constexpr USHORT FATTR_SEL_ITALIC = 0x0001;
inline constexpr USHORT FATTR_SEL_UNDERSCORE = 0x0002;
inline constexpr USHORT FATTR_SEL_OUTLINE = 0x0008;
inline constexpr USHORT FATTR_SEL_STRIKEOUT = 0x0010;
inline constexpr USHORT FATTR_SEL_BOLD = 0x0020;
inline constexpr USHORT FATTR_FONTUSE_NOMIX = 0x0002;
inline constexpr USHORT FATTR_FONTUSE_OUTLINE = 0x0004;
inline constexpr USHORT FATTR_FONTUSE_TRANSFORMABLE = 0x0008;

inline constexpr LONG FACESIZE = 32;

struct FATTRS {
    USHORT usRecordLength;
    USHORT fsSelection;
    LONG lMatch;
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lMaxBaselineExt;
    LONG lAveCharWidth;
    USHORT fsType;
    USHORT fsFontUse;
};
using PFATTRS = FATTRS*;

// Sizes in pels at the font's resolution; sFirstChar is a code, sLastChar, sDefaultChar and
// sBreakChar are offsets from it; point sizes are in tenths of a point.
struct FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize;
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch;
    LONG FamilyNameAtom;
    LONG FaceNameAtom;
};
using PFONTMETRICS = FONTMETRICS*;

// Lists the installed fonts: all of them for a null or empty pszFacename, else those of that face
// name (compared without regard to case). *pcFonts is how many records of lMetricsLength bytes
// afmMetrics has room for (0 only counts) and becomes how many were copied; a record shorter than
// FONTMETRICS gets its leading part. Returns how many matching fonts did not fit (so, when
// *pcFonts was 0, how many there are), GPI_ALTERROR for an unknown space, a null pcFonts or a
// buffer that cannot hold what was asked for. No fonts are private to a program, so QF_PRIVATE
// alone lists none.
LONG GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG pcFonts, LONG lMetricsLength,
                   PFONTMETRICS afmMetrics);
