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
    update-proxy      the proxy a machine is set to, standing in for the update
                      server update.quorin.example: it answers plain requests
                      for that server itself and a CONNECT to its port 443 by
                      speaking TLS there with a certificate made for it at
                      start, issued by a root made at start as well (DIR/ca.der,
                      for the test to make the machine trust); it never resolves
                      or reaches any name. Through the tunnel it serves the
                      update site and a policy cabinet signed with osslsigncode
                      by a code-signing certificate of the same root.

The peer makes DIR, serves on 127.0.0.1, and writes DIR/ready with
"<control port> <service port>". The test connects to the control port and
keeps the connection open for as long as it needs the server: when that
connection closes (the test ended, failed or crashed) or no test connects
within a minute, the peer stops its server, removes DIR and exits. The web
server logs each request to DIR/requests.log as "path<TAB>user agent<TAB>accept"
(the update proxy logs full URLs, and each CONNECT as "CONNECT host:port").
The keys the update proxy makes stay in DIR and go with it.
"""
import http.server
import os
import shutil
import signal
import socket
import ssl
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


UPDATE_HOST = "update.quorin.example"


def openssl(folder, *args):
    subprocess.run([shutil.which("openssl") or "/usr/bin/openssl"] + list(args), cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def issue(folder, name, subject, extensions):
    """A key and a certificate for it, issued by the root in folder (ca.pem, ca.key)."""
    with open(os.path.join(folder, name + ".ext"), "w") as f:
        f.write(extensions)
    openssl(folder, "req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", subject,
            "-keyout", name + ".key", "-out", name + ".csr")
    openssl(folder, "x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-set_serial", str(int.from_bytes(os.urandom(8), "big")), "-days", "2",
            "-extfile", name + ".ext", "-out", name + ".pem")


def cabinet(name, data):
    """A cabinet holding one stored (uncompressed) file: the header, one folder,
    one file entry and one data block, as the cabinet format lays them out."""
    entry = struct.pack("<IIHHHH", len(data), 0, 0, 0x5821, 0x6000, 0x20) + name.encode("ascii") + b"\0"
    header_size, folder_size = 36, 8
    files_at = header_size + folder_size
    data_at = files_at + len(entry)
    block = struct.pack("<IHH", 0, len(data), len(data)) + data
    total = data_at + len(block)
    header = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, total, 0, files_at, 0, 3, 1, 1, 1, 0, 0x5358, 0)
    folder = struct.pack("<IHH", data_at, 1, 0)
    return header + folder + entry + block


def make_update_site(folder):
    """The root, the server's certificate, and the signed policy cabinet."""
    openssl(folder, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
            "-subj", "/CN=Solvix Test Root " + os.path.basename(folder),
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            "-keyout", "ca.key", "-out", "ca.pem")
    openssl(folder, "x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")
    issue(folder, "server", "/CN=" + UPDATE_HOST,
          "basicConstraints=critical,CA:FALSE\n"
          "keyUsage=critical,digitalSignature,keyEncipherment\n"
          "extendedKeyUsage=serverAuth\n"
          "subjectAltName=DNS:" + UPDATE_HOST + "\n")
    issue(folder, "signer", "/CN=Quorin Test Publisher",
          "basicConstraints=critical,CA:FALSE\n"
          "keyUsage=critical,digitalSignature\n"
          "extendedKeyUsage=codeSigning\n")
    with open(os.path.join(folder, "vlpolicy-unsigned.cab"), "wb") as f:
        f.write(cabinet("vlpolicy.xml", b'<?xml version="1.0"?>\r\n<policy version="1"/>\r\n'))
    subprocess.run([shutil.which("osslsigncode") or "/usr/bin/osslsigncode", "sign",
                    "-certs", "signer.pem", "-key", "signer.key", "-n", "Vaultline policy",
                    "-in", "vlpolicy-unsigned.cab", "-out", "vlpolicy.cab"],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(folder, "vlpolicy.cab"), "rb") as f:
        policy = f.read()
    return policy


def update_proxy(folder):
    policy = make_update_site(folder)
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    plain = {
        "http://%s/vaultline/update.lst" % UPDATE_HOST: b"VL 6.0.1.512\r\n",
    }
    secure = {
        "https://%s/vaultline/" % UPDATE_HOST: b"<html><body>Vaultline updates</body></html>\r\n",
        "https://%s/vaultline/policy/vlpolicy.cab" % UPDATE_HOST: policy,
    }
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        tunnel = None  # "host:port" once a CONNECT turned the connection into TLS

        def log_message(self, *args):
            pass

        def log(self, target):
            with log_lock, open(os.path.join(folder, "requests.log"), "a") as log:
                log.write("%s\t%s\t%s\n" % (target, self.headers.get("User-Agent", ""),
                                            self.headers.get("Accept", "")))

        def answer(self, status, body=b"", close=True):
            self.send_response(status)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            if close:
                self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = close

        def do_CONNECT(self):
            self.log("CONNECT " + self.path)
            if self.tunnel is not None or self.path.lower() != UPDATE_HOST + ":443":
                self.answer(403)
                return
            self.send_response(200, "Connection established")
            self.end_headers()
            self.wfile.flush()
            try:
                self.connection = tls.wrap_socket(self.connection, server_side=True)
            except (ssl.SSLError, OSError) as error:
                # Most often the client would not take the certificate.
                self.log("TLS handshake failed: %s" % error)
                self.close_connection = True
                return
            self.tunnel = self.path
            self.rfile = self.connection.makefile("rb", self.rbufsize)
            self.wfile = self.connection.makefile("wb", self.wbufsize)
            self.close_connection = False

        def finish(self):
            super().finish()
            if self.tunnel is not None:
                self.connection.close()

        def do_GET(self):
            if self.tunnel is not None:
                url = "https://" + self.tunnel[:-len(":443")] + self.path
                table = secure
            else:
                # A proxy is asked with the whole URL, which may name the
                # scheme's own port.
                url = self.path.replace("//%s:80/" % UPDATE_HOST, "//%s/" % UPDATE_HOST, 1)
                table = plain
            self.log(url)
            body = table.get(url)
            if body is None:
                self.answer(404, b"no such page")
            else:
                self.answer(200, body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1], server.shutdown


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    # The folder is the peer's own and goes with it: one that is there
    # already is someone else's, and the peer does not start.
    os.mkdir(folder)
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
        elif kind == "update-proxy":
            port, shutdown = update_proxy(folder)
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
