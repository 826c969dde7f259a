#pragma once

#include <QString>

// Where this build's files are: the source tree, the build folder and the
// files it builds. The absolute paths are compiled into one small generated
// source and nowhere else, so every other source compiles to the same object
// in any folder the tree is cloned into, and a clone hits the compiler cache.
// Compile definitions name paths relative to the roots instead.
namespace BuildPaths {

// The source tree's root, then "/" and relativePath when that is not empty.
QString sourcePath(const QString &relativePath = QString());

// The build folder, the same way.
QString buildPath(const QString &relativePath = QString());

// The folder of the built programs (and of the signed default algorithm
// configuration beside them), the same way.
QString programPath(const QString &relativePath = QString());

// The file built for a target listed with quorin_build_path_targets();
// an unlisted name ends the process with a message naming it.
QString targetFile(const char *target);

} // namespace BuildPaths
