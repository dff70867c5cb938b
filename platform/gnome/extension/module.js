// The entry point for GNOME Shell 45 and later, installed as extension.js.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {startService} from './service.js';

export default class DeskslimExtension extends Extension {
    enable() {
        this._service = startService({Gio, GLib, Meta});
    }

    disable() {
        this._service.stop();
        this._service = null;
    }
}
