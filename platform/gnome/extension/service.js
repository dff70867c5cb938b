// deskslim's way into the shell: the focused window on the session bus.
//
// It offers the focused window's id, frame and monitor's work area, the
// same of a window named by its id, a new frame for that window, and its
// activation; nothing else. A caller finds its window by the focus, then
// names it by the id it was given: a run follows the window it began on,
// wherever the focus goes meanwhile. Every argument is a number of a fixed
// D-Bus type (the bus checks the types against the interface below),
// checked here for its range; no text is taken, and nothing is evaluated.
//
// This file is loaded by both entry points: as it is by the legacy
// extension.js of GNOME 43 and 44, and with an export line added by the
// build as an ES module for GNOME 45 and later.

const DESKSLIM_BUS_NAME = 'invalid.deskslim.Shell';
const DESKSLIM_OBJECT_PATH = '/invalid/deskslim/Shell';
const DESKSLIM_INTERFACE = `
<node>
  <interface name="invalid.deskslim.Shell">
    <method name="GetFocused">
      <arg direction="out" type="t" name="id"/>
      <arg direction="out" type="(iiii)" name="frame"/>
      <arg direction="out" type="(iiii)" name="client"/>
      <arg direction="out" type="(iiii)" name="workArea"/>
    </method>
    <method name="GetWindow">
      <arg direction="in" type="t" name="id"/>
      <arg direction="out" type="t" name="id"/>
      <arg direction="out" type="(iiii)" name="frame"/>
      <arg direction="out" type="(iiii)" name="client"/>
      <arg direction="out" type="(iiii)" name="workArea"/>
    </method>
    <method name="Place">
      <arg direction="in" type="t" name="id"/>
      <arg direction="in" type="i" name="x"/>
      <arg direction="in" type="i" name="y"/>
      <arg direction="in" type="i" name="width"/>
      <arg direction="in" type="i" name="height"/>
      <arg direction="in" type="u" name="boundMs"/>
      <arg direction="out" type="b" name="placed"/>
      <arg direction="out" type="(iiii)" name="frame"/>
    </method>
    <method name="Activate">
      <arg direction="in" type="t" name="id"/>
      <arg direction="out" type="b" name="activated"/>
    </method>
  </interface>
</node>`;

const DESKSLIM_MAX_EXTENT = 32767; // what deskslim's rectangles can hold
const DESKSLIM_MAX_BOUND_MS = 2000; // a caller's whole run
// A window that answered a new frame with a size of its own (its minimum, its
// character cells) has settled there once it has not changed for this long.
const DESKSLIM_SETTLE_MS = 50;

// startService(gi): exports the interface and owns the bus name; returns
// the service, whose stop() undoes both. gi holds the Gio, GLib and Meta
// modules, which each entry point imports in its own way.
function startService(gi) {
    const {Gio, GLib, Meta} = gi;
    const pending = new Set(); // Place calls waiting for their window

    const rectOf = r => [r.x, r.y, r.width, r.height];
    const noRect = [0, 0, 0, 0];

    const invalidArgs = message =>
        new GLib.Error(Gio.DBusError, Gio.DBusError.INVALID_ARGS, message);

    // The window, if it is one deskslim may act on.
    function mayChange(window) {
        if (!window || window.is_override_redirect())
            return null;
        const type = window.get_window_type();
        if (type === Meta.WindowType.DESKTOP || type === Meta.WindowType.DOCK)
            return null;
        return window;
    }

    function focusedWindow() {
        return mayChange(global.display.get_focus_window());
    }

    // The window the caller names, whether it has the focus or not.
    function namedWindow(id) {
        const actor = global.get_window_actors().find(a => a.meta_window.get_id() === id);
        return actor ? mayChange(actor.meta_window) : null;
    }

    // What GetFocused and GetWindow tell of a window, or of none.
    function describe(window) {
        if (!window)
            return [0, noRect, noRect, primaryWorkArea()];
        const frame = window.get_frame_rect();
        return [
            window.get_id(),
            rectOf(frame),
            rectOf(window.frame_rect_to_client_rect(frame)),
            rectOf(window.get_work_area_current_monitor()),
        ];
    }

    function primaryWorkArea() {
        const monitor = global.display.get_primary_monitor();
        if (monitor < 0)
            return noRect;
        const workspace = global.workspace_manager.get_active_workspace();
        return rectOf(workspace.get_work_area_for_monitor(monitor));
    }

    // Mutter 49 asks whether a window is maximized, and unmaximizes it,
    // without the horizontal and vertical flags of earlier versions.
    function unmaximize(window) {
        if (typeof window.is_maximized === 'function') {
            if (window.is_maximized())
                window.unmaximize();
        } else if (window.get_maximized()) {
            window.unmaximize(Meta.MaximizeFlags.BOTH);
        }
    }

    function checkRange(name, value, low, high) {
        if (!Number.isInteger(value) || value < low || value > high)
            throw invalidArgs(`${name} must lie in ${low}..${high}`);
    }

    // Answers a Place call once the window shows the asked frame, or has
    // settled at a size of its own, or has gone, or the caller's bound has
    // passed; placed is true in the first two cases.
    function awaitFrame(window, wanted, boundMs, invocation) {
        const before = window.get_frame_rect();
        const wait = {window, signals: [], timeout: 0, settle: 0, finish: null};
        // The size is what was asked for; where the window ends up is
        // the shell's to choose (it keeps windows below the top bar).
        const shows = () => {
            const r = window.get_frame_rect();
            return r.width === wanted[2] && r.height === wanted[3];
        };
        const resized = () => {
            const r = window.get_frame_rect();
            return r.width !== before.width || r.height !== before.height;
        };
        wait.finish = (gone, settled) => {
            for (const id of wait.signals)
                window.disconnect(id);
            for (const source of [wait.timeout, wait.settle]) {
                if (source)
                    GLib.source_remove(source);
            }
            pending.delete(wait);
            const frame = gone ? noRect : rectOf(window.get_frame_rect());
            const placed = !gone && (settled || shows());
            invocation.return_value(new GLib.Variant('(b(iiii))', [placed, frame]));
        };
        const check = () => {
            if (shows()) {
                wait.finish(false, false);
                return;
            }
            if (!resized())
                return;
            if (wait.settle)
                GLib.source_remove(wait.settle);
            wait.settle = GLib.timeout_add(GLib.PRIORITY_DEFAULT, DESKSLIM_SETTLE_MS, () => {
                wait.settle = 0;
                wait.finish(false, true);
                return GLib.SOURCE_REMOVE;
            });
        };
        wait.signals.push(window.connect('size-changed', check));
        wait.signals.push(window.connect('position-changed', check));
        wait.signals.push(window.connect('unmanaged', () => wait.finish(true, false)));
        wait.timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, boundMs, () => {
            wait.timeout = 0;
            wait.finish(false, false);
            return GLib.SOURCE_REMOVE;
        });
        pending.add(wait);
        return check;
    }

    const methods = {
        GetFocused() {
            return describe(focusedWindow());
        },

        GetWindow(id) {
            return describe(namedWindow(id));
        },

        PlaceAsync([id, x, y, width, height, boundMs], invocation) {
            try {
                checkRange('x', x, -DESKSLIM_MAX_EXTENT, DESKSLIM_MAX_EXTENT);
                checkRange('y', y, -DESKSLIM_MAX_EXTENT, DESKSLIM_MAX_EXTENT);
                checkRange('width', width, 1, DESKSLIM_MAX_EXTENT);
                checkRange('height', height, 1, DESKSLIM_MAX_EXTENT);
                checkRange('boundMs', boundMs, 0, DESKSLIM_MAX_BOUND_MS);
            } catch (e) {
                invocation.return_gerror(e);
                return;
            }
            const window = namedWindow(id);
            if (!window) {
                invocation.return_value(new GLib.Variant('(b(iiii))', [false, noRect]));
                return;
            }
            // The shell keeps a maximized or fullscreen window's size.
            if (window.is_fullscreen())
                window.unmake_fullscreen();
            unmaximize(window);
            const check = awaitFrame(window, [x, y, width, height], boundMs, invocation);
            window.move_resize_frame(true, x, y, width, height);
            check();
        },

        Activate(id) {
            const window = namedWindow(id);
            if (!window)
                return [false];
            window.activate(global.get_current_time());
            return [true];
        },
    };

    const exported = Gio.DBusExportedObject.wrapJSObject(DESKSLIM_INTERFACE, methods);
    exported.export(Gio.DBus.session, DESKSLIM_OBJECT_PATH);
    const owner = Gio.bus_own_name_on_connection(Gio.DBus.session, DESKSLIM_BUS_NAME,
        Gio.BusNameOwnerFlags.NONE, null, null);

    return {
        stop() {
            Gio.bus_unown_name(owner);
            for (const wait of [...pending])
                wait.finish(false, false);
            exported.unexport();
        },
    };
}
