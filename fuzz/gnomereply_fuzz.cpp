// GnomeReadFocused and GnomeReadPlaced on a D-Bus message of any types and
// values: read only when its types begin as the reply's, every rectangle cut
// to what the desktop layer holds.
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "fuzz.h"
#include "platform/bus.h"
#include "platform/gnome/reply.h"

namespace {

// A bus that never connects, for building messages: sd-bus makes them
// only for a bus that has started. The readers call sd-bus as deskslim
// does, through the table BusLoad fills.
sd_bus* Bus() {
    static sd_bus* bus = [] {
        int ends[2];
        sd_bus* made = nullptr;
        if (!BusLoad() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 ||
            sd_bus_new(&made) < 0 || sd_bus_set_fd(made, ends[0], ends[0]) < 0 ||
            sd_bus_start(made) < 0) {
            abort();
        }
        return made;
    }();
    return bus;
}

// The input: a signature up to its first NUL, of "tbiu" and "()" alone,
// then the values' bytes in order.
struct Reader {
    const uint8_t* data;
    size_t size;
    template <typename T> T Take() {
        T value = {};
        size_t n = std::min(sizeof value, size);
        memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

// Appends the values of types, as far as its closing ')' at depth > 0.
bool Append(sd_bus_message* m, const char** types, Reader* in, int depth) {
    while (**types != '\0') {
        char type = *(*types)++;
        int r = 0;
        switch (type) {
        case 't': {
            auto v = in->Take<uint64_t>();
            r = sd_bus_message_append_basic(m, 't', &v);
            break;
        }
        case 'u':
        case 'i': {
            auto v = in->Take<uint32_t>();
            r = sd_bus_message_append_basic(m, type, &v);
            break;
        }
        case 'b': {
            int v = in->Take<uint8_t>() & 1;
            r = sd_bus_message_append_basic(m, 'b', &v);
            break;
        }
        case '(': {
            const char* start = *types;
            int level = 1;
            const char* end = start;
            for (; *end != '\0' && level > 0; end++) {
                level += *end == '(' ? 1 : *end == ')' ? -1 : 0;
            }
            if (level != 0 || end - start < 2) {
                return false;
            }
            std::string contents(start, end - 1);
            if (sd_bus_message_open_container(m, 'r', contents.c_str()) < 0 ||
                !Append(m, types, in, depth + 1) || sd_bus_message_close_container(m) < 0) {
                return false;
            }
            break;
        }
        case ')':
            return depth > 0;
        default:
            return false;
        }
        if (r < 0) {
            return false;
        }
    }
    return depth == 0;
}

sd_bus_message* Message(const std::string& types, Reader in) {
    sd_bus_message* m = nullptr;
    const char* at = types.c_str();
    if (sd_bus_message_new(Bus(), &m, SD_BUS_MESSAGE_METHOD_RETURN) < 0) {
        return nullptr;
    }
    if (!Append(m, &at, &in, 0) || sd_bus_message_seal(m, 1, 0) < 0 ||
        sd_bus_message_rewind(m, 1) < 0) {
        sd_bus_message_unref(m);
        return nullptr;
    }
    return m;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, strlen(prefix), prefix) == 0;
}

void CheckRect(const DeskRect& r) {
    FUZZ_CHECK(r.x >= -32767 && r.x <= 32767 && r.y >= -32767 && r.y <= 32767);
    FUZZ_CHECK(r.width >= 0 && r.width <= 32767 && r.height >= 0 && r.height <= 32767);
}

// The rectangle at the reader, cut as the desktop layer holds it.
DeskRect Expected(Reader* in) {
    auto cut = [](int64_t v, int64_t low) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, low, 32767));
    };
    int32_t x = in->Take<int32_t>(), y = in->Take<int32_t>();
    int32_t width = in->Take<int32_t>(), height = in->Take<int32_t>();
    return {cut(x, -32767), cut(y, -32767), cut(width, 0), cut(height, 0)};
}

bool Same(const DeskRect& a, const DeskRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string types = TextOf(data, std::min<size_t>(size, 64));
    if (types.size() >= std::min<size_t>(size, 64)) {
        return 0; // no end to the signature
    }
    Reader values = {data + types.size() + 1, size - types.size() - 1};

    sd_bus_message* focusedReply = Message(types, values);
    if (focusedReply == nullptr) {
        return 0;
    }
    GnomeFocused focused = {};
    bool read = GnomeReadFocused(focusedReply, &focused);
    sd_bus_message_unref(focusedReply);
    FUZZ_CHECK(read == StartsWith(types, "t(iiii)(iiii)(iiii)"));
    if (read) {
        Reader in = values;
        FUZZ_CHECK(focused.id == in.Take<uint64_t>());
        for (const DeskRect* rect :
             {&focused.frame.outer, &focused.frame.inner, &focused.workArea}) {
            CheckRect(*rect);
            FUZZ_CHECK(Same(*rect, Expected(&in)));
        }
    }

    sd_bus_message* placedReply = Message(types, values);
    bool placed = false;
    DeskRect frame = {};
    read = placedReply != nullptr && GnomeReadPlaced(placedReply, &placed, &frame);
    sd_bus_message_unref(placedReply);
    FUZZ_CHECK(read == StartsWith(types, "b(iiii)"));
    if (read) {
        Reader in = values;
        FUZZ_CHECK(placed == ((in.Take<uint8_t>() & 1) != 0));
        CheckRect(frame);
        FUZZ_CHECK(Same(frame, Expected(&in)));
    }
    return 0;
}
