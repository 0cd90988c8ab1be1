#!/usr/bin/env python3
"""Writes the winget manifest set and the Scoop manifest of one release zip.

usage: manifests.py ZIP VERSION URL RELEASE_DATE OUT
URL is the folder the zip is downloaded from; it holds the version, so that Scoop can find the
next release's address. The files land in OUT/winget/manifests/h/Halvane/Halvane/VERSION/ (the
layout of the winget community repository) and OUT/scoop/halvane.json.
"""
import hashlib
import json
import re
import sys
import zipfile
from pathlib import Path

PACKAGE_ID = "Halvane.Halvane"
PUBLISHER = "The Halvane developers"
EXE = "Halvane.exe"
# The newest schema the winget community repository documents and takes (winget-cli's
# "latest" folder is the one still in development).
WINGET_SCHEMA = "1.28.0"
SHORT_DESCRIPTION = "Makes other programs' windows see-through, with Ctrl+Shift and the mouse wheel."
DESCRIPTION = (
    "A small tray utility. Hold Ctrl+Shift and turn the mouse wheel over any window to make it more "
    "see-through or more solid, or use Ctrl+Alt+Page Down, Page Up, Home and End on the active "
    "window. Ghost mode keeps a window on top and lets clicks pass through it. On exit, logoff or "
    "shutdown every window goes back as it was.")


def release_places(url, version):
    """Home page, Scoop's checkver and the download URL with $version for the next release."""
    github = re.match(r"(https://github\.com/[^/]+/[^/]+)/releases/download/", url)
    if github:
        return github[1], {"github": github[1]}
    # Elsewhere: the index above the first folder named for the version lists the releases.
    segments = url.split("/")
    first = next(i for i, s in enumerate(segments) if i > 2 and version in s)
    index = "/".join(segments[:first]) + "/"
    pattern = re.escape(segments[first]).replace(re.escape(version), r"([\d.]+)")
    return index, {"url": index, "regex": pattern}


def yaml_document(schema_kind, fields):
    """A manifest as YAML text; each string is a double-quoted scalar, lists of mappings nest."""
    lines = ["# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json"
             % (schema_kind, WINGET_SCHEMA), ""]

    def emit(key, value, indent):
        pad = " " * indent
        if isinstance(value, list):
            lines.append("%s%s:" % (pad, key))
            for item in value:
                if isinstance(item, dict):
                    first = True
                    for k, v in item.items():
                        lead = pad + ("- " if first else "  ")
                        lines.append("%s%s: %s" % (lead, k, json.dumps(v)))
                        first = False
                else:
                    lines.append("%s- %s" % (pad, json.dumps(item)))
        else:
            lines.append("%s%s: %s" % (pad, key, json.dumps(value)))

    for key, value in fields.items():
        emit(key, value, 0)
    return "\n".join(lines) + "\n"


def copyright_line(archive):
    text = archive.read("LICENSE").decode("utf-8")
    return next(line.strip() for line in text.splitlines() if line.startswith("Copyright"))


def main(zip_path, version, url, release_date, out):
    zip_path, out = Path(zip_path), Path(out)
    digest = hashlib.sha256(zip_path.read_bytes()).hexdigest()
    with zipfile.ZipFile(zip_path) as archive:
        if EXE not in archive.namelist():
            sys.exit("%s holds no %s" % (zip_path, EXE))
        copyright_text = copyright_line(archive)
    zip_url = "%s/%s" % (url, zip_path.name)
    homepage, checkver = release_places(url, version)
    head = {"PackageIdentifier": PACKAGE_ID, "PackageVersion": version}

    winget = out / "winget" / "manifests" / "h" / "Halvane" / "Halvane" / version
    winget.mkdir(parents=True)
    documents = {
        PACKAGE_ID + ".yaml": ("version", {
            **head, "DefaultLocale": "en-US", "ManifestType": "version"}),
        PACKAGE_ID + ".installer.yaml": ("installer", {
            **head, "Platform": ["Windows.Desktop"], "InstallerType": "zip",
            "NestedInstallerType": "portable",
            "NestedInstallerFiles": [{"RelativeFilePath": EXE, "PortableCommandAlias": "halvane"}],
            "ReleaseDate": release_date,
            "Installers": [{"Architecture": "x64", "InstallerUrl": zip_url,
                            "InstallerSha256": digest.upper()}],
            "ManifestType": "installer"}),
        PACKAGE_ID + ".locale.en-US.yaml": ("defaultLocale", {
            **head, "PackageLocale": "en-US", "Publisher": PUBLISHER, "PublisherUrl": homepage,
            "PackageName": "Halvane", "PackageUrl": homepage, "License": "MIT",
            "Copyright": copyright_text, "ShortDescription": SHORT_DESCRIPTION,
            "Description": DESCRIPTION, "Moniker": "halvane",
            "Tags": ["transparency", "opacity", "window", "click-through", "tray"],
            "ManifestType": "defaultLocale"}),
    }
    for name, (kind, fields) in documents.items():
        fields["ManifestVersion"] = WINGET_SCHEMA
        (winget / name).write_text(yaml_document(kind, fields), encoding="utf-8")

    next_url = zip_url.replace(version, "$version")
    scoop = {
        "version": version,
        "description": SHORT_DESCRIPTION,
        "homepage": homepage,
        "license": "MIT",
        "architecture": {"64bit": {"url": zip_url, "hash": digest}},
        "bin": EXE,
        "shortcuts": [[EXE, "Halvane"]],
        "checkver": checkver,
        "autoupdate": {"architecture": {"64bit": {"url": next_url}},
                       "hash": {"url": "$baseurl/SHA256SUMS"}},
    }
    (out / "scoop").mkdir()
    (out / "scoop" / "halvane.json").write_text(json.dumps(scoop, indent=4) + "\n", encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
