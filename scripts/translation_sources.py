#!/usr/bin/env python3
"""Copies the sources that hold user-visible texts into a folder for lupdate.

Many files pass their texts through small helpers such as
    QString qo(const char* text) { return QCoreApplication::translate("QObject", text); }
    bool askYesNo(QWidget* parent, const char* text) { ... qo(text) ... }
which lupdate cannot see through. In the copy, every literal handed to such a
helper is marked with QT_TRANSLATE_NOOP in the helper's context, so that
lupdate files the text where the program looks it up. Helpers a header
declares apply to every file; the others to their own file. A context named
once in a file (const char* const kTrContext = "...") is spelled out first.

usage: translation_sources.py SOURCE_ROOT DESTINATION
"""
import os
import re
import sys

FOLDERS = ["app", "core", "imageio", "project", "align", "resample", "render", "blend",
           "singlerow", "platform", "widgets", "docview", "toolbox", "dialogs", "output", "view3d",
           "webexport", "filters", "modules"]
SUFFIXES = (".cpp", ".h", ".ui")

CONTEXT_CONSTANT = re.compile(
    r"\b(?:constexpr\s+)?(?:const\s+)?char\s*(?:const\s*)?\*?\s*(?:const\s+)?(\w+)\s*(?:\[\])?\s*=\s*\"([\w:]+)\"\s*;")
# A function or lambda head: name, parameter list, opening brace.
FUNCTION_HEAD = re.compile(r"\b(\w+)\s*(?:=\s*\[[^\]]*\]\s*)?\(([^()]*)\)\s*(?:const\s*)?(?:->\s*[\w:]+\s*)?\{")
CHAR_PARAMETER = re.compile(r"^\s*const\s+char\s*\*\s*(?:const\s+)?(\w+)\s*$")
LITERAL = re.compile(r'^\s*(?:(?:u8|L)?"(?:[^"\\\n]|\\.)*"\s*)+$', re.S)
KEYWORDS = {"if", "for", "while", "switch", "return", "catch", "sizeof"}
# Names lupdate reads as its own calls: a helper of that name would hide the
# marked literal from it, so in the copy its calls go by another name.
LUPDATE_NAMES = {"tr", "trUtf8", "qsTr", "translate"}


def spell_out_contexts(text):
    for match in CONTEXT_CONSTANT.finditer(text):
        text = re.sub(r"\btranslate\(\s*" + re.escape(match.group(1)) + r"\s*,",
                      'translate("%s",' % match.group(2), text)
    return text


def skip_comment(text, i):
    """Index just past the comment starting at i, or i when none starts there
    (an apostrophe in a comment is no character literal)."""
    if text.startswith("//", i):
        end = text.find("\n", i)
        return len(text) if end < 0 else end
    if text.startswith("/*", i):
        end = text.find("*/", i + 2)
        return len(text) if end < 0 else end + 2
    return i


def closing(text, start, open_char, close_char):
    """Index of the bracket closing the one at start, skipping literals and
    comments."""
    depth, i = 0, start
    while i < len(text):
        past = skip_comment(text, i)
        if past != i:
            i = past
            continue
        c = text[i]
        if c in "\"'":
            i += 1
            while i < len(text) and text[i] != c:
                i += 2 if text[i] == "\\" else 1
        elif c == open_char:
            depth += 1
        elif c == close_char:
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return -1


def split_arguments(text, open_paren):
    """The top-level arguments of the call whose '(' is at open_paren."""
    end = closing(text, open_paren, "(", ")")
    if end < 0:
        return None, -1
    parts, depth, i, begin = [], 0, open_paren + 1, open_paren + 1
    while i < end:
        past = skip_comment(text, i)
        if past != i:
            i = past
            continue
        c = text[i]
        if c in "\"'":
            i += 1
            while i < end and text[i] != c:
                i += 2 if text[i] == "\\" else 1
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append((begin, i))
            begin = i + 1
        i += 1
    parts.append((begin, end))
    return parts, end


def helpers_of(text, known):
    """Functions that translate one of their `const char*` parameters."""
    found = {}
    changed = True
    while changed:
        changed = False
        for head in FUNCTION_HEAD.finditer(text):
            name = head.group(1)
            if name in KEYWORDS or name in found:
                continue
            body_end = closing(text, head.end() - 1, "{", "}")
            if body_end < 0:
                continue
            body = text[head.end():body_end]
            for index, parameter in enumerate(head.group(2).split(",")):
                p = CHAR_PARAMETER.match(parameter)
                if not p:
                    continue
                arg = re.escape(p.group(1))
                m = re.search(r'\btranslate\(\s*"([\w:]+)"\s*,\s*' + arg + r"\s*\)", body)
                context = m.group(1) if m else None
                if not context:
                    for helper, (position, helper_context) in list(known.items()) + list(found.items()):
                        call = r"(?<![\w.:>])" + re.escape(helper) + r"\s*\("
                        for c in re.finditer(call, body):
                            args, _ = split_arguments(body, c.end() - 1)
                            if args and position < len(args) and body[slice(*args[position])].strip() == p.group(1):
                                context = helper_context
                                break
                        if context:
                            break
                if context:
                    found[name] = (index, context)
                    changed = True
                    break
    return found


def mark_calls(text, helpers):
    for name, (position, context) in helpers.items():
        out, last = [], 0
        for call in re.finditer(r"(?<![\w.:>~])" + re.escape(name) + r"\s*\(", text):
            if call.start() < last:
                continue
            args, end = split_arguments(text, call.end() - 1)
            if not args or position >= len(args):
                continue
            begin, stop = args[position]
            if not LITERAL.match(text[begin:stop]):
                continue
            if name in LUPDATE_NAMES:
                out.append(text[last:call.start()] + name + "_helper" + text[call.start() + len(name):begin])
            else:
                out.append(text[last:begin])
            out.append('QT_TRANSLATE_NOOP("%s", %s)' % (context, text[begin:stop].strip()))
            last = stop
        out.append(text[last:])
        text = "".join(out)
    return text


def main():
    root, destination = sys.argv[1], sys.argv[2]
    files = []
    for folder in FOLDERS:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            files += [os.path.join(directory, n) for n in sorted(names) if n.endswith(SUFFIXES)]
    texts = {}
    for path in files:
        with open(path, encoding="utf-8") as f:
            texts[path] = f.read()
            if not path.endswith(".ui"):
                texts[path] = spell_out_contexts(texts[path])
    # Helpers a header declares are shared, wherever they are defined.
    shared = {}
    for path in sorted(files, key=lambda p: not p.endswith(".h")):
        text = texts[path]
        if path.endswith(".h"):
            shared.update(helpers_of(text, shared))
        elif path.endswith(".cpp"):
            header = texts.get(path[:-4] + ".h", "")
            for name, helper in helpers_of(text, shared).items():
                if re.search(r"\b%s\s*\(" % re.escape(name), header):
                    shared[name] = helper
    for path in files:
        text = texts[path]
        if not path.endswith(".ui"):
            helpers = dict(shared)
            helpers.update(helpers_of(text, shared))
            text = mark_calls(text, helpers)
        target = os.path.join(destination, os.path.relpath(path, root))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
