#!/usr/bin/env python3
"""Writes the seeds of a fuzz target into a folder.

    fuzz/seeds.py jet|window DATA_FOLDER OUT_FOLDER

The catalogues of tests/data (the .mdb and .accdb files, and the patches of
shapes/ and damaged/ applied to their base files: see tests/data/README.md).
For window_fuzz each catalogue comes several times, after a list of answers
(see fuzz/window_fuzz.cpp): always Omitir; Reintentar then Omitir; always
Anular; Reintentar three times then Anular.
"""

import os
import sys

ABORT, RETRY, IGNORE = 0, 1, 2
ANSWER_LISTS = {
    "omitir": [IGNORE],
    "reintentar-omitir": [RETRY, IGNORE],
    "anular": [ABORT],
    "reintentar3-anular": [RETRY, RETRY, RETRY, ABORT],
}


def apply_patch(data_folder, patch_path):
    data = None
    with open(patch_path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "base":
                with open(os.path.join(data_folder, words[1]), "rb") as base:
                    data = bytearray(base.read())
            elif words[0] == "size":
                size = int(words[1], 0)
                data = data[:size] + bytearray(max(0, size - len(data)))
            else:
                offset, payload = int(words[0], 0), bytes.fromhex(words[1])
                if len(data) < offset + len(payload):
                    data += bytearray(offset + len(payload) - len(data))
                data[offset:offset + len(payload)] = payload
    return bytes(data)


def catalogues(data_folder):
    for name in sorted(os.listdir(data_folder)):
        if name.endswith((".mdb", ".accdb")) and not name.startswith("big-"):
            with open(os.path.join(data_folder, name), "rb") as f:
                yield name, f.read()
    for sub in ("shapes", "damaged"):
        folder = os.path.join(data_folder, sub)
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if name.endswith(".patch"):
                yield sub + "-" + name, apply_patch(data_folder, path)
            elif name.endswith(".mdb"):
                with open(path, "rb") as f:
                    yield sub + "-" + name, f.read()


def main():
    target, data_folder, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    for name, data in catalogues(data_folder):
        if target == "jet":
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
            continue
        for policy, answers in ANSWER_LISTS.items():
            with open(os.path.join(out, "%s.%s" % (name, policy)), "wb") as f:
                f.write(bytes([len(answers) - 1] + answers) + data)


if __name__ == "__main__":
    main()
