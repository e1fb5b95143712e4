#!/usr/bin/env bash
# Unpacks the .deb cpack made (`cpack -G DEB -B PACKAGE_FOLDER` in the build)
# into a scratch root (dpkg -x) and checks its tree and its Depends: the
# libraries the programs link and the run-time packages scripts/setup
# installs, none of the build-only ones (package_depends.sh checks the list
# against what the app loads).
# Usage: package_check.sh PACKAGE_FOLDER
set -euo pipefail
packages=$(realpath "$1")
work=$(mktemp -d /tmp/quillo-package-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

debs=("$packages"/quillo_*.deb)
[ -f "${debs[0]}" ] || fail "$packages holds no quillo_*.deb"
deb=${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6quick6 libqpdf libtesseract qml6-module-qtquick-controls tesseract-ocr-eng \
              apertium-eng-spa fonts-dancingscript xdg-utils qml6-module-qt-labs-folderlistmodel; do
  grep -q "\b$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
for buildonly in -dev cmake ninja-build ccache libgtest googletest; do
  ! grep -q -- "$buildonly" <<<"$depends" || fail "Depends names the build-only $buildonly: $depends"
done

dpkg -x "$deb" "$work/root"
for f in usr/bin/quillo usr/bin/quillo-widgets usr/bin/quillo-handoff usr/bin/quillo-convert \
         usr/bin/quillo-convert-service usr/lib/quillo/libquillo_text_recognizer.so usr/lib/quillo/libquillo_video.so usr/lib/quillo/libquillo_pdf_renderer.so \
         usr/share/applications/quillo.desktop usr/share/applications/quillo-widgets.desktop \
         usr/share/applications/quillo_sign.desktop usr/share/icons/hicolor/scalable/apps/quillo.svg \
         usr/share/icons/hicolor/512x512/apps/quillo.png; do
  [ -e "$work/root/$f" ] || fail "$f is not in the package"
done
# Installed into a staging root, nothing was registered from the build's
# own machine state: no desktop database travels in the package.
[ ! -e "$work/root/usr/share/applications/mimeinfo.cache" ] || fail "the package carries a mimeinfo.cache"
for entry in "$work"/root/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
done
# A program runs from the unpacked tree (its usage error).
status=0
"$work/root/usr/bin/quillo-handoff" 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "the packaged quillo-handoff does not run (exit $status)"
echo "package check: passed; Depends: $depends"
