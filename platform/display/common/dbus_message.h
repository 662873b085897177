// D-Bus messages on the wire: what the display's own small bus client writes (method calls) and
// reads (replies, errors and signals from the session bus). No bus library is linked for this; the
// format is simple enough, and a library would cost the start-up what the client is there to
// save.
//
// What is read comes from another process and is trusted in nothing: every length is checked
// against the bytes there are and the limits the protocol sets (a message of at most 128 MiB, an
// array of at most 64 MiB, a signature of at most 255 bytes, 32 arrays and 32 structures nested in
// a signature and 64 containers of any kind around a value), every string and name is checked as
// the protocol defines it, and padding must be zero. Reading never goes past the bytes given and
// always ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pevrold::platform::display {

enum class MessageType : std::uint8_t {
    Invalid = 0,
    MethodCall = 1,
    MethodReturn = 2,
    Error = 3,
    Signal = 4,
    // Other values are read as they are: a peer may use types this side does not know, which
    // are to be ignored, not refused.
};

// Flags of a message's header.
inline constexpr std::uint8_t kNoReplyExpected = 0x1;
// The bus must not start a service to deliver the call: an absent service is an error at once.
inline constexpr std::uint8_t kNoAutoStart = 0x2;
inline constexpr std::uint8_t kAllowInteractiveAuthorization = 0x4;

inline constexpr std::uint32_t kMaxMessageSize = 128u << 20;
inline constexpr std::uint32_t kMaxArraySize = 64u << 20;
inline constexpr std::size_t kMaxSignatureLength = 255;
inline constexpr int kMaxArrayDepth = 32;
inline constexpr int kMaxStructDepth = 32;
inline constexpr int kMaxContainerDepth = 64;

// Reads the values of a body (or of any stretch of a message) in the order of their signature, with
// alignment counted from the start of the bytes it was given. A reader that met bytes that break
// the protocol, or was asked for a type other than the next one, has failed: it reads nothing more
// and every call returns false.
//
// The readers that Enter* give out read the container's contents; the outer reader has already
// gone past the whole container, so the contents need not be read to the end. They point into the
// same bytes, which must outlive them.
class BodyReader {
  public:
    BodyReader() = default;  // holds nothing: at its end
    BodyReader(std::string_view bytes, std::string_view signature, bool bigEndian);
    // A reader of bytes from offset on; alignment still counts from the start of bytes (as the
    // header fields of a message do, which start at offset 12).
    static BodyReader At(std::string_view bytes, std::size_t offset, std::string_view signature,
                         bool bigEndian);

    // The type code of the next value ('s', 'a', '(', 'v', ...), or '\0' at the end or after a
    // failure.
    char Next() const;
    bool AtEnd() const { return Next() == '\0'; }
    bool Failed() const { return failed_; }
    // Where the next value's bytes are (before its alignment), from the start of the bytes.
    std::size_t Offset() const { return pos_; }

    bool ReadByte(std::uint8_t* value);
    bool ReadBoolean(bool* value);
    bool ReadInt16(std::int16_t* value);
    bool ReadUint16(std::uint16_t* value);
    bool ReadInt32(std::int32_t* value);
    bool ReadUint32(std::uint32_t* value);
    bool ReadInt64(std::int64_t* value);
    bool ReadUint64(std::uint64_t* value);
    bool ReadDouble(double* value);
    bool ReadUnixFdIndex(std::uint32_t* value);
    bool ReadString(std::string* value);
    bool ReadObjectPath(std::string* value);
    bool ReadSignature(std::string* value);

    // value reads the one value the variant holds (its type is value->Next()).
    bool EnterVariant(BodyReader* value);
    // elements reads the array's elements one after another until it is at its end.
    bool EnterArray(BodyReader* elements);
    // fields reads a structure's fields, or a dictionary entry's key and value.
    bool EnterStruct(BodyReader* fields);
    bool EnterDictEntry(BodyReader* entry);
    // Goes past the next value, whatever its type, checking it as a read would.
    bool Skip();

  private:
    bool Fail();
    bool Align(std::size_t alignment);
    bool Take(std::size_t size, std::size_t alignment, const char** bytes);
    bool Fixed(char type, std::size_t size, std::uint64_t* value);
    bool TextAt(char type, std::string_view* text);
    bool Text(char type, std::string* value);
    void Consumed(std::size_t typeLength);
    bool Enter(char type, BodyReader* inner);

    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::string_view signature_;
    std::size_t sigPos_ = 0;
    bool repeat_ = false;  // an array's elements: the signature is one element's, over and over
    bool bigEndian_ = false;
    bool failed_ = false;
    int depth_ = 0;  // the containers around the values read, across variants
};

// Writes values the way BodyReader reads them, in the byte order chosen. The writer does not keep
// the signature: the caller names it in the message (or the variant) beside the values.
class BodyWriter {
  public:
    explicit BodyWriter(bool bigEndian = false) : bigEndian_(bigEndian) {}

    void Byte(std::uint8_t value);
    void Boolean(bool value);
    void Int16(std::int16_t value);
    void Uint16(std::uint16_t value);
    void Int32(std::int32_t value);
    void Uint32(std::uint32_t value);
    void Int64(std::int64_t value);
    void Uint64(std::uint64_t value);
    void Double(double value);
    void String(std::string_view value);
    void ObjectPath(std::string_view value);
    void Signature(std::string_view value);
    // The variant's type; its value is written next.
    void Variant(std::string_view signature);

    // An array: its elements are written between the two calls. elementAlignment is that of the
    // element type (1, 2, 4 or 8).
    struct ArrayMark {
        std::size_t lengthAt = 0;
        std::size_t elementsAt = 0;
    };
    ArrayMark BeginArray(std::size_t elementAlignment);
    void EndArray(const ArrayMark& mark);
    // A structure or a dictionary entry: its fields follow.
    void BeginStruct();

    const std::string& bytes() const { return bytes_; }

  private:
    void Align(std::size_t alignment);
    void Put(std::uint64_t value, std::size_t size);
    void PutAt(std::size_t at, std::uint32_t value);

    bool bigEndian_;
    std::string bytes_;
};

// One message as read, or to be written. Fields absent from the header are empty (replySerial 0).
struct Message {
    MessageType type = MessageType::Invalid;
    std::uint8_t flags = 0;
    std::uint32_t serial = 0;
    std::uint32_t replySerial = 0;
    std::string path;
    std::string interface;
    std::string member;
    std::string errorName;
    std::string destination;
    std::string sender;
    std::string signature;   // of the body
    bool bigEndian = false;  // the byte order of the message, and so of body
    std::string body;

    // A reader of the body; the message must outlive it.
    BodyReader Body() const { return BodyReader(body, signature, bigEndian); }
};

enum class ParseResult { NeedMore, Message, Malformed };

struct Parsed {
    ParseResult result = ParseResult::NeedMore;
    // The bytes the whole message takes: set for a message, and for NeedMore as soon as the
    // header's first 16 bytes are there to say it (0 before that).
    std::size_t size = 0;
    Message message;  // for ParseResult::Message
};

// Reads the message at the start of bytes (the stream from the peer, as much as has come). The
// bytes after it are the next messages'. A stream with a malformed message cannot be read on:
// there is no telling where the next one starts.
Parsed ParseMessage(std::string_view bytes);

// The bytes of a message: its header fields from those of message that are set, its body as
// given (in message.bigEndian's order, matching message.signature). "" when the message would
// break the protocol (a name or path that is not one, a body that does not match its signature, a
// missing field its type requires, serial 0): nothing is written that the peer would refuse.
std::string MarshalMessage(const Message& message);

// A method call whose arguments are all strings.
struct MethodCall {
    std::string destination;
    std::string path;
    std::string interface;
    std::string member;
    std::vector<std::string> args;
    std::uint8_t flags = 0;
};
std::string MarshalMethodCall(const MethodCall& call, std::uint32_t serial);

// What the protocol accepts as a signature (complete types, in the limits above), an object path
// and the names of interfaces, members, errors and bus names.
bool IsValidSignature(std::string_view signature);
bool IsValidObjectPath(std::string_view path);
bool IsValidInterfaceName(std::string_view name);
bool IsValidMemberName(std::string_view name);
bool IsValidBusName(std::string_view name);

}  // namespace pevrold::platform::display
