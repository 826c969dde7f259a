#pragma once

// Registers every built-in resource of the program's static library (icons,
// display rules, group icons, instrument templates). A static library's
// resources are not registered by themselves: the program's main and the
// test environment call this once before anything reads a ":/" path.
// Further calls do nothing.
void initQuorinResources();
