#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into corpus/<target>/; the input
formats are described at the top of each target. Run it again when a format
changes: python3 tests/fuzz/seeds.py"""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- fuzz_registry

REG_SZ, REG_DWORD = 1, 4
PATH, RESULT, VERSION, W3SVC, WMSVC, DOTNET, MDAC = range(7)
CHECK, SET_INFO, UNINSTALL, CHECK_RESULT, CLEAR, INSTALLED, SAVE, GRANT = range(8)
TEXT = {"": 0, "1": 1, "0": 2, "C:\\Sites\\Vantelio\\": 3, "C:\\Sites\\Vantelio": 4, "long": 5, "too long": 6,
        "trail": 7, "3.3.5": 8}
FAILABLE = ["RegOpenKeyExA", "RegCreateKeyExA", "RegQueryValueExA", "RegSetValueExA", "RegDeleteValueA",
            "RegDeleteKeyA", "HeapAlloc", "GetFileAttributesA", "SetFileAttributesA", "DeleteFileA",
            "ShellExecuteExA", "WaitForSingleObject", "WideCharToMultiByte", "MultiByteToWideChar",
            "GetNamedSecurityInfoA", "SetEntriesInAclA", "SetNamedSecurityInfoA"]
CODES = [2, 3, 5, 6, 8, 87, 122, 234, 1018, 1307, 1332, -1]
LAST_ERRORS = [0, 2, 3, 5, 6, 8, 87, 122, 234, 1332, 1400, 0xFFFFFFFF]


def value(data, kind=REG_SZ):
    if data is None:
        return b"\0"
    return bytes([kind + 1]) + struct.pack("<H", len(data)) + data


def text_call(export, text=None):
    return export | (0 if text is None else 8 | TEXT[text] << 4)


def registry(machine=0, keys=0, files=0, launch=0b11, launch_error=0, report=None, values=None, window=0x10203,
             failures=(), calls=()):
    out = bytes([machine, keys, files, launch, launch_error]) + value(report)
    values = values or {}
    for slot in range(7):
        out += value(*values[slot]) if slot in values else value(None)
    out += struct.pack("<I", window) + bytes([len(failures)])
    for call, nth, code, last_error in failures:
        out += bytes([FAILABLE.index(call), nth - 1, CODES.index(code), LAST_ERRORS.index(last_error)])
    return out + bytes(calls)


PREREQUISITES = {W3SVC: (struct.pack("<I", 5), REG_DWORD), DOTNET: (b"50727-50727",), MDAC: (b"2.8",)}
INSTALLED_AT = {**PREREQUISITES, PATH: (b"C:\\Sites\\Vantelio\\",)}

write("fuzz_registry", "prerequisites", registry(values=PREREQUISITES, calls=[CHECK]))
write("fuzz_registry", "missing-each", registry(values={WMSVC: (b"\x06\0\0\0", 3), MDAC: (b"10.0",)},
                                                calls=[CHECK, CHECK]))
write("fuzz_registry", "newer-installed",
      registry(files=0b011, values={**INSTALLED_AT, VERSION: (b"3.3.5",)}, calls=[CHECK, INSTALLED]))
write("fuzz_registry", "uninstall",
      registry(files=0b111, launch=0b10000011, report=b"1", values=INSTALLED_AT,
               calls=[UNINSTALL, INSTALLED, CHECK_RESULT]))
write("fuzz_registry", "uninstall-cp932",
      registry(machine=1, files=0b011, launch=0b10100011, report=b"1", values={PATH: (b"C:\\\x83\\\\",)},
               calls=[UNINSTALL]))
write("fuzz_registry", "launch-fails",
      registry(launch=0b00010000, launch_error=2, values=INSTALLED_AT, calls=[UNINSTALL, UNINSTALL]))
write("fuzz_registry", "record",
      registry(machine=32, calls=[text_call(SET_INFO, "C:\\Sites\\Vantelio\\"), text_call(SAVE, "1"), CHECK_RESULT,
                                  text_call(SET_INFO), CLEAR, text_call(SET_INFO, "too long"), INSTALLED]))
write("fuzz_registry", "value-sizes",
      registry(values={PATH: (b"a" * 260,), RESULT: (b"1" * 261,), VERSION: (b"3.3.4\0x", 3)},
               calls=[INSTALLED, CHECK_RESULT, UNINSTALL]))
write("fuzz_registry", "read-only",
      registry(machine=0b11110, keys=0b11111, values=INSTALLED_AT,
               calls=[CHECK, text_call(SET_INFO, "1"), text_call(SAVE, "1"), CHECK_RESULT, CLEAR]))
write("fuzz_registry", "failures",
      registry(values=INSTALLED_AT,
               failures=[("RegSetValueExA", 1, 5, 5), ("HeapAlloc", 2, 8, 8), ("GetNamedSecurityInfoA", 1, 5, 1400)],
               calls=[text_call(SET_INFO, "long"), GRANT, GRANT, GRANT | 1 << 3]))
write("fuzz_registry", "grants",
      registry(files=0b1000, calls=[GRANT | g << 3 for g in range(5)]))

# ---- fuzz_texts


def text8(data):
    return b"\xff\xff" if data is None else struct.pack("<H", len(data)) + data


def text16(data):
    if data is None:
        return b"\xff\xff"
    units = data.encode("utf-16-le", "surrogatepass")
    return struct.pack("<H", len(units) // 2) + units


def texts(flags, directory, result, folder, account, failing=0, nth=1, window=0x1234):
    return (bytes([flags, failing, nth - 1]) + struct.pack("<H", window) + text8(directory) + text8(result)
            + text16(folder) + text16(account))


EVERYTHING = 0b11110
write("fuzz_texts", "plain", texts(EVERYTHING, b"C:\\Sites\\Vantelio\\", b"1", "C:\\Sites\\Vantelio", "Users"))
write("fuzz_texts", "cp932", texts(EVERYTHING | 1, b"C:\\\x83\x5c\\", b"1", "C:\\\u30bd", "\uff35sers"))
write("fuzz_texts", "best-fit", texts(EVERYTHING, b"C:\\Caf\xe9", b"0", "C:\\Sites\\\uff36antelio", "\uff35sers"))
write("fuzz_texts", "yen-sign", texts(EVERYTHING | 1, b"C:\\\\", b"", "C:\\Sites\u00a5Vantelio", "Us\u00e9rs"))
write("fuzz_texts", "null", texts(EVERYTHING, None, None, None, None))
write("fuzz_texts", "long", texts(EVERYTHING, b"C:\\" + b"d" * 300, b"1" * 270, "C:\\" + "f" * 600, "a\0b"))
write("fuzz_texts", "surrogates", texts(0b110, b"%s%n", b"1\0", "C:\\\ud800x", "\udc00"))
write("fuzz_texts", "thread-932", texts(EVERYTHING | 32, b"C:\\", b"1", "C:\\Sites\\\u30bd", "Users"))
write("fuzz_texts", "fails-back", texts(EVERYTHING, b"C:\\x", b"1", "C:\\x", "Users", failing=3, nth=2))
