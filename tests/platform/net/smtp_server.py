# A loopback SMTP server for the mail tests: one listener with TLS from the first byte, one that
# requires STARTTLS; both require LOGIN/PLAIN authentication as user "mailer" with password "letmein".
# Each accepted message is written to <outdir>/<n>.eml with its envelope in <n>.json.
# Prints "READY <implicit-port> <starttls-port>" and serves until stdin closes.
import json, os, random, socket, ssl, sys
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

outdir, certfile, keyfile = sys.argv[1], sys.argv[2], sys.argv[3]
count = 0

class Handler:
    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        with open(os.path.join(outdir, f"{count}.eml"), "wb") as f:
            f.write(envelope.original_content)
        with open(os.path.join(outdir, f"{count}.json"), "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos}, f)
        return "250 Message accepted"

def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"mailer" and auth_data.password == b"letmein"
    return AuthResult(success=ok, handled=False)

# A free port below the kernel's ephemeral range (32768 up), as a user types a mail server's port: the
# program keeps it as a small integer.
def free_port():
    for _ in range(500):
        port = random.randint(20000, 32767)
        s = socket.socket()
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
        finally:
            s.close()
        return port
    raise SystemExit("no free port")

context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(certfile, keyfile)
implicit = Controller(Handler(), hostname="127.0.0.1", port=free_port(), ssl_context=context,
                      authenticator=authenticate, auth_required=True, auth_require_tls=False,
                      server_hostname="127.0.0.1")  # TLS from the first byte; aiosmtpd cannot tell
starttls = Controller(Handler(), hostname="127.0.0.1", port=free_port(), tls_context=context,
                      require_starttls=True, authenticator=authenticate, auth_required=True)
implicit.start()
starttls.start()
print("READY", implicit.port, starttls.port, flush=True)
sys.stdin.read()
implicit.stop()
starttls.stop()
