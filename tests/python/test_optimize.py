"""Document.optimize: the animation optimizer lossless, lossy and with fewer
colors, the phases run by name, and the errors of its arguments."""

import numpy as np
import pytest

import gifsmith

# A repeated frame that the optimizer folds into the one before, and 42
# frames of 256 local colors each.
FIRE = "giflib/pic/fire.gif"
PHOTOS = "pillow/Tests/images/iss634.gif"


def collapsed(frames):
    """The frames, each run of equal ones as one: what shows, whatever the
    frames that show it."""
    kept = []
    for frame in frames:
        if not kept or not np.array_equal(kept[-1], frame):
            kept.append(frame)
    return kept


def same_pictures(before, after):
    a, b = collapsed(before), collapsed(after)
    return len(a) == len(b) and all(np.array_equal(x, y) for x, y in zip(a, b))


@pytest.mark.parametrize("relative", [FIRE, PHOTOS])
def test_lossless_shows_the_same_and_saves_smaller(corpus, relative):
    document = gifsmith.open(corpus(relative))
    before = list(document.composed())
    saved = len(document.to_bytes())
    result = document.optimize()
    assert result == {"changed": True, "bytes_before": saved, "bytes_after": len(document.to_bytes())}
    assert result["bytes_after"] < saved
    assert same_pictures(before, list(document.composed()))


def test_named_phases_run_alone_and_return_none(corpus):
    document = gifsmith.open(corpus(FIRE))
    before = list(document.composed())
    untouched = document.to_bytes()
    assert document.optimize(crop=False) is None
    assert document.to_bytes() == untouched
    assert document.optimize(crop=True, merge=True) is None
    assert same_pictures(before, list(document.composed()))


def test_lossy_keeps_every_composed_pixel_within_the_bound(corpus):
    lossless = gifsmith.open(corpus(PHOTOS))
    lossless.optimize()
    document = gifsmith.open(corpus(PHOTOS))
    before = list(document.composed())
    result = document.optimize(lossy=40)
    after = list(document.composed())
    assert result["bytes_after"] < len(lossless.to_bytes())
    # The distance of two pixels: the Euclidean distance of their RGB values,
    # rounded up; a transparent pixel stays transparent.
    bound = gifsmith.lossy_bound(40)
    assert len(after) == len(before)
    for a, b in zip(before, after):
        assert np.array_equal(a[..., 3], b[..., 3])
        difference = a[..., :3].astype(np.int64) - b[..., :3]
        distance = np.ceil(np.sqrt((difference**2).sum(axis=2)))
        assert distance[a[..., 3] > 0].max(initial=0) <= bound


@pytest.mark.parametrize("dither", ["nearest", "floyd-steinberg"])
def test_colors_leave_at_most_that_many(corpus, dither):
    document = gifsmith.open(corpus(PHOTOS))
    size = (document.width, document.height)
    document.optimize(colors=4, dither=dither)
    assert (document.width, document.height) == size
    shown = np.concatenate([frame[frame[..., 3] > 0][:, :3] for frame in document.composed()])
    assert len(np.unique(shown, axis=0)) <= 4


@pytest.mark.parametrize(
    "options",
    [
        {"lossy": -1},
        {"lossy": 201},
        {"colors": 1},
        {"colors": 257},
        {"dither": "auto"},
        {"dither": "diffuse"},
        {"crop": True, "lossy": 10},
        {"merge": False, "colors": 16},
    ],
)
def test_bad_arguments_are_value_errors_and_change_nothing(options):
    still = np.arange(48, dtype=np.uint8).reshape(4, 4, 3)
    document = gifsmith.encode([still, still + 1])
    saved = document.to_bytes()
    with pytest.raises(ValueError):
        document.optimize(**options)
    assert document.to_bytes() == saved


def test_lossy_bound_takes_the_levels_optimize_takes():
    assert gifsmith.lossy_bound(0) == 0
    for level in (-1, 201):
        with pytest.raises(ValueError):
            gifsmith.lossy_bound(level)
