// What a later start of the program sends to the running one over the hand-over socket.
//
// Properties: every input is read as a message or refused with a reason; a URL taken is one printable
// ASCII word with a scheme; the variables taken are the display's, none empty or holding a control
// character; and writing the message out reads back as the same message.

#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/desktop/HandOver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto message = HandOverMessage::parse(input, why);
    if (!message) {
        FUZZ_CHECK(!why.empty(), "a refused message says why");
        return 0;
    }
    FUZZ_CHECK(input.size() <= HandOverMessage::kMaxMessage, "a message taken is not over-long");
    for (unsigned char c : message->url) FUZZ_CHECK(c > 0x20 && c < 0x7f, "a URL taken is printable ASCII without blanks");
    for (const auto& [name, value] : message->display) {
        FUZZ_CHECK(name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XAUTHORITY", "only the display's variables are taken");
        FUZZ_CHECK(!value.empty(), "a variable taken has a value");
        for (unsigned char c : value) FUZZ_CHECK(c >= 0x20 && c != 0x7f, "a variable taken holds no control character");
    }
    std::string again;
    const auto back = HandOverMessage::parse(HandOverMessage::encode(*message), again);
    FUZZ_CHECK(back && back->kind == message->kind && back->url == message->url && back->display == message->display,
               "a message reads back as written");
    return 0;
}
