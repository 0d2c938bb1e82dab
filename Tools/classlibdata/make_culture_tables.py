#!/usr/bin/env python3
"""Writes the class library's culture tables from the C library's locale database.

cultures.txt lists the cultures with the Windows facts no locale database holds; every name, date-time
and number format comes from `locale -k` under the culture's locale. The output is one C++ source: the
string pool, the culture records sorted by identifier, the name index sorted by lower-case name, and the
date-time and number format records, in the layouts of icalls/mscorlib/System.Globalization/CultureData.h.
A locale that is missing, or a pool that outgrows its 16-bit offsets, stops the build.

    make_culture_tables.py cultures.txt output.cpp
"""
import os
import re
import subprocess
import sys

CODE_PAGES = {
    # ANSI, EBCDIC, Mac, OEM
    "we": (1252, 500, 10000, 850),
    "ce": (1250, 500, 10029, 852),
    "cy": (1251, 20880, 10007, 866),
    "gr": (1253, 20273, 10006, 737),
    "tu": (1254, 20905, 10081, 857),
    "he": (1255, 500, 10005, 862),
    "ar": (1256, 20420, 10004, 720),
    "ba": (1257, 500, 10029, 775),
    "vn": (1258, 500, 10000, 1258),
    "th": (874, 20838, 10021, 874),
    "ja": (932, 20290, 10001, 932),
    "zs": (936, 500, 10008, 936),
    "ko": (949, 20833, 10003, 949),
    "zt": (950, 500, 10002, 950),
    "un": (0, 500, 2, 1),
}
INVARIANT_LCID = 0x7F
RECORD_COUNT = 167


class Fail(Exception):
    pass


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "N" and len(words) == 5:
                rows.append({"kind": "N", "name": words[1], "lcid": int(words[2], 16), "win3": words[3],
                             "specific": words[4]})
            elif words[0] == "S" and len(words) == 7:
                group = words[4].split("/")
                pages = list(CODE_PAGES[group[0]])
                if len(group) > 1:
                    pages[1] = int(group[1])
                if len(group) > 2:
                    pages[3] = int(group[2])
                rows.append({"kind": "S", "name": words[1], "lcid": int(words[2], 16), "win3": words[3],
                             "pages": pages, "listsep": ord(words[5]), "locale": words[6]})
            else:
                raise Fail("%s:%d: cannot read the line" % (path, number))
    return rows


def locale_facts(name):
    """`locale -k` of the categories used, as a dict of texts; the locale may carry ".UTF-8" or not."""
    for candidate in (name + ".UTF-8", name):
        environment = dict(os.environ, LC_ALL=candidate)
        charmap = subprocess.run(["locale", "charmap"], env=environment, capture_output=True, text=True)
        if charmap.returncode != 0 or charmap.stderr or charmap.stdout.strip() != "UTF-8":
            continue
        result = subprocess.run(["locale", "-k", "LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_IDENTIFICATION",
                                 "LC_ADDRESS"], env=environment, capture_output=True)
        if result.returncode != 0 or result.stderr:
            continue
        facts = {}
        # Some fields (the era entries) print as raw numbers; no field used here is one of them.
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            key, _, value = line.partition("=")
            if len(value) >= 2 and value[0] == '"' and value[-1] == '"':
                value = value[1:-1]
            facts.setdefault(key, value)
        return facts
    raise Fail("the locale %s is not installed with UTF-8 (scripts/setup.sh installs locales-all)" % name)


# ---- strftime formats to the class library's patterns ---------------------------------------------------

TOKEN = re.compile(r"%([-_0^#]?)([EO]?)(.)")
PATTERN_LETTERS = set("dfFghHKmMstyz'\"\\%")


def expand(fmt, facts, depth=0):
    """Composite conversions spelled out, so that later steps see only plain fields."""
    if depth > 4:
        return fmt

    def one(match):
        flag, _, conversion = match.groups()
        composite = {"T": "%H:%M:%S", "R": "%H:%M", "D": "%m/%d/%y", "F": "%Y-%m-%d",
                     "r": facts.get("t_fmt_ampm") or "%I:%M:%S %p", "x": facts.get("d_fmt", ""),
                     "X": facts.get("t_fmt", ""), "c": facts.get("d_t_fmt", "")}
        if conversion in composite:
            return expand(composite[conversion], facts, depth + 1)
        return match.group(0)

    return TOKEN.sub(one, fmt)


def quote_literal(text):
    if any(c in PATTERN_LETTERS or ("a" <= c.lower() <= "z") for c in text if c not in ":/ ,.-"):
        return "'" + text.replace("'", "") + "'"
    return text


def to_pattern(fmt):
    fields = {"Y": "yyyy", "y": "yy", "m": "MM", "d": "dd", "e": "d", "H": "HH", "k": "H", "I": "hh", "l": "h",
              "M": "mm", "S": "ss", "p": "tt", "P": "tt", "a": "ddd", "A": "dddd", "b": "MMM", "h": "MMM",
              "B": "MMMM", "z": "zzz", "n": " ", "t": " "}
    short = {"m": "M", "d": "d", "H": "H", "I": "h", "M": "m", "S": "s"}
    out = []
    position = 0
    for match in TOKEN.finditer(fmt):
        if match.start() > position:
            out.append(quote_literal(fmt[position:match.start()]))
        flag, _, conversion = match.groups()
        if flag == "-" and conversion in short:
            out.append(short[conversion])
        else:
            out.append(fields.get(conversion, ""))
        position = match.end()
    if position < len(fmt):
        out.append(quote_literal(fmt[position:]))
    return re.sub(r"\s+", " ", "".join(out)).strip()


TIME_TOKEN = re.compile(r"%[-_0^#]?[EO]?[HkIlMSpPZz]")


def long_date(facts):
    fmt = expand(facts.get("date_fmt") or facts.get("d_fmt", ""), facts)
    fmt = TIME_TOKEN.sub("", fmt)
    chunks = [chunk for chunk in fmt.split() if "%" in chunk or re.search(r"\w", chunk)]
    fmt = " ".join(chunks)
    fmt = re.sub(r"%([-_0^#]?[EO]?)a", r"%\1A", fmt)
    fmt = re.sub(r"%([-_0^#]?[EO]?)[bh]", r"%\1B", fmt)
    return to_pattern(fmt)


def without_seconds(fmt):
    return re.sub(r"[:.]%[-_0^#]?[EO]?S|%[-_0^#]?[EO]?S[^%\s]*", "", fmt)


def field_order(short_date):
    order = []
    for letter in re.findall(r"y+|M+|d+", short_date):
        if letter[0] not in order:
            order.append(letter[0])
    return "".join(order)


def first_separator(pattern, after):
    match = re.search(after + r"+([^\w\s'])", pattern)
    return match.group(1) if match else None


def group_sizes(text):
    sizes = []
    for part in text.split(";"):
        try:
            value = int(part)
        except ValueError:
            break
        if value <= 0 or value >= 127:
            break
        sizes.append(value)
    while len(sizes) > 1 and sizes[-1] == sizes[-2]:
        sizes.pop()
    return sizes or [0]


def currency_patterns(facts):
    def number(key, default):
        try:
            return int(facts.get(key, default))
        except ValueError:
            return default
    p_before, p_space = number("p_cs_precedes", 1) == 1, number("p_sep_by_space", 0) != 0
    n_before, n_space = number("n_cs_precedes", 1) == 1, number("n_sep_by_space", 0) != 0
    positive = (2 if p_space else 0) if p_before else (3 if p_space else 1)
    position = number("n_sign_posn", 1)
    if position == 0:
        negative = (14 if n_space else 0) if n_before else (15 if n_space else 4)
    elif position == 2:
        negative = (11 if n_space else 3) if n_before else (10 if n_space else 7)
    elif position == 3:
        negative = (9 if n_space else 1) if n_before else (8 if n_space else 6)
    elif position == 4:
        negative = (12 if n_space else 2) if n_before else (10 if n_space else 7)
    else:
        negative = (9 if n_space else 1) if n_before else (8 if n_space else 5)
    return negative, positive, not p_before and p_space


# ---- the tables ---------------------------------------------------------------------------------------------

class Pool:
    def __init__(self):
        self.data = bytearray(b"\0")
        self.offsets = {"": 0}

    def add(self, text):
        if text not in self.offsets:
            self.offsets[text] = len(self.data)
            self.data += text.encode("utf-8") + b"\0"
            if len(self.data) > 0xFFFF:
                raise Fail("the string pool outgrew its 16-bit offsets")
        return self.offsets[text]


def date_time_record(facts, pool):
    short_date = to_pattern(expand(facts.get("d_fmt", ""), facts))
    time_format = expand(facts.get("t_fmt", "") or "%H:%M:%S", facts)
    long_time = to_pattern(time_format)
    short_time = to_pattern(without_seconds(time_format))
    long = long_date(facts)
    order = field_order(short_date)
    year_month = "yyyy MMMM" if order.startswith("y") else "MMMM yyyy"
    month_day = "d MMMM" if order.startswith("d") else "MMMM d"
    am_pm = (facts.get("am_pm", "") + ";").split(";")
    date_separator = first_separator(short_date, r"[dMy]") or "/"
    time_separator = first_separator(long_time, r"[hHm]") or ":"
    days = facts["day"].split(";")
    abbreviated_days = facts["abday"].split(";")
    months = facts["mon"].split(";") + [""]
    abbreviated_months = facts["abmon"].split(";") + [""]
    if len(days) != 7 or len(abbreviated_days) != 7 or len(months) != 13 or len(abbreviated_months) != 13:
        raise Fail("a locale without 7 days and 12 months")
    first_week = facts.get("week-1stweek", "1")
    rule = {"1": 0, "7": 1, "4": 2}.get(first_week, 0)
    first_day = (int(facts.get("first_weekday", "1")) - 1) % 7
    strings = [long + " " + long_time, long, short_date, long_time, short_time, year_month, month_day,
               am_pm[0], am_pm[1]]
    record = [pool.add(s) for s in strings]
    record += [pool.add(s) for s in days] + [pool.add(s) for s in abbreviated_days]
    record += [pool.add(s) for s in months] + [pool.add(s) for s in abbreviated_months]
    tail = {"rule": rule, "first_day": first_day, "date_separator": pool.add(date_separator),
            "time_separator": pool.add(time_separator),
            "short_dates": [pool.add(short_date)], "long_dates": [pool.add(long)],
            "short_times": [pool.add(short_time)], "long_times": [pool.add(long_time)]}
    return record, tail


def number_record(facts, pool):
    decimal = facts.get("decimal_point") or "."
    group = facts.get("thousands_sep", "")
    currency_decimal = facts.get("mon_decimal_point") or decimal
    currency_group = facts.get("mon_thousands_sep", group)
    negative_sign = facts.get("negative_sign") or "-"
    negative, positive, spaced = currency_patterns(facts)
    try:
        digits = int(facts.get("frac_digits", "2"))
    except ValueError:
        digits = 2
    if digits < 0 or digits > 99:
        digits = 2
    strings = [currency_decimal, currency_group, decimal, group, decimal, group, facts.get("currency_symbol", ""),
               "%", "NaN", "\u2030", "-Infinity", "Infinity", negative_sign, "+"]
    offsets = [pool.add(s) for s in strings]
    percent = 0 if spaced else 1
    bytes_ = [negative, positive, percent, percent, 1, digits, 2, 2]
    sizes = [group_sizes(facts.get("mon_grouping", "3")), group_sizes(facts.get("grouping", "3")),
             group_sizes(facts.get("grouping", "3"))]
    return offsets, bytes_, sizes


def build(rows):
    if len(rows) != RECORD_COUNT:
        raise Fail("%d cultures listed, the tables hold %d" % (len(rows), RECORD_COUNT))
    by_name = {row["name"]: row for row in rows}
    pool = Pool()
    neutral_of = {}
    for row in rows:
        if row["kind"] == "N":
            specific = by_name.get(row["specific"])
            if specific is None or specific["kind"] != "S":
                raise Fail("%s stands for %s, which is no specific culture" % (row["name"], row["specific"]))
    for row in rows:
        if row["kind"] == "S":
            language = row["name"].split("-")[0]
            parent = by_name.get(language) or by_name.get({"zh": None}.get(language, language))
            neutral_of[row["name"]] = parent
    # Chinese specific cultures descend from the neutral that stands for them or their script.
    for row in rows:
        if row["kind"] == "N" and row["name"].startswith("zh-"):
            for other in rows:
                if other["kind"] == "S" and other["name"].startswith("zh-"):
                    facts_pages = other["pages"][0]
                    if (row["name"] == "zh-CHS") == (facts_pages == 936):
                        neutral_of[other["name"]] = row

    facts_of = {}
    date_times, numbers = [], []
    index_of_specific = {}
    for row in rows:
        if row["kind"] == "S":
            facts = locale_facts(row["locale"])
            facts_of[row["name"]] = facts
            index_of_specific[row["name"]] = len(date_times)
            date_times.append(date_time_record(facts, pool))
            numbers.append(number_record(facts, pool))

    # A language's English name: the words all its locales' names end with ("German" of "Austrian German"
    # and "Swiss High German"), else the shortest of them.
    names_of_language = {}
    for facts in facts_of.values():
        names_of_language.setdefault(facts.get("lang_ab", ""), []).append(facts.get("language", "").split())
    english_language = {}
    for code, spellings in names_of_language.items():
        common = []
        for words in zip(*(reversed(spelling) for spelling in spellings)):
            if len(set(words)) != 1:
                break
            common.insert(0, words[0])
        english_language[code] = " ".join(common) if common else " ".join(min(spellings, key=lambda w: len(" ".join(w))))

    records = []
    for row in rows:
        specific = row if row["kind"] == "S" else by_name[row["specific"]]
        facts = facts_of[specific["name"]]
        language_english = english_language[facts.get("lang_ab", "")]
        language_native = facts.get("lang_name", "") or language_english
        if row["kind"] == "S":
            english = "%s (%s)" % (language_english, facts.get("territory", ""))
            native = "%s (%s)" % (language_native, facts.get("country_name", "") or facts.get("territory", ""))
            parent = neutral_of.get(row["name"])
            parent_culture_id = parent["lcid"] if parent else INVARIANT_LCID
            territory = facts.get("country_ab2", "")
        else:
            english, native = language_english, language_native
            parent_culture_id = INVARIANT_LCID
            territory = ""
        records.append({
            "lcid": row["lcid"], "parent": parent_culture_id, "specific": specific["lcid"],
            "strings": [pool.add(row["name"]), pool.add(english), pool.add(english), pool.add(english),
                        pool.add(native), pool.add(row["win3"]), pool.add(facts.get("lang_term", "")),
                        pool.add(facts.get("lang_ab", "")), pool.add(territory)],
            "date_time": index_of_specific[specific["name"]], "number": index_of_specific[specific["name"]],
            "text": list(specific["pages"]) + [specific["listsep"]],
            "lower": row["name"].lower(),
        })
    records.sort(key=lambda r: r["lcid"])
    lcids = [r["lcid"] for r in records]
    if len(set(lcids)) != len(lcids):
        raise Fail("two cultures share an identifier")
    names = sorted(((r["lower"].encode("utf-8"), i) for i, r in enumerate(records)))
    name_index = [(pool.add(name.decode("utf-8")), i) for name, i in names]
    return pool, records, name_index, date_times, numbers


def padded(values, count, filler=0):
    values = list(values)[:count]
    return values + [filler] * (count - len(values))


def write(path, pool, records, name_index, date_times, numbers):
    out = []
    out.append("// Generated by Tools/classlibdata/make_culture_tables.py from the C library's locale database.")
    out.append('#include "icalls/mscorlib/System.Globalization/CultureData.h"\n')
    out.append("namespace travik {\nnamespace icalls {\nnamespace mscorlib {\nnamespace System {\nnamespace Globalization {\n")
    out.append("const uint32_t kCulturePoolSize = %d;" % len(pool.data))
    out.append("const char kCulturePool[%d] = {" % len(pool.data))
    data = list(pool.data)
    for start in range(0, len(data), 20):
        out.append("    " + ", ".join("%d" % (b if b < 128 else b - 256) for b in data[start:start + 20]) + ",")
    out.append("};\n")
    out.append("const CultureRecord kCultureRecords[kCultureRecordCount] = {")
    for r in records:
        out.append("    {%d, %d, %d, 0, {%s}, 0, {1, 0, 0, 0, 0}, %d, %d, {%s}}," % (
            r["lcid"], r["parent"], r["specific"], ", ".join(map(str, r["strings"])), r["date_time"], r["number"],
            ", ".join(map(str, r["text"]))))
    out.append("};\n")
    out.append("const CultureNameEntry kCultureNameIndex[kCultureRecordCount] = {")
    for name, index in name_index:
        out.append("    {%d, %d}," % (name, index))
    out.append("};\n")
    out.append("const uint32_t kDateTimeFormatCount = %d;" % len(date_times))
    out.append("const DateTimeFormatRecord kDateTimeFormatRecords[%d] = {" % len(date_times))
    for record, tail in date_times:
        out.append("    {{%s}, %d, %d, %d, %d, {%s}, {%s}, {%s}, {%s}}," % (
            ", ".join(map(str, record)), tail["rule"], tail["first_day"], tail["date_separator"],
            tail["time_separator"], ", ".join(map(str, padded(tail["short_dates"], 14))),
            ", ".join(map(str, padded(tail["long_dates"], 8))), ", ".join(map(str, padded(tail["short_times"], 11))),
            ", ".join(map(str, padded(tail["long_times"], 10)))))
    out.append("};\n")
    out.append("const uint32_t kNumberFormatCount = %d;" % len(numbers))
    out.append("const NumberFormatRecord kNumberFormatRecords[%d] = {" % len(numbers))
    for offsets, bytes_, sizes in numbers:
        out.append("    {{%s}, {%s}, {%s}, {%s}, {%s}}," % (
            ", ".join(map(str, offsets)), ", ".join(map(str, bytes_)),
            ", ".join(map(str, padded(sizes[0], 5, -1))), ", ".join(map(str, padded(sizes[1], 5, -1))),
            ", ".join(map(str, padded(sizes[2], 5, -1)))))
    out.append("};\n")
    out.append("}  // namespace Globalization\n}  // namespace System\n}  // namespace mscorlib\n}  // namespace icalls\n}  // namespace travik")
    text = "\n".join(out) + "\n"
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, path)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    try:
        tables = build(read_table(argv[1]))
        write(argv[2], *tables)
    except Fail as failure:
        sys.stderr.write("make_culture_tables: %s\n" % failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
