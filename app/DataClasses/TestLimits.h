/*
 * Holds one compile-time constant, 4096, the limit named for items per manager.
 */
#pragma once

constexpr int MAX_ITEMS_PER_MANAGER = 4096;
