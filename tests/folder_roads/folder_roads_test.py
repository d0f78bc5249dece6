#!/usr/bin/env python3
# Folder roads: every road of the suite, from a small document or project to the files its
# reader gets, taken in a plain folder and again in folders whose names a path-as-text habit
# trips over (an extension, a backslash, a colon, a Latin-1 byte, a leading "-", a blank, a
# path over 300 bytes), and the roads of the programs that take the user's locale (Qt does) once
# more under a German and a Turkish one. Each road must leave in its folder what it leaves in
# the plain folder, byte for byte once the folder's own name is replaced by a placeholder; every
# page's links and pictures must be there; no program may run past its time.
#
# Usage: folder_roads_test.py BUILD_DIR [--roads REGEX] [--folders REGEX] [--jobs N]
#                             [--work DIR] [--keep] [--known FILE]
#   The pairs of road and folder listed in the known-faults file (default
#   tests/data/folder_roads/known_road_faults.txt) may fail; a listed pair that passes is
#   named so the list can shrink. Exit code 1 when a pair not listed failed, 2 when the test
#   itself could not run.
import argparse
import concurrent.futures
import html
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
KNOWN_FAULTS = os.path.join(ROOT, "tests", "data", "folder_roads", "known_road_faults.txt")

# A program that has not ended by then hangs (a short road takes well under a second; a
# sanitizer or a busy machine may take many times that).
TIME_LIMIT = 60
# A pair listed as hanging gets a shorter limit (a road that runs the window's jobs, which take
# some seconds, three times that): a mended road still ends far within it, and a loop that is
# still there does not cost the whole limit (nor fill the disk with its output).
KNOWN_HANG_LIMIT = 5
# What a run said is kept up to this size.
SAID_KEPT = 65536

PLAIN = "plain"
LONG = "long path"


def long_name():
    # Three names of 100 bytes: the folder's full path is over 300 bytes wherever the test runs.
    return "/".join(c * 100 for c in "lmn")


# The folders: the key the report and the known-faults file use, and the folder's name as bytes.
FOLDERS = [
    (PLAIN, b"plainfolder"),
    ("old.rtf-files", b"old.rtf-files"),
    ("b.txt.d", b"b.txt.d"),
    ("d.ws.d", b"d.ws.d"),
    ("back\\slash", b"back\\slash"),
    ("x:dir", b"x:dir"),
    ("Pr\u00fcfung", "Pr\u00fcfung".encode("utf-8")),
    ("Pr\\xfcfung", b"Pr\xfcfung"),
    ("-lead", b"-lead"),
    ("with blank", b"with blank"),
    (LONG, long_name().encode()),
]
# The locales the roads of the windowed programs run under, in the plain folder.
LOCALES = ["de_DE.UTF-8", "tr_TR.UTF-8"]


class RoadFault(Exception):
    """A road failed in a folder: the first symptom."""


class CheckError(Exception):
    """The test could not run (a program or a package is missing)."""


# ---------------------------------------------------------------------------------------------
# The small documents and projects


def crlf(lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


# Numbers with decimals (read in the locale they must not be), notes, index marks, a picture and
# an included part, both named with a folder of their own beside the document (a relative name is
# the document's, wherever the program runs): what the contents, index and notes jobs work on.
TAVREL_DOCUMENT = [
    ".LM 2.5", ".PO 1.5", ".PL 40.9", ".FU[]", ".IC#", ".FG ON",
    ".1", "Introduction",
    "Text with a note[A note at the foot of the page.] and an #index word; the formatter "
    "justifies this line and the next one so that both margins are straight.",
    ".BM pics/logo.bmp",
    "More text after the picture, long enough to fill a line or two of the page as a writer "
    "would write it.",
    ".FI parts/part.ws",
    ".2", "Second part",
    "Another #entry and a second note[Second note text.] close the document.",
]
TAVREL_PART = ["The included part has its own #words and a line of text."]
# A Windows text: its name's extension says so, and it is justified as every text is.
TAVREL_TEXT = [
    ".1", "Windows text",
    "Gr\u00fc\u00dfe aus einem Text in Windows-Zeichen, der im Blocksatz stehen muss, "
    "so lang, dass er drei oder vier Zeilen f\u00fcllt; jede Zeile au\u00dfer der letzten "
    "reicht von Rand zu Rand, wie es sich geh\u00f6rt.",
]


def tavrel_files(folder):
    write(folder, "Doc.ws", crlf(TAVREL_DOCUMENT))
    os.makedirs(os.path.join(folder, "parts"), exist_ok=True)
    os.makedirs(os.path.join(folder, "pics"), exist_ok=True)
    write(folder, os.path.join("parts", "part.ws"), crlf(TAVREL_PART))
    shutil.copy(os.path.join(ROOT, "examples", "manual", "pics", "logo.bmp"),
                os.path.join(folder, "pics", "logo.bmp"))


def tavrel_text_files(folder):
    write(folder, "Note.txt", crlf(TAVREL_TEXT))


def skeldon_files(folder):
    """The example manual with its pictures, a project file that names the picture folder and
    the upload, and an unknown dot command that the log must hold."""
    manual = os.path.join(ROOT, "examples", "manual")
    for name in ("manual.txt", "manual.ini"):
        shutil.copy(os.path.join(manual, name), os.path.join(folder, name))
    shutil.copytree(os.path.join(manual, "pics"), os.path.join(folder, "pics"))
    with open(os.path.join(folder, "manual.txt"), "ab") as f:
        f.write(b".ZZ unknown\r\n")
    # The pictures for a compile without the project file too.
    with open(os.path.join(folder, "manual.ini"), "ab") as f:
        f.write(b"graphic path = [PROJECTDIR]/pics\n")
    write(folder, "manual.skj", "\n".join([
        "[Corvina example manual]", "source file = manual.txt", "ini file = manual.ini",
        "condition = online", "compile = no", "view = no", "graphic path = [PROJECTDIR]/pics",
        "ftp server name = ftp.example.org", "ftp user name = writer", "ftp password = secret",
        "ftp server dir = /pub/site", ""]).encode())


def do_files(folder):
    write(folder, "A.TXT", b"alpha beta\ngamma\n")
    write(folder, "b.txt", b"beta only\n")
    write(folder, "Mixed.Doc", b"nothing\n")
    write(folder, os.path.join("sub", "C.TXT"), b"alpha again\nbeta too\n")
    write(folder, os.path.join("sub.d", "e.ws"), b"beta\n")


def suite_files(folder):
    """The unpacked suite as the installer finds it: the program folder with its program, the
    installer and the icons."""
    for name in (os.path.join("Tavrel", "tavrel"), "install"):
        write(folder, name, b"#!/bin/sh\n")
        os.chmod(os.path.join(folder, name), 0o755)
    for i in range(4):
        icon = "corvina-%d.png" % i
        os.makedirs(os.path.join(folder, "data", "icons"), exist_ok=True)
        shutil.copy(os.path.join(ROOT, "data", "icons", icon), os.path.join(folder, "data", "icons", icon))


def write(folder, name, data):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------------------------
# One road in one folder


class Road:
    """A road: its files, the runs that take it, and whether its programs take the locale."""

    def __init__(self, name, files, take, windowed=False, program=False, slow=False):
        self.name, self.files, self.take, self.windowed = name, files, take, windowed
        self.program = program  # Tavrel's: the road needs a program folder of its own
        self.hang_limit = KNOWN_HANG_LIMIT * (3 if slow else 1)


class Case:
    """A road taken in one folder: its own world (home, XDG folders, program folder, temporary
    folder), the document folder, and what each run said."""

    def __init__(self, test, road, key, name, locale):
        self.test, self.road, self.key, self.locale = test, road, key, locale
        self.top = os.path.join(test.work, re.sub(r"[^a-z0-9]+", "-", road.name.lower()),
                                "c%02d" % test.case_number(road, key))
        self.root = os.path.join(self.top, "root")  # compared: the document folder's parent
        self.name = os.fsdecode(name)
        self.dir = os.path.join(self.root, self.name)
        self.home = os.path.join(self.top, "home")
        self.program = os.path.join(self.top, "program")
        self.said = []
        self.limit = TIME_LIMIT

    def env(self, extra=None):
        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.home, "LC_ALL": "C.UTF-8",
               "LANG": "C.UTF-8", "TMPDIR": os.path.join(self.top, "tmp"),
               "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
               "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
               "XDG_RUNTIME_DIR": os.path.join(self.top, "runtime"),
               "XDG_DATA_DIRS": os.path.join(self.home, ".system", "data"),
               "XDG_CONFIG_DIRS": os.path.join(self.home, ".system", "config"),
               "TAVREL_PROGRAM_DIR": self.program, "QT_QPA_PLATFORM": "offscreen"}
        if self.locale:
            env["LC_ALL"] = env["LANG"] = self.locale
            if self.test.locale_path:
                env["LOCPATH"] = self.test.locale_path
        env.update(extra or {})
        return env

    def prepare(self):
        for folder in (self.dir, self.home, os.path.join(self.top, "tmp"),
                       os.path.join(self.home, ".system", "data"), os.path.join(self.home, ".system", "config")):
            os.makedirs(folder, exist_ok=True)
        os.makedirs(os.path.join(self.top, "runtime"), mode=0o700, exist_ok=True)
        # The desktop's file types, that the installer adds its own to.
        if os.path.isdir("/usr/share/mime"):
            os.symlink("/usr/share/mime", os.path.join(self.home, ".system", "data", "mime"))
        if self.road.program:
            # Its settings are written there; the patterns are only read.
            shutil.copytree(self.test.first_program, self.program,
                            ignore=lambda base, names: ["hyphenation"] if base == self.test.first_program else [])
            os.symlink(os.path.join(self.test.first_program, "hyphenation"), os.path.join(self.program, "hyphenation"))
        self.road.files(self.dir)

    def bin(self, name):
        return os.path.join(self.test.build, name)

    def run(self, argv, cwd=None, extra_env=None, expect=0):
        """Runs a program to its end within the time limit; what it said is kept for the
        comparison. A road fault for another exit code than EXPECT (None: any)."""
        cwd = cwd or self.dir
        out_path = os.path.join(self.top, "said.tmp")
        shown = " ".join([os.path.basename(argv[0])] + [self.shown(a) for a in argv[1:]])
        with open(out_path, "wb") as out:
            p = subprocess.Popen(argv, cwd=cwd, env=self.env(extra_env), stdin=subprocess.DEVNULL,
                                 stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
            try:
                code = p.wait(timeout=self.limit)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
                said = self.read_said(out_path)
                os.remove(out_path)
                raise RoadFault("hung: `%s` did not end within %d s; it said: %s"
                                % (shown, self.limit, first_lines(said)))
        said = self.read_said(out_path)
        os.remove(out_path)
        self.said.append(b"$ " + os.fsencode(shown) + b"\n" + said + b"exit %d\n" % code)
        if expect is not None and code != expect:
            raise RoadFault("`%s` ended with exit code %d: %s" % (shown, code, first_lines(said)))
        return said

    def expect_whole_format(self):
        """The formatted document holds the included part, and no run said a file was missing:
        a road that lost them in every folder alike would still compare equal."""
        with open(os.path.join(self.dir, "Doc.fmt"), "rb") as f:
            if b"included" not in f.read():
                raise RoadFault("Doc.fmt lacks the included part (parts/part.ws)")
        for said in self.said:
            if b"not found" in said:
                raise RoadFault("a run said a file was not found: %s" % first_lines(said))

    def read_said(self, path):
        with open(path, "rb") as f:
            return self.normal(f.read(SAID_KEPT))

    def shown(self, arg):
        return os.fsdecode(self.normal(os.fsencode(arg)))

    def normal(self, data):
        return self.test.normalizer(self).apply(data)


def first_lines(said, count=3):
    lines = [l for l in said.decode("utf-8", "replace").splitlines() if l.strip()]
    text = " / ".join(lines[:count])
    return (text[:300] + "...") if len(text) > 300 else text or "(nothing)"


# ---------------------------------------------------------------------------------------------
# The roads


def tavrel_format(c):
    c.run([c.bin("tavrel"), "Doc.ws", "/F"])
    c.expect_whole_format()


def tavrel_print(c):
    c.run([c.bin("tavrel"), "Doc.ws", "/F"])
    c.run([c.bin("tavrel"), "Doc.ws", "/P"])
    c.expect_whole_format()


def tavrel_png(c):
    png = {"PRINTER": "PNG Pages"}
    c.run([c.bin("tavrel"), "Doc.ws", "/F"], extra_env=png)
    c.run([c.bin("tavrel"), "Doc.ws", "/P"], extra_env=png)
    c.expect_whole_format()


def tavrel_text(c):
    c.run([c.bin("tavrel"), "Note.txt", "/F"])
    c.run([c.bin("tavrel"), "Note.txt", "/P"])


def tavrel_from_outside(c):
    # The document named with its folder, from the folder above.
    doc = os.path.join(c.name, "Doc.ws")
    c.run([c.bin("tavrel"), doc, "/F"], cwd=c.root)
    c.run([c.bin("tavrel"), doc, "/P"], cwd=c.root)
    c.expect_whole_format()


def window_format(c):
    # The windowed program itself, as tavrel hands a run with a window to it (offscreen).
    c.run([c.bin("tavrel-window"), "Doc.ws", "/F"])
    c.run([c.bin("tavrel-window"), "Doc.ws", "/P"])
    c.expect_whole_format()


def window_prints_console_format(c):
    c.run([c.bin("tavrel"), "Doc.ws", "/F"])
    c.run([c.bin("tavrel-window"), "Doc.ws", "/P"])
    c.expect_whole_format()


# The Make menu's items in the order a writer takes them: Formatted file, Content, Index, Text
# and Footnote, PDF file (its PostScript with the outline; the PDF itself carries its date).
MAKE_MENU = ["MenuItem10", "MenuItem12", "MenuItem13", "MenuItem11", "Menuitem36"]


def window_make(c):
    said = c.run([os.path.join(c.test.build, "tests", "installed_window_jobs"), c.program,
                  os.path.join(c.dir, "Doc.ws")] + MAKE_MENU)
    boxes = [l for l in said.decode("utf-8", "replace").splitlines() if l.startswith("box:")]
    if boxes:
        raise RoadFault("the Make jobs opened a box: %s" % " / ".join(boxes)[:300])


SKELDON_TARGETS = ["HTML", "NOFRAMES", "HTMLHELP", "WINHELP3", "WINHELP4", "RTFTEXT", "IPF"]


def skeldon_target(target):
    def take(c):
        c.run([c.bin("skeldon"), "manual.skj", "/" + target, "/ERRORS:skeldon.log"])
        if not os.path.isfile(os.path.join(c.dir, "skeldon.log")):
            raise RoadFault("/ERRORS: wrote no log")
    return take


def skeldon_from_outside(target, project):
    def take(c):
        if project:
            args = [os.path.join(c.name, "manual.skj")]
        else:
            args = [os.path.join(c.name, "manual.txt"), os.path.join(c.name, "manual.ini")]
        c.run([c.bin("skeldon")] + args + ["/" + target], cwd=c.root)
    return take


def skeldon_compare(c):
    c.run([c.bin("skeldon"), "manual.skj", "/HTML"])
    shutil.copytree(os.path.join(c.dir, "manual"), os.path.join(c.dir, "manual_uploaded"))
    with open(os.path.join(c.dir, "manual.txt"), "ab") as f:
        f.write(b".1\r\nAdded chapter\r\n\r\nA page the upload lacks.\r\n")
    c.run([c.bin("skeldon"), "manual.skj", "/HTML"])
    c.run([c.bin("skeldon"), "/compare", "manual"])


def skeldon_prepare_upload(c):
    c.run([c.bin("skeldon"), "manual.skj", "/HTML"])
    c.run([c.bin("skeldon"), "manual.skj", "/prepareupload"])
    if not os.path.isfile(os.path.join(c.dir, "manual_ftpUpload.cmd")):
        raise RoadFault("/prepareupload wrote no manual_ftpUpload.cmd")


def skeldon_reverse(target, written):
    def take(c):
        c.run([c.bin("skeldon"), "manual.skj", "/" + target])
        back = os.path.join(c.dir, "back")
        os.makedirs(back)
        c.run([c.bin("skeldon"), os.path.join(c.dir, written)], cwd=back)
        if not os.path.isfile(os.path.join(back, "SKSOURCE.TXT")):
            raise RoadFault("the reverse conversion of %s wrote no SKSOURCE.TXT" % written)
    return take


# The walking commands of `do` in the folder, then its renaming ones, then a listing again.
DO_WALKS = [["LIST"], ["LIST", "*.TXT"], ["LIST", ".", "*"], ["LISTSIZE"], ["LISTSIZEDATE"],
            ["LISTDIR"], ["TREE"], ["SIZE"], ["SEARCH", "alpha", "AND", "beta"],
            ["SEARCHLIST", "beta"], ["TYPE", "*.TXT"], ["LOWERCASE", "*.TXT"],
            ["UPPERCASE", "*.ws"], ["CAPITAL", "*.DOC"], ["LIST"]]


def do_walks(c):
    settle_times(c.dir)
    for words in DO_WALKS:
        c.run([c.bin("do")] + words)


def do_from_outside(c):
    # The folder named on the command line, from the folder above.
    settle_times(c.dir)
    for words in (["LIST", "./" + c.name], ["SEARCHLIST", "./" + c.name, "beta"],
                  ["LISTSIZE", "./" + c.name]):
        c.run([c.bin("do")] + words, cwd=c.root)


def settle_times(folder):
    """Every file and folder of the road gets the same time, which the listings show."""
    stamp = 1700000000
    for base, dirs, files in os.walk(folder):
        for name in dirs + files:
            os.utime(os.path.join(base, name), (stamp, stamp), follow_symlinks=False)
    os.utime(folder, (stamp, stamp))


def listing(folder):
    """Every name below FOLDER, with a file's contents, as one text."""
    return b"\n".join(b"%s%s" % (name, data) for name, data in sorted(named_entries(folder).items())) + b"\n"


def named_entries(folder):
    """{name: what it is} of every file, folder and link below FOLDER."""
    out = {}
    for base, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(dirs + files):
            path = os.path.join(base, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                out[os.fsencode(rel)] = b" -> " + os.fsencode(os.readlink(path))
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    out[os.fsencode(rel)] = b":\n" + f.read()
            else:
                out[os.fsencode(rel)] = b"/"
    return out


def install_and_remove(c):
    """The installer on the suite in the folder, in the road's own home: what it made there
    (kept beside the road's folder for the comparison), then its removal, which must leave the
    home as it was."""
    driver = os.path.join(c.test.build, "tests", "folder_roads_install")
    before = named_entries(c.home)
    c.run([driver, "install", c.dir])
    write(c.root, "home-after-install.txt", listing(c.home))
    c.run([driver, "remove", c.dir])
    after = named_entries(c.home)
    changed = sorted(n for n in set(before) | set(after) if before.get(n) != after.get(n))
    if changed:
        raise RoadFault("the removal left the home changed: %s"
                        % ", ".join(c.shown(os.fsdecode(n)) for n in changed)[:300])


ROADS = [
    Road("tavrel/F", tavrel_files, tavrel_format, program=True),
    Road("tavrel/P-ps", tavrel_files, tavrel_print, program=True),
    Road("tavrel/P-png", tavrel_files, tavrel_png, program=True),
    Road("tavrel/txt", tavrel_text_files, tavrel_text, program=True),
    Road("tavrel/outside", tavrel_files, tavrel_from_outside, program=True),
    Road("window/F-P", tavrel_files, window_format, windowed=True, program=True),
    Road("window/P-of-console-F", tavrel_files, window_prints_console_format, windowed=True, program=True),
    Road("window/make", tavrel_files, window_make, windowed=True, program=True, slow=True),
] + [Road("skeldon/" + t, skeldon_files, skeldon_target(t)) for t in SKELDON_TARGETS] + [
    Road("skeldon/outside-HTML", skeldon_files, skeldon_from_outside("HTML", False)),
    Road("skeldon/outside-HTMLHELP", skeldon_files, skeldon_from_outside("HTMLHELP", False)),
    Road("skeldon/compare", skeldon_files, skeldon_compare),
    Road("skeldon/prepareupload", skeldon_files, skeldon_prepare_upload),
    Road("skeldon/reverse-RTF", skeldon_files, skeldon_reverse("WINHELP4", "manual.RTF")),
    Road("skeldon/reverse-IPF", skeldon_files, skeldon_reverse("IPF", "manual.IPF")),
    Road("do/walk", do_files, do_walks),
    Road("do/outside", do_files, do_from_outside),
    Road("install", suite_files, install_and_remove, windowed=True),
]


# ---------------------------------------------------------------------------------------------
# Names inside outputs


class Normalizer:
    """Replaces the road's folder, in every form a program may write it (its bytes in another
    character set, escaped for PostScript, RTF, HTML, a URL, a desktop entry or a shown name),
    by a placeholder, so that outputs of two folders can be compared."""

    def __init__(self, case):
        self.pairs = []
        # The longest first: the folder, the road's parts around it, then its name alone and
        # the last part of that name (a listing of the folder shows that).
        for text, mark in ((case.dir, b"<DIR>"), (case.root, b"<ROOT>"), (case.top, b"<TOP>"),
                           (case.name, b"<NAME>"), (os.path.basename(case.name), b"<NAME>")):
            for form in sorted(forms(os.fsencode(text)), key=len, reverse=True):
                self.pairs.append((form, mark))

    def apply(self, data):
        for form, mark in self.pairs:
            if form in data:
                data = data.replace(form, mark)
        # The times a run writes: the PDF job's PostScript, Skeldon's summary page.
        data = re.sub(rb"/CreationDate \(D:[0-9]+\)", b"/CreationDate (D:<TIME>)", data)
        data = re.sub(rb"\b[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}\b", b"<TIME>", data)
        data = re.sub(rb"\b[0-9]+\.[0-9] sec\b", b"<SECONDS> sec", data)
        # A name with a blank or a backslash is quoted where a name needs it (a desktop
        # entry's command): the quotes belong to the name.
        return re.sub(rb"([\"'])(<(?:DIR|ROOT|TOP|NAME)>[^\"'\s]*)\1", rb"\2", data)


def forms(path):
    texts = {path}
    try:
        text = path.decode("utf-8")
        for charset in ("cp1252", "cp850", "latin-1"):
            try:
                texts.add(text.encode(charset))
            except UnicodeEncodeError:
                pass
    except UnicodeDecodeError:
        texts.add(path.decode("latin-1").encode("utf-8"))
    # Shown in a character set it is not written in (a Latin-1 byte read as code page 850).
    for t in list(texts):
        for charset in ("cp850", "cp1252", "latin-1"):
            texts.add(t.decode(charset, "replace").encode("utf-8"))
    out = set()
    for t in texts:
        out.add(t)
        out.add(t.replace(b"\\", b"\\\\"))
        out.add(t.replace(b"\\", b"\\\\\\\\"))
        out.add(b"".join(b"\\%03o" % b if b > 127 else b"\\" + bytes([b]) if b in b"()\\" else bytes([b]) for b in t))
        out.add(b"".join(b"\\'%02x" % b if b > 127 else b"\\" + bytes([b]) if b in b"{}\\" else bytes([b]) for b in t))
        out.add(html.escape(t.decode("latin-1")).encode("latin-1"))
        out.add(b"".join(b"&#%d;" % b if b > 127 else html.escape(chr(b)).encode() for b in t))
        out.add(urllib.parse.quote_from_bytes(t, safe="/").encode())
        out.add(urllib.parse.quote_from_bytes(t, safe="/:").encode())
        out.add(b"".join(b"\\x%02x" % b if b > 127 else bytes([b]) for b in t))
    return {f for f in out if f}


# ---------------------------------------------------------------------------------------------
# References


REFERENCE = re.compile(rb"""(?i)\b(?:href|src)\s*=\s*\\?(?:"([^"\\]*)|'([^'\\]*))""")
# A topic of the HTML Help contents and index.
HELP_TOPIC = re.compile(rb'(?i)<param\s+name="Local"\s+value="([^"]*)"')
EXTERNAL = re.compile(r"(?i)^(?:https?|ftp|mailto|javascript|news):")


def missing_references(folder, norm):
    """The first page link or picture below FOLDER that names no file there (its page's name
    normalized by NORM)."""
    for base, _, files in os.walk(folder):
        for name in sorted(files):
            path = os.path.join(base, name)
            lower = name.lower()
            if lower.endswith((".html", ".htm", ".hhc", ".hhk")):
                with open(path, "rb") as f:
                    data = f.read()
                refs = [a or b for a, b in REFERENCE.findall(data)] + HELP_TOPIC.findall(data)
            elif lower.endswith(".hhp"):
                # The HTML Help project's pages, after "[FILES]" up to the next section.
                with open(path, "rb") as f:
                    files = f.read().split(b"[FILES]", 1)[-1].split(b"[", 1)[0]
                refs = [l.strip() for l in files.splitlines() if l.strip() and not l.startswith(b";")]
            elif lower.endswith(".rtf"):
                with open(path, "rb") as f:
                    refs = re.findall(rb"\\{bm[clr]\s+([^\\}]+)\\}", f.read())
            elif lower.endswith(".ipf"):
                with open(path, "rb") as f:
                    refs = re.findall(rb"(?i):artwork[^.]*?name='([^']+)'", f.read())
            else:
                continue
            for ref in refs:
                target = html.unescape(os.fsdecode(ref))
                if not target or target.startswith("#") or EXTERNAL.match(target):
                    continue
                if target.lower().startswith("file://"):
                    target = target[7:]
                target = target.split("#")[0].split("?")[0]
                if not target:
                    continue
                local = os.fsdecode(urllib.parse.unquote_to_bytes(target))
                full = local if os.path.isabs(local) else os.path.join(base, local)
                if not os.path.exists(full):
                    page = norm.apply(os.fsencode(os.path.relpath(path, folder)))
                    return "%s names %s, which is not there" % (page.decode("utf-8", "replace"), target)
    return None


# ---------------------------------------------------------------------------------------------
# The comparison


def outputs(case):
    """Every file the road's folder (and its parent) holds at the end, names and contents
    normalized, and what the runs said."""
    norm = case.test.normalizer(case)
    out = {}
    for base, dirs, files in os.walk(case.root):
        dirs.sort()
        for name in sorted(files + [d for d in dirs if os.path.islink(os.path.join(base, d))]):
            path = os.path.join(base, name)
            rel = norm.apply(os.fsencode(os.path.relpath(path, case.root))).decode("utf-8", "replace")
            if os.path.islink(path):
                out[rel] = b"link to " + norm.apply(os.fsencode(os.readlink(path)))
            elif name.lower().endswith(".pdf"):
                out[rel] = b"(a PDF: its bytes carry the time it was made)"
            else:
                with open(path, "rb") as f:
                    out[rel] = norm.apply(f.read())
    out["(what the programs said)"] = b"".join(case.said)
    return out


def first_difference(expected, got):
    for name in sorted(set(expected) | set(got)):
        if name not in got:
            return "%s is missing" % name
        if name not in expected:
            return "%s is there, the plain folder has none" % name
        a, b = expected[name], got[name]
        if a != b:
            at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
            return ("%s differs from byte %d: plain %r, here %r"
                    % (name, at, a[max(0, at - 20):at + 30], b[max(0, at - 20):at + 30]))
    return None


# ---------------------------------------------------------------------------------------------
# The test


class FolderRoads:
    def __init__(self, build, work, known):
        self.build, self.work, self.known = build, work, known
        self.numbers, self.lock = {}, threading.Lock()
        self.locale_path = None
        self.first_program = os.path.join(work, "first", "program")
        self.locales = None  # the future of make_locales

    def case_number(self, road, key):
        with self.lock:
            return self.numbers.setdefault((road.name, key), len(self.numbers))

    def normalizer(self, case):
        if not hasattr(case, "_normalizer"):
            case._normalizer = Normalizer(case)
        return case._normalizer

    def prepare_program(self):
        """A program folder as a first run leaves it (settings, font definitions, printer data),
        that each road starts from."""
        first = self.first_program
        os.makedirs(first)
        for entry in os.listdir(os.path.join(ROOT, "data")):
            if entry.lower().endswith(".ws"):
                shutil.copy(os.path.join(ROOT, "data", entry), first)
        shutil.copytree(os.path.join(ROOT, "data", "hyphenation"), os.path.join(first, "hyphenation"))
        open(os.path.join(os.path.dirname(first), "English.txt"), "w").close()
        write(os.path.dirname(first), "first.txt", b"First run.\r\n")
        env = {"PATH": "/usr/bin:/bin", "HOME": os.path.dirname(first), "LC_ALL": "C.UTF-8",
               "TAVREL_PROGRAM_DIR": first, "QT_QPA_PLATFORM": "offscreen"}
        p = subprocess.run([os.path.join(self.build, "tavrel"), "first.txt", "/F"], cwd=os.path.dirname(first),
                           env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIME_LIMIT)
        if p.returncode != 0:
            raise CheckError("the first run of tavrel failed: %s" % (p.stdout + p.stderr).decode("utf-8", "replace"))

    def make_locales(self):
        """The locales the system lacks, made into the test's own folder (LOCPATH)."""
        have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
        have = {l.lower().replace("utf-8", "utf8") for l in have}
        wanted = [l for l in LOCALES if l.lower().replace("utf-8", "utf8") not in have]
        if not wanted:
            return
        if not shutil.which("localedef"):
            raise CheckError("localedef is not there (package locales)")
        self.locale_path = os.path.join(self.work, "locales")
        os.makedirs(self.locale_path)
        # Every locale of the test in its folder (LOCPATH replaces the system's folder), made at
        # the same time.
        made = []
        for locale in LOCALES:
            lang, charset = locale.split(".")
            made.append((locale, subprocess.Popen(
                ["localedef", "-i", lang, "-f", charset, os.path.join(self.locale_path, locale)],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)))
        for locale, p in made:
            _, said = p.communicate(timeout=600)
            if not os.path.isdir(os.path.join(self.locale_path, locale)):
                raise CheckError("localedef could not make %s: %s" % (locale, said.decode("utf-8", "replace").strip()))

    def take(self, road, key, name, locale, limit):
        if locale:
            self.locales.result()
        case = Case(self, road, key, name, locale)
        case.limit = limit
        case.prepare()
        started = time.time()
        fault = None
        try:
            road.take(case)
            fault = missing_references(case.root, self.normalizer(case))
        except RoadFault as e:
            fault = str(e)
        except OSError as e:
            # What a program should have left is not there (a site folder to copy, ...).
            fault = "the road could not go on: %s" % case.normal(os.fsencode(str(e))).decode("utf-8", "replace")
        return case, fault, time.time() - started


def read_known(path):
    """{(road, folder): symptom} of the known-faults file."""
    known = {}
    if not os.path.isfile(path):
        return known
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split(" | ", 2)]
            if len(parts) < 2:
                raise CheckError("%s: a line is not \"road | folder | symptom\": %s" % (path, line))
            known[(parts[0], parts[1])] = parts[2] if len(parts) > 2 else ""
    return known


KNOWN_HEAD = """\
# The pairs of road and folder that the folder roads test (tests/folder_roads) lets fail: faults
# known and not mended yet, each with its first symptom. A line: road | folder | symptom.
# A pair whose symptom starts with "hung" gets a short time limit. The test names every listed
# pair that passes (take it off the list then) and fails when a pair that is not listed fails.
# `tests/folder_roads/folder_roads_test.py BUILD_DIR --write-known FILE` writes the list anew.
"""


def write_known(path, known, faults):
    """The failing pairs as the known-faults file lists them; a listed pair keeps its text."""
    with open(path, "w", encoding="utf-8") as f:
        f.write(KNOWN_HEAD)
        for road, key, fault in faults:
            symptom = known.get((road, key)) or re.sub(r"within [0-9]+ s; it said:.*", "within its time", fault)
            symptom = " ".join(symptom.split())
            f.write("%s | %s | %s\n" % (road, key, symptom[:240]))


def main():
    ap = argparse.ArgumentParser(description="every road in folders of odd names and in other locales")
    ap.add_argument("build")
    ap.add_argument("--roads", default="", help="only the roads whose names match this regex")
    ap.add_argument("--folders", default="", help="only the folders whose keys match this regex")
    # Many roads wait more than they compute (the window's jobs, ps2pdf): more roads than cores.
    ap.add_argument("--jobs", type=int, default=max(4, (os.cpu_count() or 2) // 2))
    ap.add_argument("--work", help="work folder (kept); default a temporary one")
    ap.add_argument("--keep", action="store_true", help="keep the temporary work folder")
    ap.add_argument("--known", default=KNOWN_FAULTS, help="the known-faults file")
    ap.add_argument("--write-known", metavar="FILE",
                    help="write the pairs that fail in this run into FILE, as the known-faults file lists them")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    work = os.path.abspath(args.work) if args.work else tempfile.mkdtemp(prefix="folder_roads.")
    os.makedirs(work, exist_ok=True)
    started = time.time()
    failed, known_failed, now_passing, passed = [], [], [], 0
    try:
        known = read_known(args.known)
        for program in ("tavrel", "tavrel-window", "skeldon", "do", os.path.join("tests", "installed_window_jobs"),
                        os.path.join("tests", "folder_roads_install")):
            if not os.access(os.path.join(build, program), os.X_OK):
                raise CheckError("%s is not built in %s" % (program, build))
        test = FolderRoads(build, work, known)
        roads = [r for r in ROADS if re.search(args.roads, r.name)]
        cases = [(r, key, name, None) for r in roads for key, name in FOLDERS]
        cases += [(r, locale, b"plainfolder", locale) for r in roads if r.windowed for locale in LOCALES]
        cases = [c for c in cases if c[1] == PLAIN or re.search(args.folders, c[1])]
        # The locales are made while the roads of the folders run; the locales' roads come last.
        prep = concurrent.futures.ThreadPoolExecutor(max_workers=1)
        if any(c[3] for c in cases):
            test.locales = prep.submit(test.make_locales)
        prep.shutdown(wait=False)
        test.prepare_program()
        # The plain folder's roads first: every other folder is compared with them.
        plain = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            def limit(road, key):
                symptom = known.get((road.name, key), "")
                return road.hang_limit if symptom.startswith("hung") else TIME_LIMIT
            futures = {pool.submit(test.take, r, k, n, l, limit(r, k)): (r, k)
                       for r, k, n, l in cases if k == PLAIN}
            for f in concurrent.futures.as_completed(futures):
                case, fault, seconds = f.result()
                plain[case.road.name] = (outputs(case), fault, seconds)
            futures = {pool.submit(test.take, r, k, n, l, limit(r, k)): (r, k)
                       for r, k, n, l in cases if k != PLAIN}
            concurrent.futures.wait(futures)
        # The plain folder's own faults, then each other folder's difference from it.
        report = []
        for road in roads:
            report.append((road, PLAIN, plain[road.name][1], plain[road.name][2]))
        for f in futures:
            road, key = futures[f]
            case, fault, seconds = f.result()
            if fault is None:
                fault = first_difference(plain[road.name][0], outputs(case))
            report.append((road, key, fault, seconds))
        order = {k: i for i, (k, _) in enumerate(FOLDERS)}
        order.update({l: len(order) + i for i, l in enumerate(LOCALES)})
        report.sort(key=lambda r: (ROADS.index(r[0]), order[r[1]]))
        for road, key, fault, seconds in report:
            pair = (road.name, key)
            where = "%-28s %-14s %5.1f s" % (road.name, key, seconds)
            if fault is None and pair in known:
                now_passing.append(pair)
                print("PASSES NOW %s  (listed as a known fault: take it off the list)" % where)
            elif fault is None:
                passed += 1
                print("ok         %s" % where)
            elif pair in known:
                known_failed.append(pair)
                print("known      %s  %s" % (where, fault))
            else:
                failed.append(pair)
                print("FAIL       %s  %s" % (where, fault))
        if args.write_known:
            write_known(args.write_known, known, [(r.name, k, f) for r, k, f, _ in report if f is not None])
        # A listed pair of a road or folder that is no more.
        keys = {k for k, _ in FOLDERS} | set(LOCALES)
        for road_name, key in known:
            if road_name not in {r.name for r in ROADS} or key not in keys:
                print("note: the known-faults file lists %s | %s, but there is no such pair" % (road_name, key))
    except CheckError as e:
        print("folder_roads: %s" % e, file=sys.stderr)
        return 2
    finally:
        if not args.work and not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        elif not args.work:
            print("work folder: %s" % work)
    print("%d pairs of road and folder in %.0f s: %d ok, %d known faults, %d known faults that now "
          "pass, %d new faults" % (passed + len(failed) + len(known_failed) + len(now_passing),
                                   time.time() - started, passed, len(known_failed), len(now_passing),
                                   len(failed)))
    print("%d passed, %d failed, %d skipped" % (passed + len(now_passing), len(failed), len(known_failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
