// The .xlsx reader under the spreadsheet fuzz harness.
#define XL_FUZZ_MAKE_BOOK xlCreateXMLBookW
#include "XlFuzzHarness.h"
