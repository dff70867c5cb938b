#!/usr/bin/env bash
# Both forms of the GNOME Shell extension load in GJS outside a shell: the
# legacy one through imports, the module one as an ES module, each giving
# startService. Their entry points need the shell and are tried there.
#   forms.sh LEGACY_DIR MODULE_DIR
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh"
LEGACY=$(realpath "$1")
MODULE=$(realpath "$2")
status=0
cd "$(mktemp -d)"

legacy=$(gjs -I "$LEGACY" -c 'print(typeof imports.service.startService)' 2>&1) || true
[ "$legacy" = function ] || { echo "legacy form: [$legacy]"; status=1; }

echo "import {startService} from 'file://$MODULE/service.js'; print(typeof startService);" >check.js
module=$(gjs -m check.js 2>&1) || true
[ "$module" = function ] || { echo "module form: [$module]"; status=1; }

for dir in "$LEGACY" "$MODULE"; do
    gjs -c "JSON.parse(new TextDecoder().decode(imports.gi.GLib.file_get_contents('$dir/metadata.json')[1]))" ||
        { echo "$dir/metadata.json is not JSON"; status=1; }
done
[ "$status" -eq 0 ] && echo "both forms load"
exit "$status"
