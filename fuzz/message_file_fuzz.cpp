// Fuzz target for DosGetMessage and the message-file reader beneath it: the input gives the
// message number, the insertion texts (some of them null), the buffer size and the file's bytes.
// Whatever they are, DosGetMessage writes only within its buffer (one of exactly cbBuf bytes, for
// AddressSanitizer to watch), returns a length within it and one of its documented results, and
// agrees with FindMessage on the same bytes. A found message comes in full into a large buffer;
// a smaller buffer gets the start of that very text and ERROR_MR_MSG_TOO_LONG when it is cut. An
// error or warning text starts with its identifier and ": ".
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/message_file.h"

namespace {

std::string filePath;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The file lives in memory: a memfd reached through its /proc path.
int fileDescriptor = -1;

void WriteFile(const std::string& bytes) {
    Check(ftruncate(fileDescriptor, 0) == 0);
    Check(pwrite(fileDescriptor, bytes.data(), bytes.size(), 0) ==
          static_cast<ssize_t>(bytes.size()));
}

struct Got {
    APIRET rc;
    std::string text;
};

// Calls DosGetMessage with a heap buffer of exactly size bytes filled with a mark, and checks
// that nothing past the length returned was written.
Got Get(std::vector<PCHAR>& table, ULONG count, ULONG size, ULONG number) {
    const std::unique_ptr<char[]> buffer(new char[size]);  // not null even of zero bytes
    std::memset(buffer.get(), '\x5a', size);
    ULONG length = 0xdeadbeef;
    const APIRET rc = DosGetMessage(table.empty() ? nullptr : table.data(), count, buffer.get(),
                                    size, number, filePath.c_str(), &length);
    Check(rc == ERROR_MR_INV_IVCOUNT || length <= size);
    for (ULONG i = rc == ERROR_MR_INV_IVCOUNT ? 0 : length; i < size; ++i) {
        Check(buffer[i] == '\x5a');
    }
    return Got{rc, rc == ERROR_MR_INV_IVCOUNT ? std::string() : std::string(buffer.get(), length)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fileDescriptor = memfd_create("pevrold-message-fuzz", 0);
    Check(fileDescriptor >= 0);
    filePath = "/proc/self/fd/" + std::to_string(fileDescriptor);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const ULONG number = input.ConsumeIntegralInRange<ULONG>(0, 10010);
    const ULONG count = input.ConsumeIntegralInRange<ULONG>(0, 10);
    const ULONG bufferSize = input.ConsumeIntegralInRange<ULONG>(0, 300);
    const std::uint16_t nullTexts = input.ConsumeIntegral<std::uint16_t>();
    std::vector<std::string> texts;
    for (ULONG i = 0; i < count; ++i) {
        texts.push_back(input.ConsumeRandomLengthString(40));
    }
    std::vector<PCHAR> table;
    for (ULONG i = 0; i < count; ++i) {
        table.push_back((nullTexts >> i & 1) != 0 ? nullptr : texts[i].data());
    }
    const std::string contents = input.ConsumeRemainingBytesAsString();
    WriteFile(contents);

    const Got small = Get(table, count, bufferSize, number);
    if (count > 9) {
        Check(small.rc == ERROR_MR_INV_IVCOUNT);
        return 0;
    }
    pevrold::platform::MessageFileEntry entry;
    const pevrold::platform::MessageLookup lookup =
        pevrold::platform::FindMessage(contents, number, entry);
    switch (lookup) {
        case pevrold::platform::MessageLookup::kBadFormat:
            Check(small.rc == ERROR_MR_INV_MSGF_FORMAT && small.text.empty());
            return 0;
        case pevrold::platform::MessageLookup::kNotFound:
            Check(small.rc == ERROR_MR_MID_NOT_FOUND && small.text.empty());
            return 0;
        case pevrold::platform::MessageLookup::kFound:
            break;
    }
    Check(entry.identifier.size() == 7 && entry.identifier.substr(3) == [number] {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(number));
        return std::string(digits);
    }());
    Check(small.rc == NO_ERROR || small.rc == ERROR_MR_MSG_TOO_LONG);
    // Each insertion of two characters brings at most 40.
    const ULONG largeSize = 16 + 20 * static_cast<ULONG>(contents.size() + 1);
    const Got large = Get(table, count, largeSize, number);
    Check(large.rc == NO_ERROR);
    Check(large.text.compare(0, small.text.size(), small.text) == 0);
    Check((small.rc == ERROR_MR_MSG_TOO_LONG) == (large.text.size() > bufferSize));
    Check(small.text.size() == std::min<std::size_t>(large.text.size(), bufferSize));
    if (entry.messageClass == 'E' || entry.messageClass == 'W') {
        Check(large.text.compare(0, 9, entry.identifier + ": ") == 0);
    }
    if (entry.text.find('%') == std::string::npos) {
        const bool prefixed = entry.messageClass == 'E' || entry.messageClass == 'W';
        Check(large.text == (prefixed ? entry.identifier + ": " : std::string()) + entry.text);
    }
    return 0;
}
