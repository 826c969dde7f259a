// Placeholder until the program sources arrive.
