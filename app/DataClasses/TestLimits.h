#pragma once

// The most items (plates, experiments) a file may add to one manager. Files
// come from outside: without a bound, a damaged or hostile one could make a
// reader add items until memory runs out.
constexpr int MAX_ITEMS_PER_MANAGER = 4096;
