# Shared by the tests of the hotkey recipes (tests/hotkeys/) and the checks
# of the installed packages: the key daemons and desktop settings the recipes
# are applied to, and the shells the completion is checked in.

# Debian's default configurations and their tools: GNOME's key settings
# (gnome-settings-daemon-common holds the custom shortcuts' schema), Xfce's
# shortcuts (xfce4-settings) with xfconf, KDE's global shortcut service,
# xbindkeys and sxhkd; sway, i3 and openbox come with their own scripts.
HOTKEY_PACKAGES=(gsettings-desktop-schemas gnome-settings-daemon-common libglib2.0-bin
    xfce4-settings xfconf libkf5globalaccel-bin kwin-x11 xbindkeys sxhkd i3-wm sway openbox
    xdotool x11-apps dbus-daemon jq)

# The shells whose completion the deskslim package installs.
SHELL_PACKAGES=(bash-completion zsh fish)
