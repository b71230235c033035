#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the evaluation set of the reading of "auto" from real translated texts nobody on this
project wrote: Qt's own translations (qt6-translations-l10n, read with lconvert from
qt6-l10n-tools) and Debian's translated manual pages (manpages-xx). Thai, which neither source
has, comes from the project's own chat corpus (bench/data/detect_corpus.tsv).

Each string is kept only when it holds a character beyond ASCII and its language's code page
writes it and reads it back (glibc's iconv, as the program converts). The strings of each
language are cut in two halves by a hash of the text, fixed for good: "tune" is what the
detector may be tuned on, "measure" is only ever measured. From each half, a fixed seed draws up
to 50 strings per length bucket: very short (1-4 characters), short (5-20), medium (21-80) and
long (81-200).

Output, one line each: half, language, code page name, bucket, text (UTF-8, NFC).
Usage: scripts/build-detect-eval.py OUT.tsv      (scripts/install-deps.sh bench installs the
sources)
"""
import ctypes
import ctypes.util
import glob
import gzip
import hashlib
import html
import os
import random
import re
import subprocess
import sys
import unicodedata

SEED = 28
PER_BUCKET = 50
MAN_FILES = 400  # manual pages read per language, the first in name order
QT_DIR = "/usr/share/qt6/translations"
MAN_DIR = "/usr/share/man"
LCONVERT = "/usr/lib/qt6/bin/lconvert"
CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "data",
                      "detect_corpus.tsv")

# language, the code page its Windows systems write in (as kalvex names it), glibc's name for
# it, Qt's language suffix, the manual pages' folder, the project corpus's code page (only where
# the two sources have the language's sentences but hardly any of its short texts, or none).
LANGUAGES = [
    ("zh_CN", "GBK", "CP936", "zh_CN", "zh_CN", None),
    ("zh_TW", "Big5", "CP950", "zh_TW", "zh_TW", None),
    ("ja", "Shift_JIS", "CP932", "ja", "ja", None),
    ("ko", "EUC-KR", "CP949", "ko", None, None),
    ("th", "Windows-874", "CP874", None, None, "874"),
    ("pl", "Windows-1250", "CP1250", "pl", "pl", None),
    ("cs", "Windows-1250", "CP1250", "cs", "cs", None),
    ("hu", "Windows-1250", "CP1250", "hu", "hu", None),
    ("ru", "Windows-1251", "CP1251", "ru", "ru", None),
    ("uk", "Windows-1251", "CP1251", "uk", "uk", None),
    ("bg", "Windows-1251", "CP1251", "bg", None, None),
    ("de", "Windows-1252", "CP1252", "de", "de", None),
    ("fr", "Windows-1252", "CP1252", "fr", "fr", None),
    ("es", "Windows-1252", "CP1252", "es", "es", None),
    ("el", "Windows-1253", "CP1253", None, "el", "1253"),
    ("tr", "Windows-1254", "CP1254", "tr", "tr", None),
    ("he", "Windows-1255", "CP1255", "he", None, None),
    ("ar", "Windows-1256", "CP1256", "ar", None, None),
    ("fa", "Windows-1256", "CP1256", "fa", None, None),
    ("lt", "Windows-1257", "CP1257", "lt", None, None),
    ("lv", "Windows-1257", "CP1257", "lv", None, None),
    ("vi", "Windows-1258", "CP1258", None, "vi", "1258"),
]

# The package of each folder of manual pages.
MAN_PACKAGES = {"zh_CN": "manpages-zh", "zh_TW": "manpages-zh", "ja": "manpages-ja",
                "pl": "manpages-pl", "cs": "manpages-cs", "hu": "manpages-hu",
                "ru": "manpages-ru", "uk": "manpages-uk", "de": "manpages-de",
                "fr": "manpages-fr", "es": "manpages-es", "el": "manpages-el",
                "tr": "manpages-tr", "vi": "manpages-vi"}

BUCKETS = [("very short", 1, 4), ("short", 5, 20), ("medium", 21, 80), ("long", 81, 200)]


class Iconv:
    """glibc's iconv through ctypes: the converters the program itself uses."""

    def __init__(self):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
        self.libc.iconv_close.argtypes = [ctypes.c_void_p]

    def convert(self, data, to, frm):
        cd = self.libc.iconv_open(to.encode(), frm.encode())
        if cd in (None, ctypes.c_void_p(-1).value):
            raise RuntimeError(f"no converter from {frm} to {to}")
        try:
            inbuf = ctypes.create_string_buffer(data, len(data))
            outbuf = ctypes.create_string_buffer(4 * len(data) + 16)
            inptr = ctypes.c_char_p(ctypes.addressof(inbuf))
            outptr = ctypes.c_char_p(ctypes.addressof(outbuf))
            inleft = ctypes.c_size_t(len(data))
            outleft = ctypes.c_size_t(len(outbuf))
            for args in ((ctypes.byref(inptr), ctypes.byref(inleft)), (None, None)):
                if self.libc.iconv(cd, *args, ctypes.byref(outptr),
                                   ctypes.byref(outleft)) == ctypes.c_size_t(-1).value:
                    return None
            return outbuf.raw[:len(outbuf) - outleft.value]
        finally:
            self.libc.iconv_close(cd)


def round_trips(iconv, text, codeset):
    written = iconv.convert(text.encode(), codeset, "UTF-8")
    if written is None:
        return False
    read = iconv.convert(written, "UTF-8", codeset)
    return read is not None and unicodedata.normalize("NFC", read.decode()) == text


def po_strings(po):
    """The msgstr texts of a .po file."""
    out, current, collecting = [], None, False
    for line in po.splitlines():
        if line.startswith("msgstr"):
            if current is not None:
                out.append(current)
            current = ""
            collecting = True
            line = line[line.index(" ") + 1:]
        elif not line.startswith('"'):
            collecting = False
            continue
        if collecting and line.startswith('"') and line.endswith('"'):
            current += line[1:-1]
    if current is not None:
        out.append(current)
    unescaped = []
    for s in out:
        s = re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), s)
        unescaped.append(s)
    return unescaped


def package_files(package):
    """The files a Debian package installed: only those, so that what else the machine has
    installed does not change the set."""
    listing = subprocess.run(["dpkg", "-L", package], check=True, capture_output=True, text=True)
    return set(listing.stdout.splitlines())


def qt_strings(suffix):
    texts = []
    owned = package_files("qt6-translations-l10n")
    for path in sorted(p for p in glob.glob(f"{QT_DIR}/*_{suffix}.qm") if p in owned):
        po = subprocess.run([LCONVERT, "-i", path, "-of", "po", "-o", "-"], check=True,
                            capture_output=True).stdout.decode("utf-8", "replace")
        for s in po_strings(po):
            if "<" in s:
                s = html.unescape(re.sub(r"<[^>]*>", " ", s))  # the text of rich text
            if "%" in s or "<" in s:
                continue  # placeholders: not text a person types
            # Menu accelerators: "&Datei" is typed "Datei"; "&&" is an ampersand.
            s = re.sub(r"&(?!&)", "", s).replace("&&", "&")
            texts.append(s)
    return texts


ROFF_NAMED = {"em": "—", "en": "–", "co": "©", "aq": "'", "dq": '"', "lq": "“", "rq": "”",
              "Fo": "«", "Fc": "»", "bu": "•", "hy": "-", "mi": "-", "ti": "~"}


def roff_text(line):
    """A text line of a manual page without its escapes; None when one is left unknown."""
    line = re.sub(r"\\f(\[[^\]]*\]|\(..|.)", "", line)
    line = re.sub(r"\\\((..)", lambda m: ROFF_NAMED.get(m.group(1), "\x00"), line)
    line = re.sub(r"\\\[(\w+)\]", lambda m: ROFF_NAMED.get(m.group(1), "\x00"), line)
    line = line.replace("\\-", "-").replace("\\&", "").replace("\\e", "\\").replace("\\ ", " ")
    for escape, text in (("\\,", ""), ("\\/", ""), ("\\%", ""), ("\\~", " "), ("\\|", ""),
                         ("\\^", "")):
        line = line.replace(escape, text)
    line = re.sub(r'\\".*', "", line)
    if "\\" in line or "\x00" in line:
        return None
    return line


def man_strings(folder):
    texts = []
    owned = package_files(MAN_PACKAGES[folder])
    paths = sorted(p for p in glob.glob(f"{MAN_DIR}/{folder}/man*/*.gz") if p in owned)
    paths = paths[:MAN_FILES]
    for path in paths:
        try:
            with gzip.open(path, "rt", encoding="utf-8") as f:
                lines = f.read().splitlines()
        except (OSError, UnicodeDecodeError):
            continue
        paragraph = []

        def flush():
            text = " ".join(paragraph)
            paragraph.clear()
            for sentence in re.split(r"(?<=[.!?])\s+|(?<=[。！？])", text):
                sentence = sentence.strip()
                if sentence:
                    texts.append(sentence)

        for line in lines:
            if line.startswith((".", "'")):
                flush()
                continue
            text = roff_text(line)
            if text is None:
                paragraph.clear()  # the rest of a sentence that lost a part would mislead
                continue
            if not text.strip():
                flush()
            else:
                paragraph.append(text.strip())
        flush()
    return texts


def corpus_strings(code_page):
    texts = []
    with open(CORPUS, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or "\t" not in line:
                continue
            page, text = line.rstrip("\n").split("\t", 1)
            if page == code_page:
                texts.append(text)
    return texts


def bucket_of(text):
    for name, low, high in BUCKETS:
        if low <= len(text) <= high:
            return name
    return None


def half_of(language, text):
    digest = hashlib.sha256(f"{language}\0{text}".encode()).digest()
    return "tune" if digest[0] & 1 == 0 else "measure"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    iconv = Iconv()
    rows = []
    for language, name, codeset, qt, man, corpus in LANGUAGES:
        found = []
        if qt:
            found += qt_strings(qt)
        if man:
            found += man_strings(man)
        if corpus:
            found += corpus_strings(corpus)
        kept = set()
        for text in found:
            text = unicodedata.normalize("NFC", " ".join(text.split()))
            if (text in kept or not any(ord(c) > 0x7F for c in text) or bucket_of(text) is None
                    or any(unicodedata.category(c) in ("Cc", "Co", "Cs") for c in text)):
                continue
            if round_trips(iconv, text, codeset):
                kept.add(text)
        groups = {}
        for text in sorted(kept):
            groups.setdefault((half_of(language, text), bucket_of(text)), []).append(text)
        for (half, bucket), texts in sorted(groups.items()):
            chosen = random.Random(f"{SEED}/{language}/{half}/{bucket}").sample(
                texts, min(PER_BUCKET, len(texts)))
            rows += [(half, language, name, bucket, text) for text in sorted(chosen)]
        counts = {b: sum(1 for r in rows if r[1] == language and r[3] == b and r[0] == "measure")
                  for b, _, _ in BUCKETS}
        print(f"{language}: {len(kept)} usable strings; measured per bucket: {counts}",
              file=sys.stderr)
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write("# half\tlanguage\tcode page\tbucket\ttext\n")
        for row in rows:
            out.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
