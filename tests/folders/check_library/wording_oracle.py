#!/usr/bin/env python3
"""Reference wording rules written with Python's re, for the differential
test of the C++ wording functions. Reads a JSON list of cases on stdin
([function, args...]) and writes the list of results."""
import json
import re
import sys

FIRST = re.compile(r"(.+?[.!?])(?:\s|$)", re.S)
RAW = re.compile(r"\[['\"\]]|['\"]\]|\{['\"]|<\w+[^>]*>|\b[A-Z]{3,}(?: [A-Z]{3,})*: |\\n|\bNone\b")
QUOTE = re.compile(r"\s*\(\"(.*?)\"\)\s*\.?\s*$", re.S)
AI = re.compile(r"^(?:the local model \S+ on this (?:Mac|computer|PC)|recorded answers \(test\)|\S+ with your own reader key \(page excerpts sent to Anthropic\)) proposes: (.*?)(?:\. read \d+ pages?\b.*)?$", re.S)
NET = [(re.compile(p), r) for p, r in [
    (r"\bno answer\b", "no response"), (r"\bNo answer\b", "No response"), (r"\bdid not answer\b", "did not respond"),
    (r"\banswers (?=\{?\d)", "returns "), (r"\banswered (?=\{?\d)", "returned "), (r"\banswer (?=\{?\d)", "return "),
    (r"\bto answer the document\b", "to respond to the document request"), (r"\banswers over http\b", "responds over http"),
    (r"\banswers Accept\b", "responds to Accept"), (r"\bslow-down answer\b", "slow-down response"),
    (r"\banswering (?=\d)", "returning "), (r"\bthe answer\b(?= to (?:a )?request)", "the response"),
    (r"\bgets (?=\{?\d)", "receives "), (r"\bgot (?=\{?\d)", "received "), (r"\bpasses a check\b", "passes"),
    (r"\bZelto asked\b", "Zelto requested")]]
ONE_LEX = re.compile(r"(?<![\d,.])\b1 ((?:[A-Za-z-]+ ){0,2}?)(link|inlink|outlink|value|script|element|file|page|URL|word|control|text|cell|click|image|heading|field|video|attribute|hop|frame|check|flag|redirect|error|tag|request|response|character|item|row|parameter|header)s\b(?! to\b)")
ONE = re.compile(r"(?<![\d.,])(1 (?:[A-Za-z-]+ ){0,2}?(?:links|inlinks|outlinks|values|scripts|elements|files|pages|words|controls|texts|cells|clicks|images|headings|fields|videos|attributes|hops|frames|URLs|checks|flags|requests|characters|rows|items|tags|sections))\b")
PLAIN = [("axe-core", "accessibility rules"), ("automated WCAG A or AA findings", "automated WCAG A or AA flags"),
         ("this Mac's", "this computer's"), ("this Mac", "this computer"), ("the Mac's", "the computer's")]
END = ". Each flag is a suggestion for a person to confirm."


def one_sentence(text, limit=220):
    t = " ".join(str(text or "").split()).strip(" .")
    if not t:
        return ""
    s = FIRST.match(t + ".").group(1).strip()
    if len(s) > limit:
        s = s[:limit]
        if " " in s:
            s = s[:s.rindex(" ")]
        s = s.rstrip(" ,;:(") + "..."
    s = s[0].upper() + s[1:]
    return s if s[-1] in ".!?" else s + "."


def ai_sentence(why, quote=""):
    w = RAW.sub(" ", re.sub(r"\[[^\]]*\]|\{[^}]*\}", "", str(why or "")))
    s = one_sentence(w) if len(w.split()) > 2 else ""
    s = s or "The AI reader suggests a person look at this HTML page."
    q = " ".join(str(quote or "").split())
    if q and not RAW.search(q) and 3 <= len(q) <= 90 and q.lower() not in s.lower():
        s = s.rstrip(".") + ' ("' + q + '").'
    return s


def lexicon(t):
    for p, r in NET:
        t = p.sub(r, t)
    t = ONE_LEX.sub(r"1 \1\2", t)
    t = re.sub(r"\baxe-core [a-z-]+: ", "", t)
    for a, b in PLAIN:
        t = t.replace(a, b)
    return t


def clean_evidence(guess, text):
    if not text:
        return text
    m = AI.match(text)
    if m:
        reason, quote = m.group(1), ""
        q = QUOTE.search(reason)
        if q:
            quote, reason = q.group(1), reason[:q.start()]
        return ai_sentence(reason, quote)
    t = re.sub(r"\((\d\.\d\d) with [^)]+\)", r"(similarity \1)", text)
    if guess and t[:1].islower():
        t = t[0].upper() + t[1:]
    return ONE.sub(lambda m: m.group(1)[:-1], lexicon(t))


def ai_note(needs):
    t = lexicon(str(needs or ""))
    m = re.search(r"the AI reader \((.*?)\), (read .*)$", t, re.S)
    if m:
        return "Read by " + m.group(1) + ": " + m.group(2).strip() + END
    if "embedding" in t:
        return "From " + t + END
    return "Read by a local AI model" + END


FUNCTIONS = dict(one_sentence=one_sentence, ai_sentence=ai_sentence, lexicon=lexicon,
                 clean_evidence=clean_evidence, ai_note=ai_note)
print(json.dumps([FUNCTIONS[c[0]](*c[1:]) for c in json.load(sys.stdin)]))
