// D-Bus messages as the bus client writes and reads them: byte for byte against messages laid out
// by hand from the protocol's rules, values through both byte orders, streams cut anywhere, and
// bytes that break the protocol in each of the ways a peer's could.
#include "platform/display/common/dbus_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace pevrold::platform::display;

// ---- building bytes by hand ----

std::string Bytes(std::initializer_list<int> values) {
    // The values come as int so that characters and numbers can be mixed in one list. The cast
    // keeps the low 8 bits, so 0xFE becomes the one byte FE whether or not char is signed.
    std::string bytes;
    for (const int v : values) {
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

// U32(109) gives 6D 00 00 00, and U32(21, true) gives 00 00 00 15. No alignment is added: whoever
// strings the pieces together puts the padding in with Pad.
std::string U32(std::uint32_t v, bool big = false) {
    return big ? Bytes({int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)})
               : Bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
}

std::string Pad(std::size_t n) {
    return std::string(n, '\0');
}

// A text and its NUL.
std::string Z(const std::string& text) {
    // The length written before a text leaves the NUL out: "Hello" is announced as 5 but takes 6
    // bytes. A signature ends in a NUL in the same way.
    return text + '\0';
}

// A header field's code and its variant's signature: (y v) with the variant's type a single code.
std::string Field(int code, char type) {
    // These four bytes are the code, the signature's length 1, the type and the signature's NUL.
    // As a field starts on a multiple of 8, what follows is already on a multiple of 4, so a
    // string's length needs no padding before it.
    return Bytes({code, 1, type, 0});
}

// The fixed 16 bytes: byte order, type, flags, version, body length, serial, fields' length.
std::string Fixed(char order, int type, int flags, std::uint32_t body, std::uint32_t serial,
                  std::uint32_t fields) {
    // The mark 'l' or 'B' also chooses the order of the three numbers after it, so the two cannot
    // disagree. The lengths are taken as given and not computed, which leaves them as an
    // independent check on the writer.
    const bool big = order == 'B';
    return Bytes({order, type, flags, 1}) + U32(body, big) + U32(serial, big) + U32(fields, big);
}

// The messages below are laid out by hand, one header field to a line with the offset it starts
// at: each field is a structure, so it starts on a multiple of 8; a string's length on a multiple
// of 4; the body on a multiple of 8.
// clang-format off

// org.freedesktop.DBus.Hello, serial 1, the first message of every connection: the fields end at
// 125, so 109 bytes of fields, and the message is padded to 128.
const std::string kHello =
    Fixed('l', 1, 0, 0, 1, 109) +
    Field(1, 'o') + U32(21) + Z("/org/freedesktop/DBus") + Pad(2) +  // 16
    Field(2, 's') + U32(20) + Z("org.freedesktop.DBus") + Pad(3) +   // 48
    Field(3, 's') + U32(5) + Z("Hello") + Pad(2) +                   // 80
    Field(6, 's') + U32(20) + Z("org.freedesktop.DBus") + Pad(3);    // 96, ends at 125

// Properties.GetAll("org.a11y.Status") to org.a11y.Bus, serial 4, without auto-start (flags 2):
// the fields end at 127 (111 bytes), the body starts at 128 with one string (20 bytes).
const std::string kGetAll =
    Fixed('l', 1, 2, 20, 4, 111) +
    Field(1, 'o') + U32(13) + Z("/org/a11y/bus") + Pad(2) +                 // 16
    Field(2, 's') + U32(31) + Z("org.freedesktop.DBus.Properties") +        // 40
    Field(3, 's') + U32(6) + Z("GetAll") + Pad(1) +                         // 80
    Field(6, 's') + U32(12) + Z("org.a11y.Bus") + Pad(3) +                  // 96
    Field(8, 'g') + Bytes({1}) + Z("s") + Pad(1) +                          // 120, ends at 127
    U32(15) + Z("org.a11y.Status");                                         // 128

// NameOwnerChanged("org.a11y.Bus", "", ":1.7") from the bus, big-endian, serial 7: the fields end
// at 153 (137 bytes); the body at 160 holds three strings (37 bytes).
const std::string kOwnerChangedBig =
    Fixed('B', 4, 0, 37, 7, 137) +
    Field(1, 'o') + U32(21, true) + Z("/org/freedesktop/DBus") + Pad(2) +  // 16
    Field(2, 's') + U32(20, true) + Z("org.freedesktop.DBus") + Pad(3) +   // 48
    Field(3, 's') + U32(16, true) + Z("NameOwnerChanged") + Pad(7) +       // 80
    Field(7, 's') + U32(20, true) + Z("org.freedesktop.DBus") + Pad(3) +   // 112
    Field(8, 'g') + Bytes({3}) + Z("sss") + Pad(7) +                       // 144, ends at 153
    U32(12, true) + Z("org.a11y.Bus") + Pad(3) +                           // 160
    U32(0, true) + Z("") + Pad(3) +                                        // 180
    U32(4, true) + Z(":1.7");                                              // 188

// The body of a GetAll reply, a{sv} = {IsEnabled: true, ScreenReaderEnabled: false}: the array's
// length, padding to the first entry at 8, each entry on a multiple of 8, each boolean on 4.
const std::string kStatusBody =
    U32(56) + Pad(4) +                                             // 0
    U32(9) + Z("IsEnabled") + Bytes({1, 'b', 0}) + Pad(3) +        // 8
    U32(1) +                                                       // 28
    U32(19) + Z("ScreenReaderEnabled") + Bytes({1, 'b', 0}) +      // 32
    Pad(1) + U32(0);                                               // 60, ends at 64

// clang-format on

// The header of a message as this test lays it out, for bodies and fields the writer refuses.
std::string Unchecked(const Message& m) {
    // Unlike MarshalMessage, this checks nothing, so a message can be wrong in one chosen way and
    // still be laid out properly. The writer starts at the message's first byte, so its alignment,
    // counted from the start of its bytes, is the alignment the header needs.
    BodyWriter w(m.bigEndian);
    for (const int b : {m.bigEndian ? int('B') : int('l'), int(m.type), int(m.flags), 1}) {
        w.Byte(static_cast<std::uint8_t>(b));
    }
    // This length covers the body alone, without the padding that comes between the fields and the
    // body.
    w.Uint32(static_cast<std::uint32_t>(m.body.size()));
    w.Uint32(m.serial);
    // The array's length lands at offset 12 and its elements start at 16. EndArray fills the
    // length in once the fields are written.
    const auto fields = w.BeginArray(8);
    const auto text = [&w](int code, char type, const std::string& value) {
        // An empty text means an absent field. That is how the tests leave out a member, an error
        // name or a signature: the field is not there at all, instead of being there with no text.
        if (value.empty()) {
            return;
        }
        w.BeginStruct();
        w.Byte(static_cast<std::uint8_t>(code));
        w.Variant(std::string(1, type));
        // A path and a string have the same form on the wire, a 4-byte length, the text and a NUL,
        // so String writes both. A signature has a length of one byte and needs its own call.
        type == 'g' ? w.Signature(value) : w.String(value);
    };
    text(1, 'o', m.path);
    text(2, 's', m.interface);
    text(3, 's', m.member);
    text(4, 's', m.errorName);
    if (m.replySerial != 0) {
        w.BeginStruct();
        w.Byte(5);
        w.Variant("u");
        w.Uint32(m.replySerial);
    }
    text(6, 's', m.destination);
    text(7, 's', m.sender);
    text(8, 'g', m.signature);
    w.EndArray(fields);
    // No structure follows: the call is used for its padding to a multiple of 8, where the body
    // must start. It has to come after EndArray, or the padding would count as part of the fields.
    // kHello shows the difference: its fields end at 125, while the message ends at 128.
    w.BeginStruct();
    // The body can be written apart from the header, with alignment counted from its own start,
    // because it begins on a multiple of 8 here.
    return w.bytes() + m.body;
}

// Type, serial, path, interface and member are filled in validly, so when such a message is
// refused the cause lies in the signature or body passed in. The flag big must match the order in
// which body was written; nothing is converted here.
Message Signal(std::string signature, std::string body, bool big = false) {
    Message m;
    m.type = MessageType::Signal;
    m.serial = 9;
    m.path = "/p";
    m.interface = "a.b";
    m.member = "M";
    m.signature = std::move(signature);
    m.body = std::move(body);
    m.bigEndian = big;
    return m;
}

// ---- writing ----

TEST(DbusMessage, MethodCallsAreWrittenByteForByte) {
    // With no arguments there is neither a signature field nor a body: kHello has no field 8 and a
    // body length of 0.
    EXPECT_EQ(MarshalMethodCall({"org.freedesktop.DBus",
                                 "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus",
                                 "Hello",
                                 {},
                                 0},
                                1),
              kHello);
    EXPECT_EQ(MarshalMethodCall({"org.a11y.Bus",
                                 "/org/a11y/bus",
                                 "org.freedesktop.DBus.Properties",
                                 "GetAll",
                                 {"org.a11y.Status"},
                                 kNoAutoStart},
                                4),
              kGetAll);
}

TEST(DbusMessage, ContainersAreWrittenWithTheirPadding) {
    BodyWriter w;
    // The length 56 is that of the entries alone, from offset 8 to 64. The four bytes of padding
    // between the length and the first entry are not counted.
    const auto array = w.BeginArray(8);
    w.BeginStruct();
    w.String("IsEnabled");
    w.Variant("b");
    w.Boolean(true);
    w.BeginStruct();
    w.String("ScreenReaderEnabled");
    w.Variant("b");
    w.Boolean(false);
    w.EndArray(array);
    EXPECT_EQ(w.bytes(), kStatusBody);
}

TEST(DbusMessage, WhatTheReaderWouldRefuseIsNotWritten) {
    // The calls are made of destination, path, interface, member, arguments and flags, in that
    // order. Each case departs in one thing from a call that would be written: to "a.b" at "/a",
    // interface "a.b", member "M", serial 1. The argument with a NUL is built with its length, 3,
    // since a plain literal would end at the NUL. The bytes C0 80 are an overlong form of NUL,
    // which UTF-8 forbids.
    const struct {
        const char* name;
        MethodCall call;
        std::uint32_t serial;
    } cases[] = {
        {"no path", {"a.b", "", "a.b", "M", {}, 0}, 1},
        {"bad path", {"a.b", "/a/", "a.b", "M", {}, 0}, 1},
        {"no member", {"a.b", "/a", "a.b", "", {}, 0}, 1},
        {"bad member", {"a.b", "/a", "a.b", "1M", {}, 0}, 1},
        {"bad interface", {"a.b", "/a", "ab", "M", {}, 0}, 1},
        {"bad destination", {"a..b", "/a", "a.b", "M", {}, 0}, 1},
        {"serial 0", {"a.b", "/a", "a.b", "M", {}, 0}, 0},
        {"NUL in an argument", {"a.b", "/a", "a.b", "M", {std::string("x\0y", 3)}, 0}, 1},
        {"not UTF-8", {"a.b", "/a", "a.b", "M", {"\xC0\x80"}, 0}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarshalMethodCall(c.call, c.serial), "") << c.name;
    }
    // A body that does not match its signature.
    EXPECT_EQ(MarshalMessage(Signal("u", "abc")), "");
    EXPECT_EQ(MarshalMessage(Signal("", "abcd")), "");
}

// ---- reading ----

TEST(DbusMessage, HandMadeMessagesAreRead) {
    Parsed p = ParseMessage(kGetAll);
    ASSERT_EQ(p.result, ParseResult::Message);
    // The size is that of the whole message: 128 bytes up to the body and 20 of body, 148 in all.
    EXPECT_EQ(p.size, kGetAll.size());
    EXPECT_EQ(p.message.type, MessageType::MethodCall);
    EXPECT_EQ(p.message.flags, kNoAutoStart);
    EXPECT_EQ(p.message.serial, 4u);
    EXPECT_EQ(p.message.path, "/org/a11y/bus");
    EXPECT_EQ(p.message.interface, "org.freedesktop.DBus.Properties");
    EXPECT_EQ(p.message.member, "GetAll");
    EXPECT_EQ(p.message.destination, "org.a11y.Bus");
    EXPECT_EQ(p.message.signature, "s");
    std::string arg;
    BodyReader body = p.message.Body();
    EXPECT_TRUE(body.ReadString(&arg));
    EXPECT_EQ(arg, "org.a11y.Status");
    EXPECT_TRUE(body.AtEnd());

    // This assignment replaces the strings that the reader above still points into, so body must
    // not be read again until it is given a new reader below.
    p = ParseMessage(kOwnerChangedBig);
    ASSERT_EQ(p.result, ParseResult::Message);
    EXPECT_EQ(p.size, kOwnerChangedBig.size());
    EXPECT_TRUE(p.message.bigEndian);
    EXPECT_EQ(p.message.type, MessageType::Signal);
    EXPECT_EQ(p.message.serial, 7u);
    EXPECT_EQ(p.message.sender, "org.freedesktop.DBus");
    EXPECT_EQ(p.message.member, "NameOwnerChanged");
    std::string name, oldOwner, newOwner;
    body = p.message.Body();
    EXPECT_TRUE(body.ReadString(&name) && body.ReadString(&oldOwner) && body.ReadString(&newOwner));
    EXPECT_EQ(name, "org.a11y.Bus");
    // An empty string still takes a length of 0 and its NUL, five bytes. With three of padding,
    // the third string starts at 188, and a reader that missed any of them would not find ":1.7".
    EXPECT_EQ(oldOwner, "");
    EXPECT_EQ(newOwner, ":1.7");
    EXPECT_TRUE(body.AtEnd());
    EXPECT_FALSE(body.Failed());
}

TEST(DbusMessage, ADictionaryOfVariantsIsReadAndSkipped) {
    BodyReader body(kStatusBody, "a{sv}", false);
    BodyReader entries;
    ASSERT_TRUE(body.EnterArray(&entries));
    EXPECT_TRUE(body.AtEnd());  // the outer reader is past the whole array already
    std::vector<std::pair<std::string, bool>> read;
    // The reader of an array's elements gives the element's type again for as long as elements are
    // left, then '\0'. A failure gives '\0' too and would end this loop just as quietly, which is
    // why Failed() is checked after it.
    while (entries.Next() == '{') {
        BodyReader entry, value;
        std::string key;
        // This starts out true so that the false of the second entry has to come from the bytes.
        bool truth = true;
        ASSERT_TRUE(entries.EnterDictEntry(&entry));
        ASSERT_TRUE(entry.ReadString(&key));
        ASSERT_TRUE(entry.EnterVariant(&value));
        ASSERT_EQ(value.Next(), 'b');
        ASSERT_TRUE(value.ReadBoolean(&truth));
        read.emplace_back(key, truth);
    }
    EXPECT_FALSE(entries.Failed());
    const std::vector<std::pair<std::string, bool>> expected = {{"IsEnabled", true},
                                                                {"ScreenReaderEnabled", false}};
    EXPECT_EQ(read, expected);

    // Skipping the variant of an entry leaves the reader at the next entry.
    BodyReader again(kStatusBody, "a{sv}", false);
    ASSERT_TRUE(again.EnterArray(&entries));
    BodyReader first;
    ASSERT_TRUE(entries.EnterDictEntry(&first));
    std::string key;
    ASSERT_TRUE(first.ReadString(&key));
    EXPECT_TRUE(first.Skip());
    EXPECT_TRUE(first.AtEnd());
    // Entering the first entry had already moved entries past it, whatever first went on to read.
    // This call therefore skips the second entry, and the array is at its end.
    EXPECT_TRUE(entries.Skip());
    EXPECT_TRUE(entries.AtEnd());
    EXPECT_FALSE(entries.Failed());
}

// Every type through the writer, a message and the reader, in both byte orders; the values sit at
// offsets that need padding before them, and the empty array still has its padding.
TEST(DbusMessage, ValuesComeBackInBothByteOrders) {
    // The thirteen basic types come first, then an empty array of structures, a dictionary, a
    // variant in a variant, a structure and an array of bytes. The writes below must follow this
    // string exactly, because the writer keeps no signature of its own.
    const std::string signature = "ybnqiuxtdsogha(ty)a{sv}v(yv)ay";
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        BodyWriter w(big);
        w.Byte(0xFE);
        w.Boolean(true);
        // The values are chosen to show mistakes in width, sign and order. -2 must be extended
        // from 16 bits, 0xBEEF has its top bit set and must not be, and the bytes of
        // 0x0123456789ABCDEF all differ, so two that changed places would be seen.
        w.Int16(-2);
        w.Uint16(0xBEEF);
        w.Int32(-70000);
        w.Uint32(0xDEADBEEF);
        w.Int64(-(std::int64_t(1) << 40));
        w.Uint64(0x0123456789ABCDEFull);
        w.Double(-2.5e300);
        w.String("grüß");
        w.ObjectPath("/org/a11y/bus");
        w.Signature("a{sv}");
        // An index has the wire form of a uint32, so Uint32 writes it. Reading is stricter: the
        // signature says 'h', and that is asked for with ReadUnixFdIndex.
        w.Uint32(3);  // a descriptor's index
        // Ending the array with the mark just returned leaves nothing between the two, so its
        // length is 0. The alignment is still 8, that of the structures it would hold.
        w.EndArray(w.BeginArray(8));
        auto dict = w.BeginArray(8);
        w.BeginStruct();
        w.String("k");
        w.Variant("ai");
        auto ints = w.BeginArray(4);
        w.Int32(1);
        w.Int32(2);
        w.EndArray(ints);
        w.EndArray(dict);
        // A variant's value may be a variant: "v" is the type of the outer one, and the next call
        // writes the inner one as its value.
        w.Variant("v");
        w.Variant("s");
        w.String("inner");
        w.BeginStruct();
        w.Byte(7);
        w.Variant("x");
        w.Int64(42);
        const auto bytes = w.BeginArray(1);
        w.Byte(1);
        w.Byte(2);
        w.Byte(3);
        w.EndArray(bytes);

        // Marshalling checks the body against the signature and gives "" when they differ, so the
        // assertion below also catches a write that is out of step with the signature string.
        const std::string wire = MarshalMessage(Signal(signature, w.bytes(), big));
        ASSERT_FALSE(wire.empty());
        const Parsed p = ParseMessage(wire);
        ASSERT_EQ(p.result, ParseResult::Message);
        EXPECT_EQ(p.message.bigEndian, big);
        BodyReader r = p.message.Body();
        std::uint8_t y = 0;
        bool b = false;
        std::int16_t n = 0;
        std::uint16_t q = 0;
        std::int32_t i = 0;
        std::uint32_t u = 0, h = 0;
        std::int64_t x = 0;
        std::uint64_t t = 0;
        double d = 0;
        std::string s, o, g;
        // The reads are joined with && so that they run from left to right in the signature's
        // order and stop at the first that fails.
        ASSERT_TRUE(r.ReadByte(&y) && r.ReadBoolean(&b) && r.ReadInt16(&n) && r.ReadUint16(&q) &&
                    r.ReadInt32(&i) && r.ReadUint32(&u) && r.ReadInt64(&x) && r.ReadUint64(&t) &&
                    r.ReadDouble(&d) && r.ReadString(&s) && r.ReadObjectPath(&o) &&
                    r.ReadSignature(&g) && r.ReadUnixFdIndex(&h));
        EXPECT_EQ(y, 0xFE);
        EXPECT_TRUE(b);
        EXPECT_EQ(n, -2);
        EXPECT_EQ(q, 0xBEEF);
        EXPECT_EQ(i, -70000);
        EXPECT_EQ(u, 0xDEADBEEF);
        EXPECT_EQ(x, -(std::int64_t(1) << 40));
        EXPECT_EQ(t, 0x0123456789ABCDEFull);
        EXPECT_EQ(d, -2.5e300);
        EXPECT_EQ(s, "grüß");
        EXPECT_EQ(o, "/org/a11y/bus");
        EXPECT_EQ(g, "a{sv}");
        EXPECT_EQ(h, 3u);

        BodyReader empty;
        ASSERT_TRUE(r.EnterArray(&empty));
        EXPECT_TRUE(empty.AtEnd());

        BodyReader entries, entry, value, elements;
        ASSERT_TRUE(r.EnterArray(&entries));
        ASSERT_TRUE(entries.EnterDictEntry(&entry));
        ASSERT_TRUE(entry.ReadString(&s));
        EXPECT_EQ(s, "k");
        ASSERT_TRUE(entry.EnterVariant(&value));
        ASSERT_TRUE(value.EnterArray(&elements));
        std::vector<std::int32_t> numbers;
        // The read returns false when the elements run out, which ends the loop. A read that
        // failed early would end it as well; the comparison below would then find numbers missing.
        while (elements.ReadInt32(&i)) {
            numbers.push_back(i);
        }
        EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2}));
        EXPECT_TRUE(entries.AtEnd());

        BodyReader outer, inner;
        ASSERT_TRUE(r.EnterVariant(&outer));
        ASSERT_EQ(outer.Next(), 'v');
        ASSERT_TRUE(outer.EnterVariant(&inner));
        ASSERT_TRUE(inner.ReadString(&s));
        EXPECT_EQ(s, "inner");

        BodyReader fields;
        ASSERT_TRUE(r.EnterStruct(&fields));
        ASSERT_TRUE(fields.ReadByte(&y));
        EXPECT_EQ(y, 7);
        ASSERT_TRUE(fields.EnterVariant(&value));
        ASSERT_TRUE(value.ReadInt64(&x));
        EXPECT_EQ(x, 42);

        ASSERT_TRUE(r.EnterArray(&elements));
        std::string got;
        while (elements.ReadByte(&y)) {
            got.push_back(static_cast<char>('0' + y));
        }
        EXPECT_EQ(got, "123");
        // The readers taken from r were not used to find this end. Each Enter call moved r past
        // its whole container, so r is at its end as soon as the last array has been entered.
        EXPECT_TRUE(r.AtEnd());
        EXPECT_FALSE(r.Failed());

        // Skipping every value lands where reading them did.
        BodyReader skipper = p.message.Body();
        while (skipper.Next() != '\0') {
            ASSERT_TRUE(skipper.Skip()) << "at " << skipper.Offset();
        }
        // In both orders that is 175: the last array has its length at 168 and its three bytes
        // from 172.
        EXPECT_EQ(skipper.Offset(), p.message.body.size());
    }
}

TEST(DbusMessage, AReaderAskedForAnotherTypeFailsAndStops) {
    BodyReader r(kStatusBody, "a{sv}", false);
    std::string s;
    // The next value is an array, so asking for a string is the caller's mistake and not bad
    // bytes. It fails the reader for good all the same, even for the calls that would have fitted.
    EXPECT_FALSE(r.ReadString(&s));
    EXPECT_TRUE(r.Failed());
    BodyReader entries;
    EXPECT_FALSE(r.EnterArray(&entries));
    EXPECT_FALSE(r.Skip());
    // After a failure Next() gives '\0', so AtEnd() is true as well. Code that loops to the end
    // must ask Failed() to tell the two apart.
    EXPECT_EQ(r.Next(), '\0');

    BodyReader none;
    EXPECT_TRUE(none.AtEnd());
    EXPECT_FALSE(none.Skip());
}

// A stream cut anywhere: a prefix is never a message, and says how long the message is as soon as
// its first 16 bytes are there; two messages back to back are read one at a time.
TEST(DbusMessage, FragmentsAreNeverMessages) {
    for (const std::string& whole : {kHello, kGetAll, kOwnerChangedBig}) {
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            const Parsed p = ParseMessage(std::string_view(whole).substr(0, cut));
            ASSERT_EQ(p.result, ParseResult::NeedMore) << "cut at " << cut;
            // The first 16 bytes hold both lengths. For kHello that makes 16 + 109 = 125, padded
            // to 128, plus a body of 0.
            EXPECT_EQ(p.size, cut < 16 ? 0 : whole.size()) << "cut at " << cut;
        }
    }
    const std::string stream = kOwnerChangedBig + kGetAll + kHello;
    std::string buffer;
    std::vector<std::string> members;
    for (const char byte : stream) {
        buffer.push_back(byte);
        Parsed p = ParseMessage(buffer);
        ASSERT_NE(p.result, ParseResult::Malformed);
        if (p.result == ParseResult::Message) {
            members.push_back(p.message.member);
            // Only the bytes of this message go. The first one is 197 bytes long, so in the stream
            // the next does not start on a multiple of 8; its alignment counts from its own first
            // byte, which the erase brings to the front of the buffer.
            buffer.erase(0, p.size);
        }
    }
    EXPECT_EQ(members, (std::vector<std::string>{"NameOwnerChanged", "GetAll", "Hello"}));
    EXPECT_TRUE(buffer.empty());
}

// Overwrites as many bytes as the replacement has, so later offsets stay as they were. A literal
// passed here ends at its first NUL, which is why zero bytes are put in with Pad or U32.
std::string With(std::string bytes, std::size_t at, std::string_view replacement) {
    bytes.replace(at, replacement.size(), replacement);
    return bytes;
}

// Nested n deep: "v" holding a variant holding ... a byte.
std::string NestedVariants(int n) {
    BodyWriter w;
    // The outermost variant's own type stands in the message's signature, so the body holds n
    // signatures: "v" n - 1 times, then "y". All of it has alignment 1, so no padding comes
    // between them.
    for (int i = 1; i < n; ++i) {
        w.Variant("v");
    }
    w.Variant("y");
    w.Byte(1);
    return w.bytes();
}

// n arrays of arrays, each with one element, around a byte.
std::string NestedArrays(int n, std::vector<BodyWriter::ArrayMark>* marks, BodyWriter* w) {
    for (int i = 0; i < n; ++i) {
        // An element that is itself an array starts with its length and is aligned to 4; the
        // innermost array holds bytes, aligned to 1.
        marks->push_back(w->BeginArray(i + 1 < n ? 4 : 1));
    }
    w->Byte(1);
    for (int i = n; i-- > 0;) {
        w->EndArray((*marks)[i]);
    }
    return std::string(n, 'a') + "y";
}

struct Bad {
    const char* name;
    std::string bytes;
};

// The offsets are those noted beside the messages above. In kHello, 29 is the "f" after "/org/",
// so a "/" there makes an empty element; 88 is the "H" of "Hello"; and a fields length of 108
// instead of 109 cuts off the destination's NUL. Code 0x20 at 80 is an unknown field, which is
// passed over, so the call is left without its member.
std::vector<Bad> BadMessages() {
    // The cases cut to 16 bytes must be refused on their lengths alone, without waiting for bytes
    // that would first have to be stored. In "all over 128 MiB" the fields and the body are 64 MiB
    // each, within their own limits, and the header takes the sum over. The lone "x" is refused
    // from its first byte.
    std::vector<Bad> bad = {
        {"not a byte order", "x"},
        {"version 2", With(kHello, 3, "\x02")},
        {"type 0", With(kHello, 1, Pad(1))},
        {"serial 0", With(kHello, 8, U32(0))},
        {"fields over 64 MiB", With(kHello, 12, U32((64u << 20) + 1)).substr(0, 16)},
        {"body over 128 MiB", With(kHello, 4, U32((128u << 20) + 1)).substr(0, 16)},
        {"all over 128 MiB",
         With(With(kHello, 12, U32(64u << 20)), 4, U32(64u << 20)).substr(0, 16)},
        {"fields length past a field", With(kHello, 12, U32(108))},
        {"padding after a field not zero", With(kHello, 46, "\x01")},
        {"padding before the body not zero", With(kHello, 126, "\x01")},
        {"string without its NUL", With(kHello, 124, "x")},
        {"string length past the fields", With(kHello, 100, U32(200))},
        {"path with an empty element", With(kHello, 29, "/")},
        {"path field with a string's type", With(kHello, 18, "s")},
        {"member not a member name", With(kHello, 88, "1")},
        {"field code 0", With(kHello, 80, Pad(1))},
        {"field twice", With(kHello, 96, "\x02")},          // the destination as a second interface
        {"call without member", With(kHello, 80, "\x20")},  // a field passed over
        {"signature not one", With(kGetAll, 125, "(")},
        {"body past its signature", With(kGetAll, 4, U32(24)) + Pad(4)},
        {"body short of its signature", With(kGetAll, 4, U32(19)).substr(0, kGetAll.size() - 1)},
        {"string not UTF-8", With(kGetAll, 132, "\xFF")},
        {"big-endian length read as little", With(kOwnerChangedBig, 0, "l")},
    };
    // These go through Unchecked because MarshalMessage would give "" for them, and there would be
    // nothing to read.
    const auto message = [](const std::string& signature, const std::string& body) {
        return Unchecked(Signal(signature, body));
    };
    bad.push_back({"boolean 2", message("b", U32(2))});
    bad.push_back({"array past its body", message("au", U32(8) + U32(1))});
    // The length 6 has room for one element and half of another. The two bytes after the first are
    // really there, so it is the end of the array that is overrun.
    bad.push_back({"element past its array", message("au", U32(6) + U32(1) + Pad(2))});
    // After the length at 0 the structure must start at 8. The padding from 4 on holds a 1 where
    // zero is due; the element 7 itself is in its place.
    bad.push_back({"array padding not zero", message("a(y)", U32(1) + Bytes({1, 0, 0, 0, 7}))});
    bad.push_back({"array over 64 MiB", message("ay", U32((64u << 20) + 1))});
    // The signature "yy" is valid by itself and both its bytes are there, but a variant holds
    // exactly one complete type.
    bad.push_back({"variant of two types", message("v", Bytes({2, 'y', 'y', 0, 1, 1}))});
    bad.push_back({"variant of no type", message("v", Bytes({0, 0}))});
    bad.push_back({"65 variants deep", message("v", NestedVariants(65))});
    bad.push_back({"33 arrays deep", [&] {
                       BodyWriter w;
                       std::vector<BodyWriter::ArrayMark> marks;
                       // The signature is taken in a statement of its own because the call also
                       // fills w. As two arguments of one call, w.bytes() could be evaluated
                       // before anything was written.
                       const std::string sig = NestedArrays(33, &marks, &w);
                       return message(sig, w.bytes());
                   }()});
    // One byte is enough of a body: structures add nothing but alignment, and at offset 0 there is
    // none to add.
    bad.push_back({"33 structures deep",
                   message(std::string(33, '(') + "y" + std::string(33, ')'), Bytes({1}))});
    Message noSignatureForBody = Signal("", "");
    // The appended byte alone would not be an error, as it would count as the start of the next
    // message. It becomes part of the body when the length at offset 4 is set to 1.
    bad.push_back({"a body without signature", Unchecked(noSignatureForBody) + "\x01"});
    // The length field says one more body byte, and it is there.
    bad.back().bytes.replace(4, 4, U32(1));
    Message reply;
    reply.type = MessageType::MethodReturn;
    reply.serial = 3;
    bad.push_back({"reply without reply serial", Unchecked(reply)});
    // The reply serial is set here so that the missing error name is all that is wrong.
    Message error = reply;
    error.type = MessageType::Error;
    error.replySerial = 2;
    bad.push_back({"error without name", Unchecked(error)});
    return bad;
}

TEST(DbusMessage, MalformedMessagesAreRefused) {
    for (const Bad& b : BadMessages()) {
        const Parsed p = ParseMessage(b.bytes);
        EXPECT_EQ(p.result, ParseResult::Malformed) << b.name;
        // Nothing after the bad one can mend it.
        EXPECT_EQ(ParseMessage(b.bytes + kHello).result, ParseResult::Malformed) << b.name;
    }
}

// The limits themselves are allowed: 64 containers around a value, 32 arrays, 32 structures.
TEST(DbusMessage, NestingUpToTheLimitsIsRead) {
    // Unchecked is used for valid messages too, so that this tests the limits of the reader and
    // does not depend on what the writer accepts.
    Parsed p = ParseMessage(Unchecked(Signal("v", NestedVariants(64))));
    EXPECT_EQ(p.result, ParseResult::Message);

    BodyWriter w;
    std::vector<BodyWriter::ArrayMark> marks;
    const std::string arrays = NestedArrays(32, &marks, &w);
    p = ParseMessage(Unchecked(Signal(arrays, w.bytes())));
    EXPECT_EQ(p.result, ParseResult::Message);

    const std::string structs = std::string(32, '(') + "y" + std::string(32, ')');
    p = ParseMessage(Unchecked(Signal(structs, Bytes({1}))));
    EXPECT_EQ(p.result, ParseResult::Message);

    // 32 arrays and 32 structures inside them are 64 containers: allowed; one variant more around
    // them is not.
    const std::string both = std::string(32, 'a') + structs;
    EXPECT_TRUE(IsValidSignature(both));
    // The outermost array is empty, so a length of 0 is the whole body, however deep the type
    // goes.
    EXPECT_TRUE(ParseMessage(Unchecked(Signal(both, U32(0)))).result == ParseResult::Message);
    BodyWriter v;
    v.Variant(both);
    v.Uint32(0);
    // The 64 containers of the type and the variant around them make 65. The message is refused
    // although the array is empty and no value lies at that depth.
    EXPECT_EQ(ParseMessage(Unchecked(Signal("v", v.bytes()))).result, ParseResult::Malformed);
}

// A message type this side does not know is read (to be ignored), not refused.
TEST(DbusMessage, UnknownTypesAndFieldsArePassedOver) {
    Message m = Signal("", "");
    // The enum has a fixed underlying type, so it can hold any value of a byte, named or not.
    m.type = static_cast<MessageType>(9);
    EXPECT_EQ(ParseMessage(Unchecked(m)).result, ParseResult::Message);

    // A field with code 200 holding a variant of a{sv}, between known ones.
    BodyWriter w;
    for (const int b : {int('l'), 4, 0, 1}) {
        w.Byte(static_cast<std::uint8_t>(b));
    }
    w.Uint32(0);
    w.Uint32(5);
    const auto fields = w.BeginArray(8);
    w.BeginStruct();
    w.Byte(1);
    w.Variant("o");
    w.ObjectPath("/p");
    // The unknown field's value is a container with a length and padding of its own. The interface
    // and member after it are found only if the reader goes past exactly its bytes.
    w.BeginStruct();
    w.Byte(200);
    w.Variant("a{sv}");
    const auto dict = w.BeginArray(8);
    w.BeginStruct();
    w.String("k");
    w.Variant("t");
    w.Uint64(1);
    w.EndArray(dict);
    w.BeginStruct();
    w.Byte(2);
    w.Variant("s");
    w.String("a.b");
    w.BeginStruct();
    w.Byte(3);
    w.Variant("s");
    w.String("M");
    w.EndArray(fields);
    // Pads the header to a multiple of 8. The message counts as complete only with that padding,
    // even with an empty body.
    w.BeginStruct();
    const Parsed p = ParseMessage(w.bytes());
    ASSERT_EQ(p.result, ParseResult::Message);
    EXPECT_EQ(p.message.interface, "a.b");
    EXPECT_EQ(p.message.member, "M");
}

TEST(DbusMessage, SignaturesPathsAndNames) {
    // Among those refused, a dictionary entry needs a basic type as its key ("a{vs}", "a{(s)s}"),
    // exactly one key and one value, and an array around it. A structure needs at least one field,
    // and an "a" needs an element type.
    const struct {
        const char* text;
        bool valid;
    } signatures[] = {
        {"", true},
        {"a{sv}", true},
        {"(i(ai)v)", true},
        {"aa{ya(ss)}", true},
        {"ybnqiuxtdsogh", true},
        {"a", false},
        {"a{vs}", false},
        {"{ss}", false},
        {"()", false},
        {"(i", false},
        {"i)", false},
        {"a{sss}", false},
        {"a{s}", false},
        {"z", false},
        {"a{(s)s}", false},
        {"a}", false},
    };
    for (const auto& s : signatures) {
        EXPECT_EQ(IsValidSignature(s.text), s.valid) << s.text;
    }
    EXPECT_TRUE(IsValidSignature(std::string(255, 'y')));
    EXPECT_FALSE(IsValidSignature(std::string(256, 'y')));
    EXPECT_TRUE(IsValidSignature(std::string(32, 'a') + "y"));
    EXPECT_FALSE(IsValidSignature(std::string(33, 'a') + "y"));

    for (const char* path : {"/", "/a", "/org/a11y/bus", "/_0/x_Y"}) {
        EXPECT_TRUE(IsValidObjectPath(path)) << path;
    }
    for (const char* path : {"", "a", "//", "/a/", "/a//b", "/a-b", "/a.b"}) {
        EXPECT_FALSE(IsValidObjectPath(path)) << path;
    }
    for (const char* name : {"a.b", "org.a11y.Status", "_a.b_9"}) {
        EXPECT_TRUE(IsValidInterfaceName(name)) << name;
    }
    // An interface name needs at least two elements, none of them empty or starting with a digit,
    // and a hyphen is not allowed in it.
    for (const char* name : {"", "a", ".a.b", "a..b", "a.b.", "a.9b", "a-b.c"}) {
        EXPECT_FALSE(IsValidInterfaceName(name)) << name;
    }
    for (const char* name : {"M", "GetAll", "_x9"}) {
        EXPECT_TRUE(IsValidMemberName(name)) << name;
    }
    for (const char* name : {"", "9x", "a.b", "a-b"}) {
        EXPECT_FALSE(IsValidMemberName(name)) << name;
    }
    // Bus names are looser than interface names: they may contain hyphens, and after a leading ':'
    // an element may start with a digit. ":1.7" is therefore valid while "a.9b" is not. Two
    // elements are needed here too, so ":1" is refused.
    for (const char* name : {":1.7", ":1.7.9", "org.a11y.Bus", "a-b.c", ":a-0.9"}) {
        EXPECT_TRUE(IsValidBusName(name)) << name;
    }
    for (const char* name : {"", ":", ":1", "a", "a.9b", "a..b", ":1..2"}) {
        EXPECT_FALSE(IsValidBusName(name)) << name;
    }
    // Names end at 255 bytes. Both of these have 256, the second as 2 + 254, and are well formed
    // apart from that.
    EXPECT_FALSE(IsValidMemberName(std::string(256, 'm')));
    EXPECT_FALSE(IsValidBusName("a." + std::string(254, 'b')));
}

}  // namespace
