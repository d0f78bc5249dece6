#!/usr/bin/env python3
# The suite as `cmake --install` lays it out, used as a new user uses it: a fresh home, none of
# the suite's variables set, the programs started through the launchers on the PATH.
#
# Usage: installed_suite_test.py BUILD_DIR first-use|shared
#   first-use  Tavrel formats and prints a document with headings, a pattern file named by
#              ".HY", a note and index marks with umlauts, every word printed; Skeldon compiles a
#              new project; the installer run from the suite folder without a display changes
#              nothing, nor does its removal.
#   shared     a program folder the user cannot write (another user when run as root): the
#              user's settings start from the folder's, and the switch is said once.
# Exit code 0 when every check holds, 1 with the failed checks listed.
import importlib.machinery
import importlib.util
import json
import os
import pwd
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def load_word_roads():
    # The printed words are read as the word roads read them.
    loader = importlib.machinery.SourceFileLoader("word_roads", os.path.join(ROOT, "scripts", "word_roads"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("word_roads", loader))
    loader.exec_module(module)
    return module


FAILURES = []


def check(condition, what, detail=""):
    if not condition:
        FAILURES.append(what + ("\n" + detail if detail else ""))
    return condition


def install(build, prefix):
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(prefix, "lib", "corvina")


def fresh_env(prefix, home):
    """Nothing of the suite set: no program folder, no display, no XDG folders; the sanitizers'
    options pass (the sanitizer build runs this test too)."""
    env = {"PATH": os.path.join(prefix, "bin") + ":/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8"}
    # The machine's desktop entries and default applications stay out of reach: an editor,
    # browser or terminal installed here is not the fresh user's.
    system = os.path.join(home, ".system")
    os.makedirs(os.path.join(system, "data"), exist_ok=True)
    os.makedirs(os.path.join(system, "config"), exist_ok=True)
    if os.path.isdir("/usr/share/mime") and not os.path.exists(os.path.join(system, "data", "mime")):
        os.symlink("/usr/share/mime", os.path.join(system, "data", "mime"))
    env["XDG_DATA_DIRS"] = os.path.join(system, "data")
    env["XDG_CONFIG_DIRS"] = os.path.join(system, "config")
    for name, value in os.environ.items():
        if name.endswith("SAN_OPTIONS"):
            env[name] = value
    return env


def run(args, cwd, env, user=None):
    """The program's exit code and what it said; `user` runs it as that user (as root)."""
    if user is not None:
        args = ["setpriv", "--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid,
                "--clear-groups", "--"] + args
    done = subprocess.run(args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def listing(folder):
    """Every name below the folder with a file's contents."""
    out = []
    for base, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(dirs + files):
            path = os.path.join(base, name)
            data = None
            if os.path.isfile(path) and not os.path.islink(path):
                data = open(path, "rb").read()
            out.append((os.path.relpath(path, folder), data))
    return out


# Code page 850: the document says so with .IB, so its umlauts are printed as written.
REPORT_WORDS = {
    "heading1": "Einleitung",
    "text1": "Die Silbentrennung der Donaudampfschifffahrtsgesellschaftskapit\u00e4nsm\u00fctze "
             "entscheidet \u00fcber Zeilen{note} und Gr\u00f6\u00dfe; Zusammensetzungen wie "
             "Stra\u00dfenbahnhaltestelle oder Staatsanwaltschaft stehen am Rand.",
    "heading2": "\u00c4nderungen",
    "text2": "Der zweite Abschnitt nennt {mark}\u00d6lf\u00e4sser und {mark}K\u00e4sebr\u00f6tchen "
             "f\u00fcr das Stichwortverzeichnis.",
    "note": "Eine Fu\u00dfnote \u00fcber B\u00e4ume.",
}


def report_document():
    t = REPORT_WORDS
    lines = [".IB", ".RM 30", ".HY dehyph.tex", ".FU[]", ".IC#", ".1", t["heading1"],
             t["text1"].format(note="[" + t["note"] + "]"), ".2", t["heading2"],
             t["text2"].format(mark="#")]
    return ("\r\n".join(lines) + "\r\n").encode("cp850")


def printed_words(word_roads, ps):
    """The printed words, a word broken at a line end joined again."""
    words, _, _ = word_roads.postscript_words(ps)
    joined, hyphenated = [], 0
    for w in words:
        if joined and joined[-1].endswith("-") and joined[-1][-2:-1].isalpha():
            joined[-1] = joined[-1][:-1] + w
            hyphenated += 1
        else:
            joined.append(w)
    return joined, hyphenated


def in_order(expected, printed):
    """The first expected word not found in order, or None."""
    i = 0
    for w in expected:
        while i < len(printed) and printed[i] != w:
            i += 1
        if i == len(printed):
            return w
        i += 1
    return None


def first_use(build, work):
    word_roads = load_word_roads()
    prefix = os.path.join(work, "prefix")
    suite = install(build, prefix)
    program = os.path.join(suite, "Tavrel")
    for name in ["tavrel", "skeldon", "runbatch"]:
        path = os.path.join(prefix, "bin", name)
        check(os.access(path, os.X_OK), "launcher bin/%s" % name)
    for name in ["install", "do"]:
        check(not os.path.exists(os.path.join(prefix, "bin", name)), "no bin/%s on the PATH" % name)
    for name in ["install", "data/icons/corvina-0.png"]:
        check(os.path.isfile(os.path.join(suite, name)), "suite folder holds " + name)
    # The build folder is a program folder too.
    for name in ["tavrel", "tavrel-window", "skeldon", "do", "runbatch", "corvina_metafiles.so",
                 "Headings.ws", "Gliform.ws", "SILBAUSN.WS", "tavrel.ini", "tavrel-cp850.ini",
                 "tavrel-windows.ini", "tavrel-g.ini", "tavrel-cp850-g.ini", "tavrel-windows-g.ini",
                 "treeno.gif", "treeopen.gif", "treeclos.gif", "treempty.gif",
                 "hyphenation/dehyph.tex", "hyphenation/ushyph.tex",
                 "DotHelpE.txt", "DotHelpG.txt", "tavdoc-e.pan", "help/tavhelp-e/topic11.html",
                 "help/tavhelp-g/topic11.html"]:
        check(os.path.isfile(os.path.join(program, name)), "program folder holds " + name)
        check(os.path.isfile(os.path.join(build, name)), "build folder holds " + name)

    home = os.path.join(work, "home")
    docs = os.path.join(home, "docs")
    os.makedirs(docs)
    env = fresh_env(prefix, home)
    with open(os.path.join(docs, "report.ws"), "wb") as f:
        f.write(report_document())
    for job in ["/F", "/P"]:
        code, said = run(["tavrel", "report.ws", job], docs, env)
        check(code == 0, "tavrel report.ws %s: exit code %d" % (job, code), said)
        # Nothing failed: no line speaks of an error (nor of a missing editor).
        check(not [line for line in said.splitlines() if "error" in line.lower()]
              and "Hyphenation file" not in said and "Dunmoor" not in said,
              "tavrel %s said no error" % job, said)
    # A run that shows its window goes on in the windowed program beside the real tavrel, also
    # when started through the launcher.
    snapshot = os.path.join(home, "window.png")
    code, said = run(["tavrel", "report.ws", "/F"], docs, dict(env, TAVREL_SNAPSHOT=snapshot))
    check(code == 0 and os.path.isfile(snapshot),
          "tavrel with a snapshot: exit code %d, picture of the window made" % code, said)
    ps = os.path.join(docs, "report.ps")
    if check(os.path.isfile(ps), "report.ps printed"):
        printed, hyphenated = printed_words(word_roads, ps)
        t = REPORT_WORDS
        text = " ".join([t["heading1"], t["text1"].format(note=""), t["heading2"],
                         t["text2"].format(mark="")])
        missing = in_order(text.split(), printed)
        check(missing is None, "every word printed in order (first missing: %s)" % missing,
              " ".join(printed))
        check(hyphenated > 0, "the patterns named by .HY broke a word at a line end",
              " ".join(printed))
        # The note's text waits for the text-and-notes arrangement; its notes file holds it.
        # An umlaut stands between ESC and FS in the formatted files.
        notes = open(os.path.join(docs, "report.fun"), "rb").read().decode("cp850", "replace")
        notes = notes.replace("\x1b", "").replace("\x1c", "")
        check(t["note"] in notes, "the note is in report.fun", repr(notes))

    make_jobs(build, program, docs, env)

    project = os.path.join(home, "project")
    os.makedirs(project)
    with open(os.path.join(project, "new.skj"), "w") as f:
        f.write("[New project]\nsource file = new.txt\nini file = new.ini\ncompile = no\nview = no\n")
    # A writer's ini file starts from the example manual's.
    shutil.copy(os.path.join(ROOT, "examples", "manual", "manual.ini"), os.path.join(project, "new.ini"))
    with open(os.path.join(project, "new.txt"), "w") as f:
        f.write(".1\nFirst chapter\n\nWords of a new project.\n\n.2\nA section\n\nMore words here.\n")
    code, said = run(["skeldon", "new.skj"], project, env)
    check(code == 0, "skeldon new.skj: exit code %d" % code, said)
    pages = ""
    for base, _, files in os.walk(project):
        for name in files:
            if name.lower().endswith((".html", ".htm")):
                pages += open(os.path.join(base, name), encoding="latin-1").read()
    for word in ["First chapter", "Words of a new project.", "More words here."]:
        check(word in pages, "skeldon's pages hold %r" % word)

    # Make > HTML files as the window starts it, on the installed program folder's settings: the
    # site holds every picture its pages name, the document's (named in another case than on
    # disk) and the contents tree's.
    pictures = os.path.join(home, "pictures")
    os.makedirs(pictures)
    with open(os.path.join(pictures, "Foto.bmp"), "wb") as f:
        f.write(b"BM photo")
    with open(os.path.join(pictures, "album.ws"), "wb") as f:
        f.write(b".1\r\nAlbum\r\n.BM foto.BMP\r\n.2\r\nMore\r\nText.\r\n")
    code, said = run([os.path.join(program, "skeldon"), os.path.join(program, "tavrel.ini"),
                      "/html", "/q", "/hold", os.path.join(pictures, "album.ws")], pictures, env)
    check(code == 0, "skeldon album.ws /html: exit code %d" % code, said)
    site = os.path.join(pictures, "album")
    sources = []
    for name in os.listdir(site) if os.path.isdir(site) else []:
        if name.endswith(".html"):
            page = open(os.path.join(site, name), encoding="latin-1").read()
            sources += re.findall(r'(?i)src=\\?"([^"\\]*)', page)
    check("foto.bmp" in sources and "treeno.gif" in sources, "the pages name the pictures", said)
    missing = [s for s in sources if s not in os.listdir(site)]
    check(not missing, "the site holds every picture its pages name (missing: %s)" % missing, said)

    # The installer from the suite folder: without a display it opens no dialog and changes
    # nothing; its removal asks on the console (no terminal: No) and leaves the home as it was.
    before = listing(home)
    code, said = run([os.path.join(suite, "install")], suite, env)
    check(code == 1 and "needs a display" in said, "install without a display: refused", said)
    code, said = run([os.path.join(suite, "install"), "/deinstal_e", suite], suite, env)
    check(code == 0, "install /deinstal_e: exit code %d" % code, said)
    check(listing(home) == before, "the installer left the home as it was")


# The Make menu's items: Content, Index, Text and Footnote, PDF file.
MAKE_MENU = ["MenuItem12", "MenuItem13", "MenuItem11", "Menuitem36"]
EDITOR_AFTER_MAKE = 1213  # the settings' "open text editor after make"


def outline_titles(pdf):
    """The PDF's outline as qpdf lists it, titles in reading order."""
    done = subprocess.run(["qpdf", "--json=2", "--json-key=outlines", pdf], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    titles = []

    def walk(items):
        for item in items:
            titles.append(item.get("title", ""))
            walk(item.get("kids", []))
    if done.returncode == 0:
        walk(json.loads(done.stdout).get("outlines", []))
    return titles


def make_jobs(build, program, docs, env):
    """The Make jobs as the window runs them (offscreen), under the settings /F and /P left:
    each writes its file, the PDF gets its outline, and no box is opened. Then with VISUAL set,
    "open text editor after make" starts that editor on each file made."""
    driver = os.path.join(build, "tests", "installed_window_jobs")
    window_env = dict(env, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(env["HOME"], ".config"))
    settings = open(os.path.join(program, SETTINGS_NAME), "rb").read()
    check(settings[EDITOR_AFTER_MAKE] == 1, "open text editor after make is on by default")
    document = os.path.join(docs, "report.ws")
    code, said = run([driver, program, document] + MAKE_MENU, docs, window_env)
    check(code == 0, "the Make jobs ran to their ends: exit code %d" % code, said)
    check("box:" not in said, "the Make jobs opened no box", said)
    for name in ["report.toc", "report.ps_cnt", "report.IX1", "INDEX_1.WS", "report.taf",
                 "report.ps", "report.pdf"]:
        check(os.path.isfile(os.path.join(docs, name)), "Make wrote " + name, said)
    pdf = os.path.join(docs, "report.pdf")
    if os.path.isfile(pdf):
        titles = outline_titles(pdf)
        check(any(REPORT_WORDS["heading1"] in t for t in titles)
              and any(REPORT_WORDS["heading2"] in t for t in titles),
              "the PDF's outline holds the headings", repr(titles))

    # The writer's editor: a stand-in that records what it was started on.
    record = os.path.join(docs, "edited")
    editor = os.path.join(docs, "stand-in-editor")
    with open(editor, "w") as f:
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record + "'; done\n")
    os.chmod(editor, 0o755)
    code, said = run([driver, program, document, "MenuItem12", "MenuItem11", "MenuItem13"], docs,
                     dict(window_env, VISUAL=editor))
    check(code == 0 and "box:" not in said, "the Make jobs with VISUAL set", said)
    edited = []
    for _ in range(100):
        if os.path.isfile(record):
            edited = open(record).read().split("\n")
            if len(edited) > 3:
                break
        time.sleep(0.05)
    for name in ["report.toc", "report.taf", "INDEX_1.WS"]:
        check(os.path.join(docs, name) in edited, "VISUAL was started on " + name, repr(edited))


SETTINGS_NAME = "Tavrel.dta"
SEARCH_DIRECTORIES = 201  # length byte, then the folders separated by ";"
LANGUAGE = 464


def bmp(width=4, height=4):
    row = bytes([0, 0, 255] * width) + bytes((-3 * width) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def shared(build, work):
    prefix = os.path.join(work, "prefix")
    suite = install(build, prefix)
    program = os.path.join(suite, "Tavrel")
    pictures = os.path.join(work, "pictures")
    os.makedirs(pictures)
    with open(os.path.join(pictures, "logo.bmp"), "wb") as f:
        f.write(bmp())

    # The installation's owner starts Tavrel once: its settings, Fonts.ini and printer data are
    # then in the program folder, German from the language marker; the search folders are set.
    owner_home = os.path.join(work, "owner")
    owner_docs = os.path.join(owner_home, "docs")
    os.makedirs(owner_docs)
    with open(os.path.join(suite, "Deutsch.txt"), "w") as f:
        f.write("Bei der Installation wurde die Sprache DEUTSCH gewaehlt.")
    with open(os.path.join(owner_docs, "first.ws"), "wb") as f:
        f.write(b"Erster Lauf.\r\n")
    owner_env = fresh_env(prefix, owner_home)
    for job in ["/F", "/P"]:
        code, said = run(["tavrel", "first.ws", job], owner_docs, owner_env)
        check(code == 0, "owner's tavrel %s: exit code %d" % (job, code), said)
    settings_path = os.path.join(program, SETTINGS_NAME)
    settings = bytearray(open(settings_path, "rb").read())
    settings[SEARCH_DIRECTORIES] = len(pictures)
    settings[SEARCH_DIRECTORIES + 1:SEARCH_DIRECTORIES + 1 + len(pictures)] = pictures.encode()
    open(settings_path, "wb").write(settings)
    kept = {name: open(os.path.join(program, name), "rb").read()
            for name in os.listdir(program) if name == "Fonts.ini" or name.endswith(".dta")}
    check(len(kept) >= 3, "the owner's run left settings, Fonts.ini and printer data",
          " ".join(sorted(kept)))

    # Another user (root drops to nobody: root may write anywhere); an ordinary user meets a
    # program folder made read-only.
    user = None
    if os.geteuid() == 0:
        user = pwd.getpwnam("nobody")
    for folder in [suite, program]:
        os.chmod(folder, 0o555)
    home = os.path.join(work, "user")
    docs = os.path.join(home, "docs")
    os.makedirs(docs)
    with open(os.path.join(docs, "bild.ws"), "wb") as f:
        f.write(b"Ein Bild aus dem Suchordner:\r\n.BM logo.bmp LEFT\r\nund Text danach.\r\n")
    if user is not None:
        for base, dirs, files in os.walk(home):
            for name in [base] + [os.path.join(base, n) for n in dirs + files]:
                os.chown(name, user.pw_uid, user.pw_gid)
    env = fresh_env(prefix, home)
    said_all = ""
    for job in ["/F", "/P", "/F"]:
        code, said = run(["tavrel", "bild.ws", job], docs, env, user)
        said_all += said
        check(code == 0, "the user's tavrel %s: exit code %d" % (job, code), said)
    user_folder = os.path.join(home, ".config", "corvina")
    switch = "Das Programmverzeichnis %s ist schreibgesch\u00fctzt" % program
    check(said_all.count(switch) == 1, "the switch to %s is said once" % user_folder, said_all)
    check("Deutsche Sprache" not in said_all, "the language is not asked again", said_all)
    check("existiert bislang noch nicht" not in said_all, "Fonts.ini is not made anew", said_all)
    check("logo.bmp nicht gefunden" not in said_all,
          "the picture is found in the installation's search folders", said_all)
    for name, data in kept.items():
        path = os.path.join(user_folder, name)
        if not check(os.path.isfile(path), "the user's folder holds " + name):
            continue
        mine = open(path, "rb").read()
        if name == SETTINGS_NAME:
            check(mine[LANGUAGE] == 1 and mine[SEARCH_DIRECTORIES:SEARCH_DIRECTORIES + 1 + len(pictures)]
                  == data[SEARCH_DIRECTORIES:SEARCH_DIRECTORIES + 1 + len(pictures)],
                  "the user's settings are the installation's (German, its search folders)")
        elif name == "Fonts.ini":
            check(mine == data, "the user's Fonts.ini is the installation's")
    check(os.path.isfile(os.path.join(docs, "bild.ps")), "the picture's document printed")
    for folder in [suite, program]:
        os.chmod(folder, 0o755)


def main():
    build, mode = os.path.abspath(sys.argv[1]), sys.argv[2]
    work = tempfile.mkdtemp(prefix="corvina-installed-")
    # Another user must reach the installed programs and the pictures.
    os.chmod(work, 0o755)
    try:
        {"first-use": first_use, "shared": shared}[mode](build, work)
    finally:
        for base, dirs, _ in os.walk(work):
            for d in dirs:
                path = os.path.join(base, d)
                if not os.path.islink(path):
                    os.chmod(path, os.stat(path).st_mode | stat.S_IWUSR | stat.S_IXUSR | stat.S_IRUSR)
        shutil.rmtree(work, ignore_errors=True)
    for failure in FAILURES:
        print("FAILED: " + failure)
    print("%s: %s" % (mode, "failed" if FAILURES else "every check holds"))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
