// X11ScreenOf on a connection setup, for screens 0 to 3 and past the last: a
// screen only where the setup's bytes hold it whole.
#include "fuzz.h"
#include "platform/xserver/replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes setup = BytesOf(data, size);
    const auto* header = static_cast<const xcb_setup_t*>(setup.data());
    const auto* bytes = static_cast<const uint8_t*>(setup.data());
    int roots = size >= sizeof(xcb_setup_t) ? header->roots_len : 0;
    const xcb_screen_t* before = nullptr;
    for (int number : {0, 1, 2, 3, roots, -1}) {
        const xcb_screen_t* screen = X11ScreenOf(header, size, number);
        if (screen == nullptr) {
            continue;
        }
        FUZZ_CHECK(number >= 0 && number < roots);
        const auto* at = reinterpret_cast<const uint8_t*>(screen);
        FUZZ_CHECK(at >= bytes + sizeof(xcb_setup_t));
        FUZZ_CHECK(at + sizeof(xcb_screen_t) <= bytes + size);
        // Screens follow one another: a later number lies further on.
        FUZZ_CHECK(number == 0 || before == nullptr ||
                   at > reinterpret_cast<const uint8_t*>(before));
        before = number <= 3 ? screen : before;
        Touch(screen, sizeof *screen);
    }
    return 0;
}
