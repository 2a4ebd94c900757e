#!/usr/bin/python3
"""An SFTP server on 127.0.0.1 that logs one user in by password, on
asyncssh, for the export server's tests (sshd checks passwords against the
system's accounts, which a test cannot give a password of its own).

    sftp_password_standin.py DIR ROOT USER PASSWORD [PORT]

Writes its Ed25519 host key to DIR/host_key and DIR/host_key.pub, prints the
port (PORT when given, so a server can come back with a new key where it
was) on its first line and serves ROOT as the whole file system of the user
until killed. Every login attempt is appended to DIR/auth.log as one line:
the method, the user and "accepted" or "refused" (never the password).
"""

import asyncio
import os
import sys
import warnings

warnings.simplefilter("ignore")  # asyncssh names ciphers cryptography retires

import asyncssh  # noqa: E402


def main():
    folder, root, user, password = sys.argv[1:5]
    port = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    log = open(os.path.join(folder, "auth.log"), "a", buffering=1)

    class Server(asyncssh.SSHServer):
        def begin_auth(self, username):
            return True

        def public_key_auth_supported(self):
            return False

        def kbdint_auth_supported(self):
            return False

        def password_auth_supported(self):
            return True

        def validate_password(self, username, given):
            ok = username == user and given == password
            log.write("password %s %s\n" % (username, "accepted" if ok else "refused"))
            return ok

    class Files(asyncssh.SFTPServer):
        def __init__(self, chan):
            super().__init__(chan, chroot=os.fsencode(root))

    key = asyncssh.generate_private_key("ssh-ed25519")
    key.write_private_key(os.path.join(folder, "host_key"))
    key.write_public_key(os.path.join(folder, "host_key.pub"))

    async def serve():
        server = await asyncssh.listen(
            "127.0.0.1", port, server_host_keys=[key], server_factory=Server,
            sftp_factory=Files, allow_scp=False)
        print(server.sockets[0].getsockname()[1], flush=True)
        await asyncio.Event().wait()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
