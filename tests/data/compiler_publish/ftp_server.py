"""A local FTP server for the upload tests: ftp_server.py ROOT USER PASSWORD PORTFILE [FAULT].

Listens on 127.0.0.1 on a free port, which it writes to PORTFILE once it accepts
connections, and serves ROOT to USER with PASSWORD until it is terminated. Every command it
receives ("<- STOR a.htm", the password masked) and every reply ("-> 226 ...") goes to its
standard error, one a line, for the tests to read. FAULT makes it a server in trouble:
"refuse-STOR" answers every STOR with 552 (a full server), "drop-STOR" closes the connection
when a STOR comes, "refuse-MDTM" answers MDTM with 502 (though FEAT lists it), "no-MDTM" knows
no MDTM at all, "refuse-DELE" answers every DELE with 550 and keeps the file, "slow-STOR" takes
a page's bytes at 1 KB a second. Several faults are given with commas between them
("no-MDTM,refuse-DELE").
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class RefusingHandler(FTPHandler):
    def ftp_STOR(self, file, mode="w"):
        self.respond("552 Requested file action aborted: the disk is full.")


class DroppingHandler(FTPHandler):
    def ftp_STOR(self, file, mode="w"):
        self.close()


class MdtmRefusingHandler(FTPHandler):
    def ftp_MDTM(self, path):
        self.respond("502 Command not implemented.")


class MdtmLessHandler(FTPHandler):
    proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k != "MDTM"}


class DeleRefusingHandler(FTPHandler):
    def ftp_DELE(self, path):
        self.respond("550 Permission denied.")


class SlowDataHandler(ThrottledDTPHandler):
    read_limit = 1024  # bytes a second taken of a page


class SlowStoringHandler(FTPHandler):
    dtp_handler = SlowDataHandler


FAULTS = {
    "refuse-STOR": RefusingHandler,
    "drop-STOR": DroppingHandler,
    "refuse-MDTM": MdtmRefusingHandler,
    "no-MDTM": MdtmLessHandler,
    "refuse-DELE": DeleRefusingHandler,
    "slow-STOR": SlowStoringHandler,
}


def main():
    root, user, password, port_file = sys.argv[1:5]
    fault = sys.argv[5] if len(sys.argv) > 5 else ""
    # The names in the record are the bytes received.
    sys.stderr.reconfigure(encoding="utf-8", errors="surrogateescape")
    logging.basicConfig(level=logging.DEBUG, format="%(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    faults = [FAULTS[f] for f in fault.split(",") if f]
    handler = type("Handler", tuple(faults), {}) if faults else FTPHandler
    handler.authorizer = authorizer
    # pyftpdlib 1.5.7 names a session in its messages by asking its data channel's file whether
    # sendfile() suits it, and that question raises ValueError once the file is closed. A client
    # killed while a page is on its way leaves just that: the reply to the ended transfer fails,
    # the message about the failure fails again, the session is never closed, and the loop
    # retries it without end, writing tracebacks into the log by the megabyte each second.
    # Without sendfile() (only downloads would use it) the question is never asked.
    handler.use_sendfile = False
    # Names are stored byte for byte, as a server on this system keeps them.
    handler.unicode_errors = "surrogateescape"
    server = FTPServer(("127.0.0.1", 0), handler)
    with open(port_file + ".part", "w") as f:
        f.write(str(server.socket.getsockname()[1]))
    os.rename(port_file + ".part", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
