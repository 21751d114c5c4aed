#!/usr/bin/env python3
"""Checks an "HTML Format" clipboard text: its header's four offsets (eight digits each) point at "<html>",
the end of the text, "<!--StartFragment" and "<!--EndFragment", and the fragment between them is the one given.
Usage: check_cf_html.py TEXT_FILE FRAGMENT_FILE; exits 0 when every check holds."""
import re
import sys

text = open(sys.argv[1], "rb").read()
fragment = open(sys.argv[2], "rb").read()
fields = dict(re.findall(rb"(StartHTML|EndHTML|StartFragment|EndFragment):(\d{8})\r\n", text))
ok = len(fields) == 4
if ok:
    start_html, end_html = int(fields[b"StartHTML"]), int(fields[b"EndHTML"])
    start_frag, end_frag = int(fields[b"StartFragment"]), int(fields[b"EndFragment"])
    ok = (text[start_html:start_html + 6] == b"<html>" and end_html == len(text)
          and text[start_frag:].startswith(b"<!--StartFragment")
          and text[end_frag:].startswith(b"<!--EndFragment")
          and text[start_frag:end_frag] == b"<!--StartFragment -->\r\n" + fragment + b"\r\n")
print("ok" if ok else "bad: %r" % fields)
sys.exit(0 if ok else 1)
