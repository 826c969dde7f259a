#pragma once

// Registers the main window's credits page and fonts; a static
// library's resources need this once in every program that links it.
void initShellResources();
