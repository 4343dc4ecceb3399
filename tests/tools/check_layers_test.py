#!/usr/bin/env python3
"""tools/check-layers over a tree of three folders, a test-support library and a benchmark:
the tree as drawn passes, and each way out of the drawing gives its finding.

Usage: check_layers_test.py PATH_TO_CHECK_LAYERS
"""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(sys.argv.pop(1) if len(sys.argv) > 1 else "tools/check-layers").resolve()

# a/ links b/ publicly; b/ links c/ privately (so a/ does not reach c/) and zlib publicly.
DRAWING = """# Layout

```text
a/ -> b/
b/ -> c/
c/ -> (none)
```
"""

FILES = {
    "docs/DEVELOPING.md": DRAWING,
    "CMakeLists.txt": "function(sendaro_find_pkg)\n    pkg_check_modules(${ARGN})\nendfunction()\n",
    "a/CMakeLists.txt": "sendaro_find_pkg(ZLIB zlib)\n",
    "a/A.h": '#pragma once\n#include "b/B.h"\n',
    "a/A.cpp": '#include "a/A.h"\n#include <zlib.h>\n#include <vector>\n',
    "b/B.h": "#pragma once\n",
    "b/B.cpp": '#include "B.h"\n#include "c/C.h"\n',
    "c/C.h": "#pragma once\n",
    "c/C.cpp": '#include "c/C.h"\n',
    "tests/support/Fixture.h": "#pragma once\n",
    "tests/support/Fixture.cpp": '#include "tests/support/Fixture.h"\n',
    "tests/a/ATest.cpp": '#include "a/A.h"\n#include "tests/support/Fixture.h"\n',
    "tests/a/Probe.h": "#pragma once\n",
    "bench/ABench.cpp": '#include "a/A.h"\n#include "tests/support/Fixture.h"\n',
}

# name, type, folder, links, public links, sources
TARGETS = {
    "sendaro_a": ["STATIC_LIBRARY", "a", "sendaro_b", "sendaro_b", "A.cpp"],
    "sendaro_b": ["STATIC_LIBRARY", "b", "sendaro_c PkgConfig::ZLIB",
                  "$<LINK_ONLY:sendaro_c> PkgConfig::ZLIB", "B.cpp"],
    "sendaro_c": ["STATIC_LIBRARY", "c", "", "", "C.cpp"],
    "sendaro_testsupport": ["STATIC_LIBRARY", "tests/support", "", "", "Fixture.cpp"],
    "a_tests": ["EXECUTABLE", "tests/a", "sendaro_testsupport sendaro_a", "", "ATest.cpp"],
    "a_bench": ["EXECUTABLE", "bench", "sendaro_testsupport sendaro_a", "", "ABench.cpp"],
}


def drawn(*lines):
    return DRAWING.replace("a/ -> b/\nb/ -> c/\nc/ -> (none)\n", "".join(f"{l}\n" for l in lines))


# name, files changed, targets changed, the finding expected (None: the check passes)
CASES = [
    ("the tree as drawn", {}, {}, None),
    ("a header of a folder reached only through a private link",
     {"a/A.cpp": '#include "c/C.h"\n'}, {}, "a/A.cpp:1: sendaro_a includes c/C.h of sendaro_c"),
    ("an arrow back up, from a folder's header",
     {"c/C.h": '#pragma once\n#include "a/A.h"\n'}, {},
     "c/C.h:2: sendaro_c includes a/A.h of sendaro_a without linking it"),
    ("a package's header where its target is not linked",
     {"c/C.cpp": "#include <zlib.h>\n"}, {}, "sendaro_c includes zlib.h without linking PkgConfig::ZLIB"),
    ("Qt below the dialog", {"b/B.h": "#include <QString>\n"}, {},
     "sendaro_b includes QString without linking Qt6::"),
    ("a line continued on the next", {"docs/DEVELOPING.md": drawn("a/ ->", "      b/", "b/ -> c/",
                                                                  "c/ -> (none)")}, {}, None),
    ("a header beyond a narrow arrow's (A.h's of B.h is within it)",
     {"docs/DEVELOPING.md": drawn("a/ -> b/*", "b/ -> c/", "c/ -> (none)", "* only b/B.h"),
      "b/Other.h": "#pragma once\n", "a/A.cpp": '#include "a/A.h"\n#include "b/Other.h"\n'}, {},
     "a/A.cpp:2: sendaro_a includes b/Other.h, beyond the headers its narrow arrow to sendaro_b"),
    ("a folder that is not drawn", {"docs/DEVELOPING.md": drawn("a/ -> b/", "b/ -> c/")}, {},
     "c/ is not drawn; its links: c/ -> (none)"),
    ("a line that differs from the folder's links",
     {"docs/DEVELOPING.md": drawn("a/ -> b/ c/", "b/ -> c/", "c/ -> (none)")}, {},
     "a/ is drawn with other links than a/CMakeLists.txt gives it (drawn, not linked: c/"),
    ("a folder drawn that the build does not have",
     {"docs/DEVELOPING.md": drawn("a/ -> b/", "b/ -> c/", "c/ -> (none)", "z/ -> (none)")}, {},
     "z/ is drawn but is no folder library of the build"),
    ("links in a circle", {"docs/DEVELOPING.md": drawn("a/ -> b/", "b/ -> c/", "c/ -> a/")},
     {"sendaro_c": ["STATIC_LIBRARY", "c", "sendaro_a", "sendaro_a", "C.cpp"]},
     "links run in a circle: a/ -> b/ -> c/ -> a/"),
    ("a test's own header in a benchmark", {"bench/ABench.cpp": '#include "tests/a/Probe.h"\n'},
     {}, "bench/ABench.cpp:1: a_bench includes tests/a/Probe.h, a header of the tests that no "
     "library holds"),
    ("a test's source compiled by a benchmark", {},
     {"a_bench": ["EXECUTABLE", "bench", "sendaro_testsupport sendaro_a", "",
                  "ABench.cpp ../tests/support/Fixture.cpp"]},
     "a_bench compiles tests/support/Fixture.cpp, a file of the tests"),
    ("a support library of the tests made at the root, a benchmark linking it", {},
     {"sendaro_testsupport": ["STATIC_LIBRARY", "", "", "", "tests/support/Fixture.cpp"]}, None),
    ("a benchmark including the tests' support without linking it", {},
     {"a_bench": ["EXECUTABLE", "bench", "sendaro_a", "", "ABench.cpp"]},
     "a_bench includes tests/support/Fixture.h of sendaro_testsupport without linking it"),
    ("a test that does not link the support it includes", {},
     {"a_tests": ["EXECUTABLE", "tests/a", "sendaro_a", "", "ATest.cpp"]},
     "a_tests includes tests/support/Fixture.h of sendaro_testsupport without linking it"),
    ("a package found by hand", {"b/CMakeLists.txt": "pkg_check_modules(Z REQUIRED zlib)\n"}, {},
     "b/CMakeLists.txt:1: pkg_check_modules: find the module with sendaro_find_pkg"),
    ("a package linked where another folder found it",
     {"b/CMakeLists.txt": "sendaro_add_library(b PUBLIC PkgConfig::ZLIB)\n"}, {},
     "b/CMakeLists.txt: links PkgConfig::ZLIB without finding it where it is used"),
]


def write_tree(root, files, targets):
    for name, text in {**FILES, **files}.items():
        path = root / "src" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    rows = [str(root / "src")]
    rows += ["\t".join([name] + fields) for name, fields in {**TARGETS, **targets}.items()]
    (root / "build").mkdir()
    (root / "build" / "sendaro-targets.tsv").write_text("\n".join(rows) + "\n")


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for name, files, targets, finding in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                write_tree(Path(temp), files, targets)
                run = subprocess.run([CHECK, Path(temp) / "build"], capture_output=True, text=True)
                if finding is None:
                    self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                else:
                    self.assertNotEqual(run.returncode, 0, run.stdout)
                    self.assertIn(finding, run.stdout)
                    self.assertEqual(len(run.stdout.splitlines()), 1, run.stdout)

    def test_no_configured_build(self):
        with tempfile.TemporaryDirectory() as temp:
            run = subprocess.run([CHECK, temp], capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("configure the build first", run.stderr)


if __name__ == "__main__":
    unittest.main()
