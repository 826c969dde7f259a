/*
 * Holds the process-wide chooser; install swaps it and returns the previous one for restoring.
 */
#include "FileChooser.h"

namespace {

FileChooser *s_installed = nullptr;

} // namespace

FileChooser::~FileChooser() = default;

FileChooser *FileChooser::instance()
{
    return s_installed;
}

FileChooser *FileChooser::install(FileChooser *chooser)
{
    FileChooser *previous = s_installed;
    s_installed = chooser;
    return previous;
}
