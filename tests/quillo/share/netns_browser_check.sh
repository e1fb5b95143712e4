#!/usr/bin/env bash
# Runs browser_check.py inside a network namespace of its own, the harness on a
# LAN-like address there (10.203.x.1) and the other origin's pages on a second
# one (10.203.x.2): a browser treats such an address as it treats a phone on
# Wi-Fi, unlike 127.0.0.1. Both ends of the veth pair stay in the namespace;
# no interface of the machine is touched. Exits 77 (skipped) where namespaces
# cannot be made. Usage: netns_browser_check.sh <share_harness> [chromium|firefox]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ns=quillo-share-$$
net=10.203.$(( $$ % 250 + 1 ))
cleanup() { ip netns del "$ns" 2>/dev/null || true; }
trap cleanup EXIT
if ! ip netns add "$ns" 2>/dev/null; then
  echo "SKIP: cannot make a network namespace here (needs root and ip netns)"
  exit 77
fi
ip -n "$ns" link set lo up
ip -n "$ns" link add qshare0 type veth peer name qshare1
ip -n "$ns" addr add "$net.1/24" dev qshare0
ip -n "$ns" addr add "$net.2/24" dev qshare1
ip -n "$ns" link set qshare0 up
ip -n "$ns" link set qshare1 up
case "${2:-chromium}" in
  chromium) ip netns exec "$ns" /usr/bin/python3 "$here/browser_check.py" "$1" --address "$net.1" --other "$net.2" ;;
  firefox) ip netns exec "$ns" node "$here/firefox_check.mjs" "$1" --address "$net.1" --other "$net.2" ;;
  *) echo "netns_browser_check.sh: no such browser: $2" >&2; exit 2 ;;
esac
