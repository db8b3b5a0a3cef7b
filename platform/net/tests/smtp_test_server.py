#!/usr/bin/env python3
"""A local SMTP server for the mail tests, on aiosmtpd.

Listens on 127.0.0.1 at a free port, prints "READY <port>" once it accepts
connections and writes every message it receives into the output folder as
message-<n>.json (envelope, headers, body, attachments) and message-<n>.eml.
With --cert and --key it offers STARTTLS; with --login and --password it
requires that login (over TLS when TLS is offered). Without a login and
without TLS it offers no AUTH at all. Ends on SIGTERM or SIGINT.
"""

import argparse
import base64
import email
import email.policy
import json
import os
import signal
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Collector:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            number = self.count
        raw = envelope.original_content or envelope.content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        body = ""
        attachments = []
        for part in message.walk():
            if part.is_multipart():
                continue
            filename = part.get_filename()
            if filename is None and part.get_content_type() == "text/plain" and not body:
                body = part.get_content()
            elif filename is not None:
                attachments.append({
                    "filename": filename,
                    "content_type": part.get_content_type(),
                    "data": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
                })
        sender = message["from"]
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "header_names": [name for name, _ in message.raw_items()],
            "subject": str(message["subject"]),
            "from_name": sender.addresses[0].display_name if sender and sender.addresses else "",
            "from_address": sender.addresses[0].addr_spec if sender and sender.addresses else "",
            "to": str(message["to"]),
            "body": body,
            "attachments": attachments,
            "tls": session.ssl is not None,
        }
        base = os.path.join(self.folder, "message-%d" % number)
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(record, f)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--login")
    parser.add_argument("--password")
    args = parser.parse_args()

    kwargs = {}
    tls = bool(args.cert and args.key)
    if tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        kwargs["tls_context"] = context
    if args.login is not None:
        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = (isinstance(auth_data, LoginPassword)
                  and auth_data.login == args.login.encode()
                  and auth_data.password == (args.password or "").encode())
            return AuthResult(success=ok, handled=False)
        kwargs["authenticator"] = authenticator
        kwargs["auth_required"] = True
        kwargs["auth_require_tls"] = tls

    port = free_port()
    controller = Controller(Collector(args.out), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print("READY %d" % port, flush=True)

    done = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: done.set())
    while not done.wait(0.2):
        pass
    controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
