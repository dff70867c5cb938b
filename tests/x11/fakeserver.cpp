// A hostile X server for the tests: it listens on a free display's abstract
// socket, prints the display number, and serves one client after another
// in the way its mode says, until it is killed.
//   fakeserver silent          accepts and never answers
//   fakeserver stall           answers the setup, then nothing
//   fakeserver close           answers the setup and closes the connection
//   fakeserver refuse          refuses the connection, with a reason
//   fakeserver lie             answers every request, with list lengths
//                              (GetProperty value_len, QueryTree
//                              children_len) far past what the reply holds
//   fakeserver lie-setup       a setup that counts a screen it does not hold
//   fakeserver short-reply     a GetProperty reply that claims more bytes
//                              than ever come
// Every window id a client names that the server never gave out is printed
// as "foreign window 0x..." on standard output, and each connection it
// accepts as "connection".
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr uint32_t kRoot = 0x100;
constexpr uint32_t kChild = 0x300; // the one top-level window
constexpr uint32_t kVisual = 0x21;
constexpr uint32_t kFirstAtom = 0x1000;

std::string mode;
std::vector<std::string> atoms; // interned after the predefined ones

bool ReadFull(int fd, void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        ssize_t got = read(fd, bytes, size);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

void WriteAll(int fd, const void* buffer, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        ssize_t put = write(fd, bytes, size);
        if (put <= 0) {
            return;
        }
        bytes += put;
        size -= static_cast<size_t>(put);
    }
}

// Grows by resize and memcpy: g++ 12 misreads vector::insert of a few
// bytes as writing out of bounds.
void AppendBytes(std::vector<uint8_t>* out, const void* bytes, size_t size) {
    size_t at = out->size();
    out->resize(at + size);
    memcpy(out->data() + at, bytes, size);
}

template <typename T> void Append(std::vector<uint8_t>* out, const T& value) {
    AppendBytes(out, &value, sizeof value);
}

std::vector<uint8_t> Setup() {
    const char vendor[4] = {'f', 'a', 'k', 'e'};
    std::vector<uint8_t> body;
    xcb_setup_t setup = {};
    setup.status = 1;
    setup.protocol_major_version = 11;
    setup.resource_id_base = 0x00200000;
    setup.resource_id_mask = 0x001FFFFF;
    setup.vendor_len = sizeof vendor;
    setup.maximum_request_length = 65535;
    setup.roots_len = mode == "lie-setup" ? 2 : 1;
    setup.pixmap_formats_len = 1;
    setup.min_keycode = 8;
    setup.max_keycode = 255;
    Append(&body, setup);
    AppendBytes(&body, vendor, sizeof vendor);
    xcb_format_t format = {24, 32, 32, {}};
    Append(&body, format);
    xcb_screen_t screen = {};
    screen.root = kRoot;
    screen.width_in_pixels = 1024;
    screen.height_in_pixels = 768;
    screen.root_visual = kVisual;
    screen.root_depth = 24;
    screen.allowed_depths_len = 1;
    Append(&body, screen);
    xcb_depth_t depth = {24, 0, 1, {}};
    Append(&body, depth);
    xcb_visualtype_t visual = {};
    visual.visual_id = kVisual;
    visual._class = XCB_VISUAL_CLASS_TRUE_COLOR;
    visual.bits_per_rgb_value = 8;
    visual.colormap_entries = 256;
    Append(&body, visual);
    auto* head = reinterpret_cast<xcb_setup_t*>(body.data());
    head->length = static_cast<uint16_t>((body.size() - 8) / 4);
    return body;
}

uint32_t Word(const std::vector<uint8_t>& request, size_t at) {
    uint32_t value = 0;
    if (at + 4 <= request.size()) {
        memcpy(&value, request.data() + at, 4);
    }
    return value;
}

// Windows are named at offset 4 by the requests that take one there.
void CheckWindow(uint8_t opcode, const std::vector<uint8_t>& request) {
    static const uint8_t kWindowAt4[] = {2, 3, 12, 14, 15, 18, 20, 25, 40};
    uint32_t window = 0;
    if (memchr(kWindowAt4, opcode, sizeof kWindowAt4) != nullptr) {
        window = Word(request, 4);
    } else if (opcode == 42) { // SetInputFocus
        window = Word(request, 8);
        window = window <= 1 ? kRoot : window;
    } else {
        return;
    }
    if (window != kRoot && window != kChild) {
        printf("foreign window 0x%x\n", window);
        fflush(stdout);
    }
}

uint32_t InternAtom(const std::vector<uint8_t>& request) {
    uint16_t length = 0;
    memcpy(&length, request.data() + 4, 2);
    std::string name(reinterpret_cast<const char*>(request.data() + 8),
                     std::min<size_t>(length, request.size() - 8));
    if (name == "WM_NORMAL_HINTS") {
        return XCB_ATOM_WM_NORMAL_HINTS;
    }
    for (size_t i = 0; i < atoms.size(); i++) {
        if (atoms[i] == name) {
            return kFirstAtom + static_cast<uint32_t>(i);
        }
    }
    atoms.push_back(name);
    return kFirstAtom + static_cast<uint32_t>(atoms.size() - 1);
}

// The type a real server would report for the property, so that the client
// believes what follows.
uint32_t TypeOf(uint32_t property) {
    if (property == XCB_ATOM_WM_NORMAL_HINTS) {
        return XCB_ATOM_WM_SIZE_HINTS;
    }
    std::string name = property >= kFirstAtom && property - kFirstAtom < atoms.size()
                           ? atoms[property - kFirstAtom]
                           : "";
    if (name == "_NET_SUPPORTED" || name == "_NET_WM_WINDOW_TYPE" || name == "_NET_WM_STATE") {
        return XCB_ATOM_ATOM;
    }
    if (name == "_NET_SUPPORTING_WM_CHECK" || name == "_NET_ACTIVE_WINDOW" ||
        name == "_NET_CLIENT_LIST_STACKING") {
        return XCB_ATOM_WINDOW;
    }
    if (name == "WM_STATE") {
        return property;
    }
    return XCB_ATOM_CARDINAL;
}

// A reply of 32 bytes plus extra, with the sequence number set.
std::vector<uint8_t> Reply(uint16_t sequence, const void* head, size_t size) {
    std::vector<uint8_t> reply(std::max<size_t>(size, 32));
    memcpy(reply.data(), head, size);
    reply[0] = 1;
    memcpy(reply.data() + 2, &sequence, 2);
    return reply;
}

std::vector<uint8_t> Answer(uint8_t opcode, uint16_t sequence,
                            const std::vector<uint8_t>& request) {
    switch (opcode) {
    case 3: { // GetWindowAttributes
        xcb_get_window_attributes_reply_t r = {};
        r.length = 3;
        r.visual = kVisual;
        r._class = XCB_WINDOW_CLASS_INPUT_OUTPUT;
        r.map_state = XCB_MAP_STATE_VIEWABLE;
        return Reply(sequence, &r, sizeof r);
    }
    case 14: { // GetGeometry
        xcb_get_geometry_reply_t r = {};
        r.depth = 24;
        r.root = kRoot;
        r.x = 100;
        r.y = 100;
        r.width = Word(request, 4) == kRoot ? 1024 : 400;
        r.height = Word(request, 4) == kRoot ? 768 : 300;
        return Reply(sequence, &r, sizeof r);
    }
    case 15: { // QueryTree: one child, and a count of thousands
        xcb_query_tree_reply_t r = {};
        r.root = kRoot;
        r.parent = Word(request, 4) == kRoot ? 0 : kRoot;
        r.length = 1;
        r.children_len = 0xFFFF;
        std::vector<uint8_t> reply = Reply(sequence, &r, sizeof r);
        Append(&reply, kChild);
        return reply;
    }
    case 16: { // InternAtom
        xcb_intern_atom_reply_t r = {};
        r.atom = InternAtom(request);
        return Reply(sequence, &r, sizeof r);
    }
    case 20: { // GetProperty: one value, and a length of millions
        xcb_get_property_reply_t r = {};
        r.format = 32;
        r.type = TypeOf(Word(request, 8));
        r.length = mode == "short-reply" ? 1u << 20 : 1;
        r.value_len = 0x00FFFFFF;
        std::vector<uint8_t> reply = Reply(sequence, &r, sizeof r);
        Append(&reply, kChild);
        return reply;
    }
    case 40: { // TranslateCoordinates
        xcb_translate_coordinates_reply_t r = {};
        r.same_screen = 1;
        r.dst_x = 100;
        r.dst_y = 100;
        return Reply(sequence, &r, sizeof r);
    }
    case 43: { // GetInputFocus
        xcb_get_input_focus_reply_t r = {};
        r.focus = kRoot;
        return Reply(sequence, &r, sizeof r);
    }
    case 17:   // GetAtomName
    case 23:   // GetSelectionOwner
    case 38:   // QueryPointer
    case 98: { // QueryExtension: none is there
        uint8_t empty[32] = {};
        return Reply(sequence, empty, sizeof empty);
    }
    default:
        return {};
    }
}

void Serve(int fd) {
    if (mode == "silent") {
        uint8_t sink[256];
        while (read(fd, sink, sizeof sink) > 0) {
        }
        return;
    }
    uint8_t hello[12];
    if (!ReadFull(fd, hello, sizeof hello)) {
        return;
    }
    uint16_t nameLength = 0, dataLength = 0;
    memcpy(&nameLength, hello + 6, 2);
    memcpy(&dataLength, hello + 8, 2);
    std::vector<uint8_t> auth(((nameLength + 3u) & ~3u) + ((dataLength + 3u) & ~3u));
    if (!ReadFull(fd, auth.data(), auth.size())) {
        return;
    }
    if (mode == "refuse") {
        const char reason[] = "refused by the test";
        xcb_setup_failed_t failed = {};
        failed.reason_len = sizeof reason - 1;
        failed.protocol_major_version = 11;
        failed.length = (sizeof reason + 3) / 4;
        std::vector<uint8_t> answer;
        Append(&answer, failed);
        AppendBytes(&answer, reason, sizeof reason);
        answer.resize(sizeof failed + static_cast<size_t>(failed.length) * 4);
        WriteAll(fd, answer.data(), answer.size());
        return;
    }
    std::vector<uint8_t> setup = Setup();
    WriteAll(fd, setup.data(), setup.size());
    if (mode == "close") {
        return;
    }
    for (uint16_t sequence = 1;; sequence++) {
        std::vector<uint8_t> request(4);
        if (!ReadFull(fd, request.data(), 4)) {
            return;
        }
        uint16_t words = 0;
        memcpy(&words, request.data() + 2, 2);
        request.resize(std::max<size_t>(4, static_cast<size_t>(words) * 4));
        if (!ReadFull(fd, request.data() + 4, request.size() - 4)) {
            return;
        }
        CheckWindow(request[0], request);
        if (mode == "stall") {
            continue;
        }
        std::vector<uint8_t> reply = Answer(request[0], sequence, request);
        WriteAll(fd, reply.data(), reply.size());
    }
}

// The first display number from 4000 on whose abstract socket is free:
// binding it is what takes it.
int Listen(int* number) {
    for (*number = 4000; *number < 5000; (*number)++) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        int length = snprintf(address.sun_path + 1, sizeof address.sun_path - 1,
                              "/tmp/.X11-unix/X%d", *number);
        auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd, 8) == 0) {
            return fd;
        }
        close(fd);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fakeserver silent|stall|close|refuse|lie|lie-setup|short-reply\n");
        return 2;
    }
    mode = argv[1];
    signal(SIGPIPE, SIG_IGN);
    int number = 0;
    int listener = Listen(&number);
    if (listener < 0) {
        return 1;
    }
    printf("%d\n", number);
    fflush(stdout);
    for (;;) {
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        printf("connection\n");
        fflush(stdout);
        atoms.clear();
        Serve(fd);
        close(fd);
    }
}
