#!/usr/bin/python3
"""An FTP server on 127.0.0.1 for the export server's tests, on pyftpdlib:
explicit FTPS (AUTH TLS, then PBSZ 0 and PROT P, both required) with a
certificate of a test CA of its own, or plain FTP with --plain.

    ftps_standin.py DIR ROOT USER PASSWORD [--plain]

Writes DIR/ca.pem (the test CA to trust), prints the port on its first line
and serves ROOT as the user's login folder until killed. Every command is
appended to DIR/commands.log, one line each (PASS with its argument hidden).
"""

import logging
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from google_standin import make_certs  # noqa: E402

from pyftpdlib.authorizers import DummyAuthorizer  # noqa: E402
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler  # noqa: E402
from pyftpdlib.servers import FTPServer  # noqa: E402


def data_handler():
    """pyftpdlib's TLS data connection, taking a handshake that comes before
    the transfer command.

    libcurl starts TLS on a data connection as soon as it is made, before it
    sends STOR; pyftpdlib closes a data connection that has anything to read
    while no transfer waits for it, so the client's first handshake message
    ended the connection. While its handshake runs, the connection reads."""
    from pyftpdlib.handlers import TLS_DTPHandler

    class DataHandler(TLS_DTPHandler):
        def readable(self):
            if self._ssl_accepting:
                return True
            return super().readable()

    return DataHandler


def main():
    folder, root, user, password = sys.argv[1:5]
    plain = "--plain" in sys.argv[5:]
    log = open(os.path.join(folder, "commands.log"), "a", buffering=1)
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    base = FTPHandler if plain else TLS_FTPHandler

    class Handler(base):
        def pre_process_command(self, line, cmd, arg):
            log.write("%s %s\n" % (cmd, "****" if cmd == "PASS" else arg or ""))
            return super().pre_process_command(line, cmd, arg)

    Handler.authorizer = auth
    if not plain:
        Handler.dtp_handler = data_handler()
    Handler.passive_ports = None
    if not plain:
        # Clients resume the control connection's TLS session on the data
        # connection; OpenSSL refuses that unless the context names its
        # sessions.
        from OpenSSL import SSL
        pem = make_certs(folder)
        ctx = SSL.Context(SSL.TLS_SERVER_METHOD)
        ctx.set_session_id(b"zelto-ftps-standin")
        ctx.use_certificate_chain_file(pem)
        ctx.use_privatekey_file(pem)
        Handler.ssl_context = ctx
        Handler.certfile = pem
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    logging.basicConfig(level=getattr(logging, os.environ.get("FTPS_STANDIN_LOG", "WARNING")))
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
