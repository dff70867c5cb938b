// X11TreeChildren on a QueryTree reply: never more children than the reply's
// bytes hold, nor than it names.
#include "fuzz.h"
#include "platform/xserver/replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes reply = BytesOf(data, size);
    const auto* tree = static_cast<const xcb_query_tree_reply_t*>(reply.data());
    uint32_t count = 7;
    const xcb_window_t* children = X11TreeChildren(tree, size, &count);
    if (size < 32) {
        FUZZ_CHECK(children == nullptr && count == 0);
        return 0;
    }
    FUZZ_CHECK(reinterpret_cast<const uint8_t*>(children) ==
               static_cast<const uint8_t*>(reply.data()) + 32);
    FUZZ_CHECK(count <= tree->children_len);
    FUZZ_CHECK(32 + size_t{count} * 4 <= size);
    // All the children named that the bytes hold are there.
    FUZZ_CHECK(count == tree->children_len || 32 + (size_t{count} + 1) * 4 > size);
    Touch(children, size_t{count} * 4);
    return 0;
}
