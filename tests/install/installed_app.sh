#!/usr/bin/env bash
# Uses the package's app as a person does on a plain desktop, from a fresh
# home, with the package's files under ROOT (its desktop entries registered
# as dpkg's trigger registers them) and nothing else of Quillo on the
# machine: PATH and XDG_DATA_DIRS lead to ROOT, and no script starts any
# service. Every step is done with the pointer and the keyboard on the X
# display DISPLAY (screen.py reads the screen and clicks what it reads):
#  - Tools → Import Files: a PDF picked in Qt's file chooser comes into the
#    library and opens in the viewer from the Files tab;
#  - Tools → To Word on that PDF: the app converts it through the service it
#    starts itself, and "Share or Save" saves a .docx whose text python-docx
#    reads back;
#  - a PDF given to xdg-open (as the file manager opens it) and one given to
#    `quillo FILE` start the app and show in its viewer.
# package_depends.sh runs it where the QML folder holds only what the
# package's Depends install.
# Usage: installed_app.sh ROOT WORK
set -euo pipefail
root=$(realpath "$1")
work=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
app=""
stop_app() {  # the app and what it started (xdg-open, the service): their group
  [ -n "$app" ] || return 0
  kill -- "-$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 -- "-$app" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-$app" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 -- "-$app" 2>/dev/null || break; sleep 0.1; done
  app=""
}
trap stop_app EXIT
fail() {
  echo "installed app: $*" >&2
  [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" >&2
  "$here/screen.py" text 2>/dev/null | sed 's/^/  screen: /' >&2 || true
  exit 1
}
screen() { "$here/screen.py" "$@" >/dev/null || fail "on the screen: $*"; }
# Waits (bounded) until the app's log has a line matching $1.
app_says() {
  local deadline=$((SECONDS + ${2:-40}))
  until grep -q -- "$1" "$work/app.log"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}
start_app() {  # the command that starts the app
  stop_app
  setsid "$@" >"$work/app.log" 2>&1 &
  app=$!
  app_says '^quillo: window shown' 60 || fail "the app did not show its window for $*"
  if grep -Ei 'is not installed|module .* not found|plugin cannot be loaded' "$work/app.log" >&2; then
    fail "a QML module is missing"
  fi
}

# A fresh home of a person, with no folder of Quillo's yet.
export HOME="$work/person" XDG_CONFIG_HOME="$work/person/.config" XDG_DATA_HOME="$work/person/.local/share"
export XDG_CACHE_HOME="$work/person/.cache" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_DIRS=/etc/xdg
rm -rf "$HOME" "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID QUILLO_HOME QUILLO_CAMERA
unset QUILLO_CONVERT_URL WAYLAND_DISPLAY
export PATH="$root/usr/bin:/usr/bin:/bin" XDG_DATA_DIRS="$root/usr/share:/usr/share" QT_QPA_PLATFORM=xcb
update-desktop-database "$root/usr/share/applications"
[ "$(xdg-mime query default application/pdf)" = quillo.desktop ] || fail "PDFs do not open in quillo.desktop"

# Material of this run: a title and a short sentence of words drawn at random.
words=(harbour ledger copper meadow lantern quarry violet timber cobalt orchard saddle beacon)
pick() { echo "${words[RANDOM % ${#words[@]}]}"; }
first=$(pick)
title="${first^} $(pick) $((RANDOM % 900 + 100))"
sentence="The $(pick) met the $(pick) at $((RANDOM % 90 + 10))"
outside="$HOME/Downloads"
mkdir -p "$outside" "$HOME/Documents"
"$here/write_pdf.py" "$outside/$title.pdf" "$title" "$sentence"
library="$HOME/Documents/Quillo"
in_library() { [ -n "$(find "$library" -maxdepth 1 -name "$1" -print -quit 2>/dev/null)" ]; }

# Tools → Import Files: the folder typed into the chooser's path field, the
# file clicked in its list, Open; the PDF comes into the library, and the
# Files tab opens it in the viewer, which shows its page.
start_app quillo
screen click "Skip"
screen click "Tools" --last
screen click "Import Files"
screen wait "Cancel"
xdotool key ctrl+l
xdotool type --delay 20 "$outside"
xdotool key Return
screen click "$title.pdf"
screen click "Open" --last
for _ in $(seq 100); do in_library "$title.pdf" && break; sleep 0.2; done
in_library "$title.pdf" || fail "the PDF picked in the chooser is not in the library ($library)"
screen click "Files" --last
screen click "$title"
screen wait "$sentence"
echo "installed app: the PDF picked in the file chooser shows in the viewer"

# Tools → To Word on it: the app starts its own conversion service, the
# result is saved through Share or Save into the documents folder, and
# python-docx reads the PDF's text in it.
xdotool key Escape
screen click "Tools" --last
screen click "To Word" --scroll --timeout 60
screen wait "Recent"
screen click "$first"
screen click "Convert to Word"
screen click "Open Document" --timeout 120
app_says "started the local conversion service at http://127.0.0.1:" 1 || fail "the app did not start its own service"
screen click "Share or Save"
screen click "$title.docx"
xdotool key ctrl+a
xdotool type --delay 20 "$title for the board.docx"
screen click "Save" --last
saved="$HOME/Documents/$title for the board.docx"
for _ in $(seq 100); do [ -s "$saved" ] && break; sleep 0.2; done
[ -s "$saved" ] || fail "Share or Save wrote no $saved: $(ls "$HOME/Documents")"
/usr/bin/python3 - "$saved" "$title" "$sentence" <<'PY' || fail "the saved document does not hold the PDF's text"
import sys
import docx
text = [p.text.strip() for p in docx.Document(sys.argv[1]).paragraphs]
missing = [line for line in sys.argv[2:] if line not in text]
if missing:
    sys.exit(f"no paragraph reads {missing} in {text}")
PY
grep -rqs QuilloConvert "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" && fail "the app's own service was written into the settings"
key=$(find "$XDG_CONFIG_HOME/quillo" -name 'convert-service.key' -perm 600 -print -quit)
[ -n "$key" ] || fail "no owner-only key in $XDG_CONFIG_HOME/quillo"
echo "installed app: To Word converted through the app's own service, python-docx reads the result"

# A PDF opened from the desktop (xdg-open, as the file manager does) and one
# given to `quillo FILE` start the app, come into the library and show in the
# viewer.
"$here/write_pdf.py" "$outside/Opened $title.pdf" "Opened $title" "$sentence"
start_app xdg-open "$outside/Opened $title.pdf"
app_says "presenting document Opened $title" || fail "xdg-open did not open the PDF in the viewer"
screen wait "Opened $title"
in_library "Opened $title.pdf" || fail "the PDF given to xdg-open is not in the library"
"$here/write_pdf.py" "$outside/Given $title.pdf" "Given $title" "$sentence"
start_app sh -c "cd '$outside' && exec quillo 'Given $title.pdf'"
app_says "presenting document Given $title" || fail "quillo FILE did not open the file in the viewer"
screen wait "Given $title"
in_library "Given $title.pdf" || fail "the PDF given to quillo FILE is not in the library"
echo "installed app: passed"
