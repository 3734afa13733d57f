#!/usr/bin/env python3
"""Writes a program's manual page from its own --help text.

usage: help_to_man.py PROGRAM SECTIONS VERSION OUT

The help text is the one source: it goes into the page line for line, so the
page says what the program says. For kuvo-cli every command listed under
"commands:" adds its own "COMMAND --help" text (when the command has one).
SECTIONS adds what a terminal's help leaves out: a "NAME" line, then
paragraphs under "[SECTION TITLE]" headers, separated by blank lines.
"""
import os
import re
import subprocess
import sys


def run_help(program, *words):
    """The help a run prints, or None when the run does not succeed."""
    done = subprocess.run([program, *words, "--help"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=60)
    if done.returncode != 0:
        return None
    return done.stdout.decode("utf-8")


def escape(line):
    """A line of text as roff shows it literally."""
    line = line.replace("\\", "\\e").replace("-", "\\-")
    if line.startswith((".", "'")):
        line = "\\&" + line
    return line


def verbatim(text):
    """Lines kept as they are, in the help's own layout."""
    out = [".nf"]
    for line in text.rstrip("\n").split("\n"):
        out.append(escape(line) if line.strip() else ".sp")
    out.append(".fi")
    return out


def read_sections(path):
    """(name line, [(title, [paragraph, ...]), ...]) from a sections file."""
    name = None
    sections = []
    paragraph = []

    def end_paragraph():
        if paragraph and sections:
            sections[-1][1].append(" ".join(paragraph))
        paragraph.clear()

    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            header = re.fullmatch(r"\[(.+)\]", line.strip())
            if name is None and line.strip():
                name = line.strip()
            elif header:
                end_paragraph()
                sections.append((header.group(1), []))
            elif not line.strip():
                end_paragraph()
            else:
                paragraph.append(line.strip())
    end_paragraph()
    return name, sections


def command_names(help_text):
    """The first word of each line under "commands:"."""
    names = []
    listing = False
    for line in help_text.split("\n"):
        if line.strip() == "commands:":
            listing = True
        elif listing and not line.strip():
            break
        elif listing and line.startswith("  "):
            names.append(line.split()[0])
    return names


def main():
    program, sections_path, version, out_path = sys.argv[1:5]
    title = os.path.basename(program)
    help_text = run_help(program)
    if help_text is None:
        sys.exit(f"help_to_man: {program} --help failed")
    name, sections = read_sections(sections_path)
    page = [f'.TH {title.upper()} 1 "" "kuvo-player {version}" "User Commands"',
            ".SH NAME", escape(name)]
    page += [".SH SYNOPSIS"] + verbatim(help_text)
    commands = command_names(help_text)
    if commands:
        page.append(".SH COMMANDS")
        for command in commands:
            own = run_help(program, command)
            if own:
                page += [".SS " + escape(command)] + verbatim(own)
    for header, paragraphs in sections:
        page.append(".SH " + escape(header.upper()))
        for i, text in enumerate(paragraphs):
            if i:
                page.append(".PP")
            page.append(escape(text))
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
