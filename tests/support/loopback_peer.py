#!/usr/bin/env python3
"""Loopback servers for the network and time tests.

    loopback_peer.py KIND DIR [ARGS...]

KIND is one of
    http              a web server with a fixed table of answers
    sntp SECONDS      an SNTP server whose clock is SECONDS ahead of the client's
                      transmit time, exactly (receive and transmit time both)
    sntp-silent       a UDP port that receives and never answers
    chronyd           the distribution's chronyd on a loopback port, never
                      allowed to set the clock (-x), with its own configuration

The peer makes DIR, serves on 127.0.0.1, and writes DIR/ready with
"<control port> <service port>". The test connects to the control port and
keeps the connection open for as long as it needs the server: when that
connection closes (the test ended, failed or crashed) or no test connects
within a minute, the peer stops its server, removes DIR and exits. The web
server logs each request to DIR/requests.log as "path<TAB>user agent<TAB>accept".
"""
import http.server
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

CONNECT_WAIT_SECONDS = 60


def write_ready(folder, control_port, service_port):
    fd, path = tempfile.mkstemp(dir=folder)
    with os.fdopen(fd, "w") as f:
        f.write("%d %d\n" % (control_port, service_port))
    os.rename(path, os.path.join(folder, "ready"))


def http_server(folder):
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def answer(self, status, body=b"", location=None):
            self.send_response(status)
            if location is not None:
                self.send_header("Location", location)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True

        def do_GET(self):
            with log_lock, open(os.path.join(folder, "requests.log"), "a") as log:
                log.write("%s\t%s\t%s\n" % (self.path, self.headers.get("User-Agent", ""),
                                            self.headers.get("Accept", "")))
            here = "http://127.0.0.1:%d" % self.server.server_address[1]
            table = {
                "/ok": (200, b"version=7.2.0.118\r\n", None),
                "/empty": (200, b"", None),
                "/missing": (404, b"not found", None),
                "/moved": (302, b"", here + "/ok"),
                "/moved-empty": (302, b"", here + "/empty"),
                "/moved-missing": (302, b"", here + "/missing"),
                "/moved-nowhere": (302, b"", None),
            }
            status, body, location = table.get(self.path, (404, b"no such page", None))
            self.answer(status, body, location)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1], server.shutdown


def sntp_server(ahead_seconds):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    stop = threading.Event()

    def serve():
        sock.settimeout(0.2)
        while not stop.is_set():
            try:
                request, client = sock.recvfrom(512)
            except socket.timeout:
                continue
            except OSError:
                return
            if len(request) < 48:
                continue
            if ahead_seconds is None:
                continue  # silent
            sent = struct.unpack("!Q", request[40:48])[0]
            served = (sent + (ahead_seconds << 32)) & 0xFFFFFFFFFFFFFFFF
            reply = bytearray(48)
            reply[0] = (0 << 6) | (3 << 3) | 4  # no warning, version 3, server
            reply[1] = 2  # stratum
            reply[24:32] = request[40:48]
            reply[32:40] = struct.pack("!Q", served)
            reply[40:48] = struct.pack("!Q", served)
            sock.sendto(bytes(reply), client)

    threading.Thread(target=serve, daemon=True).start()

    def shutdown():
        stop.set()
        sock.close()

    return sock.getsockname()[1], shutdown


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def answers_sntp(port):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(0.5)
        request = bytearray(48)
        request[0] = 0x1B
        try:
            s.sendto(bytes(request), ("127.0.0.1", port))
            reply = s.recv(68)
        except OSError:
            return False
        return len(reply) >= 48 and reply[1] != 0


def chronyd_server(folder):
    chronyd = shutil.which("chronyd") or "/usr/sbin/chronyd"
    for _ in range(5):
        port = free_udp_port()
        conf = os.path.join(folder, "chrony.conf")
        with open(conf, "w") as f:
            f.write("port %d\n" % port)
            f.write("bindaddress 127.0.0.1\n")
            f.write("allow 127.0.0.1\n")
            f.write("local stratum 8\n")
            f.write("cmdport 0\n")
            f.write("pidfile %s\n" % os.path.join(folder, "chronyd.pid"))
        # -x: never touch the clock; -d: stay in the foreground.
        command = [chronyd, "-x", "-d", "-f", conf]
        command += ["-u", "root"] if os.geteuid() == 0 else ["-U"]
        log = open(os.path.join(folder, "chronyd.log"), "w")
        child = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and child.poll() is None:
            if answers_sntp(port):
                def shutdown(child=child, log=log):
                    child.terminate()
                    try:
                        child.wait(5)
                    except subprocess.TimeoutExpired:
                        child.kill()
                        child.wait()
                    log.close()
                return port, shutdown
            time.sleep(0.1)
        if child.poll() is None:
            child.kill()
        child.wait()
        log.close()
    raise SystemExit("chronyd did not start")


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    control = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    control.bind(("127.0.0.1", 0))
    control.listen(1)
    shutdown = None
    try:
        if kind == "http":
            port, shutdown = http_server(folder)
        elif kind == "sntp":
            port, shutdown = sntp_server(int(sys.argv[3]))
        elif kind == "sntp-silent":
            port, shutdown = sntp_server(None)
        elif kind == "chronyd":
            port, shutdown = chronyd_server(folder)
        else:
            raise SystemExit("unknown kind " + kind)
        write_ready(folder, control.getsockname()[1], port)
        control.settimeout(CONNECT_WAIT_SECONDS)
        try:
            test, _ = control.accept()
        except socket.timeout:
            return
        test.settimeout(None)
        while True:
            try:
                if not test.recv(64):
                    break
            except OSError:
                break
    finally:
        if shutdown:
            shutdown()
        control.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
