// Placeholder until the algorithm support sources arrive.
