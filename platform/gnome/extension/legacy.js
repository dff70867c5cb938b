// The entry point for GNOME Shell 43 and 44, installed as extension.js.
/* exported init */
const {Gio, GLib, Meta} = imports.gi;
const Me = imports.misc.extensionUtils.getCurrentExtension();

function init() {
    let service = null;
    return {
        enable() {
            service = Me.imports.service.startService({Gio, GLib, Meta});
        },
        disable() {
            service.stop();
            service = null;
        },
    };
}
