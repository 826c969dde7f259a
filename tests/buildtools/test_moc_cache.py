"""The moc cache (tools/moc_cache.py) against moc itself: a hit gives what
moc gives, in a clone elsewhere too, and anything moc would read differently
runs moc again.

Usage: test_moc_cache.py MOC QTCORE_INCLUDE_DIR..."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE_SCRIPT = os.path.join(HERE, "..", "..", "tools", "moc_cache.py")
MOC = None
QT_INCLUDES = []

HEADER = b"""#pragma once
#include <QObject>
#include "payload.h"
class Widget : public QObject
{
    Q_OBJECT
public:
signals:
    void changed(Payload value);
};
"""
# moc registers a queued argument's type only where it has seen the type
# declared a metatype: an edit here changes the output of widget.h.
PAYLOAD = b"""#pragma once
#include <QMetaType>
struct Payload { int n; };
"""
PAYLOAD_DECLARED = PAYLOAD + b"Q_DECLARE_METATYPE(Payload)\n"


class MocCacheTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="moc-cache-test-")
        self.cache = os.path.join(self.folder, "cache")
        self.log = os.path.join(self.folder, "moc-runs")
        # A moc that counts its runs: a hit does not start it.
        self.counting_moc = os.path.join(self.folder, "moc")
        with open(self.counting_moc, "w") as f:
            f.write('#!/bin/sh\necho run >> "%s"\nexec "%s" "$@"\n' % (self.log, MOC))
        os.chmod(self.counting_moc, 0o755)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def clone(self, name, payload=PAYLOAD, header=HEADER):
        source = os.path.join(self.folder, name)
        for build in ("build", "build-sanitize", "nested/build"):
            os.makedirs(os.path.join(source, build, "gen"))
        self.write(source, "widget.h", header)
        self.write(source, "payload.h", payload)
        return source

    @staticmethod
    def write(source, name, data):
        with open(os.path.join(source, name), "wb") as f:
            f.write(data)

    def arguments(self, source, build="build"):
        build = os.path.join(source, build)
        return ["-DQT_CORE_LIB", "-I" + source] + ["-I" + folder for folder in QT_INCLUDES] + [
                "--output-dep-file", "-o", os.path.join(build, "gen", "moc_widget.cpp"), os.path.join(source, "widget.h")]

    def runs(self):
        if not os.path.exists(self.log):
            return 0
        with open(self.log) as f:
            return len(f.readlines())

    def cached(self, source, env=None, build="build"):
        environment = dict(os.environ, QUORIN_MOC_CACHE_DIR=self.cache)
        environment.pop("CCACHE_DISABLE", None)
        environment.update(env or {})
        return subprocess.run([sys.executable, CACHE_SCRIPT, self.counting_moc, source,
                               os.path.join(source, build)] + self.arguments(source, build),
                              capture_output=True, env=environment)

    def reference(self, source, build="build"):
        """What moc itself writes for this clone, beside the cached output."""
        args = self.arguments(source, build)
        args[-2] = args[-2].replace("moc_widget.cpp", "reference.cpp")
        result = subprocess.run([MOC] + args, capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(args[-2], "rb") as f:
            out = f.read()
        with open(args[-2] + ".d", "rb") as f:
            dep = f.read().replace(b"reference.cpp", b"moc_widget.cpp")
        return out, dep

    def produced(self, source, build="build"):
        path = os.path.join(source, build, "gen", "moc_widget.cpp")
        with open(path, "rb") as f:
            out = f.read()
        with open(path + ".d", "rb") as f:
            dep = f.read()
        return out, dep

    def test_hit_in_a_clone_elsewhere_gives_what_moc_gives(self):
        first = self.clone("first")
        self.assertEqual(self.cached(first).returncode, 0)
        self.assertEqual(self.runs(), 1)
        self.assertEqual(self.produced(first), self.reference(first))

        second = self.clone("second-clone-in-a-longer-folder")
        self.assertEqual(self.cached(second).returncode, 0)
        self.assertEqual(self.runs(), 1, "the second clone should hit")
        out, dep = self.produced(second)
        self.assertEqual((out, dep), self.reference(second))
        self.assertNotIn(first.encode(), dep)

        # The sanitizer's build folder beside build/.
        self.assertEqual(self.cached(second, build="build-sanitize").returncode, 0)
        self.assertEqual(self.runs(), 1, "another build folder should hit")
        self.assertEqual(self.produced(second, "build-sanitize"), self.reference(second, "build-sanitize"))

    def test_build_folder_at_another_depth_runs_moc_again(self):
        # moc names its input by a path relative to the output, which the
        # arguments, written relative to the build folder, do not show.
        first = self.clone("first")
        self.cached(first)
        self.assertEqual(self.cached(first, build="nested/build").returncode, 0)
        self.assertEqual(self.runs(), 2)
        self.assertEqual(self.produced(first, "nested/build"), self.reference(first, "nested/build"))
        self.assertIn(b'#include "../../../widget.h"', self.produced(first, "nested/build")[0])

    def test_changed_files_run_moc_again(self):
        first = self.clone("first")
        self.cached(first)
        for name, header, payload in [
            ("included header", HEADER, PAYLOAD_DECLARED),
            ("input", HEADER.replace(b"Payload value", b"int value"), PAYLOAD),
        ]:
            with self.subTest(name):
                before = self.runs()
                other = self.clone("other-" + name.replace(" ", "-"), payload=payload, header=header)
                self.assertEqual(self.cached(other).returncode, 0)
                self.assertEqual(self.runs(), before + 1)
                self.assertEqual(self.produced(other), self.reference(other))
        # The included header really changes moc's output.
        declared = self.produced(os.path.join(self.folder, "other-included-header"))[0]
        self.assertNotEqual(declared, self.produced(first)[0])

    def test_a_failing_moc_fails_and_is_not_kept(self):
        broken = self.clone("broken", header=HEADER.replace(b"Q_OBJECT", b"Q_OBJECT\n    Q_PROPERTY(int)"))
        for _ in range(2):
            result = self.cached(broken)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(b"Parse error", result.stderr)
        self.assertEqual(self.runs(), 2)

    def test_off_where_the_compiler_cache_is(self):
        first = self.clone("first")
        self.cached(first)
        self.cached(first, {"CCACHE_DISABLE": "1"})
        self.assertEqual(self.runs(), 2)
        self.assertEqual(self.produced(first), self.reference(first))


if __name__ == "__main__":
    MOC, QT_INCLUDES = sys.argv[1], sys.argv[2:]
    unittest.main(argv=sys.argv[:1])
