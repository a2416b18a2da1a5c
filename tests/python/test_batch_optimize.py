"""examples/python/batch_optimize.py on a few corpus files with the local
schedulers (skipped without dask)."""

import importlib.util
import pathlib
import shutil

import numpy as np
import pytest

import gifsmith

pytest.importorskip("dask.bag")

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python" / "batch_optimize.py"
FILES = [
    "pillow/Tests/images/dispose_bgnd_transparency.gif",
    "giflib/pic/fire.gif",
    "giflib/pic/welcome2.gif",
    "pillow/Tests/images/hopper.gif",
]


def load_example():
    found = importlib.util.spec_from_file_location("batch_optimize", EXAMPLE)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


@pytest.mark.parametrize("scheduler", ["threads", "processes"])
def test_batch_optimize(corpus, tmp_path, scheduler):
    example = load_example()
    inputs = tmp_path / "in"
    inputs.mkdir()
    for relative in FILES:
        shutil.copy(corpus(relative), inputs)
    (inputs / "broken.gif").write_bytes(b"not a GIF file")
    results = example.optimize_folder(str(inputs), str(tmp_path / "out"), scheduler)
    assert [name for name, *_ in results] == sorted(["broken.gif"] + [pathlib.Path(f).name for f in FILES])
    for name, size_in, size_out, error in results:
        if name == "broken.gif":
            assert error and not (tmp_path / "out" / name).exists()
            continue
        assert error is None and size_out <= size_in
        before = list(gifsmith.open(inputs / name).composed())
        after = list(gifsmith.open(tmp_path / "out" / name).composed())
        assert all(np.array_equal(a, b) for a, b in zip(before, after, strict=True))
    assert sum(size_out for _, _, size_out, _ in results) < sum(size_in for _, size_in, _, _ in results)


def test_the_command_line(corpus, tmp_path, capsys):
    example = load_example()
    inputs = tmp_path / "in"
    inputs.mkdir()
    shutil.copy(corpus(FILES[1]), inputs)
    options = ["--scheduler", "sync", "--lossy", "20", "--colors", "64"]
    assert example.main([str(inputs), str(tmp_path / "out"), *options]) == 0
    assert capsys.readouterr().out.splitlines()[-1].startswith("1 files: ")
