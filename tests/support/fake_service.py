#!/usr/bin/env python3
"""A scripted stand-in for the cloud services on 127.0.0.1.

The script file (JSON, read again on every request) holds routes; each route
answers with its responses in turn, the last one repeating:

  {"generation": 1,
   "routes": [{"method": "GET", "path": "/api/app-config",
               "responses": [{"status": 200, "headers": {...}, "body": "..."}]}]}

A response body is "body" (text), "body_size" (that many bytes of a fixed
pattern), "body_file" (a file's bytes) or none; "chunked": true leaves the
length unstated; "drop": true closes the connection without an answer;
"hold_until": a path keeps the answer back until that file exists (at most
two minutes), so a test can act while its request is in flight.
Every request is appended to the log as one JSON line: method, path,
headers, body length and SHA-256, a JSON body as "json", and the parts of a
multipart body as parsed by the email package.
"""
import argparse
import email.parser
import email.policy
import hashlib
import http.server
import json
import os
import socketserver
import ssl
import tempfile
import threading
import time

PATTERN = bytes(range(256))


def pattern_bytes(size):
    whole, rest = divmod(size, len(PATTERN))
    return PATTERN * whole + PATTERN[:rest]


class State:
    def __init__(self, script, log):
        self.script = script
        self.log = log
        self.lock = threading.Lock()
        self.generation = None
        self.counters = {}

    def next_response(self, method, path):
        with open(self.script) as f:
            script = json.load(f)
        with self.lock:
            if script.get("generation") != self.generation:
                self.generation = script.get("generation")
                self.counters = {}
            for index, route in enumerate(script.get("routes", [])):
                if route.get("method", "GET") != method:
                    continue
                wanted = route["path"]
                if wanted.endswith("*") and path.startswith(wanted[:-1]) or path == wanted:
                    used = self.counters.get(index, 0)
                    self.counters[index] = used + 1
                    responses = route["responses"]
                    return responses[min(used, len(responses) - 1)]
        return {"status": 404, "body": "{\"detail\": \"no route\"}"}

    def record(self, entry):
        with self.lock, open(self.log, "a") as f:
            f.write(json.dumps(entry) + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        digest = hashlib.sha256()
        spool = tempfile.SpooledTemporaryFile(max_size=16 << 20)
        left = length
        while left > 0:
            chunk = self.rfile.read(min(left, 1 << 20))
            if not chunk:
                break
            digest.update(chunk)
            spool.write(chunk)
            left -= len(chunk)
        return length, digest.hexdigest(), spool

    def handle_any(self):
        length, sha, spool = self.read_body()
        entry = {"method": self.command, "path": self.path,
                 "headers": {k: v for k, v in self.headers.items()},
                 "body_length": length, "body_sha256": sha}
        kind = self.headers.get("Content-Type", "")
        if length <= (16 << 20):
            spool.seek(0)
            body = spool.read()
            if kind.startswith("application/json"):
                try:
                    entry["json"] = json.loads(body)
                except ValueError:
                    entry["json_error"] = True
            elif kind.startswith("multipart/form-data"):
                message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                    b"Content-Type: " + kind.encode() + b"\r\n\r\n" + body)
                parts = []
                for part in message.iter_parts():
                    payload = part.get_payload(decode=True) or b""
                    parts.append({"name": part.get_param("name", header="content-disposition"),
                                  "filename": part.get_filename(),
                                  "content_type": part.get_content_type(),
                                  "size": len(payload),
                                  "sha256": hashlib.sha256(payload).hexdigest(),
                                  "text": payload.decode("utf-8", "replace") if len(payload) < 64 else None})
                entry["parts"] = parts
                entry["epilogue_ok"] = body.endswith(b"--\r\n")
        spool.close()
        self.server.state.record(entry)

        response = self.server.state.next_response(self.command, self.path)
        if "hold_until" in response:
            for _ in range(1200):
                if os.path.exists(response["hold_until"]):
                    break
                time.sleep(0.1)
        if response.get("drop"):
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if "body_size" in response:
            body = pattern_bytes(response["body_size"])
        elif "body_file" in response:
            body = None
        else:
            body = response.get("body", "").encode()
        self.send_response(response.get("status", 200))
        for name, value in response.get("headers", {}).items():
            self.send_header(name, value)
        if "body_file" in response:
            size = os.path.getsize(response["body_file"])
            self.send_header("Content-Length", str(size))
            self.end_headers()
            with open(response["body_file"], "rb") as f:
                while True:
                    chunk = f.read(1 << 20)
                    if not chunk:
                        break
                    self.wfile.write(chunk)
        elif response.get("chunked"):
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for at in range(0, len(body), 1 << 16):
                piece = body[at:at + (1 << 16)]
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

    do_GET = do_POST = do_DELETE = do_PUT = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    server.state = State(args.script, args.log)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    port_file = args.port_file + ".part"
    with open(port_file, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
