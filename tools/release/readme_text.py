#!/usr/bin/env python3
"""The zip's README.txt: the parts of README.md between "<!-- README.txt begins" and
"<!-- README.txt ends -->" (other HTML comments left out), as plain text of 78 columns with Windows line ends, put in place of
@GUIDE@ in the template; @VERSION@ and @SIGNATURE@ come from the environment.

usage: VERSION=1.2.3 SIGNATURE=... readme_text.py README.md TEMPLATE > README.txt

Of Markdown it takes what the user's part of README.md uses: headings, paragraphs, "- " lists,
tables of two columns, fenced code, **bold**, `code` and [links](address).
"""
import os
import re
import sys
import textwrap

WIDTH = 78
INDENT = "  "


def guide_lines(markdown):
    markdown = re.sub(r"<!--(?! README\.txt )[\s\S]*?-->\n?", "", markdown)
    lines, inside = [], False
    for line in markdown.splitlines():
        if line.startswith("<!-- README.txt begins"):
            inside = True
        elif line.startswith("<!-- README.txt ends"):
            inside = False
        elif inside:
            lines.append(line)
    if not lines:
        sys.exit("readme_text.py: README.md marks no part for README.txt")
    return lines


def plain(text):
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    return text.replace("**", "").replace("`", "")


def wrapped(text, first, rest):
    return textwrap.wrap(plain(text), WIDTH, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False)


def table(rows):
    cells = [[plain(c.strip()) for c in row.strip().strip("|").split("|")] for row in rows]
    cells = [row for row in cells if not all(set(c) <= set("-: ") for c in row)]
    if any(len(row) != 2 for row in cells):
        sys.exit("readme_text.py: a table of README.txt's part has other than two columns: %s" % rows[0])
    values = cells[1:]  # the zip's text names no column
    width = max(len(row[0]) for row in values) + 3
    out = []
    for row in values:
        body = textwrap.wrap(row[1], WIDTH - len(INDENT) - width, break_on_hyphens=False) or [""]
        out.append(INDENT + row[0].ljust(width) + body[0])
        out.extend(INDENT + " " * width + line for line in body[1:])
    return out


def convert(lines):
    """Blocks of Markdown to lines of text: a heading at the margin, the rest indented under it."""
    out, block, code = [], [], None

    def flush():
        if not block:
            return
        if block[0].startswith("|"):
            out.extend(table(block))
        elif block[0].startswith("- "):
            items = []
            for line in block:
                if line.startswith("- "):
                    items.append(line[2:])
                else:
                    items[-1] += " " + line.strip()
            for item in items:
                out.extend(wrapped(item, INDENT + "- ", INDENT + "  "))
        else:
            out.extend(wrapped(" ".join(line.strip() for line in block), INDENT, INDENT))
        out.append("")
        block.clear()

    for line in lines:
        if code is not None:
            if line.startswith("```"):
                out.extend(INDENT * 2 + each for each in code)
                out.append("")
                code = None
            else:
                code.append(line)
        elif line.startswith("```"):
            flush()
            code = []
        elif line.startswith("#"):
            flush()
            out.extend([plain(line.lstrip("#").strip()), ""])
        elif not line.strip():
            flush()
        else:
            if line.startswith("- ") and block and not block[0].startswith("- "):
                flush()  # a list right under its paragraph
            block.append(line)
    flush()
    while out and not out[-1]:
        out.pop()
    return out


def main(markdown_path, template_path):
    with open(markdown_path, encoding="utf-8") as f:
        guide = "\n".join(convert(guide_lines(f.read())))
    with open(template_path, encoding="utf-8") as f:
        text = f.read()
    # Literal replacement: a signer's name may hold & or \.
    for key, value in (("@GUIDE@", guide), ("@VERSION@", os.environ["VERSION"]),
                       ("@SIGNATURE@", os.environ["SIGNATURE"])):
        text = text.replace(key, value)
    sys.stdout.buffer.write(text.replace("\n", "\r\n").encode("utf-8"))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
