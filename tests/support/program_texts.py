#!/usr/bin/env python3
"""The texts the program shows the user, read from its own sources, so that a test compares what
was shown with the program's words and never with a copy of them: every constant
`const wchar_t TEXT_NAME[] = L"..." L"...";` in the program's folders.

    program_texts.py OUT.h    writes them as C++ constants (program_text::TEXT_NAME) for the tests
    import program_texts      program_texts.text("TEXT_NAME") for the e2e cases, and
                              program_texts.formatted("TEXT_NAME", ...) for a text with numbers in it
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
PROGRAM_FOLDERS = ("app", "engine", "feedback", "input", "settings", "shared")

_LITERAL = r'L"(?:[^"\\\n]|\\.)*"'
_CONSTANT = re.compile(r"\bwchar_t\s+(TEXT_\w+)\s*\[\s*\]\s*=\s*((?:" + _LITERAL + r"\s*)+);")
_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?"}


def program_sources(root=ROOT):
    return sorted(path for folder in PROGRAM_FOLDERS for pattern in ("*.cpp", "*.h")
                  for path in (root / folder).glob(pattern))


def _decode(literal):
    """The characters of one L"..." literal, with the escapes the program uses."""
    out, body, i = [], literal[2:-1], 0
    while i < len(body):
        if body[i] != "\\":
            out.append(body[i])
            i += 1
            continue
        kind = body[i + 1]
        if kind in ("x", "u", "U"):
            digits = re.match(r"[0-9A-Fa-f]+", body[i + 2:]).group(0)
            digits = digits if kind == "x" else digits[:4 if kind == "u" else 8]
            out.append(chr(int(digits, 16)))
            i += 2 + len(digits)
        else:
            out.append(_ESCAPES[kind])
            i += 2
    return "".join(out)


def _constants(root=ROOT):
    """Each TEXT_ constant as (name, its literals as written, the file), in source order."""
    found = {}
    for path in program_sources(root):
        for match in _CONSTANT.finditer(path.read_text(encoding="utf-8")):
            name, literals = match.group(1), re.findall(_LITERAL, match.group(2))
            if name in found and found[name][0] != literals:
                raise SystemExit(f"{name} is defined twice with different texts: {found[name][1]}, {path}")
            found[name] = (literals, path)
    return {name: literals for name, (literals, _) in found.items()}


def texts(root=ROOT):
    """{name: text} of every TEXT_ constant of the program."""
    return {name: "".join(_decode(piece) for piece in literals) for name, literals in _constants(root).items()}


def text(name):
    return texts()[name]


def formatted(name, *args):
    """A text made from one of the program's swprintf formats, as swprintf makes it: %d, %ls, %%."""
    return re.sub(r"%ls", "%s", text(name)) % args


def header(root=ROOT):
    lines = ["// Written by tests/support/program_texts.py from the program's sources at build time.",
             "#pragma once", "", "namespace program_text {"]
    for name, literals in sorted(_constants(root).items()):
        lines.append(f"inline constexpr wchar_t {name}[] = " + " ".join(literals) + ";")
    return "\n".join(lines + ["}  // namespace program_text", ""])


def main(output):
    content = header()
    target = pathlib.Path(output)
    # Written only when it changed, so that the tests are compiled again only then.
    if not target.exists() or target.read_text(encoding="utf-8") != content:
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(content, encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv[1])
