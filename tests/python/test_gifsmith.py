"""The Python module against Pillow and the tool: round trips, composed
frames, frames built and edited in Python, errors and warnings, threads and
lifetimes."""

import concurrent.futures
import gc
import io
import pathlib
import struct
import subprocess
import warnings

import numpy as np
import pytest
from PIL import Image, ImageSequence

import gifsmith

# Still and animated files with every disposal, interlacing, transparency,
# local tables and comments.
ROUND_TRIP_FILES = [
    "pillow/Tests/images/hopper.gif",
    "pillow/Tests/images/dispose_prev.gif",
    "pillow/Tests/images/dispose_bgnd_transparency.gif",
    "pillow/Tests/images/multiple_comments.gif",
    "giflib/pic/fire.gif",
    "giflib/pic/welcome2.gif",
    "image-gif/tests/samples/interlaced.gif",
]
ANIMATION = "pillow/Tests/images/dispose_bgnd_transparency.gif"


def pillow_frames(source):
    """Every frame as Pillow shows it, RGBA."""
    with Image.open(source) as image:
        return [np.asarray(frame.convert("RGBA")) for frame in ImageSequence.Iterator(image)]


@pytest.mark.parametrize("relative", ROUND_TRIP_FILES)
def test_round_trip_against_pillow(corpus, relative):
    path = corpus(relative)
    document = gifsmith.open(path)
    # Frames of extensions only (a comment before the trailer) are frames of
    # the document, not pictures.
    pictures = [frame for frame in document.frames if frame.width > 0]
    with Image.open(path) as image:
        assert (document.width, document.height) == image.size
        assert len(pictures) == getattr(image, "n_frames", 1)
        assert document.loop == image.info.get("loop")
        first = document.frames[0]
        if (first.width, first.height) == image.size and image.mode == "P":
            assert np.array_equal(first.indices, np.asarray(image))
            assert np.array_equal(first.to_pil().convert("RGBA"), image.convert("RGBA"))
        delays = []
        for frame in ImageSequence.Iterator(image):
            delays.append(frame.info.get("duration", 0))
    assert [frame.delay_cs * 10 for frame in pictures] == delays
    # What we write, Pillow reads as the same pictures, from bytes and from a file.
    saved = document.to_bytes()
    assert saved == gifsmith.open(io.BytesIO(saved)).to_bytes()
    for a, b in zip(pillow_frames(path), pillow_frames(io.BytesIO(saved)), strict=True):
        assert np.array_equal(a, b)


def test_composed_frames_are_the_tools_frames(corpus, tool, tmp_path):
    path = corpus(ANIMATION)
    subprocess.run([tool, "frames", str(path), str(tmp_path)], check=True, capture_output=True)
    written = [np.asarray(Image.open(png).convert("RGBA")) for png in sorted(tmp_path.glob("frame_*.png"))]
    document = gifsmith.open(path)
    composed = list(document.composed())
    assert len(composed) == len(written) > 1
    for ours, tools in zip(composed, written):
        assert ours.shape == (document.height, document.width, 4) and ours.dtype == np.uint8
        assert np.array_equal(ours, tools)
    assert np.array_equal(document.composed_frame(3), written[3])
    assert np.array_equal(document.composed_frame(-1), written[-1])
    with pytest.raises(IndexError):
        document.composed_frame(len(written))


def test_a_document_made_and_edited_in_python():
    palette = np.array([[0, 0, 0], [255, 0, 0], [0, 0, 255], [255, 255, 255]], np.uint8)
    document = gifsmith.Document(8, 6)
    document.global_palette = palette
    document.frames.append(gifsmith.Frame(np.zeros((6, 8), np.uint8) + 1, delay_cs=7))
    spot = gifsmith.Frame(
        np.full((2, 3), 2, np.uint8), left=4, top=3, transparent_index=0, disposal=gifsmith.Disposal.PREVIOUS
    )
    document.frames.append(spot)
    document.frames.insert(0, spot)
    del document.frames[0]
    document.loop = 0
    document.background_index = 3

    reloaded = gifsmith.open(document.to_bytes())
    assert len(reloaded) == 2 and reloaded.loop == 0 and reloaded.background_index == 3
    assert np.array_equal(reloaded.global_palette, palette)
    first, second = reloaded.frames
    assert first.delay_cs == 7 and first.palette is None
    assert (second.left, second.top, second.width, second.height) == (4, 3, 3, 2)
    assert second.transparent_index == 0 and second.disposal == gifsmith.Disposal.PREVIOUS
    # A frame without colors of its own takes the document's.
    assert second.palette is None and np.array_equal(second.active_palette, palette)

    # Pixels written through indices show in the next composition, and the
    # frame under the composer keeps it current.
    composed = reloaded.composed()
    assert tuple(next(composed)[0, 0]) == (255, 0, 0, 255)
    indices = first.indices
    indices[0, 0] = 2
    assert reloaded.frames[0].indices[0, 0] == 1  # reading gives a copy
    first.indices = indices
    assert tuple(reloaded.composed_frame(0)[0, 0]) == (0, 0, 255, 255)
    assert tuple(next(composed)[0, 0]) == (0, 0, 255, 255)  # the pass started again
    with pytest.raises(ValueError):
        first.indices = np.zeros((2, 2), np.uint8)
    with pytest.raises(ValueError):
        first.indices = np.full((6, 8), 300)

    reloaded.loop = None
    assert gifsmith.open(reloaded.to_bytes()).loop is None

    # The sequence's own operations keep frames live where they can.
    last = reloaded.frames[1]
    reloaded.frames.reverse()
    assert reloaded.frames[0] == last and last.index == 0
    popped = reloaded.frames.pop(0)
    assert len(reloaded) == 1 and popped.width == 3 and np.array_equal(popped.palette, palette)
    with pytest.raises(gifsmith.FrameRemovedError):
        last.width
    reloaded.frames[0:0] = [popped, popped]
    assert [frame.width for frame in reloaded.frames] == [3, 3, 8]


def test_comments_and_file_objects(corpus, tmp_path):
    document = gifsmith.open(corpus("pillow/Tests/images/multiple_comments.gif").read_bytes())
    assert document.comments == [f"Test comment {n}".encode() for n in (1, 2, 3, 3, 4)]
    out = tmp_path / "copy.gif"
    document.save(out)
    buffer = io.BytesIO()
    document.save(buffer)
    assert out.read_bytes() == buffer.getvalue() == document.to_bytes()
    with open(out, "rb") as file:
        assert gifsmith.open(file).comments == document.comments


def test_encode_and_pillow_interop():
    rng = np.random.default_rng(1)
    gradient = np.zeros((16, 24, 3), np.uint8)
    gradient[..., 0] = np.arange(24) * 10
    gradient[..., 1] = np.arange(16)[:, None] // 2 * 30
    rgba = (rng.integers(0, 4, (16, 24, 4)) * 80).astype(np.uint8)
    rgba[..., 3] = np.where(np.arange(24) < 12, 0, 255)
    document = gifsmith.encode([gradient, Image.fromarray(rgba)], delays=[5, 9], loop=0, reduction="none")
    assert (document.width, document.height, len(document), document.loop) == (24, 16, 2, 0)
    assert [frame.delay_cs for frame in document.frames] == [5, 9]
    shown = list(document.composed())
    assert np.array_equal(shown[0][..., :3], gradient)  # at most 256 colors: kept exactly
    assert not shown[1][:, :12, 3].any() and shown[1][:, 12:, 3].all()
    assert np.array_equal(shown[1][:, 12:, :3], rgba[:, 12:, :3])

    # An animation through Pillow and back keeps its pictures and timing.
    animation = Image.open(io.BytesIO(document.to_bytes()))
    again = gifsmith.from_pil(animation, reduction="none")
    assert [frame.delay_cs for frame in again.frames] == [5, 9] and again.loop == 0
    # (Pillow shows a cleared area in the background color, not transparent.)
    for a, b in zip(shown, again.composed(), strict=True):
        opaque = a[..., 3] == 255
        assert np.array_equal(a[opaque], b[opaque])

    best = gifsmith.encode([gradient], quality="best", dither="nearest", global_palette=True)
    assert best.global_palette is not None and best.frames[0].palette is None
    with pytest.raises(ValueError, match="reduction"):
        gifsmith.encode([gradient], reduction="posterize")
    with pytest.raises(ValueError):
        gifsmith.encode([np.zeros((4, 4, 2), np.uint8)])
    with pytest.raises(gifsmith.ColorError, match="Color table overflow"):
        gifsmith.encode([rng.integers(0, 256, (32, 32, 3), dtype=np.uint8)], reduction="none")
    with pytest.warns(gifsmith.GIFWarning, match="bits"):
        gifsmith.encode([gradient], reduction="netscape", bits=4)


@pytest.mark.parametrize("color", ["#090909", (9, 9, 9)])
@pytest.mark.parametrize("global_palette", [False, True])
def test_encode_transparent_color(color, global_palette):
    picture = np.zeros((8, 10, 3), np.uint8)
    picture[:, 5:] = (200, 30, 30)
    picture[2:4, 1:3] = (9, 9, 9)
    document = gifsmith.encode(
        [picture, picture[::-1].copy()], transparent=color, reduction="none", global_palette=global_palette
    )
    for frame, shown, source in zip(document.frames, document.composed(), [picture, picture[::-1]], strict=True):
        masked = (source == (9, 9, 9)).all(axis=2)
        assert frame.transparent_index is not None
        assert np.array_equal(shown[..., 3] == 0, masked)
        # An animation with transparent pixels clears each frame after it shows.
        assert frame.disposal == gifsmith.Disposal.BACKGROUND
    with pytest.raises(ValueError, match="color"):
        gifsmith.encode([picture], transparent=(1, 2))


def gif_bytes(width, height, frame_width, frame_height):
    """A GIF of one frame (without pixel data) and a two-color global table."""
    header = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff"
    frame = b"\x2c" + struct.pack("<HHHHB", 0, 0, frame_width, frame_height, 0) + b"\x02\x00"
    return header + frame + b"\x3b"


def test_errors_carry_the_librarys_message():
    with pytest.raises(gifsmith.FormatError, match="Invalid GIF signature") as raised:
        gifsmith.open(b"PNG not a GIF")
    assert raised.value.message_id == "sBadSignature" and isinstance(raised.value, gifsmith.GIFError)
    with pytest.raises(gifsmith.LimitError, match="Image exceeds the size limit"):
        gifsmith.open(gif_bytes(65535, 65535, 65535, 65535))
    document = gifsmith.Document(2, 2)
    document.frames.append(gifsmith.Frame(np.array([[0, 1], [1, 3]], np.uint8), palette=[[0, 0, 0], [9, 9, 9]]))
    with pytest.raises(gifsmith.ColorError) as raised:
        document.to_bytes()
    assert raised.value.message_id in ("sInvalidColor", "sPixelBeyondColorTable")
    with pytest.raises(gifsmith.FileError) as raised:
        gifsmith.Document(1, 1).save("/nonexistent-folder/out.gif")
    assert isinstance(raised.value, OSError)
    with pytest.raises(FileNotFoundError):
        gifsmith.open("/nonexistent-folder/in.gif")


def test_warnings_are_python_warnings(corpus):
    whole = corpus(ANIMATION).read_bytes()
    cut = whole[: len(whole) * 2 // 3]
    with pytest.warns(gifsmith.GIFWarning) as caught:
        document = gifsmith.open(cut)
    warning = caught[0].message
    assert warning.message == "Premature end of data" and warning.where.startswith("frame ")
    assert [(w.where, w.message) for w in document.warnings] == [(w.message.where, w.message.message) for w in caught]
    with warnings.catch_warnings():
        warnings.simplefilter("error", gifsmith.GIFWarning)
        with pytest.raises(gifsmith.GIFWarning):
            gifsmith.open(cut)
        gifsmith.open(whole)


def work(path):
    document = gifsmith.open(path)
    frames = [frame.copy() for frame in document.composed()]
    document.optimize()
    return frames, document.to_bytes()


def test_threads_on_separate_documents(corpus):
    paths = [corpus(relative) for relative in ROUND_TRIP_FILES] * 3
    alone = [work(path) for path in paths]
    with concurrent.futures.ThreadPoolExecutor(6) as pool:
        together = list(pool.map(work, paths))
    for (frames_a, bytes_a), (frames_b, bytes_b) in zip(alone, together):
        assert bytes_a == bytes_b
        assert all(np.array_equal(a, b) for a, b in zip(frames_a, frames_b, strict=True))


def test_threads_sharing_one_document(corpus):
    document = gifsmith.open(corpus(ANIMATION))
    expected = [frame.copy() for frame in document.composed()]

    def compose(_):
        return list(document.composed())

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for frames in pool.map(compose, range(8)):
            assert all(np.array_equal(a, b) for a, b in zip(frames, expected, strict=True))


def test_a_frame_keeps_its_document_alive(corpus):
    document = gifsmith.open(corpus(ANIMATION))
    frame = document.frames[1]
    composed = document.composed()
    expected = document.frames[1].indices
    del document
    gc.collect()
    assert np.array_equal(frame.indices, expected)
    assert len(frame.document) == 10 and frame.index == 1
    assert frame.document.frames[1] == frame  # one frame, one identity
    assert next(composed).shape[2] == 4


def test_removed_frames_raise_instead_of_reading_freed_memory():
    still = np.zeros((4, 4, 3), np.uint8)
    document = gifsmith.encode([still, still, still, still + 200], delays=0)
    frames = list(document.frames)
    del document.frames[1]
    with pytest.raises(gifsmith.FrameRemovedError):
        frames[1].indices
    with pytest.raises(gifsmith.FrameRemovedError):
        document.frames.append(frames[1])
    assert repr(frames[1]) == "<gifsmith.Frame, removed from its document>"
    assert frames[2].index == 1

    # The optimizer drops the frame that only repeats the one before it.
    document.optimize()
    assert len(document) == 2
    assert [_alive(frame) for frame in frames] == [True, False, False, True]
    assert frames[3].index == 1

    with document:
        pass
    assert len(document) == 0
    for frame in frames:
        with pytest.raises(gifsmith.FrameRemovedError):
            frame.width


def _alive(frame):
    try:
        frame.width
    except gifsmith.FrameRemovedError:
        return False
    return True


def test_the_type_hints_name_what_the_module_has():
    hints = (pathlib.Path(gifsmith.__file__).parent / "__init__.pyi").read_text()
    for name in gifsmith.__all__:
        assert f"{name}" in hints
