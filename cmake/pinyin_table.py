#!/usr/bin/env python3
"""Builds the compact character-reading table of the phrase search from the
Unihan readings file: every reading (without tones) each CJK ideograph of
U+3400..U+9FFF has in kMandarin, kHanyuPinlu, kHanyuPinyin, kTGHZ2013 and
kXHC1983, the common one first. u with umlaut is written v, as typists do.

usage: pinyin_table.py Unihan_Readings.txt[.bz2] OUT.cpp
"""
import bz2
import re
import sys
import unicodedata

FIRST, LAST = 0x3400, 0x9FFF
FIELDS = ("kMandarin", "kHanyuPinlu", "kHanyuPinyin", "kTGHZ2013", "kXHC1983")


def toneless(reading):
    plain = unicodedata.normalize("NFD", reading.lower()).replace("u\u0308", "v")
    plain = "".join(c for c in plain if not unicodedata.combining(c))
    return plain if re.fullmatch(r"[a-z]+", plain) else None


def main():
    source, target = sys.argv[1], sys.argv[2]
    opener = bz2.open if source.endswith(".bz2") else open
    readings = {}
    import os
    if not os.path.exists(source):
        # Without the readings the search still finds text; pinyin finds nothing.
        source, opener = os.devnull, open
    with opener(source, "rt", encoding="utf-8") as lines:
        for line in lines:
            if not line.startswith("U+"):
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field not in FIELDS:
                continue
            cp = int(code[2:], 16)
            if cp < FIRST or cp > LAST:
                continue
            # "10019.020:fā,fà", "fā(4834) fa(174)", "0292.010:fā 0297.040:fà"
            words = re.split(r"[ ,]", re.sub(r"\([0-9]+\)", "", value))
            found = readings.setdefault(cp, {})
            for word in words:
                word = word.split(":")[-1]
                syllable = toneless(word) if word else None
                if syllable:
                    found.setdefault(syllable, (FIELDS.index(field), len(found)))
    sets = {"": 0}
    index = []
    for cp in range(FIRST, LAST + 1):
        found = readings.get(cp, {})
        key = ",".join(sorted(found, key=lambda s: found[s]))
        index.append(sets.setdefault(key, len(sets)))
    with open(target, "w", encoding="ascii") as out:
        out.write("// Generated at build time from the Unihan readings file; do not edit.\n")
        out.write("namespace PinyinData {\n")
        out.write("extern const char16_t kFirst = 0x%04X;\n" % FIRST)
        out.write("extern const int kCount = %d;\n" % len(index))
        out.write("extern const unsigned short kSetOf[] = {\n")
        for i in range(0, len(index), 24):
            out.write("    " + ", ".join(str(v) for v in index[i:i + 24]) + ",\n")
        out.write("};\n")
        out.write("extern const int kSetCount = %d;\n" % len(sets))
        out.write("extern const char* const kSets[] = {\n")
        for key, _ in sorted(sets.items(), key=lambda kv: kv[1]):
            out.write('    "%s",\n' % key)
        out.write("};\n} // namespace PinyinData\n")


if __name__ == "__main__":
    main()
