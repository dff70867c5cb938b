// The desktops in the order they are tried when DESKSLIM_DESKTOP names none:
// the more particular first, X11 last, since it also reaches the X programs
// of most Wayland desktops.
//
// A desktop this build was made without keeps its place in the order as a
// record that is never there, so that --verbose says, on the desktop that
// needed it, what was left out rather than passing it by in silence.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/desktop.h"
#include "platform/tell.h"

namespace {

// Each desktop's name in --version, and how a session of it shows itself
// in the environment before anything is asked.
struct Kind {
    const char* label;
    const char* (*sessionHint)(); // null when the session is not its own
    const char* builtWith;        // what its build needs
};

const char* IsSet(const char* variable) {
    const char* value = getenv(variable);
    return value != nullptr && value[0] != '\0' ? variable : nullptr;
}

const char* I3Session() {
    const char* sway = IsSet("SWAYSOCK");
    return sway != nullptr ? "$SWAYSOCK is set" : IsSet("I3SOCK") ? "$I3SOCK is set" : nullptr;
}
const char* GnomeSession() {
    return DeskSessionIs("GNOME") ? "$XDG_CURRENT_DESKTOP names GNOME" : nullptr;
}
// On X11 KWin's windows are reached through X11: only a Wayland session
// needs KWin's own way.
const char* KwinSession() {
    return DeskSessionIs("KDE") && IsSet("WAYLAND_DISPLAY") != nullptr
               ? "$XDG_CURRENT_DESKTOP names KDE on Wayland"
               : nullptr;
}
const char* X11Session() {
    return IsSet("DISPLAY") != nullptr ? "$DISPLAY is set" : nullptr;
}

constexpr Kind kI3 = {"i3/sway", I3Session, "the JSON library's headers"};
constexpr Kind kGnome = {"GNOME", GnomeSession, "libsystemd's headers"};
constexpr Kind kKwin = {"KWin", KwinSession, "libsystemd's headers"};
constexpr Kind kX11 = {"X11", X11Session, "DESKSLIM_X11"};

// open() of a desktop left out of this build: never there. (A build with
// every desktop uses neither this nor Absent.)
[[maybe_unused]] void TellNotBuiltIn(const Kind& kind) {
    const char* hint = kind.sessionHint();
    if (hint != nullptr) {
        TellWhy("%s, but this deskslim was built without %s support (it needs %s)", hint,
                kind.label, kind.builtWith);
    } else {
        TellWhy("this deskslim was built without %s support", kind.label);
    }
}

template <const Kind& kind> int NotBuiltIn(int /*forced*/) {
    TellNotBuiltIn(kind);
    return 0;
}

// A record that stands in for a desktop left out: only its name and open()
// are ever used, since open() never succeeds.
[[maybe_unused]] constexpr Desktop Absent(const char* name, int (*open)(int)) {
    Desktop record = {};
    record.name = name;
    record.description = "not built in";
    record.open = open;
    return record;
}

} // namespace

#ifdef DESKSLIM_HAVE_I3
extern const Desktop i3Desktop;
constexpr bool kBuiltI3 = true;
#else
const Desktop i3Desktop = Absent("i3", NotBuiltIn<kI3>);
constexpr bool kBuiltI3 = false;
#endif
#ifdef DESKSLIM_HAVE_GNOME
extern const Desktop gnomeDesktop;
constexpr bool kBuiltGnome = true;
#else
const Desktop gnomeDesktop = Absent("gnome", NotBuiltIn<kGnome>);
constexpr bool kBuiltGnome = false;
#endif
#ifdef DESKSLIM_HAVE_KWIN
extern const Desktop kwinDesktop;
constexpr bool kBuiltKwin = true;
#else
const Desktop kwinDesktop = Absent("kwin", NotBuiltIn<kKwin>);
constexpr bool kBuiltKwin = false;
#endif
#ifdef DESKSLIM_HAVE_X11
extern const Desktop x11Desktop;
constexpr bool kBuiltX11 = true;
#else
const Desktop x11Desktop = Absent("x11", NotBuiltIn<kX11>);
constexpr bool kBuiltX11 = false;
#endif

extern const Desktop* const desktops[] = {&i3Desktop, &gnomeDesktop, &kwinDesktop, &x11Desktop,
                                          nullptr};
extern const size_t desktopCount = sizeof desktops / sizeof desktops[0] - 1;

extern "C" void WinQueryDesktopKinds(char* text, size_t size) {
    struct Built {
        const Kind& kind;
        bool in;
    };
    const Built kinds[] = {
        {kI3, kBuiltI3}, {kGnome, kBuiltGnome}, {kKwin, kBuiltKwin}, {kX11, kBuiltX11}};
    if (size == 0) {
        return;
    }
    text[0] = '\0';
    for (const Built& built : kinds) {
        size_t used = strlen(text);
        if (built.in) {
            snprintf(text + used, size - used, "%s%s", used > 0 ? ", " : "", built.kind.label);
        }
    }
    if (text[0] == '\0') {
        snprintf(text, size, "none");
    }
}
