#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt for one target from release/components.json, quoting each
component's licence from the installed Debian package's copyright file.

  make_notices.py linux|windows VERSION OUT.txt      write the notices
  make_notices.py linux|windows --packages           print the Debian source packages named
"""
import fnmatch
import json
import os
import subprocess
import sys
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET_NAMES = {"linux": "Linux x86_64", "windows": "64-bit Windows"}


def components(target):
    with open(os.path.join(HERE, "components.json"), encoding="utf-8") as f:
        return [c for c in json.load(f)["components"] if target in c["targets"]]


def package_info(package):
    """The installed package's source package and version."""
    out = subprocess.run(["dpkg-query", "-W", "-f=${source:Package}\t${Version}", package],
                         check=True, capture_output=True, text=True).stdout
    source, version = out.split("\t")
    return source, version


def copyright_path(package):
    return os.path.join("/usr/share/doc", package, "copyright")


def paragraphs(text):
    """Splits a machine-readable copyright file into (fields, raw text) paragraphs."""
    out = []
    for raw in text.split("\n\n"):
        raw = raw.strip("\n")
        if not raw.strip():
            continue
        fields, key = {}, None
        for line in raw.split("\n"):
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
            elif ":" in line:
                key, value = line.split(":", 1)
                fields[key] = value.strip()
        out.append((fields, raw))
    return out


def governing(paras, path):
    """The Files paragraph that covers `path`: the last one with a matching pattern."""
    found = None
    for fields, raw in paras:
        if "Files" in fields and any(fnmatch.fnmatchcase(path, p) for p in fields["Files"].split()):
            found = (fields, raw)
    if found is None:
        raise SystemExit(f"make_notices: no paragraph covers {path}")
    return found


def licence_names(expression):
    words = expression.split("\n")[0].replace(",", " ").split()
    return [w for w in words if w not in ("or", "and", "with")]


def selected_text(package, files):
    """The paragraphs of the copyright file that cover `files`, with the stand-alone licence
    paragraphs they name (and any licence file those reference)."""
    with open(copyright_path(package), encoding="utf-8") as f:
        text = f.read()
    if not files:
        return text.rstrip("\n")
    paras = paragraphs(text)
    chosen, names = [], []
    for path in files:
        fields, raw = governing(paras, path)
        if raw not in chosen:
            chosen.append(raw)
        names += [n for n in licence_names(fields.get("License", "")) if n not in names]
    for name in names:
        for fields, raw in paras:
            if "Files" not in fields and licence_names(fields.get("License", ""))[:1] == [name]:
                if raw not in chosen:
                    chosen.append(raw)
                ref = fields.get("License-Reference")
                if ref:
                    with open(ref.strip(), encoding="utf-8") as f:
                        chosen.append(f"{ref.strip()}:\n\n" + f.read().rstrip("\n"))
    return "\n\n".join(chosen)


def excerpts_text(package, excerpts):
    """For a copyright file that is not machine-readable: the runs of lines from each first line
    to its last line, both included (a missing line is an error, so a changed file is noticed)."""
    with open(copyright_path(package), encoding="utf-8") as f:
        lines = f.read().split("\n")
    out = []
    for first, last in excerpts:
        try:
            start = next(i for i, line in enumerate(lines) if line.strip() == first)
            end = next(i for i in range(start, len(lines)) if lines[i].strip() == last)
        except StopIteration:
            raise SystemExit(f"make_notices: {copyright_path(package)} has no run from {first!r} to {last!r}")
        out.append("\n".join(lines[start:end + 1]))
    return "\n\n[...]\n\n".join(out)


def statement_text(package, statement):
    """A licence the package states in a file of its own (a table row of a licensing overview):
    the row as stated, the copyright it names, and the licence's text from the copyright file."""
    with open(statement["file"], encoding="utf-8") as f:
        rows = [[c.strip() for c in line.strip().strip("|").split("|")] for line in f if line.startswith("|")]
    row = next((r for r in rows if r[0] == statement["row"]), None)
    if row is None or len(row) < 4:
        raise SystemExit(f"make_notices: {statement['file']} has no row for {statement['row']}")
    licence, holder = row[1], row[3]
    if licence != statement["licence"]:
        raise SystemExit(f"make_notices: {statement['file']} gives {statement['row']} the licence {licence}")
    paras = paragraphs(open(copyright_path(package), encoding="utf-8").read())
    text = next((raw for fields, raw in paras
                 if "Files" not in fields and licence_names(fields.get("License", ""))[:1] == [statement["text"]]), None)
    if text is None:
        raise SystemExit(f"make_notices: {copyright_path(package)} has no {statement['text']} licence text")
    body = [line[1:] if line != " ." else "" for line in text.split("\n")[1:]]
    return "\n".join([
        f"{statement['file']}, which {package} installs beside the sources, states for {statement['row']}:",
        "", "  | " + " | ".join(row) + " |", "",
        f"The {licence} licence, with that copyright; its text as {copyright_path(package)} quotes it",
        f"(\"License: {statement['text']}\"):", "",
        f"Copyright (c) {holder}", ""] + body)


def notices(target, version):
    comps = components(target)
    lines = [f"Third-party notices for Tessel {version} ({TARGET_NAMES[target]})", "",
             "Tessel.clap contains the following work of others, compiled or embedded into it. Each",
             "component names the Debian package it was built from; its licence follows, quoted from",
             "that package's copyright file (the parts that cover what is compiled in) or, where that",
             "file gives the component no part of its own, as the package's own files state it.", ""]
    for i, c in enumerate(comps, 1):
        lines.append(textwrap.fill(f"{i:2d}. {c['name']}: {c['what']}", width=96, subsequent_indent="    "))
    for c in comps:
        source, version_deb = package_info(c["package"])
        lines += ["", "=" * 100, c["name"], "=" * 100, "",
                  f"Debian source package: {source} (installed as {c['package']} {version_deb})"]
        if "statement" in c:
            lines += ["Licence:", "", statement_text(c["package"], c["statement"])]
        elif "excerpts" in c:
            lines += [f"Licence, from {copyright_path(c['package'])} (the parts covering it):", "",
                      excerpts_text(c["package"], c["excerpts"])]
        else:
            lines += [f"Licence, from {copyright_path(c['package'])}"
                      + (" (the paragraphs covering it)" if c.get("files") else "") + ":", "",
                      selected_text(c["package"], c.get("files"))]
        for path in c.get("own_licence_files", []):
            with open(path, encoding="utf-8") as f:
                lines += ["", f"The licence file it carries itself, {path}:", "", f.read().rstrip("\n")]
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) == 3 and sys.argv[2] == "--packages":
        for source in sorted({package_info(c["package"])[0] for c in components(sys.argv[1])}):
            print(source)
        return
    if len(sys.argv) != 4 or sys.argv[1] not in TARGET_NAMES:
        raise SystemExit(__doc__)
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        f.write(notices(sys.argv[1], sys.argv[2]))


if __name__ == "__main__":
    main()
