#!/usr/bin/env python3
"""A time-stamping authority of the signing test's own, on the loopback only: answers each RFC 3161
request with `openssl ts -reply` under the configuration given, writes its port into PORT_FILE
once it listens, and ends by itself after LIFETIME seconds (or when it is ended).

    time-stamp-server.py CONFIG PORT_FILE LIFETIME
"""
import http.server
import subprocess
import sys
import tempfile
import threading


class TimeStamps(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.TemporaryDirectory() as work:
            with open(f"{work}/query.tsq", "wb") as f:
                f.write(query)
            made = subprocess.run(["openssl", "ts", "-reply", "-config", sys.argv[1], "-queryfile",
                                   f"{work}/query.tsq", "-out", f"{work}/reply.tsr"],
                                  capture_output=True)
            if made.returncode != 0:
                sys.stderr.write(made.stderr.decode(errors="replace"))
                self.send_error(500)
                return
            with open(f"{work}/reply.tsr", "rb") as f:
                reply = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), TimeStamps)
threading.Timer(float(sys.argv[3]), server.shutdown).start()
with open(sys.argv[2], "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
