#!/usr/bin/env python3
"""count_tree.py PATH: an independent count of a tree for checking scan_bench.

Counts as the scan does: folders are directories and links to directories
(neither links nor other volumes' roots are entered); files are all other
entries; sizes are st_size of files that are not links; size on disk is the
allocated size when it is below the size (sparse), else the size, rounded up to
the volume's fragment size (f_frsize). Prints the same names as scan_bench.
"""
import os
import stat
import sys


def main():
    root = sys.argv[1].rstrip("/") or "/"
    cluster = os.statvfs(root).f_frsize
    device = os.lstat(root).st_dev
    files = folders = size = on_disk = 0
    stack = [root]
    while stack:
        folder = stack.pop()
        try:
            names = os.listdir(folder)
        except OSError:
            continue
        for name in names:
            path = os.path.join(folder, name)
            try:
                info = os.lstat(path)
            except OSError:
                continue
            mode = info.st_mode
            if stat.S_ISLNK(mode):
                if os.path.isdir(path):
                    folders += 1
                else:
                    files += 1
                continue
            if stat.S_ISDIR(mode):
                folders += 1
                if info.st_dev == device:
                    stack.append(path)
                continue
            files += 1
            size += info.st_size
            allocated = info.st_blocks * 512
            counted = allocated if stat.S_ISREG(mode) and allocated < info.st_size else info.st_size
            if cluster and counted % cluster:
                counted = (counted // cluster + 1) * cluster
            on_disk += counted
    print(f"files {files}\nfolders {folders}\nsize {size}\nsize_on_disk {on_disk}")


if __name__ == "__main__":
    main()
