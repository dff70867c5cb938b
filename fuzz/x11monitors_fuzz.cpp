// X11MonitorFromReply on a RandR GetMonitors or Xinerama QueryScreens reply,
// with and without a frame: the monitor chosen is one the reply's bytes hold,
// larger than 0.
#include <cstring>

#include "fuzz.h"
#include "platform/x11/monitors.h"

namespace {

// Whether the reply holds the rectangle as both replies lay one out: x and
// y as 16-bit signed numbers, then width and height as unsigned ones.
bool Holds(const Bytes& reply, const DeskRect& monitor) {
    const int16_t position[2] = {static_cast<int16_t>(monitor.x), static_cast<int16_t>(monitor.y)};
    const uint16_t extent[2] = {static_cast<uint16_t>(monitor.width),
                                static_cast<uint16_t>(monitor.height)};
    uint8_t laid[8];
    memcpy(laid, position, 4);
    memcpy(laid + 4, extent, 4);
    const auto* bytes = static_cast<const uint8_t*>(reply.data());
    for (size_t at = 32; at + 8 <= reply.size(); at += 2) {
        if (memcmp(bytes + at, laid, 8) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // First the kind and, in 16 bytes, a frame; then the reply.
    if (size < 17) {
        return 0;
    }
    auto kind = (data[0] & 1) != 0 ? X11_XINERAMA_HEADS : X11_RANDR_MONITORS;
    DeskRect frame = {};
    memcpy(&frame, data + 1, sizeof frame);
    Bytes reply = BytesOf(data + 17, size - 17);
    for (const DeskRect* given :
         {static_cast<const DeskRect*>(&frame), static_cast<const DeskRect*>(nullptr)}) {
        DeskRect monitor = {1, 2, 3, 4};
        int found = X11MonitorFromReply(kind, reply.data(), reply.size(), given, &monitor);
        FUZZ_CHECK(found == 0 || found == 1);
        if (found == 0) {
            FUZZ_CHECK(monitor.x == 1 && monitor.y == 2 && monitor.width == 3 &&
                       monitor.height == 4);
            continue;
        }
        FUZZ_CHECK(monitor.width > 0 && monitor.height > 0);
        FUZZ_CHECK(monitor.x >= -32768 && monitor.x <= 32767 && monitor.y >= -32768 &&
                   monitor.y <= 32767);
        FUZZ_CHECK(monitor.width <= 65535 && monitor.height <= 65535);
        FUZZ_CHECK(Holds(reply, monitor));
    }
    return 0;
}
