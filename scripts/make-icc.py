#!/usr/bin/env python3
"""Writes the scanner's device colour profile: an ICC v2 input profile with
RGB matrix and tone curves (gamma 1.8, the scanner's raw response), which the
data source converts to sRGB through Windows colour management.
    make-icc.py <output.icm>"""
import struct
import sys


def s15f16(v):
    return struct.pack(">i", int(round(v * 65536)))


def xyz_tag(x, y, z):
    return b"XYZ " + b"\0" * 4 + s15f16(x) + s15f16(y) + s15f16(z)


def curve_tag(gamma):
    return b"curv" + b"\0" * 4 + struct.pack(">I", 1) + struct.pack(">H", int(round(gamma * 256))) + b"\0\0"


def desc_tag(text):
    ascii_text = text.encode("ascii") + b"\0"
    body = b"desc" + b"\0" * 4 + struct.pack(">I", len(ascii_text)) + ascii_text
    body += struct.pack(">II", 0, 0)          # no Unicode description
    body += struct.pack(">HB", 0, 0) + b"\0" * 67  # no ScriptCode description
    return body


def text_tag(text):
    return b"text" + b"\0" * 4 + text.encode("ascii") + b"\0"


def main():
    out = sys.argv[1]
    # D50-adapted colorants of the scanner's sensor: close to sRGB, a little wider in green.
    tags = [
        (b"desc", desc_tag("Veltrac Orvane K240")),
        (b"cprt", text_tag("No copyright, use freely")),
        (b"wtpt", xyz_tag(0.9642, 1.0, 0.8249)),
        (b"rXYZ", xyz_tag(0.4457, 0.2260, 0.0150)),
        (b"gXYZ", xyz_tag(0.3760, 0.7135, 0.0901)),
        (b"bXYZ", xyz_tag(0.1425, 0.0605, 0.7198)),
        (b"rTRC", curve_tag(1.8)),
        (b"gTRC", curve_tag(1.8)),
        (b"bTRC", curve_tag(1.8)),
    ]
    table_size = 4 + 12 * len(tags)
    offset = 128 + table_size
    entries, data = b"", b""
    for sig, body in tags:
        while (offset + len(data)) % 4:
            data += b"\0"
        entries += sig + struct.pack(">II", offset + len(data), len(body))
        data += body
    while len(data) % 4:
        data += b"\0"
    size = 128 + table_size + len(data)
    header = struct.pack(">I", size) + b"none" + bytes([2, 0x10, 0, 0]) + b"scnr" + b"RGB " + b"XYZ "
    header += struct.pack(">6H", 2026, 1, 1, 0, 0, 0) + b"acsp" + b"MSFT" + struct.pack(">I", 0)
    header += b"none" + b"none" + struct.pack(">II", 0, 0) + struct.pack(">I", 0)
    header += s15f16(0.9642) + s15f16(1.0) + s15f16(0.8249) + b"none"
    header += b"\0" * (128 - len(header))
    with open(out, "wb") as f:
        f.write(header + struct.pack(">I", len(tags)) + entries + data)


if __name__ == "__main__":
    main()
