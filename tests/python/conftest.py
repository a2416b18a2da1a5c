"""Shared fixtures: the corpus (GIFSMITH_CORPUS_DIR; tests that need it skip
without it) and the tool (GIFSMITH_TOOL), both set by CTest."""

import os
import pathlib

import pytest


@pytest.fixture(scope="session")
def corpus():
    """A function from a path inside the corpus to the file; skips when the
    corpus or the file is missing."""
    root = pathlib.Path(os.environ.get("GIFSMITH_CORPUS_DIR", ""))

    def find(relative):
        path = root / relative
        if not os.environ.get("GIFSMITH_CORPUS_DIR") or not path.is_file():
            pytest.skip(f"corpus file {relative} is not there")
        return path

    return find


@pytest.fixture(scope="session")
def tool():
    path = os.environ.get("GIFSMITH_TOOL")
    if not path or not os.path.exists(path):
        pytest.skip("the gifsmith tool is not built")
    return path
