#!/usr/bin/env bash
# Installs the build into a fresh prefix under a private home and uses it as
# a person on a plain desktop would: PATH and XDG_DATA_DIRS point at the
# prefix, nothing else is registered. quillo:// links then start the
# installed app through xdg-open on their tool, quillo-handoff reaches the
# running app, and every installed desktop entry passes desktop-file-validate.
# The app runs on an Xvfb of the check's own; its routes are read from its log.
# Usage: install_check.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d /tmp/quillo-install-check.XXXXXX)
xvfb="" app=""
cleanup() {
  local status=$?
  # xdg-open and the app it runs: the process group of their own. The app
  # outlives xdg-open while it shuts down (and writes its caches into the
  # home), so the home goes only once the whole group has ended.
  if [ -n "$app" ]; then
    kill -- "-$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 -- "-$app" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$app" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 -- "-$app" 2>/dev/null || break; sleep 0.1; done
  fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "install check: $*" >&2; [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" >&2; exit 1; }

# A private home and XDG folders; the prefix is the user's own ~/.local.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_DIRS=/etc/xdg
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID QUILLO_HOME QUILLO_CAMERA
prefix="$HOME/.local"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
export PATH="$prefix/bin:/usr/bin:/bin" XDG_DATA_DIRS="$prefix/share:/usr/share"

# The tree.
for f in bin/quillo bin/quillo-widgets bin/quillo-handoff bin/quillo-convert bin/quillo-convert-service \
         lib/quillo/libquillo_text_recognizer.so lib/quillo/libquillo_video.so lib/quillo/libquillo_pdf_renderer.so share/applications/quillo.desktop \
         share/applications/quillo-widgets.desktop share/icons/hicolor/scalable/apps/quillo.svg; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for size in 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/quillo.png"
  [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}" ] || fail "$png is not a ${size}x${size} picture"
done
entries=("$prefix"/share/applications/*.desktop)
[ "${#entries[@]}" -eq 10 ] || fail "expected 10 desktop entries, found ${#entries[@]}"
for entry in "${entries[@]}"; do
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
done
[ "$(xdg-mime query default x-scheme-handler/quillo)" = quillo.desktop ] || fail "quillo.desktop does not handle quillo:// links"
grep -q '^x-scheme-handler/quillo=.*quillo.desktop' "$prefix/share/applications/mimeinfo.cache" ||
  fail "the prefix's desktop database lacks the link handler"
# PDFs and pictures open in the app itself; every hand-off entry is still
# offered for them ("Open with"), none the default.
for type in application/pdf image/jpeg image/png; do
  [ "$(xdg-mime query default "$type")" = quillo.desktop ] || fail "$type does not open in quillo.desktop: $(xdg-mime query default "$type")"
  offered=$(sed -n "s|^$type=||p" "$prefix/share/applications/mimeinfo.cache")
  for entry in "$prefix"/share/applications/quillo_*.desktop; do
    grep -q "$(basename "$entry")" <<<"$offered" || fail "$(basename "$entry") is not offered for $type: $offered"
  done
done

# An X server of our own.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 20 -u "$displayfd" number || fail "Xvfb did not start"
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb QUILLO_CAMERA=synthetic

# Waits (bounded) until the app's log has a line matching $1 (its routes go there).
app_says() {
  local deadline=$((SECONDS + 40))
  until grep -q -- "$1" "$work/app.log"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# A link starts the installed app on the tool (xdg-open runs it in its foreground).
setsid xdg-open 'quillo://flow?name=compress' >"$work/app.log" 2>&1 &
app=$!
deadline=$((SECONDS + 60))
until grep -q '^quillo: window shown' "$work/app.log"; do
  [ $SECONDS -lt $deadline ] || fail "the installed app did not show its window"
  kill -0 "$app" 2>/dev/null || fail "xdg-open ended before the window showed"
  sleep 0.2
done
app_says "presenting flow compress" || fail "the link did not open the compress tool"

# The hand-off reaches the running app, which opens the file on the signature tool.
"$(dirname "$(realpath "$0")")/write_pdf.py" "$work/x.pdf"
(cd "$work" && timeout 30 quillo-handoff --action sign x.pdf) >"$work/handoff.log" 2>&1 ||
  { cat "$work/handoff.log" >&2; fail "quillo-handoff --action sign x.pdf failed"; }
app_says "following inbox sign" || fail "the hand-off did not open the signature tool"
kill -0 "$app" 2>/dev/null || fail "the app ended"
sed 's/^/  app: /' "$work/app.log"
echo "install check: passed"
