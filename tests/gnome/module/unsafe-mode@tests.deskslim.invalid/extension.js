// Test sessions only, GNOME Shell 45 and later: opens org.gnome.Shell.Eval,
// through which the tests read and set windows with the shell's own calls.
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class UnsafeModeExtension extends Extension {
    enable() {
        global.context.unsafe_mode = true;
    }

    disable() {
        global.context.unsafe_mode = false;
    }
}
