#!/usr/bin/python3
"""A loopback FTP server for the tests: ftp_server.py ROOT USER PASSWORD

Serves ROOT on 127.0.0.1 at a free port to USER with PASSWORD (full rights) and to "anonymous" (read
only), prints the port on a line of its own and runs until its standard input closes."""
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    authorizer.add_anonymous(root)
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), server.close_all()), daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
