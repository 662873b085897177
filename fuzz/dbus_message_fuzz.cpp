// Fuzz target for reading D-Bus messages, whose bytes come from other processes. The first byte
// picks what the rest is: a stream of messages, or a signature and a body, read by the body
// reader alone or framed as a message (so that bodies are explored without the fuzzer having to
// find a valid header around them first).
//
// Besides never reading out of bounds or looping, what is read must hold together: a message
// read is never longer than the bytes, no prefix of it is a message, written again it reads the
// same, and every value of its body reads. Reading every value and skipping every value agree on
// whether a body is valid and where it ends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/display/common/dbus_message.h"

namespace {

using namespace pevrold::platform::display;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Reads every value with the reader's typed calls, into containers; false when a value breaks
// the protocol.
bool ReadAll(BodyReader& r) {
    while (r.Next() != '\0') {
        std::uint8_t y = 0;
        bool b = false;
        std::int16_t n = 0;
        std::uint16_t q = 0;
        std::int32_t i = 0;
        std::uint32_t u = 0;
        std::int64_t x = 0;
        std::uint64_t t = 0;
        double d = 0;
        std::string s;
        BodyReader inner;
        bool ok = false;
        switch (r.Next()) {
            case 'y':
                ok = r.ReadByte(&y);
                break;
            case 'b':
                ok = r.ReadBoolean(&b);
                break;
            case 'n':
                ok = r.ReadInt16(&n);
                break;
            case 'q':
                ok = r.ReadUint16(&q);
                break;
            case 'i':
                ok = r.ReadInt32(&i);
                break;
            case 'u':
                ok = r.ReadUint32(&u);
                break;
            case 'h':
                ok = r.ReadUnixFdIndex(&u);
                break;
            case 'x':
                ok = r.ReadInt64(&x);
                break;
            case 't':
                ok = r.ReadUint64(&t);
                break;
            case 'd':
                ok = r.ReadDouble(&d);
                break;
            case 's':
                ok = r.ReadString(&s);
                break;
            case 'o':
                ok = r.ReadObjectPath(&s);
                break;
            case 'g':
                ok = r.ReadSignature(&s);
                break;
            case 'v':
                ok = r.EnterVariant(&inner) && ReadAll(inner);
                break;
            case 'a':
                ok = r.EnterArray(&inner) && ReadAll(inner);
                break;
            case '(':
                ok = r.EnterStruct(&inner) && ReadAll(inner);
                break;
            case '{':
                ok = r.EnterDictEntry(&inner) && ReadAll(inner);
                break;
            default:
                std::abort();  // Next() gives only type codes of a valid signature
        }
        if (!ok) {
            return false;
        }
    }
    return !r.Failed();
}

bool SkipAll(BodyReader& r) {
    while (r.Next() != '\0') {
        if (!r.Skip()) {
            return false;
        }
    }
    return !r.Failed();
}

void SameMessage(const Message& a, const Message& b) {
    Check(a.type == b.type && a.flags == b.flags && a.serial == b.serial &&
          a.replySerial == b.replySerial && a.path == b.path && a.interface == b.interface &&
          a.member == b.member && a.errorName == b.errorName && a.destination == b.destination &&
          a.sender == b.sender && a.signature == b.signature && a.bigEndian == b.bigEndian &&
          a.body == b.body);
}

void Stream(std::string_view bytes) {
    while (!bytes.empty()) {
        const Parsed p = ParseMessage(bytes);
        if (p.result != ParseResult::Message) {
            Check(p.result == ParseResult::Malformed || p.size == 0 || p.size > bytes.size());
            return;
        }
        Check(p.size >= 16 && p.size <= bytes.size() && p.size % 8 == p.message.body.size() % 8);
        Check(ParseMessage(bytes.substr(0, p.size - 1)).result != ParseResult::Message);
        BodyReader body = p.message.Body();
        Check(ReadAll(body) && body.Offset() == p.message.body.size());
        const std::string again = MarshalMessage(p.message);
        const Parsed reread = ParseMessage(again);
        Check(reread.result == ParseResult::Message && reread.size == again.size());
        SameMessage(p.message, reread.message);
        bytes.remove_prefix(p.size);
    }
}

// A signature (its length in the first byte) and a body.
bool Split(std::string_view bytes, std::string_view* signature, std::string_view* body) {
    const std::size_t length = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() < 1 + length) {
        return false;
    }
    *signature = bytes.substr(1, length);
    *body = bytes.substr(1 + length);
    return true;
}

void Body(std::string_view bytes, bool bigEndian) {
    std::string_view signature;
    std::string_view body;
    if (!Split(bytes, &signature, &body)) {
        return;
    }
    BodyReader reading(body, signature, bigEndian);
    BodyReader skipping(body, signature, bigEndian);
    const bool read = ReadAll(reading);
    Check(read == SkipAll(skipping));
    Check(!read || reading.Offset() == skipping.Offset());
    Check(reading.Offset() <= body.size() && skipping.Offset() <= body.size());
}

// The signature and body framed as a signal, header and all, whether they match or not: the
// whole reading of a message, over bodies a stream would rarely reach.
void Framed(std::string_view bytes, bool bigEndian) {
    std::string_view signature;
    std::string_view body;
    if (!Split(bytes, &signature, &body)) {
        return;
    }
    BodyWriter w(bigEndian);
    for (const int b : {bigEndian ? int('B') : int('l'), 4, 0, 1}) {
        w.Byte(static_cast<std::uint8_t>(b));
    }
    w.Uint32(static_cast<std::uint32_t>(body.size()));
    w.Uint32(1);
    const BodyWriter::ArrayMark fields = w.BeginArray(8);
    const auto field = [&w](std::uint8_t code, const char* type, std::string_view value) {
        w.BeginStruct();
        w.Byte(code);
        w.Variant(type);
        type[0] == 'g' ? w.Signature(value) : w.String(value);
    };
    field(1, "o", "/a");
    field(2, "s", "a.b");
    field(3, "s", "M");
    field(8, "g", signature);
    w.EndArray(fields);
    w.BeginStruct();
    Stream(w.bytes() + std::string(body));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool bigEndian = (data[0] & 4) != 0;
    switch (data[0] & 3) {
        case 0:
            Stream(bytes);
            break;
        case 1:
            Body(bytes, bigEndian);
            break;
        default:
            Framed(bytes, bigEndian);
            break;
    }
    return 0;
}
