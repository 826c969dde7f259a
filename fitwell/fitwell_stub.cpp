// Placeholder until the curve models arrive.
