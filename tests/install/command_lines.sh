#!/usr/bin/env bash
# Every program answers --help and --version on standard output with exit 0,
# without a display (DISPLAY and WAYLAND_DISPLAY unset, the xcb platform
# asked for), and an unknown option with its usage and exit 2.
# Usage: command_lines.sh BUILD_DIR
set -uo pipefail
build=$(realpath "$1")
work=$(mktemp -d /tmp/quillo-command-lines.XXXXXX)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
failures=0
check() {  # name program arguments expected-status expected-text stream
  local name=$1 program=$2 arguments=$3 expected=$4 text=$5 stream=$6 status
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QUILLO_HOME="$work/home" \
    timeout 20 "$build/$program" $arguments >"$work/out" 2>"$work/err" </dev/null
  status=$?
  if [ "$status" -ne "$expected" ] || ! grep -q -- "$text" "$work/$stream"; then
    echo "command lines: $name: $(basename "$program") $arguments exited $status (expected $expected, \"$text\" on std$stream)" >&2
    sed 's/^/  out: /' "$work/out" >&2; sed 's/^/  err: /' "$work/err" >&2
    failures=$((failures + 1))
  fi
}
for program in quillo/app/quillo QuilloWidgetsExtension/quillo-widgets extensions/quillo-handoff \
               QuilloConvert/cli/quillo-convert QuilloConvert/service/quillo-convert-service; do
  name=$(basename "$program")
  check "help" "$program" --help 0 "$name" out
  check "version" "$program" --version 0 "^$name $version\$" out
  check "unknown option" "$program" --frobnicate 2 "sage" err
done
# The app's own options and positional arguments are in its help.
check "the app's help" quillo/app/quillo --help 0 "--shortcut" out
check "the app's files" quillo/app/quillo -h 0 "FILE" out
[ "$failures" -eq 0 ] || exit 1
echo "command lines: passed"
