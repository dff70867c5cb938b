// X11PropertyValue and X11PropertyAskAgain on a GetProperty reply: the value
// never past the reply's bytes, of the type and format asked, and each new
// ask for the whole value longer than the last and bounded.
#include "fuzz.h"
#include "platform/xserver/replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes reply = BytesOf(data, size);
    const auto* header = static_cast<const xcb_get_property_reply_t*>(reply.data());
    xcb_atom_t other = size >= 12 ? header->type + 1 : 1;
    for (uint8_t format : {8, 16, 32, 0, 7}) {
        for (xcb_atom_t type :
             {xcb_atom_t{XCB_GET_PROPERTY_TYPE_ANY}, other, size >= 12 ? header->type : other}) {
            uint32_t count = 7;
            const void* value = X11PropertyValue(header, size, type, format, &count);
            if (value == nullptr) {
                FUZZ_CHECK(count == 0);
                continue;
            }
            FUZZ_CHECK(size >= 32 && header->format == format);
            FUZZ_CHECK(type == XCB_GET_PROPERTY_TYPE_ANY || header->type == type);
            FUZZ_CHECK(value == static_cast<const uint8_t*>(reply.data()) + 32);
            FUZZ_CHECK(count <= header->value_len);
            size_t bytes = size_t{count} * (format / 8);
            FUZZ_CHECK(bytes <= size - 32);
            // All of the value named that the bytes hold is there.
            FUZZ_CHECK(count == header->value_len || size - 32 - bytes < format / 8u);
            Touch(value, bytes);
            if (format != 32) {
                continue;
            }
            // Each new ask is longer than the last and within the bound, so
            // that reading a property whole ends.
            for (uint32_t asked : {1u, 1024u, count, kX11MostLongs - 1, kX11MostLongs}) {
                uint32_t again = X11PropertyAskAgain(header, count, asked);
                FUZZ_CHECK(again == 0 || (again > asked && again <= kX11MostLongs));
                FUZZ_CHECK(again == 0 || header->bytes_after != 0);
            }
        }
    }
    return 0;
}
