#!/usr/bin/env bash
# Runs the share harness on 127.0.0.1 and checks every route with curl and the
# files it serves with outside tools. Usage: harness_curl_check.sh <share_harness>
set -euo pipefail
harness=$1
work=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export QUILLO_HOME=$work/home
mkdir -p "$QUILLO_HOME" "$work/in"
for n in 1 3; do
  gs -q -sDEVICE=pdfwrite -o "$work/in/doc$n.pdf" -c \
    "/Helvetica findfont 30 scalefont setfont 1 1 $n { /i exch def 72 700 moveto (Page ) show i 10 string cvs show ( of doc$n) show showpage } for"
done
# What a run killed during an import left in the workspace goes when the harness starts.
mkdir -p "$QUILLO_HOME/tmp/workspace/network-share"
printf '%%PDF-1.7 cut short' > "$QUILLO_HOME/tmp/workspace/doc1 2.pdf"
printf 'half an upload' > "$QUILLO_HOME/tmp/workspace/network-share/left.pdf"
"$harness" --qr "$work/qr.png" "$work/in/doc1.pdf" "$work/in/doc3.pdf" > "$work/out.txt" 2>&1 &
pid=$!
for _ in $(seq 600); do grep -q '^pairing ' "$work/out.txt" && break; kill -0 "$pid" || fail "harness ended"; sleep 0.05; done
A=$(awk '/^address/{print $2}' "$work/out.txt")
C=$(awk '/^code/{print $2; exit}' "$work/out.txt")
[ -n "$A" ] && [ -n "$C" ] || fail "no address or code: $(cat "$work/out.txt")"
[ ! -e "$QUILLO_HOME/tmp/workspace/doc1 2.pdf" ] && [ ! -e "$QUILLO_HOME/tmp/workspace/network-share/left.pdf" ] \
  || fail "the partial copies of an earlier run are still in the workspace"

status() { curl -s -o /dev/null -w '%{http_code}' "$@"; }
expect() { local want=$1; shift; local got; got=$(status "$@"); [ "$got" = "$want" ] || fail "$* gave $got, not $want"; }

# The QR image carries the pairing link.
[ "$(zbarimg -q --raw "$work/qr.png")" = "$A/?c=$C" ] || fail "QR code"

# Unpaired: the code page, 401 on every paired route.
curl -s -D "$work/h" -o /dev/null "$A/"
grep -q '^HTTP/1.1 200 OK' "$work/h" && grep -qi '^X-Frame-Options: DENY' "$work/h" && grep -qi '^Cache-Control: no-store' "$work/h" \
  || fail "head of /"
for route in /api/files /api/state /api/jobs /api/jobs/x /api/out/x /api/zip/x /api/thumb/x /file/x; do expect 401 "$A$route"; done
for route in /api/jobs /api/jobs/x/cancel /api/session/end /upload; do expect 401 -X POST "$A$route"; done
expect 404 "$A/upload"
expect 403 -H 'Host: evil.example' "$A/"

# The code page's form token, which every post to /auth echoes.
form() { curl -s "$A/" | sed -n 's/.*name="form" value="\([A-Za-z0-9_-]*\)".*/\1/p'; }
F=$(form)
[ ${#F} = 43 ] || fail "form token"
expect 403 -d "code=$C" "$A/auth"
expect 403 -H 'Origin: http://evil.example' -d "code=$C&form=$F" "$A/auth"

# Pairing: the cookie and the dashboard, which carries the token its posts send.
curl -s -D "$work/h" -c "$work/jar" -d "code=$C&form=$F" -o "$work/dash.html" "$A/auth"
grep -qE '^Set-Cookie: quillo_session=[A-Za-z0-9_-]{43}; Path=/; HttpOnly; SameSite=Strict' "$work/h" || fail "cookie"
grep -q 'Lost the phone' "$work/dash.html" || fail "dashboard"
T=$(sed -n 's/.*name="quillo-token" content="\([A-Za-z0-9_-]*\)".*/\1/p' "$work/dash.html")
[ ${#T} = 43 ] || fail "request token"
expect 403 -b "$work/jar" -X POST "$A/api/session/end"
J=(-b "$work/jar" -H "X-Quillo-Token: $T")
expect 200 "${J[@]}" "$A/api/state"
expect 200 "${J[@]}" "$A/api/files"
expect 200 "${J[@]}" "$A/api/jobs"
expect 403 "${J[@]}" -H 'Origin: http://evil.example' -X POST "$A/api/session/end"

ids=$(curl -s "${J[@]}" "$A/api/files" | python3 -c 'import json,sys; print(" ".join(f["id"] for f in json.load(sys.stdin)["files"]))')
read -r id1 id3 <<< "$ids"
curl -s "${J[@]}" -D "$work/h" -o "$work/got.pdf" "$A/file/$id3"
cmp -s "$work/got.pdf" "$QUILLO_HOME/Documents/doc3.pdf" || fail "download differs from the library file"
grep -qi "^Content-Length: $(stat -c %s "$work/got.pdf")" "$work/h" || fail "download length"
# HEAD: the same head, no body.
curl -s "${J[@]}" -I -o "$work/head.txt" "$A/file/$id3"
grep -qi "^Content-Length: $(stat -c %s "$work/got.pdf")" "$work/head.txt" || fail "HEAD length"
python3 - "${A#http://}" "$id3" "$(awk '/quillo_session/{print $6"="$7}' "$work/jar")" <<'PY' || fail "HEAD sent a body"
import socket, sys
host, port = sys.argv[1].split(":")
s = socket.create_connection((host, int(port)))
s.sendall(f"HEAD /file/{sys.argv[2]} HTTP/1.1\r\nHost: {sys.argv[1]}\r\nCookie: {sys.argv[3]}\r\n\r\n".encode())
data = b""
while chunk := s.recv(65536):
    data += chunk
assert data.startswith(b"HTTP/1.1 200") and data.endswith(b"\r\n\r\n") and data.count(b"\r\n\r\n") == 1, data[:300]
PY
expect 200 "${J[@]}" "$A/api/thumb/$id3?w=120"

# Jobs: a split and a merge; their outputs pass qpdf and pdftotext, the archive passes zipfile and unzip.
post_job() { curl -s "${J[@]}" -H 'Content-Type: application/json' -d "$1" "$A/api/jobs" | python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])'; }
split=$(post_job "{\"op\":\"split\",\"fileIds\":[\"$id3\"],\"options\":{\"mode\":\"each\"}}")
merge=$(post_job "{\"op\":\"merge\",\"fileIds\":[\"$id3\",\"$id1\"]}")
for _ in $(seq 600); do
  curl -s "${J[@]}" "$A/api/jobs/$merge" | grep -q '"status":"done"' && curl -s "${J[@]}" "$A/api/jobs/$split" | grep -q '"status":"done"' && break
  sleep 0.05
done
outs=$(curl -s "${J[@]}" "$A/api/jobs" | python3 -c 'import json,sys; print(" ".join(o["id"] for j in json.load(sys.stdin)["jobs"] for o in j["outputs"]))')
[ "$(wc -w <<< "$outs")" = 4 ] || fail "outputs: $outs"
for out in $outs; do
  curl -s "${J[@]}" -o "$work/out.pdf" "$A/api/out/$out"
  qpdf --check "$work/out.pdf" > /dev/null || fail "qpdf --check of $out"
  pdftotext "$work/out.pdf" - | grep -q 'Page' || fail "pdftotext of $out"
done
[ "$(curl -s "${J[@]}" "$A/api/out/$(awk '{print $4}' <<< "$outs")" | pdftotext - - | tr -s '\n\f' '  ' | tr -s ' ')" = "Page 1 of doc3 Page 2 of doc3 Page 3 of doc3 Page 1 of doc1 " ] \
  || fail "merge order"
curl -s "${J[@]}" -D "$work/h" -o "$work/all.zip" "$A/api/zip/$split"
grep -qi '^Content-Type: application/zip' "$work/h" || fail "zip type"
python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None and len(z.namelist()) == 3' "$work/all.zip" || fail "zipfile"
unzip -tq "$work/all.zip" > /dev/null || fail "unzip -t"
expect 200 "${J[@]}" -X POST "$A/api/jobs/$split/cancel"

# Uploads: a PDF is in the library and offered by the time the answer comes;
# a text file, which the library does not keep, is named as not saved.
printf 'hello' > "$work/n.txt"
answer=$(curl -s "${J[@]}" -F "file=@$work/in/doc1.pdf;filename=../up.pdf" -F "file=@$work/n.txt;filename=n.txt" "$A/upload")
grep -q '"saved":\["up.pdf"\]' <<< "$answer" && grep -q '"failed":\["n.txt"\]' <<< "$answer" || fail "upload: $answer"
cmp -s "$work/in/doc1.pdf" "$QUILLO_HOME/Documents/up.pdf" || fail "the upload is not in the library as it was sent"
curl -s "${J[@]}" "$A/api/files" | grep -q '"name":"up"' || fail "upload not offered"

# The end of the session: the cookie stops working; wrong codes give 401 four times, then 429.
expect 200 "${J[@]}" -X POST "$A/api/session/end"
expect 401 "${J[@]}" "$A/api/state"
F=$(form)
for _ in 1 2 3 4; do expect 401 -d "code=x&form=$F" "$A/auth"; done
expect 429 -d "code=x&form=$F" "$A/auth"
echo "harness: every route answered as expected"
