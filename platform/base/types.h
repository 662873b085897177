// The scalar types, handles and message-parameter packing of the window system's API.
//
// Handles are 32-bit values. Message parameters and results are pointer-sized, because addresses
// travel in them on a 64-bit host; the two 16-bit halves of their low 32 bits keep their usual
// meaning (the first and second SHORT).
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = ULONG;
using BOOL32 = ULONG;
using APIRET = ULONG;
using ERRORID = ULONG;

using PVOID = void*;
using PCHAR = char*;
using PSZ = char*;
using PCSZ = const char*;
using PCCH = const char*;
using PBYTE = BYTE*;
using PULONG = ULONG*;
using PLONG = LONG*;
using PUSHORT = USHORT*;
using PSHORT = SHORT*;

// Typed constants, not macros: a header that defines TRUE or FALSE as macros has to come after
// this one, or these lines no longer compile.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

using LHANDLE = std::uint32_t;
// No live handle of a HandleTable is 0, because the tag in its top four bits is at least 1.
inline constexpr LHANDLE NULLHANDLE = 0;

using HWND = LHANDLE;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HPS = LHANDLE;
using HDC = LHANDLE;
using HBITMAP = LHANDLE;
using HPOINTER = LHANDLE;
using HACCEL = LHANDLE;
using HMODULE = LHANDLE;
using HMTX = LHANDLE;
using HFILE = LHANDLE;
using HENUM = LHANDLE;
using PID = ULONG;
using TID = ULONG;

using PHWND = HWND*;
using PHMTX = HMTX*;
using PHFILE = HFILE*;
using PPID = PID*;

// Message parameters and results.
using MPARAM = void*;
using MRESULT = void*;

// Drops const so that read-only data can travel in a message; the receiver must know not to write
// through it.
inline MPARAM MPFROMP(const void* p) {
    return const_cast<void*>(p);
}
// Widens without sign extension: on a 64-bit host the upper half of the parameter is zero.
inline MPARAM MPFROMLONG(ULONG l) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(l));
}
inline MPARAM MPFROMHWND(HWND hwnd) {
    return MPFROMLONG(hwnd);
}
inline MPARAM MPFROMSHORT(USHORT s) {
    return MPFROMLONG(s);
}
// The first value takes the low half: (0x1234, 0x5678) becomes 0x56781234.
inline MPARAM MPFROM2SHORT(USHORT s1, USHORT s2) {
    return MPFROMLONG(static_cast<ULONG>(s1) | (static_cast<ULONG>(s2) << 16));
}
inline MPARAM MPFROMCHAR(UCHAR ch) {
    return MPFROMLONG(ch);
}
// The short takes bits 0 to 15, ch1 bits 16 to 23 and ch2 bits 24 to 31: (1, 2, 3) becomes
// 0x03020001.
inline MPARAM MPFROMSH2CH(USHORT s, UCHAR ch1, UCHAR ch2) {
    return MPFROMLONG(static_cast<ULONG>(s) | (static_cast<ULONG>(ch1) << 16) |
                      (static_cast<ULONG>(ch2) << 24));
}

inline PVOID PVOIDFROMMP(MPARAM mp) {
    return mp;
}
// Keeps the low 32 bits only, so a 64-bit address does not survive it; addresses are read back
// with PVOIDFROMMP.
inline ULONG LONGFROMMP(MPARAM mp) {
    return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mp));
}
inline HWND HWNDFROMMP(MPARAM mp) {
    return LONGFROMMP(mp);
}
// The result is unsigned: a coordinate of -5 comes back as 65531 until the caller casts it to
// SHORT.
inline USHORT SHORT1FROMMP(MPARAM mp) {
    return static_cast<USHORT>(LONGFROMMP(mp));
}
inline USHORT SHORT2FROMMP(MPARAM mp) {
    return static_cast<USHORT>(LONGFROMMP(mp) >> 16);
}
// The four CHARn readers count bytes from the lowest: 0x03020001 gives 1, 0, 2 and 3.
inline UCHAR CHAR1FROMMP(MPARAM mp) {
    return static_cast<UCHAR>(LONGFROMMP(mp));
}
inline UCHAR CHAR2FROMMP(MPARAM mp) {
    return static_cast<UCHAR>(LONGFROMMP(mp) >> 8);
}
inline UCHAR CHAR3FROMMP(MPARAM mp) {
    return static_cast<UCHAR>(LONGFROMMP(mp) >> 16);
}
inline UCHAR CHAR4FROMMP(MPARAM mp) {
    return static_cast<UCHAR>(LONGFROMMP(mp) >> 24);
}

inline MRESULT MRFROMP(const void* p) {
    return const_cast<void*>(p);
}
inline MRESULT MRFROMLONG(ULONG l) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(l));
}
inline MRESULT MRFROMSHORT(USHORT s) {
    return MRFROMLONG(s);
}
// Lays out the halves as MPFROM2SHORT does, so SHORT1FROMMR gives back s1 and SHORT2FROMMR s2.
inline MRESULT MRFROM2SHORT(USHORT s1, USHORT s2) {
    return MRFROMLONG(static_cast<ULONG>(s1) | (static_cast<ULONG>(s2) << 16));
}
inline PVOID PVOIDFROMMR(MRESULT mr) {
    return mr;
}
inline ULONG LONGFROMMR(MRESULT mr) {
    return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mr));
}
inline USHORT SHORT1FROMMR(MRESULT mr) {
    return static_cast<USHORT>(LONGFROMMR(mr));
}
inline USHORT SHORT2FROMMR(MRESULT mr) {
    return static_cast<USHORT>(LONGFROMMR(mr) >> 16);
}

// A window procedure.
using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

struct POINTL {
    LONG x;
    LONG y;
};
using PPOINTL = POINTL*;

struct SIZEL {
    LONG cx;
    LONG cy;
};
using PSIZEL = SIZEL*;

// The order of the fields matters: initialisers throughout list left, bottom, right, top, and the
// first two lie where a POINTL has x and y.
struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};
using PRECTL = RECTL*;
