#!/usr/bin/env python3
"""Folder include graph of app/: which folder includes a header of which.

Reads the #include "..." lines of every .h/.cpp under app/, resolves each
name to the folder that holds that header, and prints the edges between
folders (with how many include lines make each), then the two-way pairs:
folders that include each other. A folder is named by its path below app/,
so a nested folder ("experiments/models") is a node of its own beside its
parent. Usage: tools/foldergraph.py [app-dir]
"""
import os
import re
import sys
from collections import defaultdict

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'app')
root = os.path.normpath(root)
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)

def folder_of(path):
    rel = os.path.relpath(os.path.dirname(path), root)
    return '(app)' if rel == '.' else rel.replace(os.sep, '/')

headers = defaultdict(set)
sources = []
for directory, _, names in os.walk(root):
    for name in names:
        if name.endswith(('.h', '.cpp')):
            path = os.path.join(directory, name)
            sources.append(path)
            headers[name].add(folder_of(path))

edges = defaultdict(int)
for path in sources:
    source = folder_of(path)
    with open(path, encoding='utf-8', errors='replace') as f:
        for name in include.findall(f.read()):
            for target in headers.get(os.path.basename(name), ()):
                if target != source:
                    edges[(source, target)] += 1

print('Edges (from -> to: include lines)')
for (a, b), n in sorted(edges.items()):
    print(f'  {a} -> {b}: {n}')
pairs = sorted({tuple(sorted(e)) for e in edges if (e[1], e[0]) in edges})
print(f'Two-way pairs: {len(pairs)}')
for a, b in pairs:
    print(f'  {a} <-> {b} ({edges[(a, b)]} / {edges[(b, a)]})')
