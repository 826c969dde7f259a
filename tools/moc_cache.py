"""Runs Qt's moc through a cache of its outputs.

Usage (as CMake's automoc calls it, through the wrapper the build writes):
    moc_cache.py MOC SOURCE_ROOT BUILD_ROOT [moc's arguments...]

Each moc run preprocesses every Qt header its file includes, about half a
second, and a full build runs it a few hundred times; the compiler cache does
not cover it. A run whose arguments, input and every file moc read (the
dependency list moc writes itself) are as an earlier run's takes that run's
output, dependency list and messages instead. Paths below the source and
build roots are kept relative to them, so another build folder of the clone,
or a clone in another folder, hits what the first build stored.

The cache can only ever cost a moc run: whatever it does not understand, and
any error of its own, runs moc itself. It is off where the compiler cache is
(CCACHE_DISABLE set), so a cold build is cold throughout. It lives in
QUORIN_MOC_CACHE_DIR, or else quorin-moc in the user's cache folder.
"""
# Started a few hundred times per build: only modules that load quickly
# (subprocess only on a miss).
import hashlib
import marshal
import os
import sys
import time

FORMAT = b"quorin moc cache 1"
# Runs kept per key: a header moves between a few states (branches, edits).
ENTRIES_PER_KEY = 4
# Keys nobody used for this long go, now and then.
STALE_SECONDS = 30 * 24 * 3600
SOURCE_MARK = b"@QUORIN_SOURCE@"
BUILD_MARK = b"@QUORIN_BUILD@"


def cache_folder():
    if os.environ.get("QUORIN_MOC_CACHE_DIR"):
        return os.environ["QUORIN_MOC_CACHE_DIR"]
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "quorin-moc")


class Roots:
    """Swaps the clone's roots and their placeholders at the start of paths
    (the build folder usually sits inside the source root: longest first)."""

    def __init__(self, source, build):
        pairs = [(os.fsencode(source), SOURCE_MARK), (os.fsencode(build), BUILD_MARK)]
        self.pairs = sorted(pairs, key=lambda p: -len(p[0]))
        self.marks = [(mark, root) for root, mark in self.pairs]

    @staticmethod
    def _swap(path, pairs):
        for old, new in pairs:
            if path == old or path.startswith(old + b"/"):
                return new + path[len(old):]
        return path

    def hide_path(self, path):
        return self._swap(path, self.pairs)

    def show_path(self, path):
        return self._swap(path, self.marks)

    def hide_arg(self, arg):
        if arg.startswith(b"-I"):
            return b"-I" + self.hide_path(arg[2:])
        return self.hide_path(arg)

    # Dependency lists and messages: the paths among their space-separated
    # words, the rest byte for byte.
    @staticmethod
    def _words(text, swap):
        return b"\n".join(b" ".join(swap(w) for w in line.split(b" ")) for line in text.split(b"\n"))

    def hide_words(self, text):
        return self._words(text, self.hide_path)

    def show_words(self, text):
        return self._words(text, self.show_path)

    def named_in(self, text):
        return any(root + b"/" in text for root, _ in self.pairs)


def digest_file(path):
    with open(path, "rb") as f:
        return hashlib.blake2b(f.read(), digest_size=20).hexdigest()


def parse_depfile(data, output):
    """The files a moc run read, from its dependency list; None where the
    list uses an escape this does not read back."""
    if b"\\ " in data or b"\\#" in data or b"$$" in data:
        return None
    tokens = data.replace(b"\\\n", b" ").split()
    if not tokens or tokens[0] != output + b":":
        return None
    return tokens[1:]


def atomic_write(path, data):
    temporary = "%s.%d.tmp" % (path, os.getpid())
    try:
        with open(temporary, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def prune(folder):
    now = time.time()
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            try:
                if now - os.stat(path).st_mtime > STALE_SECONDS:
                    os.unlink(path)
            except OSError:
                pass


def run_moc(moc, args):
    import subprocess

    return subprocess.run([moc] + args, stderr=subprocess.PIPE)


def main():
    moc, source, build = sys.argv[1:4]
    args = sys.argv[4:]
    if os.environ.get("CCACHE_DISABLE"):
        os.execv(moc, [moc] + args)

    # Only the form automoc uses: options, then -o OUTPUT INPUT, with the
    # dependency list beside the output.
    if len(args) < 3 or args[-3] != "-o" or "--output-dep-file" not in args or "--dep-file-path" in args:
        os.execv(moc, [moc] + args)
    output, source_file = args[-2], args[-1]
    roots = Roots(source, build)
    try:
        moc_stat = os.stat(moc)
        key = hashlib.blake2b(digest_size=20)
        key.update(FORMAT + b"\0")
        key.update(b"%d %d\0" % (moc_stat.st_size, moc_stat.st_mtime_ns))
        # The output names its input by a path relative to itself: the same
        # in any clone, and in the sanitizer's build folder beside build/.
        output_folder = os.path.dirname(os.path.abspath(output))
        key.update(os.fsencode(os.path.relpath(os.path.abspath(source_file), output_folder)) + b"\0")
        key.update(os.fsencode(os.path.relpath(os.path.realpath(source_file), os.path.realpath(output_folder))) + b"\0")
        for arg in args:
            key.update(roots.hide_arg(os.fsencode(arg)) + b"\0")
        with open(source_file, "rb") as f:
            key.update(f.read())
        key = key.hexdigest()
        folder = cache_folder()
        manifest = os.path.join(folder, key[:2], key)
    except OSError:
        os.execv(moc, [moc] + args)

    entries = []
    try:
        with open(manifest, "rb") as f:
            entries = marshal.load(f)
    except (OSError, ValueError, EOFError, TypeError):
        entries = []
    digests = {}

    def unchanged(path, digest):
        if path not in digests:
            try:
                digests[path] = digest_file(roots.show_path(path))
            except OSError:
                digests[path] = None
        return digests[path] == digest

    try:
        for entry in entries:
            if all(unchanged(path, digest) for path, digest in entry["deps"]):
                atomic_write(output, entry["out"])
                atomic_write(output + ".d", roots.show_words(entry["dep"]))
                sys.stderr.buffer.write(roots.show_words(entry["err"]))
                try:
                    os.utime(manifest)
                except OSError:
                    pass
                return 0
    except (OSError, KeyError, TypeError, ValueError, AttributeError):
        pass

    result = run_moc(moc, args)
    sys.stderr.buffer.write(result.stderr)
    if result.returncode != 0:
        return result.returncode
    try:
        with open(output, "rb") as f:
            produced = f.read()
        with open(output + ".d", "rb") as f:
            depfile = f.read()
        deps = parse_depfile(depfile, os.fsencode(output))
        # Output that names a root (it never has) would be wrong in another
        # clone: not kept.
        if deps is None or roots.named_in(produced):
            return 0
        entry = {
            "deps": [],
            "out": produced,
            "dep": roots.hide_words(depfile),
            "err": roots.hide_words(result.stderr),
        }
        for dep in deps:
            entry["deps"].append((roots.hide_path(dep), digest_file(dep)))
        entries = [entry] + [e for e in entries if isinstance(e, dict) and e.get("deps") != entry["deps"]]
        os.makedirs(os.path.dirname(manifest), exist_ok=True)
        atomic_write(manifest, marshal.dumps(entries[:ENTRIES_PER_KEY]))
        # Now and then (about one store in a hundred), the stale keys go.
        if os.getpid() % 100 == 0:
            prune(folder)
    except (OSError, ValueError, TypeError, AttributeError):
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
