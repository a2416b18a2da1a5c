"""gifsmith: GIF documents, their composed frames, an encoder and an optimizer.

    import gifsmith
    with gifsmith.open("in.gif") as doc:
        for rgba in doc.composed():     # H x W x 4 numpy arrays
            ...
        doc.optimize()
        doc.save("out.gif")

The work (loading, saving, composing, encoding, optimizing) runs with the
GIL released, so threads with documents of their own run in parallel.
"""

import builtins
import collections.abc
import os

from . import _gifsmith
from ._gifsmith import (
    ColorError,
    ComposedFrames,
    Disposal,
    Document,
    FileError,
    FormatError,
    Frame,
    FrameRemovedError,
    GIFError,
    GIFWarning,
    LimitError,
    lossy_bound,
)

__version__ = _gifsmith.__version__

__all__ = [
    "ColorError",
    "ComposedFrames",
    "Disposal",
    "Document",
    "FileError",
    "FormatError",
    "Frame",
    "FrameList",
    "FrameRemovedError",
    "GIFError",
    "GIFWarning",
    "LimitError",
    "encode",
    "from_pil",
    "lossy_bound",
    "open",
]


def open(source):
    """A Document loaded from a path, bytes (or any buffer) or a binary file."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        return Document._load(source)
    if hasattr(source, "read"):
        return Document._load(source.read())
    with builtins.open(os.fspath(source), "rb") as file:
        return Document._load(file.read())


class FrameList(collections.abc.MutableSequence):
    """The frames of a document, in file order.

    Indexing gives a live Frame of the document. append, insert and item
    assignment take a Frame of any document (or one made on its own) and put
    a copy in the list; del removes frames, whose Frame objects then raise
    FrameRemovedError, and pop returns a copy of the frame it removes.
    """

    __slots__ = ("_document",)

    def __init__(self, document):
        self._document = document

    def __len__(self):
        return len(self._document)

    def __getitem__(self, index):
        if isinstance(index, slice):
            return [self._document._frame(i) for i in range(*index.indices(len(self)))]
        return self._document._frame(index)

    def __setitem__(self, index, frame):
        if isinstance(index, slice):
            indices = range(*index.indices(len(self)))
            frames = list(frame)
            if index.step not in (None, 1):
                if len(frames) != len(indices):
                    raise ValueError("an extended slice takes as many frames as it has")
                for i, f in zip(indices, frames):
                    self._document._replace(i, f)
                return
            for i in reversed(indices):
                self._document._delete(i)
            for offset, f in enumerate(frames):
                self._document._insert(indices.start + offset, f)
            return
        self._document._replace(index, frame)

    def __delitem__(self, index):
        if isinstance(index, slice):
            for i in sorted(range(*index.indices(len(self))), reverse=True):
                self._document._delete(i)
            return
        self._document._delete(index)

    def insert(self, index, frame):
        self._document._insert(index, frame)

    def pop(self, index=-1):
        """Removes the frame at index and returns a copy of it (Frame.copy),
        since the frame itself leaves the document."""
        frame = self._document._frame(index).copy()
        self._document._delete(index)
        return frame

    def reverse(self):
        count = len(self)
        for i in range(count):
            self._document._move(count - 1, i)

    def __repr__(self):
        return f"<gifsmith.FrameList of {len(self)} frames>"


def _frames(self):
    return FrameList(self)


def _save(self, target):
    """Saves to a path (replaced only once written completely) or a binary file."""
    if hasattr(target, "write"):
        target.write(self.to_bytes())
    else:
        self._save_file(os.fspath(target))


def _enter(self):
    return self


def _exit(self, *exc_info):
    self.close()
    return False


def _iter_composed(self):
    return self.composed()


def _document_repr(self):
    return f"<gifsmith.Document {self.width} x {self.height}, {len(self)} frames>"


Document.frames = property(_frames, doc="The frames (a FrameList, a mutable sequence).")
Document.save = _save
Document.__enter__ = _enter
Document.__exit__ = _exit
Document.__repr__ = _document_repr


def _to_pil(self):
    """The frame as a Pillow image of mode P with its colors (and its transparent index)."""
    from PIL import Image

    palette = self.active_palette
    image = Image.fromarray(self.indices, mode="P")
    if palette is not None:
        image.putpalette(palette.tobytes())
    if self.transparent_index is not None:
        image.info["transparency"] = self.transparent_index
    image.info["duration"] = self.delay_cs * 10
    return image


def _frame_repr(self):
    try:
        return f"<gifsmith.Frame {self.width} x {self.height} at ({self.left}, {self.top})>"
    except FrameRemovedError:
        return "<gifsmith.Frame, removed from its document>"


Frame.to_pil = _to_pil
Frame.__repr__ = _frame_repr


def _pixels(frame):
    if hasattr(frame, "convert") and hasattr(frame, "mode"):
        import numpy

        return numpy.asarray(frame.convert("RGBA" if frame.mode in ("RGBA", "LA", "PA", "P") else "RGB"))
    return frame


def _color(color):
    if color is None:
        return None
    if isinstance(color, str):
        text = color.lstrip("#")
        if len(text) != 6:
            raise ValueError(f"a color is '#rrggbb' or (red, green, blue), not {color!r}")
        return [int(text[i : i + 2], 16) for i in (0, 2, 4)]
    return list(color)


def encode(
    frames,
    *,
    delays=None,
    loop=None,
    quality=None,
    reduction="quantize",
    dither=None,
    bits=None,
    transparent=None,
    global_palette=False,
):
    """A Document of the frames: numpy RGB (H x W x 3), RGBA (H x W x 4) or gray
    (H x W) uint8 arrays, or Pillow images, reduced to at most 256 colors each.

    The options are those of `gifsmith encode`, with its defaults (quality
    "best" with the reduction quantize, else "normal"; dither "auto" with
    quality "best", else "floyd-steinberg"): delays in hundredths of a
    second (one for all, or one a frame, the last repeated), loop (0:
    forever), quality "normal" or "best", reduction (none, windows20,
    windows256, windows-gray, monochrome, grayscale, netscape, quantize,
    quantize-windows), dither (auto, nearest, floyd-steinberg, stucki, sierra,
    jajuni, steve-arche, burkes), bits (1 to 8), transparent ('#rrggbb' or a
    tuple) and global_palette. Alpha below 128 becomes transparent.
    """
    return _gifsmith._encode(
        [_pixels(frame) for frame in frames],
        delays=delays,
        loop=loop,
        quality=quality,
        reduction=reduction,
        dither=dither,
        bits=bits,
        transparent=_color(transparent),
        global_palette=global_palette,
    )


def from_pil(image, **options):
    """A Document of every frame of a Pillow image (an animated GIF, PNG or
    WebP, or a still), each frame as Pillow shows it, with its duration and
    the image's loop count; options go to encode."""
    from PIL import ImageSequence

    pictures = []
    delays = []
    for frame in ImageSequence.Iterator(image):
        pictures.append(_pixels(frame))
        delays.append(round(frame.info.get("duration", 0) / 10))
    options.setdefault("delays", delays)
    if "loop" in image.info:
        options.setdefault("loop", image.info["loop"])
    return encode(pictures, **options)
