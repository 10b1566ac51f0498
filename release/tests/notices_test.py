#!/usr/bin/env python3
"""The third-party notices name exactly the Debian source packages whose code or data the build
puts into Tessel.clap: every archive member and object file in the module's link map, the
third-party sources of the libraries it links, the header-only libraries it compiles against and
the files it embeds (build-inputs.txt). And each component's notice quotes the licence that the
component's own files state: the licence headers of the sources compiled in, the licensing table
beside the headers, the licence fields of the embedded fonts.

  notices_test.py linux|windows BUILD_DIR LINK_DIR MAP
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RELEASE = os.path.dirname(HERE)
SOURCE_DIR = os.path.dirname(RELEASE)


def inside(path, root):
    return os.path.commonpath([os.path.abspath(path), os.path.abspath(root)]) == os.path.abspath(root)


def map_inputs(map_path, link_dir):
    """Archives a member was taken from, and object files loaded, as absolute paths."""
    files = set()
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"^(\S+\.a)\((.+)\)$", line)
            if m:
                files.add(os.path.normpath(os.path.join(link_dir, m.group(1))))
                continue
            m = re.match(r"^LOAD (\S+\.(?:o|obj))$", line)
            if m:
                files.add(os.path.normpath(os.path.join(link_dir, m.group(1))))
    return files


class Owners:
    """The Debian source package a file on the build machine comes from."""

    def __init__(self):
        self.cache = {}

    def source_of_binary(self, package):
        out = subprocess.run(["dpkg-query", "-W", "-f=${source:Package}", package], capture_output=True, text=True)
        return out.stdout.strip() if out.returncode == 0 else None

    def __call__(self, path):
        if path in self.cache:
            return self.cache[path]
        owner = None
        # An unpacked Debian source package: its debian/changelog names it.
        d = os.path.dirname(os.path.realpath(path))
        while d != "/" and owner is None:
            changelog = os.path.join(d, "debian", "changelog")
            if os.path.isfile(os.path.join(d, "debian", "copyright")) and os.path.isfile(changelog):
                with open(changelog, encoding="utf-8") as f:
                    owner = f.readline().split()[0]
            d = os.path.dirname(d)
        for candidate in (os.path.realpath(path), os.path.normpath(path)):
            if owner is not None:
                break
            out = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
            if out.returncode == 0:
                package = out.stdout.split(":")[0].split(",")[0].strip()
                owner = self.source_of_binary(package)
        self.cache[path] = owner
        return owner


def build_packages(build_dir, link_dir, map_path):
    owners = Owners()
    inputs = []
    with open(os.path.join(build_dir, "release", "build-inputs.txt"), encoding="utf-8") as f:
        for line in f:
            kind, target, path = line.rstrip("\n").split("\t")
            inputs.append((kind, target, path))
    ours = {path for kind, _, path in inputs if kind == "archive"}
    targets = {target for _, target, _ in inputs}
    found, problems = {}, []

    def add(path, why):
        owner = owners(path)
        if owner is None:
            problems.append(f"{path} ({why}) comes from no Debian package")
        else:
            found.setdefault(owner, []).append(path)

    for path in sorted(map_inputs(map_path, link_dir)):
        if inside(path, build_dir):
            m = re.search(r"CMakeFiles/([^/]+)\.dir/", path)
            if path not in ours and not (m and m.group(1) in targets):
                problems.append(f"{path}: linked from the build tree but built by no target the module links")
        else:
            add(path, "linked")
    for kind, target, path in inputs:
        if kind == "source" and not inside(path, SOURCE_DIR) and not inside(path, build_dir):
            add(path, f"compiled into {target}")
        elif kind == "embedded":
            add(path, f"embedded by {target}")
        elif kind == "headers" and inside(path, SOURCE_DIR) and not inside(path, build_dir):
            continue  # our own header-only library
        elif kind == "headers":
            # A folder of the build tree holds links to the headers' real home.
            entries = [os.path.join(path, e) for e in os.listdir(path)] if inside(path, build_dir) else [path]
            for e in entries:
                add(os.path.realpath(e), f"headers of {target}")
    return found, problems


def font_licence(path):
    """The copyright and licence description (name records 0 and 13) of a TrueType font."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from(">H", data, 4)[0]
    for i in range(count):
        tag, _, offset, _ = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        if tag != b"name":
            continue
        _, records, strings = struct.unpack_from(">HHH", data, offset)
        texts = {}
        for j in range(records):
            platform, _, _, name_id, length, at = struct.unpack_from(">6H", data, offset + 6 + 12 * j)
            raw = data[offset + strings + at:offset + strings + at + length]
            if platform == 3 and name_id in (0, 13):
                texts.setdefault(name_id, raw.decode("utf-16-be"))
        return texts.get(0, "") + "\n" + texts.get(13, "")
    return ""


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


MIT_TEXT = "Permission is hereby granted, free of charge, to any person obtaining a copy"
ISC_TEXT = "Permission to use, copy, modify, and/or distribute this software for any purpose"


def own_licences(target, inputs):
    """For each component: what its own files on the build machine state (file, text found in it),
    the licences (copyright-file short names) its notice may quote, and texts the notice must hold."""
    sources = [path for kind, _, path in inputs if kind == "source"]
    embedded = [path for kind, _, path in inputs if kind == "embedded"]
    # A header folder of the build tree holds links to the headers' real home.
    headers = [os.path.realpath(os.path.join(path, e)) for kind, _, path in inputs if kind == "headers"
               for e in (os.listdir(path) if os.path.isdir(path) else [])]
    pugl = [p for p in sources if "/pugl" in p and p.endswith(".c")]
    # The Windows build compiles Debian's imgui source package; the Linux build links Debian's
    # library, built from that same source package (whose sources scripts/setup.sh fetches).
    imgui_cpp = [p for p in sources if p.endswith("/imgui.cpp")]
    imgui_dir = os.path.dirname(imgui_cpp[0]) if imgui_cpp else "/usr/local/src/tessel/imgui-1.86"
    clap = [h for h in headers if os.path.isfile(os.path.join(h, "entry.h")) and h.endswith("/clap")]
    # dpf-source's licensing table sits at the top of the tree the headers come from.
    clap_licensing = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(clap[0]))), "LICENSING.md") \
        if clap else "(no CLAP headers)"
    gplv3_rle = ["GNU General Public License", "version 3", "GCC RUNTIME LIBRARY EXCEPTION",
                 "Version 3.1, 31 March 2009"]
    table = {
        "Dear ImGui": ([(os.path.join(imgui_dir, "LICENSE.txt"), "The MIT License"), (os.path.join(imgui_dir, "imstb_truetype.h"), "ALTERNATIVE A - MIT License"),
                        (os.path.join(imgui_dir, "imstb_truetype.h"), "ALTERNATIVE B - Public Domain")],
                       {"Expat", "public-domain"}, ["Omar Cornut", MIT_TEXT, "released into the public domain"]),
        "stb": ([("/usr/include/stb/stb_truetype.h", "ALTERNATIVE A - MIT License"),
                 ("/usr/include/stb/stb_truetype.h", "ALTERNATIVE B - Public Domain")],
                {"Expat", "public-domain"}, ["Sean Barrett", MIT_TEXT]),
        "pugl": ([(p, "SPDX-License-Identifier: ISC") for p in pugl] or [("(no pugl source compiled)", "")],
                 {"ISC"}, ["David Robillard", ISC_TEXT]),
        "CLAP": ([(clap_licensing, "| CLAP | MIT | Copyright attribution | 2014-2022 Alexandre Bique |")],
                 {"MIT"}, ["Copyright (c) 2014-2022 Alexandre Bique", MIT_TEXT]),
        "Roboto Condensed": ([(p, "Licensed under the Apache License, Version 2.0") for p in embedded if "Roboto" in p],
                             {"Apache-2.0"}, ["Apache License", "Version 2.0, January 2004"]),
        "DejaVu Sans Mono": ([(p, "DejaVu changes are in public domain") for p in embedded if "DejaVu" in p] +
                             [(p, "Bitstream") for p in embedded if "DejaVu" in p],
                             {"bitstream-vera"}, ["Bitstream Vera", "DejaVu changes are in public domain"]),
        "GNU C Library startup files": ([("/usr/include/stdio.h", "GNU Lesser General Public License")],
                                        set(), ["GNU Lesser General Public License"]),
        "GCC runtime startup files": ([("/usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h",
                                        "GCC Runtime Library Exception, version")], set(), gplv3_rle),
        "MinGW-w64 runtime and winpthreads": (
            [("/usr/share/mingw-w64/include/_mingw.h", "placed in the Public Domain"),
             ("/usr/x86_64-w64-mingw32/include/pthread.h", "Permission is hereby granted, free of charge"),
             ("/usr/x86_64-w64-mingw32/include/pthread.h", "Lockless Inc.")],
            {"ZPL-2.1", "public-domain", "expat", "BSD-3-clause-Lockless", "Lucent", "Keith-Marshall"},
            ["mingw-w64 project", "has no copyright assigned and is placed in the Public Domain", MIT_TEXT, "Lockless Inc.", "Servicemarks (sm) or Trademarks (tm)"]),
        "GNU C++ library (libstdc++) and libgcc": (
            [("/usr/lib/gcc/x86_64-w64-mingw32/12-posix/include/c++/vector", "GCC Runtime Library Exception, version")],
            set(), gplv3_rle),
    }
    return table


def sections(text):
    """The notice of each component: its name and the text up to the next component."""
    parts = re.split(r"^={100}\n(.+)\n={100}\n", text, flags=re.M)
    return {parts[i]: parts[i + 1] for i in range(1, len(parts) - 1, 2)}


def licence_problems(target, build_dir, text):
    with open(os.path.join(build_dir, "release", "build-inputs.txt"), encoding="utf-8") as f:
        inputs = [tuple(line.rstrip("\n").split("\t")) for line in f]
    table = own_licences(target, inputs)
    problems = []
    for name, notice in sections(text).items():
        if name not in table:
            problems.append(f"{name}: no record of what its own files state")
            continue
        evidence, allowed, needed = table[name]
        for path, phrase in evidence:
            own = font_licence(path) if path.endswith(".ttf") else (read(path) if os.path.isfile(path) else None)
            if own is not None and path.endswith(".md"):
                own = re.sub(r" *\| *", " | ", own)  # a Markdown table's cells, however padded
            if own is None or " ".join(phrase.split()) not in " ".join(own.replace("//", " ").split()):
                problems.append(f"{name}: {path} does not state \"{phrase}\"")
        quoted = {n for line in re.findall(r"^License: (.+)$", notice, re.M)
                  for n in line.replace(",", " ").split() if n not in ("or", "and", "with")}
        if allowed:
            wrong = {q for q in quoted if q.lower() not in {a.lower() for a in allowed}}
            if wrong:
                problems.append(f"{name}: the notice quotes {', '.join(sorted(wrong))}, which its own files do not state")
        if name == "CLAP" and "GPL" in notice:
            problems.append("CLAP: the notice mentions the GPL; its own files state MIT")
        flat = " ".join(notice.split())
        for phrase in needed:
            if " ".join(phrase.split()) not in flat:
                problems.append(f"{name}: the notice lacks \"{phrase}\"")
    return problems


def notice_packages(target):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "notices.txt")
        subprocess.run([sys.executable, os.path.join(RELEASE, "make_notices.py"), target, "0.0.0", out], check=True)
        with open(out, encoding="utf-8") as f:
            text = f.read()
    return {m.group(1) for m in re.finditer(r"^Debian source package: (\S+) ", text, re.M)}, text


def main():
    target = sys.argv[1]
    build_dir, link_dir, map_path = (os.path.abspath(p) for p in sys.argv[2:5])
    found, problems = build_packages(build_dir, link_dir, map_path)
    named, text = notice_packages(target)
    for package in sorted(set(found) - named):
        examples = ", ".join(sorted(found[package])[:3])
        problems.append(f"no notice for Debian package {package}, which the build puts in: {examples}")
    for package in sorted(named - set(found)):
        problems.append(f"a notice for Debian package {package}, which the build does not put in")
    for needed in ("Dear ImGui", "pugl", "CLAP", "Roboto Condensed", "DejaVu Sans Mono"):
        if not re.search(rf"^ *\d+\. {re.escape(needed)}:", text, re.M):
            problems.append(f"{needed} is missing from the notices' list")
    if target == "windows" and "GCC RUNTIME LIBRARY EXCEPTION" not in text:
        problems.append("the GCC Runtime Library Exception is missing")
    problems += licence_problems(target, build_dir, text)
    print(f"{target}: the build puts in {', '.join(sorted(found))}")
    if problems:
        print("\n".join(problems))
        return 1
    print(f"{target}: the notices name each of them and nothing more, each with the licence its own files state")
    return 0


if __name__ == "__main__":
    sys.exit(main())
