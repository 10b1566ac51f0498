#!/usr/bin/python3
"""Writes the producer's guide (docs/guide.md) as one HTML page that opens offline in any browser,
with the pictures it shows copied beside it, for the release archives and the installer.

  make_guide.py GUIDE.md VERSION OUT_DIR     writes OUT_DIR/GUIDE.html and OUT_DIR/guide/*.png

Run by Debian's Python with Debian's python3-markdown (scripts/setup.sh installs it), so the same
guide gives the same page. The page links nothing outside itself but its pictures.
"""
import html
import os
import re
import shutil
import sys

import markdown

STYLE = """
body { font-family: system-ui, "Segoe UI", "DejaVu Sans", sans-serif; line-height: 1.5;
       max-width: 52em; margin: 2em auto; padding: 0 1.2em; color: #1d1d21; background: #fff; }
h1, h2, h3 { line-height: 1.25; }
h2 { margin-top: 2em; border-bottom: 1px solid #ddd; padding-bottom: .2em; }
h3 { margin-top: 1.6em; }
img { max-width: 100%; height: auto; border: 1px solid #ccc; }
code { font-family: "DejaVu Sans Mono", Consolas, monospace; font-size: .92em;
       background: #f2f2f4; padding: 0 .2em; }
a { color: #a3244f; }
footer { margin-top: 3em; color: #666; font-size: .9em; }
"""


def page(guide_md, version):
    # The source names the release files with a placeholder; the page names this release's.
    guide_md = guide_md.replace("Tessel-VERSION-", f"Tessel-{version}-").replace(
        "(VERSION below; the guide inside the archives names it)", f"(here {version})")
    body = markdown.markdown(guide_md, extensions=["toc"], output_format="html")
    title = re.search(r"^# (.+)$", guide_md, re.M).group(1)
    return (
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        f"<title>{html.escape(title)} ({html.escape(version)})</title>\n"
        f"<style>{STYLE}</style>\n</head>\n<body>\n{body}\n"
        f"<footer>Tessel {html.escape(version)}</footer>\n</body>\n</html>\n"
    )


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    source, version, out = sys.argv[1:4]
    with open(source, encoding="utf-8") as f:
        text = page(f.read(), version)
    ids = set(re.findall(r' id="([^"]+)"', text))
    problems = [f"link to #{a}, which no heading has" for a in re.findall(r' href="#([^"]+)"', text) if a not in ids]
    problems += [f"link to {a}: the page links nothing outside itself"
                 for a in re.findall(r' href="([^"#][^"]*)"', text)]
    pictures = re.findall(r'<img [^>]*src="([^"]+)"', text)
    for p in pictures:
        if p.startswith("/") or ".." in p.split("/") or ":" in p:
            problems.append(f"picture {p} is not beside the page")
        elif not os.path.isfile(os.path.join(os.path.dirname(source), p)):
            problems.append(f"picture {p} is missing")
    if problems:
        raise SystemExit("make_guide: " + "; ".join(problems))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "GUIDE.html"), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    for p in sorted(set(pictures)):
        os.makedirs(os.path.join(out, os.path.dirname(p)), exist_ok=True)
        shutil.copyfile(os.path.join(os.path.dirname(source), p), os.path.join(out, p))


if __name__ == "__main__":
    main()
