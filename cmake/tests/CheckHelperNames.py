#!/usr/bin/env python3
"""Fails when two test sources of one program define a file-local function
(in an anonymous namespace, or static) of the same name.

An optimised build compiles a program's test sources several to a unit
(burner_compile_together in cmake/Burner.cmake), where their anonymous
namespaces are one: two such helpers become overloads of each other, and a
call meant for one file's helper could take the other's with no word. Which
sources share a unit changes as sources come and go, so each name must be
one source's own across the whole program.

  CheckHelperNames.py SOURCE_FOLDER"""
import collections
import pathlib
import re
import sys


def code_only(text):
    """The text with comments, strings, characters and preprocessor lines blanked."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    token = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|^[ \t]*#[^\n]*',
                       re.S | re.M)
    return token.sub(blank, text)


FUNCTION = re.compile(r"(~?\b\w+)\s*\((?:[^()]|\([^()]*\))*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:->[^{]*)?$", re.S)
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "operator"}
MACRO = re.compile(r"[A-Z][A-Z0-9_]*")  # TEST(...), TEST_F(...) and the like


def local_functions(path):
    """Names of the functions defined at namespace level of <path> that no
    other source can see: in an anonymous namespace, or static."""
    scopes = []  # "anonymous" or "named", one per enclosing namespace
    head = ""
    names = set()
    text = code_only(path.read_text(encoding="utf-8", errors="replace"))
    at = 0
    while at < len(text):
        c = text[at]
        at += 1
        if c == "{":
            h = " ".join(head.split())
            head = ""
            if re.fullmatch(r"(inline )?namespace", h):
                scopes.append("anonymous")
                continue
            if re.fullmatch(r"(inline )?namespace [\w:]+|extern \"\"", h):
                scopes.append("named")
                continue
            found = FUNCTION.search(h)
            if (found and found.group(1) not in NOT_FUNCTIONS and not MACRO.fullmatch(found.group(1)) and not re.match(r"(class|struct|union|enum)\b", h)
                    and "=" not in h[:found.start()] and ("anonymous" in scopes or re.search(r"\bstatic\b", h))):
                names.add(found.group(1))
            depth = 1  # skip the body: what it defines is not at namespace level
            while at < len(text) and depth:
                depth += {"{": 1, "}": -1}.get(text[at], 0)
                at += 1
        elif c == "}":
            if scopes:
                scopes.pop()
            head = ""
        elif c == ";":
            head = ""
        else:
            head += c
    return names


def main():
    source = pathlib.Path(sys.argv[1])
    programs = sorted({p.parent for p in source.glob("**/tests/*.cpp")
                       if not any(part.startswith("build") for part in p.relative_to(source).parts)})
    shared = []
    for folder in programs:
        where = collections.defaultdict(list)
        for path in sorted(folder.glob("*.cpp")):
            for name in local_functions(path):
                where[name].append(path.name)
        shared += [f"  {folder.relative_to(source)}: {name} in {', '.join(files)}"
                   for name, files in sorted(where.items()) if len(files) > 1]
    if shared:
        print("file-local helpers of the same name in one test program (give each a name of its own):")
        print("\n".join(shared))
        return 1
    print(f"{len(programs)} test programs: every file-local helper has a name of its own")
    return 0


sys.exit(main())
