#!/usr/bin/env python3
"""Optimizes every GIF file of a folder into another folder with dask.bag.

    python3 batch_optimize.py IN_DIR OUT_DIR [--scheduler threads|processes|sync|ADDRESS]
                              [--lossy N] [--colors N]

gifsmith releases the GIL while it loads, optimizes and saves, so the
default threads scheduler keeps every core of the machine busy. With an
address (tcp://host:8786) the same bag runs on a Dask cluster through
dask.distributed, whose workers need gifsmith installed and IN_DIR and
OUT_DIR on a file system they share.
"""

import argparse
import os
import sys

import dask.bag

import gifsmith


def optimize_file(path, out_dir, lossy=0, colors=0):
    """Optimizes one file with the animation optimizer (lossy and colors as
    Document.optimize takes them); returns (name, bytes in, bytes out, error
    or None).
    A file the library cannot read is reported, not raised, so that one bad
    file does not stop the batch; a result no smaller than the input is not
    written and the input is copied instead."""
    name = os.path.basename(path)
    size = os.path.getsize(path)
    try:
        with gifsmith.open(path) as document:
            document.optimize(lossy=lossy, colors=colors)
            data = document.to_bytes()
    except gifsmith.GIFError as error:
        return name, size, size, str(error)
    if len(data) >= size:
        with open(path, "rb") as file:
            data = file.read()
    with open(os.path.join(out_dir, name), "wb") as file:
        file.write(data)
    return name, size, len(data), None


def optimize_folder(in_dir, out_dir, scheduler="threads", lossy=0, colors=0):
    """Optimizes every .gif file of in_dir into out_dir; the results of
    optimize_file, in the order of the file names."""
    os.makedirs(out_dir, exist_ok=True)
    paths = sorted(
        os.path.join(in_dir, name) for name in os.listdir(in_dir) if name.lower().endswith(".gif")
    )
    if not paths:
        return []
    bag = dask.bag.from_sequence(paths, npartitions=min(len(paths), 4 * (os.cpu_count() or 1)))
    results = bag.map(optimize_file, out_dir, lossy, colors)
    if "://" in scheduler:
        from dask.distributed import Client

        with Client(scheduler):
            return results.compute()
    return results.compute(scheduler=scheduler)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("in_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--scheduler", default="threads", help="threads, processes, sync or a cluster's address")
    parser.add_argument("--lossy", type=int, default=0, help="0 (lossless, the default) to 200")
    parser.add_argument("--colors", type=int, default=0, help="2 to 256: one table of that many colors at most")
    args = parser.parse_args(argv)
    results = optimize_folder(args.in_dir, args.out_dir, args.scheduler, args.lossy, args.colors)
    total_in = total_out = 0
    for name, size_in, size_out, error in results:
        total_in += size_in
        total_out += size_out
        print(f"{name}: {error}" if error else f"{name}: {size_in} -> {size_out} bytes")
    print(f"{len(results)} files: {total_in} -> {total_out} bytes")
    return 1 if any(error for *_, error in results) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
