#include "platform/i3ipc/tree.h"

#include <algorithm>
#include <cstring>
#include <json.h>
#include <string_view>

#include "platform/i3ipc/ipc.h"

namespace {

constexpr int32_t kSwayMinTiledWidth = 100; // sway refuses a narrower tiled container
constexpr int32_t kI3MinSiblingWidth = 2;   // i3 keeps each neighbour at least 1 px wide
constexpr size_t kNotTiled = static_cast<size_t>(-1);

// The member key of node when it has the type asked for; null otherwise.
json_object* Member(json_object* node, const char* key, json_type type) {
    json_object* value = nullptr;
    return json_object_object_get_ex(node, key, &value) && json_object_is_type(value, type)
               ? value
               : nullptr;
}

// A string as it is, NULs included.
std::string_view TextOf(json_object* text) {
    return {json_object_get_string(text), static_cast<size_t>(json_object_get_string_len(text))};
}

bool Text(json_object* node, const char* key, std::string_view* value) {
    json_object* text = Member(node, key, json_type_string);
    if (text != nullptr) {
        *value = TextOf(text);
    }
    return text != nullptr;
}

// A text of the tree, cut to fit, for telling the user which window.
void CopyText(json_object* node, const char* key, char* text, size_t size) {
    std::string_view value;
    size_t length = 0;
    if (Text(node, key, &value)) {
        length = std::min(value.size(), size - 1);
        memcpy(text, value.data(), length);
    }
    text[length] = '\0';
}

bool Flag(json_object* node, const char* key) {
    json_object* value = Member(node, key, json_type_boolean);
    return value != nullptr && json_object_get_boolean(value) != 0;
}

// json-c holds an integer past 64 bits as the nearest 64-bit one; any of
// them is cut to what a desktop holds.
bool Coordinate(json_object* rect, const char* key, int32_t low, int32_t* value) {
    json_object* number = Member(rect, key, json_type_int);
    if (number != nullptr) {
        *value = DeskClamp(json_object_get_int64(number), low, kDeskMaxExtent);
    }
    return number != nullptr;
}

bool Rect(json_object* node, const char* key, DeskRect* rect) {
    json_object* fields = Member(node, key, json_type_object);
    return fields != nullptr && Coordinate(fields, "x", -kDeskMaxExtent, &rect->x) &&
           Coordinate(fields, "y", -kDeskMaxExtent, &rect->y) &&
           Coordinate(fields, "width", 0, &rect->width) &&
           Coordinate(fields, "height", 0, &rect->height);
}

// A container's id: a positive integer. One past 64 bits reads as the
// largest, which is taken for none: no container has it.
uint64_t IdOf(json_object* node) {
    json_object* id = Member(node, "id", json_type_int);
    uint64_t value = id != nullptr ? json_object_get_uint64(id) : 0;
    return value != UINT64_MAX ? value : 0;
}

// One container on the way from the root down to the window.
struct Level {
    json_object* node;
    std::string_view type;
    std::string_view layout;
    DeskRect rect;
    json_object* siblings; // the tiled children of its parent
    size_t index;          // its place among them; kNotTiled when it floats
};

// path[depth - 1] is the node being looked at. done without found means that the match could not
// be used or that a node could not be read.
struct Search {
    uint64_t wanted; // 0: the focused container
    bool sway;
    Level path[kI3MaxDepth];
    size_t depth;
    bool done;
    bool found;
    I3Window* window;
};

Search treeSearch; // too large for the stack: kI3MaxDepth levels

size_t CountOf(json_object* array) {
    return array != nullptr ? json_object_array_length(array) : 0;
}

int32_t WidthOf(json_object* node) {
    DeskRect rect = {};
    return json_object_is_type(node, json_type_object) && Rect(node, "rect", &rect) ? rect.width
                                                                                    : 0;
}

// How far a tiled container of a horizontal split can be resized: i3 takes
// the width from all its neighbours alike, sway from the adjacent ones.
void TiledLimits(const Search& search, const Level& level, I3Window* window) {
    size_t count = CountOf(level.siblings);
    int32_t narrowest = INT32_MAX;
    int32_t before = -1;
    int32_t after = -1;
    for (size_t i = 0; i < count; i++) {
        int32_t width = WidthOf(json_object_array_get_idx(level.siblings, i));
        if (i != level.index) {
            narrowest = std::min(narrowest, width);
        }
        before = i + 1 == level.index ? width : before;
        after = i == level.index + 1 ? width : after;
    }
    int64_t room = 0;
    if (search.sway) {
        window->minWidth = kSwayMinTiledWidth;
        int32_t spare = std::min(before < 0 ? INT32_MAX : before, after < 0 ? INT32_MAX : after) -
                        kSwayMinTiledWidth;
        room = before >= 0 && after >= 0 ? 2 * static_cast<int64_t>(spare) : spare;
    } else {
        window->minWidth = 1;
        room = static_cast<int64_t>(count - 1) * (narrowest - kI3MinSiblingWidth);
    }
    window->maxWidth = DeskClamp(level.rect.width + std::max<int64_t>(room, 0), 1, kDeskMaxExtent);
    window->resizable = true;
}

// A tiled window's width is its container's in the nearest horizontal
// split above it where it has neighbours, as the compositors resize it.
void FindResizedContainer(const Search& search, I3Window* window) {
    for (size_t k = search.depth - 1; k >= 1; k--) {
        const Level& level = search.path[k];
        const Level& parent = search.path[k - 1];
        if (level.index == kNotTiled || level.type == "floating_con") {
            return;
        }
        if (parent.layout == "splith" && CountOf(level.siblings) > 1) {
            TiledLimits(search, level, window);
            return;
        }
        if (parent.type == "workspace") {
            return;
        }
    }
}

// The title bar: i3 counts it in the rect, sway gives it apart (deco_rect),
// once per window of a stack above the stacked window.
DeskRect OuterOf(const Search& search, const Level& level) {
    DeskRect outer = level.rect;
    DeskRect deco = {};
    if (search.sway && Rect(level.node, "deco_rect", &deco)) {
        const Level& parent = search.path[search.depth - 2];
        int64_t count = parent.layout == "stacked" && level.index != kNotTiled
                            ? static_cast<int64_t>(CountOf(level.siblings))
                            : 1;
        int32_t title = DeskClamp(deco.height * count, 0, kDeskMaxExtent);
        outer.y = DeskCoordinate(int64_t{outer.y} - title);
        outer.height = DeskClamp(int64_t{outer.height} + title, 0, kDeskMaxExtent);
    }
    return outer;
}

bool Describe(Search* search) {
    const Level& level = search->path[search->depth - 1];
    I3Window* window = search->window;
    *window = I3Window{};
    bool hasOutput = false;
    for (size_t k = 0; k + 1 < search->depth; k++) {
        const Level& above = search->path[k];
        if (above.type == "output") {
            window->output = above.rect;
            hasOutput = true;
        }
        window->floating = window->floating || above.type == "floating_con";
    }
    window->id = IdOf(level.node);
    if (!hasOutput || window->id == 0) {
        return false;
    }
    window->floating = window->floating || level.type == "floating_con";
    CopyText(level.node, "name", window->title, sizeof window->title);
    CopyText(level.node, "app_id", window->kind, sizeof window->kind);
    json_object* properties = Member(level.node, "window_properties", json_type_object);
    if (window->kind[0] == '\0' && properties != nullptr) {
        CopyText(properties, "class", window->kind, sizeof window->kind);
    }
    json_object* fullscreen = Member(level.node, "fullscreen_mode", json_type_int);
    window->fullscreen = fullscreen != nullptr && json_object_get_int64(fullscreen) != 0;
    window->frame.outer = OuterOf(*search, level);
    DeskRect content = {};
    if (Rect(level.node, "window_rect", &content) && content.width > 0 && content.height > 0) {
        window->frame.inner = {DeskCoordinate(int64_t{level.rect.x} + content.x),
                               DeskCoordinate(int64_t{level.rect.y} + content.y), content.width,
                               content.height};
    } else {
        window->frame.inner = window->frame.outer;
    }
    if (!window->floating) {
        FindResizedContainer(*search, window);
    }
    return true;
}

bool IsContainer(std::string_view type) {
    return type == "con" || type == "floating_con";
}

bool Matches(const Search& search, json_object* node, std::string_view type) {
    if (search.wanted != 0) {
        return IsContainer(type) && IdOf(node) == search.wanted;
    }
    return Flag(node, "focused");
}

void Walk(Search* search, json_object* node, json_object* siblings, size_t index) {
    Level level = {};
    if (search->done || search->depth >= kI3MaxDepth ||
        !json_object_is_type(node, json_type_object) || !Text(node, "type", &level.type) ||
        !Rect(node, "rect", &level.rect)) {
        search->done = true; // a tree deskslim does not understand
        return;
    }
    level.node = node;
    Text(node, "layout", &level.layout);
    level.siblings = siblings;
    level.index = index;
    search->path[search->depth++] = level;
    if (Matches(*search, node, level.type)) {
        search->done = true;
        search->found = IsContainer(level.type) && search->depth >= 2 && Describe(search);
        return;
    }
    for (const char* key : {"nodes", "floating_nodes"}) {
        json_object* children = Member(node, key, json_type_array);
        bool tiled = key[0] == 'n';
        for (size_t i = 0; i < CountOf(children) && !search->done; i++) {
            Walk(search, json_object_array_get_idx(children, i), children, tiled ? i : kNotTiled);
        }
        if (search->done) {
            return;
        }
    }
    search->depth--;
}

// The reply's payload as one JSON value, nested at most kI3MaxDepth deep,
// in UTF-8 and with nothing after it but blanks; null when it is not. The
// caller puts it down (json_object_put).
json_tokener* tokener = nullptr; // made once a process

json_object* Parse(const I3Reply& json) {
    if (tokener == nullptr) {
        tokener = json_tokener_new_ex(static_cast<int>(kI3MaxDepth));
    }
    if (tokener == nullptr || json.data == nullptr || json.length > kI3MaxPayload) {
        return nullptr;
    }
    json_tokener_reset(tokener);
    json_tokener_set_flags(tokener, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
    // The NUL after the payload tells the parser that the input ends there.
    json_object* root =
        json_tokener_parse_ex(tokener, json.data, static_cast<int>(json.length + kI3Padding));
    if (root != nullptr && json_tokener_get_parse_end(tokener) != json.length) {
        json_object_put(root); // a NUL within the payload ended it early
        root = nullptr;
    }
    return root;
}

} // namespace

bool I3ReadVersion(const I3Reply& json, bool* sway) {
    json_object* root = Parse(json);
    bool read = root != nullptr && json_object_is_type(root, json_type_object) &&
                Member(root, "major", json_type_int) != nullptr;
    std::string_view variant;
    if (read) {
        *sway = Text(root, "variant", &variant) && !variant.empty();
    }
    json_object_put(root);
    return read;
}

bool I3FindWindow(const I3Reply& json, uint64_t wanted, bool sway, I3Window* window) {
    json_object* root = Parse(json);
    if (root == nullptr) {
        return false;
    }
    treeSearch = Search{};
    treeSearch.wanted = wanted;
    treeSearch.sway = sway;
    treeSearch.window = window;
    Walk(&treeSearch, root, nullptr, kNotTiled);
    json_object_put(root);
    return treeSearch.found;
}

bool I3CommandsSucceeded(const I3Reply& json) {
    json_object* root = Parse(json);
    size_t count = json_object_is_type(root, json_type_array) ? CountOf(root) : 0;
    bool succeeded = count > 0;
    for (size_t i = 0; i < count && succeeded; i++) {
        json_object* outcome = json_object_array_get_idx(root, i);
        succeeded = json_object_is_type(outcome, json_type_object) && Flag(outcome, "success");
    }
    json_object_put(root);
    return succeeded;
}
