#!/usr/bin/env python3
"""A cloud drive service on loopback for the backup's upload: the OAuth 2 code grant (consent page that
redirects at once, token endpoint for codes and refresh tokens) and the file upload endpoint, writing each
upload under the root folder. Usage: cloud_server.py <root> <app key> <app secret>; prints "listening <port>"."""
import json
import os
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT, KEY, SECRET = sys.argv[1], sys.argv[2], sys.argv[3]
CODE, ACCESS, REFRESH = "code-1", "access-1", "refresh-1"


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        data = json.dumps(body).encode()
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        if url.path != "/oauth2/authorize":
            return self.answer(404, {"error": "not_found"})
        back = q.get("redirect_uri", "")
        if not back.startswith("http://127.0.0.1:"):
            return self.answer(400, {"error": "invalid_redirect_uri"})
        if q.get("client_id") == KEY and q.get("response_type") == "code":
            extra = {"code": CODE, "state": q.get("state", "")}
        else:
            extra = {"error": "access_denied", "error_description": "The app is unknown.", "state": q.get("state", "")}
        self.answer(302, {}, [("Location", back + "?" + urllib.parse.urlencode(extra))])

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/oauth2/token":
            f = dict(urllib.parse.parse_qsl(body.decode()))
            if f.get("client_id") != KEY or f.get("client_secret") != SECRET:
                return self.answer(400, {"error": "invalid_client", "error_description": "Invalid client credentials."})
            if f.get("grant_type") == "authorization_code" and f.get("code") == CODE:
                return self.answer(200, {"access_token": ACCESS, "refresh_token": REFRESH, "expires_in": 14400})
            if f.get("grant_type") == "refresh_token" and f.get("refresh_token") == REFRESH:
                return self.answer(200, {"access_token": ACCESS, "expires_in": 14400})
            return self.answer(400, {"error": "invalid_grant", "error_description": "The code or token is not valid."})
        if self.path == "/2/files/upload":
            if self.headers.get("Authorization") != "Bearer " + ACCESS:
                return self.answer(401, {"error_summary": "invalid_access_token/"})
            arg = json.loads(self.headers.get("Dropbox-API-Arg", "{}"))
            path = os.path.normpath(arg.get("path", "/")).lstrip("/")
            if arg.get("mode") != "overwrite" or path.startswith(".."):
                return self.answer(400, {"error_summary": "bad_arguments/"})
            target = os.path.join(ROOT, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as out:
                out.write(body)
            return self.answer(200, {"name": os.path.basename(target), "size": len(body)})
        self.answer(404, {"error": "not_found"})


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("listening", server.server_address[1], flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
