#!/usr/bin/env python3
"""Reads the text of reg export (in UTF-8) on standard input.

    reg_export.py values     the values of the exported key itself (not of its subkeys) as
                             name=data, the default value named @, strings unescaped and
                             other types in reg's notation
    reg_export.py products   the subkeys whose DisplayName is DSF Hushtail, as "name version"
    reg_export.py icon       the ProductIcon of the product named DSF Hushtail
"""
import re
import sys


def sections(text):
    found = []
    for line in text.replace("\\\n  ", "").splitlines():
        if line.startswith("[") and line.endswith("]"):
            found.append((line[1:-1], {}))
            continue
        m = re.match(r'(@|"(?:[^"\\]|\\.)*")=(.*)$', line)
        if m and found:
            name, data = m.groups()
            unescape = lambda s: re.sub(r"\\(.)", r"\1", s[1:-1])
            if name != "@":
                name = unescape(name)
            found[-1][1][name] = unescape(data) if data.startswith('"') else data
    return found


found = sections(sys.stdin.read())
if sys.argv[1] == "values":
    for name, data in (found[0][1] if found else {}).items():
        print(f"{name}={data}")
for key, values in found:
    if sys.argv[1] == "products" and values.get("DisplayName") == "DSF Hushtail":
        print(key.rsplit("\\", 1)[-1], values.get("DisplayVersion", "?"))
    elif sys.argv[1] == "icon" and values.get("ProductName") == "DSF Hushtail":
        print(values.get("ProductIcon", ""))
