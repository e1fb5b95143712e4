#!/usr/bin/env bash
# Checks the .deb against what the built programs really link, load and
# import, as a clean machine would install it: the closure of its Depends is
# what `apt-get -s install` brings onto a machine whose dpkg status holds
# nothing; every library a packaged program links (ldd), every shared object
# the app maps once its window shows, and every QML module its views and the
# modules they import reach (Qt's own file dialog among them) must belong to
# a package of that closure. The package carries no path of the build tree,
# names neither the unused QML web engine nor Qt's labs platform module,
# recommends the office suite instead of depending on it, and lintian finds
# no error in it. On that closure's QML alone, the packaged app then opens,
# converts and is handed PDFs as a person does it (installed_app.sh).
# Usage: package_depends.sh PACKAGE_FOLDER BUILD_DIR SOURCE_DIR
# (PACKAGE_FOLDER: where `cpack -G DEB -B PACKAGE_FOLDER` put the .deb)
set -euo pipefail
packages=$(realpath "$1")
build=$(realpath "$2")
source=$(realpath "$3")
work=$(mktemp -d /tmp/quillo-package-depends.XXXXXX)
xvfb="" app=""
cleanup() {
  local status=$?
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "package depends: $*" >&2; exit 1; }

debs=("$packages"/quillo_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "$packages holds no quillo_*.deb"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
for unused in qml6-module-qtwebengine qml6-module-qt-labs-platform libreoffice; do
  ! grep -q "\b$unused" <<<"$depends" || fail "Depends names $unused: $depends"
done
for office in libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui; do
  grep -q "\b$office\b" <<<"$recommends" || fail "Recommends lacks $office: $recommends"
done

# The closure on a machine with nothing installed.
: >"$work/status"
apt-get -s -o Dir::State::status="$work/status" -o Debug::NoLocking=1 -o APT::Install-Recommends=false \
  install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get -s cannot install the package"; }
sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$work/apt.log" | sort -u >"$work/closure"
grep -qx quillo "$work/closure" || fail "apt-get -s does not install quillo itself"

# Which package each file belongs to ("" for none), asked of dpkg in one
# call for many files (each call reads its whole database); a file of the
# package itself counts as the package's. With /usr merged, dpkg may know a
# file by its path without /usr.
declare -A owners=()
learn_owners() {  # files
  local file real candidate line
  local -A known=()
  local -a candidates=()
  for file; do
    real=$(realpath -e "$file" 2>/dev/null) || real=$file
    candidates+=("$file" "$real" "${file#/usr}" "${real#/usr}")
  done
  [ "${#candidates[@]}" -gt 0 ] || return 0
  while IFS= read -r line; do
    case "$line" in diversion*) continue ;; *": /"*) ;; *) continue ;; esac
    [ -n "${known[${line#*: }]+seen}" ] || known[${line#*: }]=${line%%[:,]*}
  done < <(dpkg -S "${candidates[@]}" 2>/dev/null || true)
  for file; do
    real=$(realpath -e "$file" 2>/dev/null) || real=$file
    owners[$file]=""
    for candidate in "$file" "$real" "${file#/usr}" "${real#/usr}"; do
      if [ -n "${known[$candidate]+seen}" ]; then owners[$file]=${known[$candidate]}; break; fi
    done
  done
}
check_owned() {  # what, file
  local package
  [ -n "${owners[$2]+known}" ] || learn_owners "$2"
  package=${owners[$2]}
  [ -n "$package" ] || fail "$1 $2 belongs to no installed package"
  grep -qx "$package" "$work/closure" || fail "$1 $2 comes from $package, which the package's Depends does not bring"
}

dpkg -x "$deb" "$work/root"
# No program or file holds a path into the build tree.
if grep -rlF "$build" "$work/root" >"$work/build-paths"; then
  fail "files hold the build path $build: $(tr '\n' ' ' <"$work/build-paths")"
fi

# Every library a packaged program or module links.
: >"$work/links"
while IFS= read -r -d '' elf; do
  file -b "$elf" | grep -q '^ELF' || continue
  ldd "$elf" | sed -n "s|.*=> \(/[^ ]*\) .*|$(basename "$elf")\t\1|p" >>"$work/links"
done < <(find "$work/root/usr" -type f \( -perm -u+x -o -name '*.so' \) -print0)
mapfile -t libraries < <(cut -f2 "$work/links" | sort -u)
learn_owners "${libraries[@]}"
while IFS=$'\t' read -r program library; do
  check_owned "$program links" "$library"
done <"$work/links"

# Every QML module the app's views import, and what those modules import in
# turn (their qmldir's depends and imports, the imports of their own QML).
qml_root=$(qtpaths6 --query QT_INSTALL_QML 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/qml)
python3 - "$qml_root" "$source/quillo" "$source/QuilloWidgetsExtension" >"$work/qml-modules" <<'PY'
import os, re, sys
qml_root, *trees = sys.argv[1:]
pattern = re.compile(r'^\s*import\s+([A-Za-z_][\w.]*)', re.M)
def imports_of(folder, recursive):
    found = set()
    for top, dirs, files in os.walk(folder):
        # Qt Design Studio's own files, never loaded by a program; a folder
        # with a qmldir of its own is another module, reached only when
        # something imports it.
        dirs[:] = [d for d in dirs
                   if d != 'designer' and not os.path.isfile(os.path.join(top, d, 'qmldir'))]
        for name in files:
            if name.endswith(('.qml', '.js', '.mjs')):
                with open(os.path.join(top, name), encoding='utf-8', errors='replace') as f:
                    found |= set(pattern.findall(f.read()))
        if not recursive:
            break
    return found
# Our own views' imports must all be installed; what Qt's modules import in
# turn may name modules of other platforms (the macOS and Windows styles),
# which no Linux program loads.
ours = set()
for tree in trees:
    ours |= imports_of(tree, True)
wanted = set(ours)
seen, missing = {}, []
while wanted:
    module = wanted.pop()
    if module in seen or module.startswith('Quillo'):
        continue
    folder = os.path.join(qml_root, *module.split('.'))
    qmldir = os.path.join(folder, 'qmldir')
    if not os.path.isfile(qmldir):
        if module in ours:
            missing.append(module)
        seen[module] = None
        continue
    seen[module] = folder
    with open(qmldir) as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and words[0] in ('depends', 'import', 'optional') and words[1] not in ('plugin', 'import'):
                wanted.add(words[1])
            if len(words) >= 3 and words[0] == 'optional' and words[1] == 'import':
                wanted.add(words[2])
    wanted |= imports_of(folder, True)
    # Qt's dialogs load their Qt Quick implementation at run time, where no
    # desktop dialog stands in, without importing it.
    if module == 'QtQuick.Dialogs':
        wanted.add('QtQuick.Dialogs.quickimpl')
for module in sorted(missing):
    print('missing', module)
for module, folder in sorted(seen.items()):
    if folder:
        print('module', module, folder)
PY
if grep -q '^missing' "$work/qml-modules"; then
  fail "the views import QML modules that no installed package holds: $(sed -n 's/^missing //p' "$work/qml-modules" | tr '\n' ' ')"
fi
grep -q '^module Qt.labs.folderlistmodel ' "$work/qml-modules" || fail "the QML scan missed Qt's file dialog's folder list"
mapfile -t qmldirs < <(sed -n 's|^module [^ ]* \(.*\)|\1/qmldir|p' "$work/qml-modules")
learn_owners "${qmldirs[@]}"
while read -r _ module folder; do
  check_owned "QML module $module at" "$folder/qmldir"
done <"$work/qml-modules"

# What the app maps once its window shows: Qt's platform, image and QML
# plugins and everything they link.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 20 -u "$displayfd" number || fail "Xvfb did not start"
mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
env -u WAYLAND_DISPLAY DISPLAY=":$number" QT_QPA_PLATFORM=xcb QUILLO_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  QUILLO_CAMERA=synthetic "$work/root/usr/bin/quillo" >"$work/app.log" 2>&1 &
app=$!
deadline=$((SECONDS + 60))
until grep -q '^quillo: window shown' "$work/app.log"; do
  kill -0 "$app" 2>/dev/null || { cat "$work/app.log" >&2; fail "the packaged app ended before its window showed"; }
  [ $SECONDS -lt $deadline ] || fail "the packaged app did not show its window"
  sleep 0.2
done
sed -n 's/^[^/]*\(\/.*\.so[.0-9]*\)$/\1/p' "/proc/$app/maps" | sort -u >"$work/mapped"
[ -s "$work/mapped" ] || fail "read no shared objects from the app's maps"
mapfile -t objects < <(grep -vF "$work/root/" "$work/mapped")
learn_owners "${objects[@]}"
# Qt loads every plugin of a kind this machine has (an image format plugin
# of a package the app never asked for, say); a clean machine has only the
# closure's, so a plugin outside it and what only it links are not the app's.
declare -A optional=()
for object in "${objects[@]}"; do
  case "$object" in */qt6/plugins/*) ;; *) continue ;; esac
  grep -qx "${owners[$object]}" "$work/closure" && continue
  optional[$object]=1
  while read -r linked; do optional[$linked]=1; optional[$(realpath "$linked")]=1; done < <(ldd "$object" | sed -n 's|.*=> \(/[^ ]*\) .*|\1|p')
done
while read -r object; do
  case "$object" in "$work/root/"*) continue ;; esac
  if [ -n "${optional[$object]+set}" ] && ! grep -qx "${owners[$object]}" "$work/closure"; then
    echo "package depends: $object is mapped only through a plugin outside the package's closure" >&2
    continue
  fi
  check_owned "the app maps" "$object"
done <"$work/mapped"
grep -q '/qt6/plugins/platforms/libqxcb.so' "$work/mapped" || fail "the app did not map the xcb platform plugin"

# A clean machine's QML: in a private mount namespace the QML folder holds
# only what the packages of the closure put there, and there the packaged
# app is used as a person uses it (installed_app.sh): a PDF picked in the
# file chooser, To Word through its own service, xdg-open and `quillo FILE`.
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=""
mkdir -p "$work/clean-qml"
while read -r package; do
  # A package of the closure this machine lacks holds nothing here.
  { dpkg -L "$package" 2>/dev/null || true; } | while read -r path; do
    case "$path" in "$qml_root"/*) ;; *) continue ;; esac
    [ -f "$path" ] || continue
    mkdir -p "$work/clean-qml/$(dirname "${path#"$qml_root"/}")"
    cp -P "$path" "$work/clean-qml/${path#"$qml_root"/}"
  done
done <"$work/closure"
mkdir -p "$work/person-run"
unshare -m --propagation private sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh "$work/clean-qml" "$qml_root" \
  env DISPLAY=":$number" QUILLO_CAMERA=synthetic "$source/tests/install/installed_app.sh" "$work/root" "$work/person-run" ||
  fail "the packaged app on the clean machine's QML"

# lintian: no error.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup installs it)"
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
if grep -q '^E:' "$work/lintian.log"; then
  cat "$work/lintian.log" >&2
  fail "lintian reports errors"
fi
echo "package depends: passed; $(wc -l <"$work/closure") packages in the closure, $(grep -c '^module' "$work/qml-modules") QML modules, $(wc -l <"$work/mapped") mapped objects"
sed 's/^/  lintian: /' "$work/lintian.log"
