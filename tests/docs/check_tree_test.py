#!/usr/bin/env python3
"""scripts/check-tree on small engine trees made in a temporary folder: a
clean tree passes, a climbing include, a zelto_* folder, an include the
module table does not allow, a private header of another module and a
module without a row each fail with a sentence naming what is wrong."""
import argparse
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

CORE = "zelto_module(zelto_core SOURCES json.cc\n  PUBLIC_HEADERS ${CORE_HEADERS})\n"


def module_cmake(name, *headers):
    return f"# lib{name}.so: the {name} module.\nzelto_module({name} SOURCES x.cc\n" \
           f"  LIBS zelto_core\n  PUBLIC_HEADERS {' '.join(headers)})\n"


class Tree:
    def __init__(self, root):
        self.root = pathlib.Path(root)
        self.write("engine/core/CMakeLists.txt", CORE)
        self.write("engine/core/json.h", "#pragma once\n")
        self.write("engine/folders/paths/CMakeLists.txt", module_cmake("zelto_paths", "paths.h"))
        self.write("engine/folders/paths/paths.h", '#pragma once\n#include "core/json.h"\n')
        self.write("engine/folders/paths/inner.h", "#pragma once\n")
        self.write("engine/folders/paths/x.cc", '#include "paths.h"\n#include "inner.h"\n')
        self.write("engine/outputs/pack/CMakeLists.txt", module_cmake("zelto_pack", "pack.h"))
        self.write("engine/outputs/pack/pack.h", '#pragma once\n#include "folders/paths/paths.h"\n')
        self.write("engine/outputs/pack/x.cc", '#include "pack.h"\n#include "core/json.h"\n')

    def write(self, path, text):
        target = self.root / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text, encoding="utf-8")

    def check(self, *parts):
        run = subprocess.run([sys.executable, SCRIPT, "--root", str(self.root), *parts],
                             capture_output=True, text=True, timeout=60)
        return run.returncode, run.stdout + run.stderr


TABLE = """# Architecture

| Module | What it is | May use |
|---|---|---|
| `core` | the shared rules | |
| `folders/paths` | the folders | core |
| `outputs/pack` | the run pack | {pack_uses} |
"""


class CheckTreeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.tree = Tree(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def test_a_clean_tree_passes_and_skips_the_table_without_one(self):
        status, out = self.tree.check()
        self.assertEqual(status, 0, out)
        self.assertIn("has no module table", out)

    def test_a_climbing_include_fails_naming_file_include_and_roles(self):
        self.tree.write("engine/folders/paths/x.cc", '#include "outputs/pack/pack.h"\n')
        status, out = self.tree.check("roles")
        self.assertEqual(status, 1, out)
        self.assertIn('engine/folders/paths/x.cc:1 includes "outputs/pack/pack.h"', out)
        self.assertIn("folders may not use outputs", out)

    def test_a_relative_include_that_climbs_fails_too(self):
        self.tree.write("engine/folders/paths/x.cc", '#include "../../outputs/pack/pack.h"\n')
        status, out = self.tree.check("roles")
        self.assertEqual(status, 1, out)
        self.assertIn("folders may not use outputs", out)

    def test_an_include_down_the_roles_passes(self):
        status, out = self.tree.check("roles")
        self.assertEqual(status, 0, out)

    def test_a_folder_named_zelto_fails(self):
        self.tree.write("engine/share/zelto_mirror/mirror.cc", "\n")
        status, out = self.tree.check("names")
        self.assertEqual(status, 1, out)
        self.assertIn("engine/share/zelto_mirror/ is named zelto_*", out)

    def test_the_table_allows_what_a_row_names(self):
        self.tree.write("docs/architecture.md", TABLE.format(pack_uses="`folders/paths`"))
        status, out = self.tree.check("table")
        self.assertEqual(status, 0, out)

    def test_a_role_in_may_use_stands_for_its_modules(self):
        self.tree.write("docs/architecture.md", TABLE.format(pack_uses="folders"))
        status, out = self.tree.check("table")
        self.assertEqual(status, 0, out)

    def test_an_include_the_row_does_not_name_fails(self):
        self.tree.write("docs/architecture.md", TABLE.format(pack_uses="core"))
        status, out = self.tree.check("table")
        self.assertEqual(status, 1, out)
        self.assertIn('engine/outputs/pack/pack.h:2 includes "folders/paths/paths.h", a header '
                      'of folders/paths, which the row of outputs/pack', out)

    def test_a_private_header_of_another_module_fails(self):
        self.tree.write("docs/architecture.md", TABLE.format(pack_uses="`folders/paths`"))
        self.tree.write("engine/outputs/pack/x.cc", '#include "folders/paths/inner.h"\n')
        status, out = self.tree.check("table")
        self.assertEqual(status, 1, out)
        self.assertIn('"folders/paths/inner.h", a header of folders/paths that is not among its '
                      'PUBLIC_HEADERS', out)

    def test_a_module_without_a_row_fails(self):
        self.tree.write("docs/architecture.md", TABLE.format(pack_uses="`folders/paths`"))
        self.tree.write("engine/outputs/chat/CMakeLists.txt", module_cmake("zelto_chat", "chat.h"))
        self.tree.write("engine/outputs/chat/chat.h", "#pragma once\n")
        status, out = self.tree.check("table")
        self.assertEqual(status, 1, out)
        self.assertIn("The module engine/outputs/chat/ has no row", out)

    def test_the_draft_table_lists_the_includes_of_today(self):
        status, out = self.tree.check("--draft-table")
        self.assertEqual(status, 0, out)
        self.assertIn("| Module | What it is | May use |", out)
        self.assertIn("| `outputs/pack` | the zelto_pack module | `folders/paths` |", out)
        self.assertIn("| `core` |", out)
        # The draft is a table the check itself accepts.
        self.tree.write("docs/architecture.md", out)
        status, out = self.tree.check("table")
        self.assertEqual(status, 0, out)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    args, rest = parser.parse_known_args()
    SCRIPT = args.script
    unittest.main(argv=[sys.argv[0], *rest])
