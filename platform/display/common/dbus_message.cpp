/*
 * Turns D-Bus messages in wire form into Message values and back. ParseMessage checks the fixed
 * header, reads the field array through a BodyReader, then walks the body once to prove it fits
 * its signature. A BodyReader moves a position in the bytes and a position in the signature
 * together; entering a container hands out an inner reader over the same buffer and moves the
 * outer one past it. Failure sticks to a reader, so a loop that ends must be followed by a check
 * for it. BodyWriter does the reverse without checking, and MarshalMessage parses its own output
 * before returning it.
 */
#include "platform/display/common/dbus_message.h"

#include <algorithm>
#include <cstring>

namespace pevrold::platform::display {
namespace {

enum HeaderField : std::uint8_t {
    kPathField = 1,
    kInterfaceField = 2,
    kMemberField = 3,
    kErrorNameField = 4,
    kReplySerialField = 5,
    kDestinationField = 6,
    kSenderField = 7,
    kSignatureField = 8,
    kUnixFdsField = 9,
};

constexpr std::size_t kMaxNameLength = 255;
// These 16 bytes end with the length of the field array, so once they are there the size of the
// whole message can be worked out.
constexpr std::size_t kFixedHeaderSize = 16;

bool IsBasicType(char c) {
    // strchr also finds the terminating NUL of its string, so '\0' has to be ruled out first or it
    // would count as a type.
    return c != '\0' && std::strchr("ybnqiuxtdhsog", c) != nullptr;
}

// The alignment of values of a type: fixed types align to their size, strings and arrays to their
// 4-byte length, structures and dictionary entries to 8, signatures and variants not at all.
std::size_t AlignmentOf(char type) {
    switch (type) {
        case 'n':
        case 'q':
            return 2;
        case 'b':
        case 'i':
        case 'u':
        case 'h':
        case 's':
        case 'o':
        case 'a':
            return 4;
        case 'x':
        case 't':
        case 'd':
        case '(':
        case '{':
            return 8;
        default:
            return 1;
    }
}

// Rounds up to a multiple of alignment, which must not be zero: 13 to a multiple of 8 gives (13 +
// 7) / 8 * 8 = 16, and 16 stays 16.
std::size_t AlignUp(std::size_t at, std::size_t alignment) {
    return (at + alignment - 1) / alignment * alignment;
}

// The length of the single complete type that starts at sig[pos], or 0 when none does. *depth is
// the most containers a value of the type opens one inside another (a variant counts as one: what
// it holds is counted when it is read). arrays and structs are those around it in its signature.
std::size_t TypeLength(std::string_view sig, std::size_t pos, int arrays, int structs, int* depth) {
    *depth = 0;
    if (pos >= sig.size()) {
        return 0;
    }
    const char c = sig[pos];
    if (IsBasicType(c)) {
        return 1;
    }
    if (c == 'v') {
        *depth = 1;
        return 1;
    }
    int inner = 0;
    if (c == 'a') {
        // The limits on arrays and structures also bound the recursion, so a long run of 'a' or
        // '(' cannot exhaust the stack.
        if (arrays >= kMaxArrayDepth) {
            return 0;
        }
        if (pos + 1 < sig.size() && sig[pos + 1] == '{') {
            // A dictionary entry: a basic key and one complete value, only ever as an element.
            if (pos + 2 >= sig.size() || !IsBasicType(sig[pos + 2])) {
                return 0;
            }
            // For "a{sv}" at 0 the key is at 2 and the value at 3 has length 1, so close is 4 and
            // the result is 5. The depth is 3: the array, the entry and the variant.
            const std::size_t value = TypeLength(sig, pos + 3, arrays + 1, structs, &inner);
            const std::size_t close = pos + 3 + value;
            if (value == 0 || close >= sig.size() || sig[close] != '}') {
                return 0;
            }
            *depth = 2 + inner;
            return close + 1 - pos;
        }
        const std::size_t element = TypeLength(sig, pos + 1, arrays + 1, structs, &inner);
        if (element == 0) {
            return 0;
        }
        *depth = 1 + inner;
        return 1 + element;
    }
    if (c == '(') {
        if (structs >= kMaxStructDepth) {
            return 0;
        }
        std::size_t at = pos + 1;
        int deepest = 0;
        while (at < sig.size() && sig[at] != ')') {
            // Fields are siblings, so they all get the same struct count and only the deepest adds
            // to the depth. In "(yv)" the fields take 1 character each, at stops on the ')' at 3,
            // the length is 4 and the depth 2.
            const std::size_t field = TypeLength(sig, at, arrays, structs + 1, &inner);
            if (field == 0) {
                return 0;
            }
            deepest = std::max(deepest, inner);
            at += field;
        }
        // Refusing "()" matters beyond the signature itself: every type then takes at least one
        // byte, so reading the elements of an array makes progress and ends.
        if (at >= sig.size() || at == pos + 1) {
            return 0;  // not closed, or a structure of nothing
        }
        *depth = 1 + deepest;
        return at + 1 - pos;
    }
    return 0;  // an unknown code, a closing bracket alone, or an entry outside an array
}

// The signature's complete types, each in the limits; *depth is the deepest of them.
bool ValidTypes(std::string_view sig, int* depth) {
    *depth = 0;
    if (sig.size() > kMaxSignatureLength) {
        return false;
    }
    std::size_t at = 0;
    while (at < sig.size()) {
        int inner = 0;
        const std::size_t length = TypeLength(sig, at, 0, 0, &inner);
        // TypeLength limits arrays and structures separately; this limits all containers together,
        // variants and dictionary entries included.
        if (length == 0 || inner > kMaxContainerDepth) {
            return false;
        }
        *depth = std::max(*depth, inner);
        at += length;
    }
    return true;
}

// Strings must be UTF-8 without NUL (the encoding's longest forms, surrogates and values past
// U+10FFFF are not UTF-8).
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0) {
            return false;
        }
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        // 0xC0 and 0xC1 could only start two-byte forms of values below 0x80, so leaving them out
        // here makes a later check for overlong two-byte forms unnecessary.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // Must come before the continuation bytes are read, or a lead byte at the end of the text
        // would send the loop past it.
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Six more bits come in with each continuation byte. E2 82 AC starts as 2, becomes 2 *
            // 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

bool IsNameChar(char c, bool digitAllowed, bool hyphenAllowed) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (digitAllowed && c >= '0' && c <= '9') || (hyphenAllowed && c == '-');
}

// Dot-separated elements, at least two, none empty; an element may start with a digit only in
// the unique names the bus gives (":1.42").
bool IsDottedName(std::string_view name, bool hyphens, bool leadingDigits) {
    if (name.empty() || name.size() > kMaxNameLength) {
        return false;
    }
    int elements = 1;
    bool elementStart = true;
    for (const char c : name) {
        if (c == '.') {
            if (elementStart) {
                return false;
            }
            ++elements;
            elementStart = true;
            continue;
        }
        if (!IsNameChar(c, leadingDigits || !elementStart, hyphens)) {
            return false;
        }
        elementStart = false;
    }
    // A trailing dot leaves elementStart set, so "a.b." is refused here, as is a name without a
    // dot such as "a".
    return !elementStart && elements >= 2;
}

std::uint64_t Assemble(const char* bytes, std::size_t size, bool bigEndian) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Takes the most significant byte first in either order. Little-endian 01 02 is read from
        // index 1 down: 0x02, then 0x0201, which is 513. The caller must have checked that size
        // bytes are there, and size must be at most 8 for the value to fit.
        const auto byte = static_cast<unsigned char>(bytes[bigEndian ? i : size - 1 - i]);
        value = (value << 8) | byte;
    }
    return value;
}

}  // namespace

bool IsValidSignature(std::string_view signature) {
    int depth = 0;
    return ValidTypes(signature, &depth);
}

bool IsValidObjectPath(std::string_view path) {
    if (path.empty() || path[0] != '/') {
        return false;
    }
    if (path.size() == 1) {
        return true;
    }
    bool elementStart = true;
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') {
            if (elementStart) {
                return false;
            }
            elementStart = true;
        } else if (IsNameChar(path[i], true, false)) {
            elementStart = false;
        } else {
            return false;
        }
    }
    return !elementStart;  // no empty element, no trailing slash
}

bool IsValidInterfaceName(std::string_view name) {
    return IsDottedName(name, false, false);
}

bool IsValidMemberName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A digit is refused only as the first character; dots are refused throughout, which sets
        // a member name apart from an interface name.
        if (!IsNameChar(name[i], i > 0, false)) {
            return false;
        }
    }
    return true;
}

bool IsValidBusName(std::string_view name) {
    if (!name.empty() && name[0] == ':') {
        // The length is checked here with the colon included, because IsDottedName sees the name
        // without it and would let one character too many through.
        return name.size() <= kMaxNameLength && IsDottedName(name.substr(1), true, true);
    }
    return IsDottedName(name, true, false);
}

// ---- reading ----

BodyReader::BodyReader(std::string_view bytes, std::string_view signature, bool bigEndian)
    : BodyReader(At(bytes, 0, signature, bigEndian)) {}

// Starts reading at offset but keeps the whole of bytes, since alignment counts from the start of
// bytes and not from the offset. The reader holds views only, so both the bytes and the signature
// must outlive it. The signature is checked once here, and the later calls to TypeLength rely on
// that.
BodyReader BodyReader::At(std::string_view bytes, std::size_t offset, std::string_view signature,
                          bool bigEndian) {
    BodyReader reader;
    reader.bytes_ = bytes;
    reader.pos_ = std::min(offset, bytes.size());
    reader.end_ = bytes.size();
    reader.signature_ = signature;
    reader.bigEndian_ = bigEndian;
    int depth = 0;
    reader.failed_ = offset > bytes.size() || !ValidTypes(signature, &depth);
    return reader;
}

// The code of the type to be read next, or '\0' when there is none. An array's reader ends when
// its bytes run out, any other when its signature does. A failed reader gives '\0' too, so callers
// that loop on this must then tell an end from a failure.
char BodyReader::Next() const {
    if (failed_) {
        return '\0';
    }
    if (repeat_) {
        return pos_ < end_ ? signature_[0] : '\0';
    }
    return sigPos_ < signature_.size() ? signature_[sigPos_] : '\0';
}

// Sets the state that makes Next give '\0', so later reads on this reader fail as well. Returning
// false lets callers fail and return in one statement.
bool BodyReader::Fail() {
    failed_ = true;
    return false;
}

// Padding is zero bytes, and it must fit in what is left.
bool BodyReader::Align(std::size_t alignment) {
    const std::size_t aligned = AlignUp(pos_, alignment);
    // Keeps pos_ at or below end_, which the subtractions end_ - pos_ elsewhere depend on: they
    // are unsigned and would wrap.
    if (aligned > end_) {
        return Fail();
    }
    for (std::size_t i = pos_; i < aligned; ++i) {
        if (bytes_[i] != '\0') {
            return Fail();
        }
    }
    pos_ = aligned;
    return true;
}

bool BodyReader::Take(std::size_t size, std::size_t alignment, const char** bytes) {
    // The order matters: the room left is measured after the padding is skipped. Comparing size
    // with what is left, and not pos_ + size with end_, also rules out an overflow.
    if (!Align(alignment) || end_ - pos_ < size) {
        return Fail();
    }
    *bytes = bytes_.data() + pos_;
    pos_ += size;
    return true;
}

// An element of an array is one complete type, read over again: its reader stays on it.
void BodyReader::Consumed(std::size_t typeLength) {
    if (!repeat_) {
        sigPos_ += typeLength;
    }
}

bool BodyReader::Fixed(char type, std::size_t size, std::uint64_t* value) {
    const char* bytes = nullptr;
    // The size serves as the alignment as well, since fixed types align to their size. On a
    // failure the caller's value is left untouched.
    if (Next() != type || !Take(size, size, &bytes)) {
        return Fail();
    }
    *value = Assemble(bytes, size, bigEndian_);
    Consumed(1);
    return true;
}

// A string, object path or signature: its length, its text and a NUL. The signature's codes are
// the caller's to check and count.
bool BodyReader::TextAt(char type, std::string_view* text) {
    // Neither looks at Next nor calls Consumed, because Enter also uses it for the signature
    // inside a variant, which has no code of its own in the reader's signature.
    const char* bytes = nullptr;
    std::size_t length = 0;
    if (type == 'g') {
        if (!Take(1, 1, &bytes)) {
            return false;
        }
        length = static_cast<unsigned char>(bytes[0]);
    } else {
        if (!Take(4, 4, &bytes)) {
            return false;
        }
        length = Assemble(bytes, 4, bigEndian_);
    }
    // Equality is refused because the NUL needs a byte too: with 5 bytes left, a text of 4 fits
    // and one of 5 does not. This test must come first, as it keeps the index in the second one
    // inside the bytes.
    if (length >= end_ - pos_ || bytes_[pos_ + length] != '\0') {
        return Fail();  // no room for the text and its NUL, or no NUL where it ends
    }
    *text = bytes_.substr(pos_, length);
    const bool valid = type == 's'   ? IsValidUtf8(*text)
                       : type == 'o' ? IsValidObjectPath(*text)
                                     : IsValidSignature(*text);
    if (!valid) {
        return Fail();
    }
    pos_ += length + 1;
    return true;
}

bool BodyReader::Text(char type, std::string* value) {
    std::string_view text;
    if (Next() != type || !TextAt(type, &text)) {
        return Fail();
    }
    Consumed(1);
    // Skip passes null to have the text checked and passed over without copying it.
    if (value != nullptr) {
        value->assign(text);
    }
    return true;
}

bool BodyReader::ReadByte(std::uint8_t* value) {
    std::uint64_t v = 0;
    if (!Fixed('y', 1, &v)) {
        return false;
    }
    *value = static_cast<std::uint8_t>(v);
    return true;
}

bool BodyReader::ReadBoolean(bool* value) {
    std::uint64_t v = 0;
    if (!Fixed('b', 4, &v)) {
        return false;
    }
    // A boolean takes four bytes on the wire, but only 0 and 1 are values of it. By now the
    // position has moved past the number, so the reader is marked as failed.
    if (v > 1) {
        return Fail();
    }
    *value = v == 1;
    return true;
}

// The number goes through the unsigned type of the same width to get its sign back: 0xFFFF becomes
// 65535 and then -1. ReadInt32 does the same.
bool BodyReader::ReadInt16(std::int16_t* value) {
    std::uint64_t v = 0;
    if (!Fixed('n', 2, &v)) {
        return false;
    }
    *value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    return true;
}

bool BodyReader::ReadUint16(std::uint16_t* value) {
    std::uint64_t v = 0;
    if (!Fixed('q', 2, &v)) {
        return false;
    }
    *value = static_cast<std::uint16_t>(v);
    return true;
}

bool BodyReader::ReadInt32(std::int32_t* value) {
    std::uint64_t v = 0;
    if (!Fixed('i', 4, &v)) {
        return false;
    }
    *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

bool BodyReader::ReadUint32(std::uint32_t* value) {
    std::uint64_t v = 0;
    if (!Fixed('u', 4, &v)) {
        return false;
    }
    *value = static_cast<std::uint32_t>(v);
    return true;
}

bool BodyReader::ReadInt64(std::int64_t* value) {
    std::uint64_t v = 0;
    if (!Fixed('x', 8, &v)) {
        return false;
    }
    *value = static_cast<std::int64_t>(v);
    return true;
}

bool BodyReader::ReadUint64(std::uint64_t* value) {
    return Fixed('t', 8, value);
}

bool BodyReader::ReadDouble(double* value) {
    std::uint64_t v = 0;
    if (!Fixed('d', 8, &v)) {
        return false;
    }
    // Assemble has already turned the bytes into a native integer, so copying its bits gives the
    // double whichever byte order the sender used.
    std::memcpy(value, &v, sizeof v);
    return true;
}

// Gives the number from the message, which is an index and not an open descriptor.
bool BodyReader::ReadUnixFdIndex(std::uint32_t* value) {
    std::uint64_t v = 0;
    if (!Fixed('h', 4, &v)) {
        return false;
    }
    *value = static_cast<std::uint32_t>(v);
    return true;
}

bool BodyReader::ReadString(std::string* value) {
    return Text('s', value);
}

bool BodyReader::ReadObjectPath(std::string* value) {
    return Text('o', value);
}

bool BodyReader::ReadSignature(std::string* value) {
    return Text('g', value);
}

bool BodyReader::EnterVariant(BodyReader* value) {
    return Enter('v', value);
}

bool BodyReader::EnterArray(BodyReader* elements) {
    return Enter('a', elements);
}

bool BodyReader::EnterStruct(BodyReader* fields) {
    return Enter('(', fields);
}

bool BodyReader::EnterDictEntry(BodyReader* entry) {
    return Enter('{', entry);
}

// The inner reader gets the container's bytes and type; this reader goes past the container.
// An array's extent is in its length; a variant's and a structure's are found by reading through
// them once, which checks them too.
bool BodyReader::Enter(char type, BodyReader* inner) {
    if (Next() != type) {
        return Fail();
    }
    // The new reader is built in a local and copied out only at the end, so a failed call leaves
    // the caller's inner as it was.
    BodyReader in;
    // The inner reader sees the whole buffer and not a cut-out piece, so its positions, and the
    // padding worked out from them, still count from the same start.
    in.bytes_ = bytes_;
    in.bigEndian_ = bigEndian_;
    in.depth_ = depth_ + 1;
    // Depth is carried from reader to reader because variants bring new signatures: a check of one
    // signature alone cannot see how deep they are nested in the data.
    if (in.depth_ > kMaxContainerDepth) {
        return Fail();
    }
    int depth = 0;
    std::size_t typeLength = 1;
    if (type == 'a') {
        typeLength = TypeLength(signature_, sigPos_, 0, 0, &depth);
        const std::string_view element = signature_.substr(sigPos_ + 1, typeLength - 1);
        std::uint32_t length = 0;
        const char* bytes = nullptr;
        if (!Take(4, 4, &bytes)) {
            return false;
        }
        length = static_cast<std::uint32_t>(Assemble(bytes, 4, bigEndian_));
        // The padding to the first element is there even when there is none.
        if (length > kMaxArraySize || !Align(AlignmentOf(element[0])) || length > end_ - pos_) {
            return Fail();
        }
        // The length leaves out the padding before the first element. For "ax" at offset 0 with
        // length 8, the length is at 0 to 3, padding at 4 to 7, and the one element runs from 8 to
        // 16. The elements are not checked here, so whoever reads them must look for a failure in
        // the inner reader.
        in.pos_ = pos_;
        in.end_ = pos_ + length;
        in.signature_ = element;
        in.repeat_ = true;
        pos_ += length;
    } else if (type == 'v') {
        std::string_view sig;
        if (!TextAt('g', &sig)) {
            return false;
        }
        // The test for an empty signature is needed because TypeLength gives 0 for it, which
        // equals its size. A signature of two types such as "ii" fails the comparison, 1 against
        // 2.
        if (sig.empty() || TypeLength(sig, 0, 0, 0, &depth) != sig.size() ||
            in.depth_ + depth > kMaxContainerDepth) {
            return Fail();  // not one complete type, or nested too deep where it is
        }
        in.pos_ = pos_;
        // The end is not known yet, so the limit of the surrounding reader stands in until a copy
        // has read through the value. That copy's final position then becomes the true end, and
        // the returned reader still starts at the beginning.
        in.end_ = end_;
        in.signature_ = sig;
        BodyReader through = in;
        if (!through.Skip()) {
            return Fail();
        }
        in.end_ = through.pos_;
        pos_ = through.pos_;
    } else {
        // A dictionary entry is only ever an array's element type: '{', its key, its value, '}'.
        typeLength = type == '(' ? TypeLength(signature_, sigPos_, 0, 0, &depth)
                                 : 3 + TypeLength(signature_, sigPos_ + 2, 0, 0, &depth);
        if (!Align(8)) {
            return false;
        }
        in.pos_ = pos_;
        in.end_ = end_;
        // Drops the two brackets: "(yv)" has typeLength 4 and leaves "yv". For an entry "{sv}" the
        // length comes out as 3 + 1 = 4 and leaves "sv".
        in.signature_ = signature_.substr(sigPos_ + 1, typeLength - 2);
        BodyReader through = in;
        while (through.Next() != '\0') {
            if (!through.Skip()) {
                break;
            }
        }
        // The loop ends in the same way after the last field and after a failure, so this check
        // must follow it.
        if (through.failed_) {
            return Fail();
        }
        in.end_ = through.pos_;
        pos_ = through.pos_;
    }
    // Done only after success, and with the length of the container's type in this reader's
    // signature: 1 for a variant, whatever it holds.
    Consumed(typeLength);
    *inner = in;
    return true;
}

// Reads one complete value of whatever type comes next and discards it, with the same checks as a
// real read. It and Enter call each other for nested values; the depth limit in Enter bounds that
// recursion.
bool BodyReader::Skip() {
    std::uint64_t number = 0;
    BodyReader inner;
    switch (Next()) {
        case 'y':
            return Fixed('y', 1, &number);
        case 'b': {
            // Goes through ReadBoolean so that a number other than 0 or 1 is refused here too.
            bool truth = false;
            return ReadBoolean(&truth);
        }
        case 'n':
        case 'q':
            return Fixed(Next(), 2, &number);
        case 'i':
        case 'u':
        case 'h':
            return Fixed(Next(), 4, &number);
        case 'x':
        case 't':
        case 'd':
            return Fixed(Next(), 8, &number);
        case 's':
        case 'o':
        case 'g':
            return Text(Next(), nullptr);
        case 'v':
        case '(':
        case '{':
            return Enter(Next(), &inner);  // which has read through it
        case 'a':
            if (!Enter('a', &inner)) {
                return false;
            }
            // Enter has only bounded the array, so its elements are walked here. An element that
            // runs over the array's length fails, as the inner reader's end is the array's end.
            while (inner.Next() != '\0') {
                if (!inner.Skip()) {
                    break;
                }
            }
            // A failure inside the array is known only to the inner reader and has to be passed on
            // to this one.
            return !inner.failed_ || Fail();
        default:
            return Fail();  // nothing left to skip
    }
}

// ---- writing ----

void BodyWriter::Align(std::size_t alignment) {
    // Counts from the start of this writer's bytes, so a body written on its own keeps its
    // alignment only when it is placed on a multiple of 8, the largest alignment there is.
    bytes_.resize(AlignUp(bytes_.size(), alignment), '\0');
}

void BodyWriter::Put(std::uint64_t value, std::size_t size) {
    Align(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Big-endian writes the highest byte first: for size 4 the shifts are 24, 16, 8, 0.
        // Little-endian uses 0, 8, 16, 24.
        const std::size_t shift = 8 * (bigEndian_ ? size - 1 - i : i);
        bytes_.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Overwrites four bytes that must already have been written; it adds nothing and does not align.
void BodyWriter::PutAt(std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t shift = 8 * (bigEndian_ ? 3 - i : i);
        bytes_[at + i] = static_cast<char>((value >> shift) & 0xFF);
    }
}

void BodyWriter::Byte(std::uint8_t value) {
    Put(value, 1);
}
void BodyWriter::Boolean(bool value) {
    Put(value ? 1 : 0, 4);
}
void BodyWriter::Int16(std::int16_t value) {
    Put(static_cast<std::uint16_t>(value), 2);
}
void BodyWriter::Uint16(std::uint16_t value) {
    Put(value, 2);
}
void BodyWriter::Int32(std::int32_t value) {
    Put(static_cast<std::uint32_t>(value), 4);
}
void BodyWriter::Uint32(std::uint32_t value) {
    Put(value, 4);
}
void BodyWriter::Int64(std::int64_t value) {
    Put(static_cast<std::uint64_t>(value), 8);
}
void BodyWriter::Uint64(std::uint64_t value) {
    Put(value, 8);
}
void BodyWriter::Double(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Put(bits, 8);
}

void BodyWriter::String(std::string_view value) {
    // The length leaves out the NUL that follows the text: "abc" is written as 3 in four bytes,
    // then three characters and the NUL, 8 bytes in all. The text is not checked here.
    Put(value.size(), 4);
    bytes_.append(value);
    bytes_.push_back('\0');
}

// A path has the same bytes as a string; only the type code in the signature tells them apart.
void BodyWriter::ObjectPath(std::string_view value) {
    String(value);
}

void BodyWriter::Signature(std::string_view value) {
    // One byte holds the length, so a signature may have at most 255 characters.
    Put(value.size(), 1);
    bytes_.append(value);
    bytes_.push_back('\0');
}

// Writes only the type of the variant. The caller must write one value of exactly that type next.
void BodyWriter::Variant(std::string_view signature) {
    Signature(signature);
}

BodyWriter::ArrayMark BodyWriter::BeginArray(std::size_t elementAlignment) {
    ArrayMark mark;
    Put(0, 4);
    // Measured back from the end, because Put may have added padding before the length.
    mark.lengthAt = bytes_.size() - 4;
    Align(elementAlignment);
    // Taken after the padding, so that EndArray leaves it out of the length. In an empty writer
    // with elements aligned to 8, lengthAt is 0 and elementsAt is 8.
    mark.elementsAt = bytes_.size();
    return mark;
}

void BodyWriter::EndArray(const ArrayMark& mark) {
    PutAt(mark.lengthAt, static_cast<std::uint32_t>(bytes_.size() - mark.elementsAt));
}

// Has no matching end call, as a structure carries no length and no closing padding.
void BodyWriter::BeginStruct() {
    Align(8);
}

// ---- messages ----

namespace {

struct HeaderReading {
    Message* message;
    std::uint32_t seen = 0;  // a bit for each field code met
};

// One header field: the known ones must have their type and a valid value; others are skipped.
bool ReadHeaderField(std::uint8_t code, BodyReader& value, HeaderReading* reading) {
    if (code == 0) {
        return false;
    }
    if (code > kUnixFdsField) {
        return true;  // the variant was read through when it was entered
    }
    // Codes are 1 to 9 by this point, so the shift stays inside the 32 bits. Unknown codes have
    // already returned and may repeat.
    if ((reading->seen & (1u << code)) != 0) {
        return false;  // each field at most once
    }
    reading->seen |= 1u << code;
    Message& m = *reading->message;
    std::uint32_t number = 0;
    switch (code) {
        case kPathField:
            return value.ReadObjectPath(&m.path);
        case kInterfaceField:
            return value.ReadString(&m.interface) && IsValidInterfaceName(m.interface);
        case kMemberField:
            return value.ReadString(&m.member) && IsValidMemberName(m.member);
        case kErrorNameField:
            return value.ReadString(&m.errorName) && IsValidInterfaceName(m.errorName);
        case kReplySerialField:
            // Zero is refused so that a replySerial of 0 in a Message can mean that the field is
            // absent, which HasRequiredFields and MarshalMessage both rely on.
            return value.ReadUint32(&m.replySerial) && m.replySerial != 0;
        case kDestinationField:
            return value.ReadString(&m.destination) && IsValidBusName(m.destination);
        case kSenderField:
            return value.ReadString(&m.sender) && IsValidBusName(m.sender);
        case kSignatureField:
            return value.ReadSignature(&m.signature);
        default:
            return value.ReadUint32(&number);  // descriptors: none are taken on this connection
    }
}

bool ReadHeaderFields(std::string_view header, bool bigEndian, Message* message) {
    // The array starts with its length at offset 12. The view begins at the start of the message,
    // so the fields are aligned as the sender aligned them.
    BodyReader fields = BodyReader::At(header, 12, "a(yv)", bigEndian);
    BodyReader array;
    if (!fields.EnterArray(&array)) {
        return false;
    }
    HeaderReading reading{message};
    while (array.Next() != '\0') {
        BodyReader entry;
        BodyReader value;
        std::uint8_t code = 0;
        if (!array.EnterStruct(&entry) || !entry.ReadByte(&code) || !entry.EnterVariant(&value) ||
            !ReadHeaderField(code, value, &reading)) {
            return false;
        }
    }
    return !array.Failed() && fields.Offset() == header.size();
}

bool HasRequiredFields(const Message& m) {
    switch (m.type) {
        case MessageType::Invalid:
            return false;
        case MessageType::MethodCall:
            return !m.path.empty() && !m.member.empty();
        case MessageType::MethodReturn:
            return m.replySerial != 0;
        case MessageType::Error:
            return m.replySerial != 0 && !m.errorName.empty();
        case MessageType::Signal:
            return !m.path.empty() && !m.interface.empty() && !m.member.empty();
    }
    return true;  // a type this side does not know: the reader ignores it
}

bool BodyMatchesSignature(const Message& m) {
    BodyReader body = m.Body();
    while (body.Next() != '\0') {
        if (!body.Skip()) {
            break;
        }
    }
    // Reading without a failure is not enough: bytes left over after the last type are refused
    // too. With no types to read, only an empty body passes.
    return !body.Failed() && body.Offset() == m.body.size();
}

// Does not check the bounds: at + 4 bytes must be there.
std::uint32_t Uint32At(std::string_view bytes, std::size_t at, bool bigEndian) {
    return static_cast<std::uint32_t>(Assemble(bytes.data() + at, 4, bigEndian));
}

}  // namespace

Parsed ParseMessage(std::string_view bytes) {
    Parsed parsed;
    const auto malformed = [&parsed] {
        parsed.result = ParseResult::Malformed;
        // The size may already have been set when a later check fails, so it is cleared.
        parsed.size = 0;
        return parsed;
    };
    // What the first bytes say is checked as soon as they are there, so that a stream that is not
    // D-Bus is refused without waiting for more of it.
    if (!bytes.empty() && bytes[0] != 'l' && bytes[0] != 'B') {
        return malformed();
    }
    if ((bytes.size() > 1 && bytes[1] == 0) || (bytes.size() > 3 && bytes[3] != 1)) {
        return malformed();
    }
    if (bytes.size() < kFixedHeaderSize) {
        return parsed;
    }
    const bool bigEndian = bytes[0] == 'B';
    const std::uint32_t bodyLength = Uint32At(bytes, 4, bigEndian);
    const std::uint32_t fieldsLength = Uint32At(bytes, 12, bigEndian);
    // Huge lengths are refused from the first 16 bytes, before anyone waits for such a message to
    // arrive, and before they go into the sums below.
    if (fieldsLength > kMaxArraySize || bodyLength > kMaxMessageSize) {
        return malformed();
    }
    const std::size_t headerEnd = kFixedHeaderSize + fieldsLength;
    // With 50 bytes of fields, headerEnd is 66 and bodyAt is 72, leaving 6 bytes of padding. A
    // body of 20 bytes then makes the message 92 bytes long.
    const std::size_t bodyAt = AlignUp(headerEnd, 8);
    if (bodyAt + bodyLength > kMaxMessageSize) {
        return malformed();
    }
    // Set before the check for completeness, so a caller with a partial message can see how many
    // bytes it needs in all. Bytes beyond that size are not looked at and may belong to the next
    // message.
    parsed.size = bodyAt + bodyLength;
    if (bytes.size() < parsed.size) {
        return parsed;
    }
    Message& m = parsed.message;
    m.type = static_cast<MessageType>(bytes[1]);
    m.flags = static_cast<std::uint8_t>(bytes[2]);
    m.serial = Uint32At(bytes, 8, bigEndian);
    m.bigEndian = bigEndian;
    if (m.serial == 0 || !ReadHeaderFields(bytes.substr(0, headerEnd), bigEndian, &m)) {
        return malformed();
    }
    for (std::size_t i = headerEnd; i < bodyAt; ++i) {
        if (bytes[i] != '\0') {
            return malformed();
        }
    }
    m.body.assign(bytes.substr(bodyAt, bodyLength));
    // Both checks need the message filled in: the fields from the header, and the body together
    // with the signature that describes it.
    if (!HasRequiredFields(m) || !BodyMatchesSignature(m)) {
        return malformed();
    }
    parsed.result = ParseResult::Message;
    return parsed;
}

namespace {

void WriteField(BodyWriter& w, std::uint8_t code, char type, std::string_view text) {
    // An empty text stands for an absent field, so callers can pass every field of the message
    // without testing it.
    if (text.empty()) {
        return;
    }
    // A member "Hi" gives the code at 0, the variant's signature at 1 to 3, the length at 4 to 7,
    // the text at 8 and 9 and the NUL at 10. The next field then starts at 16.
    w.BeginStruct();
    w.Byte(code);
    w.Variant(std::string_view(&type, 1));
    if (type == 'g') {
        w.Signature(text);
    } else {
        w.String(text);
    }
}

}  // namespace

std::string MarshalMessage(const Message& m) {
    // Checked before the size is narrowed to 32 bits for the header.
    if (m.body.size() > kMaxMessageSize) {
        return "";
    }
    // The body is appended as it stands, so it must have been written in the byte order that
    // bigEndian names.
    BodyWriter w(m.bigEndian);
    w.Byte(m.bigEndian ? 'B' : 'l');
    w.Byte(static_cast<std::uint8_t>(m.type));
    w.Byte(m.flags);
    w.Byte(1);  // the protocol's major version
    // After four single bytes this lands at offset 4, the serial at 8 and the length of the field
    // array at 12, where ParseMessage looks for them.
    w.Uint32(static_cast<std::uint32_t>(m.body.size()));
    w.Uint32(m.serial);
    const BodyWriter::ArrayMark fields = w.BeginArray(8);
    WriteField(w, kPathField, 'o', m.path);
    WriteField(w, kInterfaceField, 's', m.interface);
    WriteField(w, kMemberField, 's', m.member);
    WriteField(w, kErrorNameField, 's', m.errorName);
    if (m.replySerial != 0) {
        w.BeginStruct();
        w.Byte(kReplySerialField);
        w.Variant("u");
        w.Uint32(m.replySerial);
    }
    WriteField(w, kDestinationField, 's', m.destination);
    WriteField(w, kSenderField, 's', m.sender);
    WriteField(w, kSignatureField, 'g', m.signature);
    w.EndArray(fields);
    w.BeginStruct();  // the body starts on a multiple of 8
    std::string bytes = w.bytes();
    bytes.append(m.body);
    // Whatever the reading side would refuse, this side does not send.
    const Parsed check = ParseMessage(bytes);
    // Catches, for example, a serial of 0, a call without a path, or a body that does not fit its
    // signature. The caller gets an empty string for all of these.
    if (check.result != ParseResult::Message || check.size != bytes.size()) {
        return "";
    }
    return bytes;
}

std::string MarshalMethodCall(const MethodCall& call, std::uint32_t serial) {
    Message m;
    m.type = MessageType::MethodCall;
    m.flags = call.flags;
    m.serial = serial;
    m.path = call.path;
    m.interface = call.interface;
    m.member = call.member;
    m.destination = call.destination;
    BodyWriter body;
    // Arguments are strings only, with one 's' for each. For "a" and "bc" the signature is "ss":
    // the first takes bytes 0 to 5, two bytes pad to 8, and the second ends the body at 15 bytes.
    for (const std::string& arg : call.args) {
        m.signature.push_back('s');
        body.String(arg);
    }
    m.body = body.bytes();
    return MarshalMessage(m);
}

}  // namespace pevrold::platform::display
