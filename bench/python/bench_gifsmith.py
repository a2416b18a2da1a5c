#!/usr/bin/env python3
"""The Python module beside Pillow (and imageio, when installed) on the same
files: composed frames, loading, and encoding 100 RGB frames.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/bench_gifsmith.py [--repeat N] [FILE.gif ...]

Without files it takes four corpus animations from GIFSMITH_CORPUS_DIR
(default ../shared/corpus). Each figure is the best of --repeat runs
(default 5), in milliseconds; the ratios are Pillow's time over ours.

- compose: gifsmith.open + list(doc.composed()) against Pillow's open and
  ImageSequence with convert("RGBA") of every frame (and imageio's mimread,
  which reads through Pillow); "compose only" is list(doc.composed()) of a
  loaded document.
- load: gifsmith.open of the bytes (every frame decoded) against Pillow's
  open with seek and load of every frame.
- encode: 100 RGB frames of 320 x 240 (a moving gradient with a sprite and
  noise) through gifsmith.encode (its default, the octree palette with
  Floyd-Steinberg, and the refined palette without dithering) against
  Pillow's save(save_all=True) (its median cut); the PSNR of each output,
  decoded again, against the frames.
- threads: load + compose of all files on one thread and on four.
"""

import argparse
import concurrent.futures
import io
import os
import pathlib
import time

import numpy as np
from PIL import Image, ImageSequence

import gifsmith

try:
    import imageio
except ImportError:
    imageio = None

CORPUS_FILES = [
    "image-gif/tests/samples/sample_big.gif",
    "image-gif/tests/samples/gifplayer-muybridge.gif",
    "pillow/Tests/images/chi.gif",
    "blink-images-resources/resources/animated-10color.gif",
]


def best_of(repeat, work):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times) * 1000


def pillow_compose(data):
    with Image.open(io.BytesIO(data)) as image:
        return [frame.convert("RGBA") for frame in ImageSequence.Iterator(image)]


def pillow_load(data):
    with Image.open(io.BytesIO(data)) as image:
        for index in range(getattr(image, "n_frames", 1)):
            image.seek(index)
            image.load()


def ours_compose(data):
    return list(gifsmith.open(data).composed())


def test_frames(count=100, width=320, height=240):
    rng = np.random.default_rng(7)
    y, x = np.mgrid[0:height, 0:width]
    frames = []
    for i in range(count):
        frame = np.empty((height, width, 3), np.uint8)
        frame[..., 0] = (x + 2 * i) % 256
        frame[..., 1] = (y + i) % 256
        frame[..., 2] = (x + y) // 3 % 256
        left, top = (5 * i) % (width - 40), (3 * i) % (height - 40)
        frame[top : top + 40, left : left + 40] = (250, 40, 40)
        frame += rng.integers(0, 8, frame.shape, dtype=np.uint8)
        frames.append(frame)
    return frames


def psnr(frames, data):
    shown = [rgba[..., :3] for rgba in gifsmith.open(data).composed()]
    error = np.mean([np.mean((a.astype(np.float64) - b) ** 2) for a, b in zip(frames, shown, strict=True)])
    return 10 * np.log10(255**2 / error)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("files", nargs="*")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    corpus = pathlib.Path(os.environ.get("GIFSMITH_CORPUS_DIR", pathlib.Path(__file__).parents[3] / "shared/corpus"))
    paths = [pathlib.Path(f) for f in args.files] or [corpus / f for f in CORPUS_FILES if (corpus / f).exists()]
    blobs = {path.name: path.read_bytes() for path in paths}

    print("| file | frames | ours compose | ours compose only | Pillow | imageio | Pillow / ours |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, data in blobs.items():
        document = gifsmith.open(data)
        frames = len(list(document.composed()))
        ours = best_of(args.repeat, lambda: ours_compose(data))
        only = best_of(args.repeat, lambda: list(document.composed()))
        pillow = best_of(args.repeat, lambda: pillow_compose(data))
        peer = best_of(args.repeat, lambda: imageio.mimread(io.BytesIO(data), format="GIF", memtest=False)) if imageio else None
        peer_text = f"{peer:.1f}" if peer is not None else "-"
        print(f"| {name} | {frames} | {ours:.1f} | {only:.1f} | {pillow:.1f} | {peer_text} | {pillow / ours:.1f} |")

    print()
    print("| file | ours load | Pillow load | Pillow / ours |")
    print("|---|---:|---:|---:|")
    for name, data in blobs.items():
        ours = best_of(args.repeat, lambda: gifsmith.open(data))
        pillow = best_of(args.repeat, lambda: pillow_load(data))
        print(f"| {name} | {ours:.1f} | {pillow:.1f} | {pillow / ours:.1f} |")

    print()
    frames = test_frames()
    pictures = [Image.fromarray(frame) for frame in frames]
    results = {}

    def ours_encode(name, **options):
        results[name] = gifsmith.encode(frames, delays=4, loop=0, **options).to_bytes()

    def pillow_encode():
        out = io.BytesIO()
        pictures[0].save(out, format="GIF", save_all=True, append_images=pictures[1:], duration=40, loop=0)
        results["Pillow"] = out.getvalue()

    repeat = max(1, args.repeat // 2)
    times = {
        "ours (default: octree, Floyd-Steinberg)": best_of(repeat, lambda: ours_encode("ours (default: octree, Floyd-Steinberg)")),
        'ours (quality="best", dither="nearest")': best_of(
            repeat, lambda: ours_encode('ours (quality="best", dither="nearest")', quality="best", dither="nearest")
        ),
        "Pillow": best_of(repeat, pillow_encode),
    }
    print("| encode 100 RGB frames of 320 x 240 | ms | bytes | PSNR | Pillow / ours |")
    print("|---|---:|---:|---:|---:|")
    for name, ms in times.items():
        print(f"| {name} | {ms:.0f} | {len(results[name])} | {psnr(frames, results[name]):.1f} dB | "
              f"{times['Pillow'] / ms:.1f} |")

    print()
    work = list(blobs.values()) * 4
    alone = best_of(repeat, lambda: [ours_compose(data) for data in work])
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        together = best_of(repeat, lambda: list(pool.map(ours_compose, work)))
    print(f"load + compose of {len(work)} files: {alone:.0f} ms on one thread, {together:.0f} ms on four "
          f"({alone / together:.1f} x)")


if __name__ == "__main__":
    main()
