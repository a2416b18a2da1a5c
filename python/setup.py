"""Builds the extension gifsmith._gifsmith with the project's CMake, for
`pip install --no-build-isolation ./python` (from the top of a checkout)."""

import os
import pathlib
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
TOP = HERE.parent


def project_version():
    """The version of the project() line of the top-level CMakeLists.txt."""
    text = (TOP / "CMakeLists.txt").read_text()
    return re.search(r"project\(gifsmith VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """Configures the checkout for the module alone (no tests, benchmarks or
    fuzz targets), for the interpreter that runs pip, and builds it."""

    def build_extension(self, ext):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(
            [
                "cmake", "-S", str(TOP), "-B", str(build_dir),
                "-DCMAKE_BUILD_TYPE=Release",
                "-DGIFSMITH_PYTHON=ON",
                "-DGIFSMITH_BUILD_TESTS=OFF",
                "-DGIFSMITH_BUILD_BENCH=OFF",
                "-DGIFSMITH_BUILD_FUZZ=OFF",
                f"-DPython3_EXECUTABLE={sys.executable}",
            ],
            check=True,
        )
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(
            ["cmake", "--build", str(build_dir), "--target", "gifsmith_python", "-j", jobs], check=True
        )
        built = next((build_dir / "python" / "gifsmith").glob("_gifsmith*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(built), str(target))


setup(
    version=project_version(),
    packages=["gifsmith"],
    package_data={"gifsmith": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("gifsmith._gifsmith", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
