#!/usr/bin/env bash
# `cmake --install` of a build into a scratch prefix: the binary, the data, the desktop entry and
# the icon land in the GNU layout, and the installed game, started from elsewhere, finds its data
# beside its binary and wins level 0. Usage: install_test.sh BUILD_DIR SOURCE_DIR [EMULATOR...]
# (a cross build's game runs through the emulator).
set -euo pipefail
build=$1 source=$2
launcher=("${@:3}")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > "$prefix/install.log"
for f in bin/battlesim share/battlesim/assets/troops.json "share/battlesim/assets/Level data.json" \
         share/applications/battlesim.desktop share/icons/hicolor/scalable/apps/battlesim.svg; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
grep -qx 'Exec=battlesim' "$prefix/share/applications/battlesim.desktop"
grep -qx 'Icon=battlesim' "$prefix/share/applications/battlesim.desktop"
cd /
out=$(env -u BATTLESIM_ASSETS ASAN_OPTIONS=detect_leaks=0 "${launcher[@]}" "$prefix/bin/battlesim" \
      --headless --scene Forest --prefs :memory: --script "$source/tests/content/scripts/level0_win.txt")
grep -q '^log WIN' <<< "$out" || { echo "the installed game did not win level 0:"; echo "$out" | tail -5; exit 1; }
echo "installed and won level 0"
