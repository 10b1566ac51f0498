#!/usr/bin/env python3
"""The third-party notices name exactly the Debian source packages whose code or data the build
puts into Tessel.clap: every archive member and object file in the module's link map, the
third-party sources of the libraries it links, the header-only libraries it compiles against and
the files it embeds (build-inputs.txt).

  notices_test.py linux|windows BUILD_DIR LINK_DIR MAP
"""
import os
import re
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
        elif kind == "headers":
            # A folder of the build tree holds links to the headers' real home.
            entries = [os.path.join(path, e) for e in os.listdir(path)] if inside(path, build_dir) else [path]
            for e in entries:
                add(os.path.realpath(e), f"headers of {target}")
    return found, problems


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
    print(f"{target}: the build puts in {', '.join(sorted(found))}")
    if problems:
        print("\n".join(problems))
        return 1
    print(f"{target}: the notices name each of them and nothing more")
    return 0


if __name__ == "__main__":
    sys.exit(main())
