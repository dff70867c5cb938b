/*
 * Parses replies with simdjson and reads from them the compositor's kind, the outcome of commands,
 * and a window's place and width limits. For a window, Walk goes depth first through the tree and
 * keeps the levels from the root to the current node in Search::path; at a match Describe fills
 * the I3Window from that path, looking upwards for the output, floating parents and the split that
 * sets the width. Elements and string views belong to the one shared parser and last only until
 * the next Parse, so texts are copied out. The parser and the Search are static: calls must not
 * run at the same time.
 */
#include "platform/i3ipc/tree.h"

#include <algorithm>
#include <simdjson.h>
#include <string_view>

#include "platform/i3ipc/ipc.h"

namespace {

using simdjson::SUCCESS;
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

constexpr int32_t kSwayMinTiledWidth = 100; // sway refuses a narrower tiled container
constexpr int32_t kI3MinSiblingWidth = 2;   // i3 keeps each neighbour at least 1 px wide
constexpr size_t kNotTiled = static_cast<size_t>(-1);
static_assert(kI3Padding >= simdjson::SIMDJSON_PADDING, "a reply's padding is what simdjson reads");

simdjson::dom::parser& Parser() {
    static simdjson::dom::parser parser(kI3MaxPayload);
    // A static initializer, so the buffers are set up on the first call only.
    static bool ready = parser.allocate(size_t{64} * 1024, kI3MaxDepth) == SUCCESS;
    (void)ready; // without its buffers the parser allocates them on first use
    return parser;
}

// A missing key or a wrong type passes through the chain as an error, and value then keeps what it
// held.
bool Text(object node, const char* key, std::string_view* value) {
    return node[key].get_string().get(*value) == SUCCESS;
}

// A text of the tree, cut to fit, for telling the user which window.
void CopyText(object node, const char* key, char* text, size_t size) {
    std::string_view value;
    // One byte is kept for the terminator; a missing or non-text value gives an empty string.
    size_t length = Text(node, key, &value) ? std::min(value.size(), size - 1) : 0;
    value.copy(text, length);
    text[length] = '\0';
}

bool Flag(object node, const char* key) {
    bool value = false;
    return node[key].get_bool().get(value) == SUCCESS && value;
}

// A number with a fraction is no int64 to simdjson, so it fails the whole rect instead of being
// rounded.
bool Coordinate(object rect, const char* key, int32_t low, int32_t* value) {
    int64_t number = 0;
    if (rect[key].get_int64().get(number) != SUCCESS) {
        return false;
    }
    *value = DeskClamp(number, low, kDeskMaxExtent);
    return true;
}

// On false the fields before the bad one may already be set, so rect is to be used only on true.
bool Rect(object node, const char* key, DeskRect* rect) {
    object fields;
    return node[key].get_object().get(fields) == SUCCESS &&
           Coordinate(fields, "x", -kDeskMaxExtent, &rect->x) &&
           Coordinate(fields, "y", -kDeskMaxExtent, &rect->y) &&
           Coordinate(fields, "width", 0, &rect->width) &&
           Coordinate(fields, "height", 0, &rect->height);
}

// One container on the way from the root down to the window.
struct Level {
    object node;
    std::string_view type;
    std::string_view layout;
    DeskRect rect;
    // For a floating node this holds the floating_nodes array, and for the root a default array
    // with no document behind it. Check index against kNotTiled before using it.
    array siblings; // the tiled children of its parent
    size_t index;   // its place among them; kNotTiled when it floats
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

// An unreadable sibling counts as 0 wide, which as a neighbour leaves no room to grow.
int32_t WidthOf(element node) {
    object fields;
    DeskRect rect = {};
    return node.get_object().get(fields) == SUCCESS && Rect(fields, "rect", &rect) ? rect.width : 0;
}

// How far a tiled container of a horizontal split can be resized: i3 takes
// the width from all its neighbours alike, sway from the adjacent ones.
void TiledLimits(const Search& search, const Level& level, I3Window* window) {
    // The caller ensures at least two siblings and a real index; with kNotTiled, index + 1 would
    // wrap to 0 and take the first sibling for the next one.
    size_t count = 0;
    int32_t narrowest = INT32_MAX;
    int32_t before = -1;
    int32_t after = -1;
    for (element sibling : level.siblings) {
        int32_t width = WidthOf(sibling);
        if (count != level.index) {
            narrowest = std::min(narrowest, width);
        }
        before = count + 1 == level.index ? width : before;
        after = count == level.index + 1 ? width : after;
        count++;
    }
    int64_t room = 0;
    if (search.sway) {
        window->minWidth = kSwayMinTiledWidth;
        int32_t spare = std::min(before < 0 ? INT32_MAX : before, after < 0 ? INT32_MAX : after) -
                        kSwayMinTiledWidth;
        // With neighbours of 300 and 500, spare is 200 and both sides give it: room is 400, and a
        // 600 wide container may reach 1000. At an edge with only the 500 one, spare and room are
        // 400.
        room = before >= 0 && after >= 0 ? 2 * static_cast<int64_t>(spare) : spare;
    } else {
        window->minWidth = 1;
        // With three containers, the others 300 and 500 wide, the narrowest limits both: room is 2
        // * (300 - 2) = 596.
        room = static_cast<int64_t>(count - 1) * (narrowest - kI3MinSiblingWidth);
    }
    // Negative room counts as 0, so neighbours already below their minimum do not push the limit
    // under the present width.
    window->maxWidth = DeskClamp(level.rect.width + std::max<int64_t>(room, 0), 1, kDeskMaxExtent);
    window->resizable = true;
}

// A tiled window's width is its container's in the nearest horizontal
// split above it where it has neighbours, as the compositors resize it.
void FindResizedContainer(const Search& search, I3Window* window) {
    // Starts at the window itself and stops before the root, which has no parent. For a window in
    // a splitv column of a splith workspace with two columns, the first step finds no horizontal
    // split and the second takes the limits from the column.
    for (size_t k = search.depth - 1; k >= 1; k--) {
        const Level& level = search.path[k];
        const Level& parent = search.path[k - 1];
        if (level.index == kNotTiled || level.type == "floating_con") {
            return;
        }
        if (parent.layout == "splith" && level.siblings.size() > 1) {
            TiledLimits(search, level, window);
            return;
        }
        // Tested after the split, so that a workspace which is itself a horizontal split still
        // counts.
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
                            ? static_cast<int64_t>(level.siblings.size())
                            : 1;
        // With a deco height of 20 and three stacked windows, title is 60: a rect at y 100, 500
        // high, becomes y 40, 560 high.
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
    if (!hasOutput) {
        return false;
    }
    if (level.node["id"].get_uint64().get(window->id) != SUCCESS) {
        return false;
    }
    window->floating = window->floating || level.type == "floating_con";
    CopyText(level.node, "name", window->title, sizeof window->title);
    CopyText(level.node, "app_id", window->kind, sizeof window->kind);
    object properties;
    // Only a window without an app_id text takes its kind from the class in window_properties.
    if (window->kind[0] == '\0' &&
        level.node["window_properties"].get_object().get(properties) == SUCCESS) {
        CopyText(properties, "class", window->kind, sizeof window->kind);
    }
    int64_t fullscreen = 0;
    window->fullscreen =
        level.node["fullscreen_mode"].get_int64().get(fullscreen) == SUCCESS && fullscreen != 0;
    window->frame.outer = OuterOf(*search, level);
    DeskRect content = {};
    // window_rect is relative to the container's rect, so it is added to level.rect and not to
    // outer, whose y may have moved up by the title.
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
    // An id of 0 is refused, since as a wanted id 0 means the focused container.
    return window->id != 0;
}

bool IsContainer(std::string_view type) {
    return type == "con" || type == "floating_con";
}

bool Matches(const Search& search, object node, std::string_view type) {
    if (search.wanted != 0) {
        if (!IsContainer(type)) {
            return false;
        }
        uint64_t id = 0;
        return node["id"].get_uint64().get(id) == SUCCESS && id == search.wanted;
    }
    // Any type may match here: a focused workspace ends the search, and Walk then reports nothing
    // found because it is no container.
    return Flag(node, "focused");
}

void Walk(Search* search, element value, array siblings, size_t index) {
    object node;
    Level level = {};
    // The depth test keeps the push below inside path.
    if (search->done || search->depth >= kI3MaxDepth || value.get_object().get(node) != SUCCESS ||
        !Text(node, "type", &level.type) || !Rect(node, "rect", &level.rect)) {
        search->done = true; // a tree deskslim does not understand
        return;
    }
    level.node = node;
    // The result may be ignored: without a layout the view stays empty and equals neither "splith"
    // nor "stacked".
    Text(node, "layout", &level.layout);
    level.siblings = siblings;
    level.index = index;
    search->path[search->depth++] = level;
    if (Matches(*search, node, level.type)) {
        search->done = true;
        // A depth of 2 guarantees the parent that OuterOf reads.
        search->found = IsContainer(level.type) && search->depth >= 2 && Describe(search);
        return;
    }
    for (const char* key : {"nodes", "floating_nodes"}) {
        array children;
        if (node[key].get_array().get(children) != SUCCESS) {
            continue;
        }
        bool tiled = key[0] == 'n';
        size_t i = 0;
        for (element child : children) {
            Walk(search, child, children, tiled ? i : kNotTiled);
            if (search->done) {
                return;
            }
            i++;
        }
    }
    // Reached only when nothing below matched; after a match the path must stay whole for
    // Describe.
    search->depth--;
}

// The reply's payload, which its padding lets the parser read in place.
bool Parse(const I3Reply& json, element* root) {
    // The false tells simdjson not to copy the text to get padding, so it relies on the kI3Padding
    // bytes that MakeRoom leaves after the payload.
    return json.data != nullptr &&
           Parser().parse(json.data, json.length, false).get(*root) == SUCCESS;
}

} // namespace

// major is read only to prove that this is a version reply. On false, sway is left unwritten.
bool I3ReadVersion(const I3Reply& json, bool* sway) {
    element root;
    object version;
    int64_t major = 0;
    if (!Parse(json, &root) || root.get_object().get(version) != SUCCESS ||
        version["major"].get_int64().get(major) != SUCCESS) {
        return false;
    }
    std::string_view variant;
    *sway = Text(version, "variant", &variant) && !variant.empty();
    return true;
}

// On false, window may be untouched or partly filled, depending on whether Describe was reached.
bool I3FindWindow(const I3Reply& json, uint64_t wanted, bool sway, I3Window* window) {
    element root;
    if (!Parse(json, &root)) {
        return false;
    }
    static Search search;
    // The static keeps the last call's state; a done left set would end the new walk at its first
    // node.
    search = Search{};
    search.wanted = wanted;
    search.sway = sway;
    search.window = window;
    Walk(&search, root, array(), kNotTiled);
    return search.found;
}

bool I3CommandsSucceeded(const I3Reply& json) {
    element root;
    array outcomes;
    // An empty list is refused here, as the loop below would pass it as success.
    if (!Parse(json, &root) || root.get_array().get(outcomes) != SUCCESS || outcomes.size() == 0) {
        return false;
    }
    for (element outcome : outcomes) {
        object fields;
        if (outcome.get_object().get(fields) != SUCCESS || !Flag(fields, "success")) {
            return false;
        }
    }
    return true;
}
