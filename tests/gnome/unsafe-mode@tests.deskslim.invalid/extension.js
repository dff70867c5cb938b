// Test sessions only: opens org.gnome.Shell.Eval, through which the tests
// read and set windows with the shell's own calls.
/* exported init */
function init() {
    return {
        enable() {
            global.context.unsafe_mode = true;
        },
        disable() {
            global.context.unsafe_mode = false;
        },
    };
}
