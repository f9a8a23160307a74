#!/usr/bin/env python3
"""Serves the built page (build/web/) as scripts/play-web.sh documents it:

    scripts/serve-web.py [--bind ADDRESS] [--port PORT] DIR

A file the build compressed ahead (NAME.br, NAME.gz beside NAME) goes out in the encoding
the browser accepts, brotli first, with its Content-Encoding; anything else as it is. Port 0
takes a free port. The first line printed is "serving on PORT".
"""
import argparse
import email.utils
import http.server
import os
import sys

TYPES = {
    ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
    ".data": "application/octet-stream", ".svg": "image/svg+xml", ".ttf": "font/ttf",
    ".woff2": "font/woff2", ".webmanifest": "application/manifest+json", ".png": "image/png",
}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The codings an Accept-Encoding header allows (q=0 refuses one)."""
    out = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            out.add(name.strip().lower())
    return out


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not self.path.split("?", 1)[0].endswith("/") or not os.path.isfile(index):
                return super().send_head()
            path = index
        if not os.path.isfile(path):
            return super().send_head()
        modified = int(os.path.getmtime(path))
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                if email.utils.parsedate_to_datetime(since).timestamp() >= modified:
                    self.send_response(304)
                    self.send_header("Vary", "Accept-Encoding")
                    self.send_header("Last-Modified", self.date_time_string(modified))
                    self.end_headers()
                    return None
            except (TypeError, ValueError, IndexError, OverflowError):
                pass  # a date we cannot read: the whole file
        codings = accepted(self.headers.get("Accept-Encoding"))
        for coding, suffix in ENCODINGS:
            if coding in codings and os.path.isfile(path + suffix):
                return self.open_encoded(path, path + suffix, coding)
        return self.open_encoded(path, path, None)

    def open_encoded(self, path, served, coding):
        try:
            f = open(served, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        size = os.fstat(f.fileno()).st_size
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if coding:
            self.send_header("Content-Encoding", coding)
        self.send_header("Content-Length", str(size))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Last-Modified", self.date_time_string(int(os.path.getmtime(path))))
        self.end_headers()
        return f

    def log_message(self, format, *args):
        if os.environ.get("COINRIG_SERVE_QUIET") != "1":
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("dir")
    args = parser.parse_args()
    directory = os.path.abspath(args.dir)

    def handler(*a, **k):
        return Handler(*a, directory=directory, **k)

    with http.server.ThreadingHTTPServer((args.bind, args.port), handler) as server:
        print(f"serving on {server.server_address[1]}", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
