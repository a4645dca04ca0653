#!/usr/bin/env python3
"""Local HTTP server for the download tests and the download benchmark.

    http_server.py --state FILE [--root DIR]   serve in the foreground
    http_server.py --start --state FILE [...]  serve in the background, return when ready
    http_server.py --stop --state FILE         stop the background server

It listens on 127.0.0.1 on a free port and writes "<port> <closed port> <pid>"
to the state file once it accepts connections; the closed port is one that
nothing listens on, for the unreachable-server case.

The first path segment chooses the answer; the rest of the path is free, so
each test case uses its own paths and its own request counts:

    /ok/...             200 with OK_BODY
    /304/...            304 without a body
    /404/...            404 with a small page
    /500/...            500 with a page
    /flaky/N/...        500 with FAILED_BODY for the first N requests of the path, then 200 with GOOD_BODY
    /basic/USER/...     401 Basic until the request carries USER:PASSWORD, then 200 with OK_BODY
                        (a user per test case: WinINet keeps Basic credentials for the
                        whole process and may send them before it is asked)
    /ntlm/...           401 with an NTLM challenge, never satisfied
    /redirect/...       302 to the same path under /ok/
    /slow/S/...         200 with OK_BODY after S seconds
    /drop/...           the connection closed without an answer
    /file/NAME          the file NAME of --root
    /_stats/PATH        "count=N" for PATH, then the request line and headers of its last request
"""

import argparse
import base64
import os
import signal
import socket
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

OK_BODY = b"kivo template\r\n\x00\x01\x02\x7f\x80\xe4\xf6\xff end\n"
FAILED_BODY = b"<html><body>This body belongs to a failed attempt and is longer than the good one.</body></html>"
GOOD_BODY = b"good body"
PASSWORD = "p\u00e4ss:w0rd"  # non-ASCII and a colon, as real passwords have

_lock = threading.Lock()
_counts = {}
_last = {}


class Handler(BaseHTTPRequestHandler):
    server_version = "kivo-test"
    sys_version = ""

    def log_message(self, format, *args):  # quiet: the tests read /_stats instead
        pass

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        parts = path.strip("/").split("/")
        kind = parts[0]
        if kind == "_stats":
            self._stats("/" + "/".join(parts[1:]))
            return
        with _lock:
            _counts[path] = _counts.get(path, 0) + 1
            count = _counts[path]
            _last[path] = self.requestline + "\r\n" + str(self.headers)
        if kind == "ok":
            self._answer(200, OK_BODY)
        elif kind == "304":
            self._answer(304, None)
        elif kind == "404":
            self._answer(404, b"<html><body>Not here</body></html>")
        elif kind == "500":
            self._answer(500, b"<html><body>Broken</body></html>")
        elif kind == "flaky":
            failures = int(parts[1])
            if count <= failures:
                self._answer(500, FAILED_BODY)
            else:
                self._answer(200, GOOD_BODY)
        elif kind == "basic":
            account = f"{parts[1]}:{PASSWORD}"
            accepted = ["Basic " + base64.b64encode(account.encode(e)).decode() for e in ("utf-8", "cp1252")]
            if self.headers.get("Authorization") in accepted:
                self._answer(200, OK_BODY)
            else:
                self._answer(401, b"<html><body>Who are you?</body></html>",
                             [("WWW-Authenticate", 'Basic realm="kivo"')])
        elif kind == "ntlm":
            auth = self.headers.get("Authorization", "")
            if auth.startswith("NTLM "):
                # A challenge (type 2 message) that no client can answer
                # acceptably: whatever comes back is refused.
                challenge = base64.b64encode(
                    b"NTLMSSP\x00\x02\x00\x00\x00\x00\x00\x00\x00\x38\x00\x00\x00\x05\x02\x89\xa2"
                    + b"\x01\x23\x45\x67\x89\xab\xcd\xef" + b"\x00" * 8 + b"\x00" * 8).decode()
                header = "NTLM " + challenge
            else:
                header = "NTLM"
            self._answer(401, b"<html><body>Denied</body></html>", [("WWW-Authenticate", header)],
                         keep_alive=True)
        elif kind == "redirect":
            self._answer(302, b"", [("Location", "/ok/" + "/".join(parts[1:]))])
        elif kind == "slow":
            time.sleep(float(parts[1]))
            self._answer(200, OK_BODY)
        elif kind == "drop":
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        elif kind == "file":
            self._file(os.path.join(self.server.root or ".", os.path.basename(path)))
        else:
            self._answer(404, b"unknown")

    def _answer(self, code, body, headers=(), keep_alive=False):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        if body is not None:
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
        if keep_alive:
            # NTLM binds its handshake to one connection.
            self.protocol_version = "HTTP/1.1"
            self.send_header("Connection", "Keep-Alive")
            self.close_connection = False
        self.end_headers()
        if body:
            self.wfile.write(body)

    def _stats(self, path):
        with _lock:
            text = f"count={_counts.get(path, 0)}\r\n{_last.get(path, '')}"
        self._answer(200, text.encode("latin-1"))

    def _file(self, name):
        try:
            size = os.path.getsize(name)
            f = open(name, "rb")
        except OSError:
            self._answer(404, b"no such file")
            return
        with f:
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            while True:
                chunk = f.read(1 << 20)
                if not chunk:
                    break
                self.wfile.write(chunk)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serve(args):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    closed = free_port()
    tmp = args.state + ".tmp"
    with open(tmp, "w") as f:
        f.write(f"{server.server_address[1]} {closed} {os.getpid()}\n")
    os.replace(tmp, args.state)
    # A server left behind by an interrupted run ends by itself.
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    server.serve_forever()


def start(args):
    if os.path.exists(args.state):
        stop(args)
    command = [sys.executable, os.path.abspath(__file__), "--state", args.state, "--lifetime", str(args.lifetime)]
    if args.root:
        command += ["--root", args.root]
    log = open(args.state + ".log", "w")
    subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    deadline = time.time() + 15
    while time.time() < deadline:
        if os.path.exists(args.state):
            print(open(args.state).read().strip())
            return 0
        time.sleep(0.05)
    print("the test server did not start", file=sys.stderr)
    return 1


def stop(args):
    try:
        pid = int(open(args.state).read().split()[2])
        os.kill(pid, signal.SIGTERM)
    except (OSError, ValueError, IndexError):
        pass
    try:
        os.remove(args.state)
    except OSError:
        pass
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True)
    parser.add_argument("--root")
    parser.add_argument("--lifetime", type=float, default=3600)
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--start", action="store_true")
    group.add_argument("--stop", action="store_true")
    args = parser.parse_args()
    args.state = os.path.abspath(args.state)
    if args.root:
        args.root = os.path.abspath(args.root)
    if args.start:
        return start(args)
    if args.stop:
        return stop(args)
    serve(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
