#!/usr/bin/env python3
"""The release path of the last commit: Halvane.exe built twice to the same bytes, the zip and
its checksum, the signing step with a throwaway certificate, the winget and Scoop manifests."""
import hashlib
import json
import os
import re
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

import yaml

ROOT = Path(__file__).resolve().parents[2]
PRESETS = ("windows", "windows-clang")
ZIP_FILES = ["Halvane.exe", "LICENSE", "README.txt"]
URLS = {  # where the zip is downloaded from, by kind of host
    "github": "https://github.com/halvane/halvane/releases/download/v{v}",
    "elsewhere": "https://downloads.example.org/halvane/{v}/",
}
WINGET_REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PackageName", "License", "ShortDescription", "ManifestVersion"],
}


def run(command, cwd=ROOT, env=None, check=True):
    return subprocess.run(command, cwd=cwd, env=env, check=check, capture_output=True, text=True)


def export_commit(dest):
    dest.mkdir(parents=True)
    archive = subprocess.run(["git", "archive", "HEAD"], cwd=ROOT, check=True, capture_output=True)
    subprocess.run(["tar", "-x", "-C", str(dest)], input=archive.stdout, check=True)
    return dest


def build(src, preset, prefix=()):
    script = "cmake --preset %s >/dev/null && cmake --build --preset %s >/dev/null" % (preset, preset)
    subprocess.run([*prefix, "bash", "-c", script], cwd=src, check=True)
    return (src / "build" / preset / "Halvane.exe").read_bytes()


def release_env(**signing):
    env = {k: v for k, v in os.environ.items() if not k.startswith("HALVANE_SIGN_")}
    env.update(signing)
    return env


class StrictLoader(yaml.SafeLoader):
    """YAML as winget reads it: a key given twice is an error, not the last one winning."""

    def construct_mapping(self, node, deep=False):
        keys = [self.construct_object(key, deep=deep) for key, _ in node.value]
        repeated = sorted({key for key in keys if keys.count(key) > 1})
        if repeated:
            raise yaml.constructor.ConstructorError(None, None, "repeated keys %s" % repeated,
                                                    node.start_mark)
        return super().construct_mapping(node, deep)


def strict_json(text):
    def pairs(items):
        keys = [key for key, _ in items]
        assert len(keys) == len(set(keys)), "repeated keys in %s" % keys
        return dict(items)
    return json.loads(text, object_pairs_hook=pairs)


class ReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="halvane-release-"))
        header = run(["git", "show", "HEAD:res/version.h"]).stdout
        cls.version = ".".join(re.search(r"HALVANE_VERSION_%s (\d+)" % part, header)[1]
                               for part in ("MAJOR", "MINOR", "PATCH"))
        first = export_commit(cls.tmp / "a" / "src")
        cls.plain = {preset: build(first, preset) for preset in PRESETS}
        cls.dists = {}
        for host, url in URLS.items():
            cls.dists[host] = cls.tmp / ("dist-" + host)
            run(["tools/release.sh", "-o", str(cls.dists[host]), url.format(v=cls.version)],
                env=release_env())
        cls.zip_name = "Halvane-%s-x64.zip" % cls.version

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["rm", "-rf", str(cls.tmp)], check=True)

    def zip_path(self, host="github"):
        return self.dists[host] / self.zip_name

    def test_builds_in_another_folder_at_another_time_are_the_same_bytes(self):
        second = export_commit(self.tmp / "second-checkout" / "deeper" / "src")
        # Years later, fourteen hours east of UTC (a POSIX zone, no tzdata needed), a tighter umask.
        later = ["env", "TZ=KIRI-14", "faketime", "-f", "@2031-03-04 05:06:07",
                 "bash", "-c", 'umask 077 && exec "$@"', "-"]
        for preset in PRESETS:
            with self.subTest(preset=preset):
                self.assertEqual(build(second, preset, later), self.plain[preset])

    def test_zip_holds_the_plain_build_licence_and_readme(self):
        with zipfile.ZipFile(self.zip_path()) as archive:
            self.assertEqual(archive.namelist(), ZIP_FILES)
            self.assertEqual(archive.read("Halvane.exe"), self.plain["windows"])
            licence = archive.read("LICENSE")
            readme = archive.read("README.txt").decode("utf-8")
        committed = run(["git", "show", "HEAD:LICENSE"]).stdout
        self.assertEqual(licence, committed.replace("\n", "\r\n").encode())
        self.assertNotIn("@", readme)
        self.assertIn("Halvane %s\r\n" % self.version, readme)
        self.assertEqual(readme.count("\n"), readme.count("\r\n"))
        self.assertIn("not signed", readme)
        # The user's part of README.md, every heading of it, folded to 78 columns but for commands.
        markdown = run(["git", "show", "HEAD:README.md"]).stdout
        parts = re.findall(r"<!-- README\.txt begins -->(.*?)<!-- README\.txt ends -->", markdown, re.S)
        headings = re.findall(r"^#+ (.+)$", "".join(parts), re.M)
        self.assertIn("Uninstall", headings)
        for heading in headings:
            self.assertIn("\r\n%s\r\n" % heading, readme)
        self.assertIn("\r\n    reg delete HKCU\\Software\\Halvane /f\r\n", readme)
        self.assertEqual([line for line in readme.splitlines() if len(line) > 78 and not line.startswith("    ")], [])
        self.assertEqual(self.zip_path("elsewhere").read_bytes(), self.zip_path().read_bytes())

    def test_readme_text_folds_lists_and_tables_and_refuses_what_it_cannot_show(self):
        readme = self.tmp / "README.md"
        template = self.tmp / "template.txt"
        template.write_text("@GUIDE@\n")
        command = ["python3", "tools/release/readme_text.py", str(readme), str(template)]
        env = dict(os.environ, VERSION="1", SIGNATURE="-")
        readme.write_text("<!-- README.txt begins -->\n## Menu\nItems:\n- **Reset** one\n- `Exit`\n\n"
                          "| key | does |\n|---|---|\n| Ctrl | more |\n<!-- README.txt ends -->\n")
        self.assertEqual(run(command, env=env).stdout.split("\n"),
                         ["Menu", "", "  Items:", "", "  - Reset one", "  - Exit", "", "  Ctrl   more", ""])
        readme.write_text("<!-- README.txt begins -->\n| a | b | c |\n|---|---|---|\n| 1 | 2 | 3 |\n"
                          "<!-- README.txt ends -->\n")
        self.assertNotEqual(run(command, env=env, check=False).returncode, 0)

    def test_checksums_verify(self):
        for host, dist in self.dists.items():
            with self.subTest(host=host):
                digest = hashlib.sha256(self.zip_path(host).read_bytes()).hexdigest()
                self.assertEqual((dist / "SHA256SUMS").read_text(), "%s  %s\n" % (digest, self.zip_name))
                run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=dist)

    def check_winget(self, dist, url, digest, names):
        folder = dist / "winget" / "manifests" / "h" / "Halvane" / "Halvane" / self.version
        documents = {}
        for path in sorted(folder.iterdir()):
            text = path.read_text(encoding="utf-8")
            doc = yaml.load(text, Loader=StrictLoader)
            kind = doc["ManifestType"]
            self.assertNotIn(kind, documents)
            documents[kind] = doc
            self.assertEqual(path.name, {"version": "Halvane.Halvane.yaml",
                                         "installer": "Halvane.Halvane.installer.yaml",
                                         "defaultLocale": "Halvane.Halvane.locale.en-US.yaml"}[kind])
            self.assertTrue(text.startswith("# yaml-language-server: $schema=https://aka.ms/"
                                            "winget-manifest.%s.%s.schema.json\n"
                                            % (kind, doc["ManifestVersion"])))
            for field in WINGET_REQUIRED[kind]:
                self.assertIsInstance(doc.get(field), str if field != "Installers" else list, field)
            self.assertEqual((doc["PackageIdentifier"], doc["PackageVersion"]),
                             ("Halvane.Halvane", self.version))
        self.assertEqual(sorted(documents), sorted(WINGET_REQUIRED))
        self.assertEqual(len({doc["ManifestVersion"] for doc in documents.values()}), 1)
        self.assertEqual(documents["version"]["DefaultLocale"], documents["defaultLocale"]["PackageLocale"])
        installer = documents["installer"]
        self.assertEqual((installer["InstallerType"], installer["NestedInstallerType"]), ("zip", "portable"))
        self.assertEqual(installer["NestedInstallerFiles"],
                         [{"RelativeFilePath": "Halvane.exe", "PortableCommandAlias": "halvane"}])
        self.assertIn(installer["NestedInstallerFiles"][0]["RelativeFilePath"], names)
        self.assertEqual(installer["Installers"], [{"Architecture": "x64",
                                                    "InstallerUrl": url + "/" + self.zip_name,
                                                    "InstallerSha256": digest.upper()}])
        self.assertEqual(documents["defaultLocale"]["License"], "MIT")

    def check_scoop(self, dist, url, digest, names, host):
        scoop = strict_json((dist / "scoop" / "halvane.json").read_text(encoding="utf-8"))
        self.assertEqual(scoop["version"], self.version)
        self.assertEqual(scoop["architecture"], {"64bit": {"url": url + "/" + self.zip_name, "hash": digest}})
        self.assertIn(scoop["bin"], names)
        self.assertEqual([shortcut[0] for shortcut in scoop["shortcuts"]], ["Halvane.exe"])
        update = scoop["autoupdate"]
        self.assertEqual(update["architecture"]["64bit"]["url"].replace("$version", self.version),
                         url + "/" + self.zip_name)
        self.assertEqual(update["hash"]["url"].replace("$baseurl", url), url + "/SHA256SUMS")
        checkver = scoop["checkver"]
        if host == "github":
            self.assertEqual(checkver, {"github": "https://github.com/halvane/halvane"})
        else:
            self.assertTrue(url.startswith(checkver["url"]))
            self.assertEqual(re.search(checkver["regex"], url[len(checkver["url"]):])[1], self.version)

    def test_manifests_parse_and_match_the_zip(self):
        for host, dist in self.dists.items():
            with self.subTest(host=host):
                url = URLS[host].format(v=self.version).rstrip("/")
                digest = hashlib.sha256(self.zip_path(host).read_bytes()).hexdigest()
                with zipfile.ZipFile(self.zip_path(host)) as archive:
                    names = archive.namelist()
                self.check_winget(dist, url, digest, names)
                self.check_scoop(dist, url, digest, names, host)

    def make_certificate(self, name):
        folder = self.tmp / name
        folder.mkdir()
        run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
             "-keyout", str(folder / "key.pem"), "-out", str(folder / "cert.pem"),
             "-subj", "/CN=Halvane throwaway & test/O=The Halvane developers",
             "-addext", "extendedKeyUsage=codeSigning", "-addext", "keyUsage=digitalSignature"])
        return folder / "cert.pem", folder / "key.pem"

    def test_signing_step_signs_and_verifies_before_packing(self):
        cert, key = self.make_certificate("signer")
        dist = self.tmp / "dist-signed"
        run(["tools/release.sh", "-o", str(dist), URLS["github"].format(v=self.version)],
            env=release_env(HALVANE_SIGN_CERT=str(cert), HALVANE_SIGN_KEY=str(key),
                            HALVANE_SIGN_CAFILE=str(cert)))
        with zipfile.ZipFile(dist / self.zip_name) as archive:
            (dist / "signed.exe").write_bytes(archive.read("Halvane.exe"))
            readme = archive.read("README.txt").decode("utf-8")
        verified = run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(dist / "signed.exe")])
        self.assertIn("Signature verification: ok", verified.stdout)
        run(["osslsigncode", "remove-signature", "-in", str(dist / "signed.exe"),
             "-out", str(dist / "unsigned.exe")])
        self.assertEqual((dist / "unsigned.exe").read_bytes(), self.plain["windows"])
        self.assertIn("CN=Halvane throwaway & test\r\n", readme)
        self.assertNotIn("not signed", readme)
        installer = yaml.safe_load((dist / "winget" / "manifests" / "h" / "Halvane" / "Halvane" / self.version
                                    / "Halvane.Halvane.installer.yaml").read_text())
        self.assertEqual(installer["Installers"][0]["InstallerSha256"],
                         hashlib.sha256((dist / self.zip_name).read_bytes()).hexdigest().upper())

    def test_refused_releases_leave_nothing(self):
        cert, key = self.make_certificate("untrusted")
        good_url = URLS["github"].format(v=self.version)
        cases = [  # arguments, signing variables
            ([], {}),
            (["https://github.com/halvane/halvane/releases/latest/download"], {}),
            ([good_url.replace("https", "http")], {}),
            ([good_url], {"HALVANE_SIGN_CERT": str(cert)}),
            ([good_url], {"HALVANE_SIGN_KEY": str(key)}),
            ([good_url], {"HALVANE_SIGN_CERT": str(cert), "HALVANE_SIGN_KEY": str(self.tmp / "missing.pem")}),
            # A certificate the trusted roots don't vouch for fails the verification.
            ([good_url], {"HALVANE_SIGN_CERT": str(cert), "HALVANE_SIGN_KEY": str(key)}),
        ]
        for number, (arguments, signing) in enumerate(cases):
            with self.subTest(arguments=arguments, signing=sorted(signing)):
                dist = self.tmp / ("refused-%d" % number)
                done = run(["tools/release.sh", "-o", str(dist), *arguments], env=release_env(**signing),
                           check=False)
                self.assertNotEqual(done.returncode, 0)
                self.assertFalse(dist.exists())


if __name__ == "__main__":
    unittest.main(verbosity=2)
