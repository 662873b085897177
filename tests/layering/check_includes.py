#!/usr/bin/env python3
"""Fails when a file of the program includes a header of a layer above its own.

Run from anywhere with the root of the tree as the argument. Tests (files ending in _test.cpp)
and the test support under tests/ may include anything. The orders are those ARCHITECTURE.md
draws; a new folder must be added here before its files may be included from another layer.
"""
import os
import re
import sys

# Each list runs from the bottom up: a folder may include its own headers and those of the
# folders before it.
PLATFORM = ["base", "dos", "gpi", "wm", "controls", "dialogs", "help", "accessibility", "startup",
            "display"]
GUI = ["app", "controls"]
# What each module may include besides itself.
MODULES = {
    "text": set(),
    "stats": set(),
    "decimal": {"text"},
    "platform": set(),
    "gui": {"platform", "text", "decimal"},
    "calc": {"gui", "platform", "text", "decimal", "stats"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer(path):
    """(module, rank inside the module) of a path from the root."""
    parts = path.split("/")
    module = parts[0]
    if module == "platform" and len(parts) > 2:
        return module, PLATFORM.index(parts[1]) if parts[1] in PLATFORM else None
    if module == "platform":
        return module, len(PLATFORM) - 2  # pm.h: every layer programs use, below start-up
    if module == "gui" and len(parts) > 2:
        return module, GUI.index(parts[1]) if parts[1] in GUI else None
    return module, 0


def main(root):
    faults = []
    for module in MODULES:
        for folder, _, names in os.walk(os.path.join(root, module)):
            for name in names:
                if not name.endswith((".h", ".cpp")) or name.endswith("_test.cpp"):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                own_module, own_rank = layer(path)
                if own_rank is None:
                    faults.append(f"{path}: its folder has no place in the layer order")
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    target_module = target.split("/")[0]
                    if target_module not in MODULES:
                        continue  # a header beside the file, or outside the program
                    if target_module != own_module:
                        if target_module not in MODULES[own_module]:
                            faults.append(f"{path} includes {target}: {own_module} does not use {target_module}")
                        continue
                    _, rank = layer(target)
                    if rank is None or rank > own_rank:
                        faults.append(f"{path} includes {target}, a layer above its own")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
