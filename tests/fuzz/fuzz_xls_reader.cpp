// The .xls reader under the spreadsheet fuzz harness.
#define XL_FUZZ_MAKE_BOOK xlCreateBookW
#include "XlFuzzHarness.h"
