"""A local FTP server for the upload tests: ftp_server.py ROOT USER PASSWORD PORTFILE.

Listens on 127.0.0.1 on a free port, which it writes to PORTFILE once it accepts
connections, and serves ROOT to USER with PASSWORD until it is terminated. Every command it
receives ("<- STOR a.htm", the password masked) and every reply ("-> 226 ...") goes to its
standard error, one a line, for the tests to read.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password, port_file = sys.argv[1:5]
    # The names in the record are the bytes received.
    sys.stderr.reconfigure(encoding="utf-8", errors="surrogateescape")
    logging.basicConfig(level=logging.DEBUG, format="%(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    # Names are stored byte for byte, as a server on this system keeps them.
    handler.unicode_errors = "surrogateescape"
    server = FTPServer(("127.0.0.1", 0), handler)
    with open(port_file + ".part", "w") as f:
        f.write(str(server.socket.getsockname()[1]))
    os.rename(port_file + ".part", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
