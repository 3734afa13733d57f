#!/usr/bin/env python3
"""Fails when a folder reaches a layer above its own.

The layers are CMake's KUVO_LAYERS, bottom up. A file may include, and a
target may link, only what lives in its own layer or one listed before it.
Prints every arrow that runs up and exits 1 when there is one.

  check_layers.py [ROOT]          the check
  check_layers.py [ROOT] --graph  the includes between folders, with counts
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else
                       os.path.join(os.path.dirname(__file__), ".."))
show_graph = "--graph" in sys.argv


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def layers_bottom_up():
    text = read(os.path.join(root, "CMakeLists.txt"))
    m = re.search(r"set\(KUVO_LAYERS\s+([^)]*)\)", text)
    if not m:
        sys.exit("check_layers: no KUVO_LAYERS in CMakeLists.txt")
    return m.group(1).split()


layers = layers_bottom_up()
rank = {name: i for i, name in enumerate(layers)}
by_length = sorted(layers, key=len, reverse=True)


def layer_of(relpath):
    for name in by_length:
        if relpath == name or relpath.startswith(name + "/"):
            return name
    return None


def sources():
    for name in layers:
        top = os.path.join(root, name)
        for folder, dirs, files in os.walk(top):
            rel_folder = os.path.relpath(folder, root)
            # A nested layer (ui/kit inside ui) is walked as its own.
            dirs[:] = [d for d in dirs if layer_of(os.path.join(rel_folder, d)) == name]
            for f in files:
                yield name, os.path.join(rel_folder, f)


include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
edges = {}
upward = []

for name, rel in sources():
    if rel.endswith((".h", ".cpp", ".c", ".cc")):
        for m in include.finditer(read(os.path.join(root, rel))):
            target = layer_of(m.group(1))
            if target is None or target == name:
                continue
            edges.setdefault((name, target), []).append(f"{rel} -> {m.group(1)}")
            if rank[target] > rank[name]:
                upward.append(f"{rel}: includes {m.group(1)} ({target} is above {name})")

# Targets: which layer defines each, then whom each links.
cmake_files = [(name, rel) for name, rel in sources() if os.path.basename(rel) == "CMakeLists.txt"]
defined = {}
for name, rel in cmake_files:
    for m in re.finditer(r"add_(?:library|executable)\(\s*([\w-]+)", read(os.path.join(root, rel))):
        defined[m.group(1)] = name
for name, rel in cmake_files:
    text = read(os.path.join(root, rel))
    for m in re.finditer(r"target_link_libraries\(\s*([\w-]+)([^)]*)\)", text):
        for dep in re.findall(r"[\w-]+", m.group(2)):
            target = defined.get(dep)
            if target and rank[target] > rank[name]:
                upward.append(f"{rel}: {m.group(1)} links {dep} ({target} is above {name})")

if show_graph:
    for (a, b), items in sorted(edges.items(), key=lambda e: (rank[e[0][0]], rank[e[0][1]])):
        arrow = "UP" if rank[b] > rank[a] else ""
        print(f"{a:12} -> {b:12} {len(items):4} {arrow:3} e.g. {items[0]}")

for line in upward:
    print(line)
if upward:
    print(f"check_layers: {len(upward)} reference(s) reach a layer above their own "
          f"(layers bottom up: {' '.join(layers)})")
    sys.exit(1)
